# The baker renders glyphs with FreeType.
target_link_libraries(font_bake PRIVATE PkgConfig::FREETYPE)
