# The data packs: Data/Engine.pak and Data/Desc.pak in the build folder, made by the tools.
