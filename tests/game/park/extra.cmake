# The display tests load the main shader from the engine pak of the build.
add_dependencies(${name} data_paks)

# make references writes the fixture park's and the task board's pictures.
oe_reference_writer(${name} "ParkShot.FixtureParkMatchesTheReference")
oe_reference_writer(${name} "BoardShot.TaskBoardWithTwoGoalLinesMatchesTheReference")
# make references writes the committed trace of the ten-minute park run and the creatures' icons.
oe_reference_writer(${name} "ParkRun.*:CreatureShot.*")
# make references writes the tutorial's park page at step 3.
oe_reference_writer(${name} "TutorialShot.*")
# make references writes the harbour queue's picture.
oe_reference_writer(${name} "HarbourShot.*")

# The park played through the harness runs in children in sandboxes holding the built packs.
add_dependencies(${name} pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")
# make references writes the committed trace of the five minutes played through the harness.
oe_reference_writer(${name} "ParkPlayRun.*")
