# The test draws the built scene pack and runs the viewer.
add_dependencies(${name} data_paks scene_view)

# make references writes the scene's pictures.
oe_reference_writer(${name} "SceneShot.RenderTypesMatchTheirReferences:SceneShot.ShadowsMatchTheirReferences:SkyShot.SkyMatchesItsReference:SceneShot.EmittersBrightenTheirArea:SceneShot.WaterMatchesItsReferences:SceneShot.WorldDrawsTheAreasInView:SceneShot.FurShellsWidenTheBall:SceneShot.MultisamplingSmoothsTheForwardEdges:SkyShot.SkyFillsAViewThatIsPartOfTheTarget")
