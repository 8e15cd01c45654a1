# Third-party sources compiled into the engine: append to OE_THIRDPARTY_SOURCES.

# The LZMA SDK's encoder, match finder and decoder from Debian's lzma-dev, single-threaded.
# The match finder is the SDK's with its match-length loops comparing 8 bytes at a time
# (thirdparty/lzma); it finds the same matches.
set(OE_LZMA_SDK_SOURCES
  /usr/include/lzma/LzmaEnc.c
  /usr/include/lzma/LzmaDec.c
  ${CMAKE_SOURCE_DIR}/thirdparty/lzma/LzFind.c)
set_source_files_properties(${CMAKE_SOURCE_DIR}/thirdparty/lzma/LzFind.c PROPERTIES INCLUDE_DIRECTORIES /usr/include/lzma)
# -O3: the match finder's loops are the whole cost of compressing.
set_source_files_properties(${OE_LZMA_SDK_SOURCES} PROPERTIES COMPILE_DEFINITIONS _7ZIP_ST COMPILE_OPTIONS -O3)
list(APPEND OE_THIRDPARTY_SOURCES ${OE_LZMA_SDK_SOURCES})
