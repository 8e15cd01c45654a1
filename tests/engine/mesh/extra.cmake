# The mesh tests select techniques from the packed shader files of the engine pak.
add_dependencies(${name} data_paks)

# make references writes the tube picture's reference.
oe_reference_writer(${name} "MeshShot.BentTubeMatchesTheReference")
