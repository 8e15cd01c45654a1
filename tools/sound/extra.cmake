# The synthesiser encodes music and ambiences with libvorbis's encoder.
target_link_libraries(sound PRIVATE PkgConfig::VORBISENC)
