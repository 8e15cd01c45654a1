# The data tests read what the build made and run its tools.
add_dependencies(${name} data_paks pak font_bake shader_pack art sound)

# make references writes the fonts' and the contact sheet's reference pictures.
oe_reference_writer(${name} "GameFonts.BothFontsDrawAsTheReference:ContactSheet.*")
