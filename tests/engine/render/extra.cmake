# Creating the display loads the main shader from the engine pak of the build.
add_dependencies(${name} data_paks)

# make references writes the instance lists' picture, the bending tube's three and the effects'.
oe_reference_writer(${name} "InstanceShot.SceneMeshesMatchTheReference:TubeShot.BendingAnimationMatchesItsReferences:EffectShot.*")
