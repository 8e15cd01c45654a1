# Third-party sources compiled into the engine: append to OE_THIRDPARTY_SOURCES.
