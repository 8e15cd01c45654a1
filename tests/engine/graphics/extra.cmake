# The shader tests load the packed shader files from the engine pak.
add_dependencies(${name} data_paks)

# The text screenshot: a small program draws into a window on a private X server.
add_executable(oe_text_shot_child EXCLUDE_FROM_ALL ${d}/text_shot_child.cc)
target_link_libraries(oe_text_shot_child PRIVATE ${OE_LIBS})
target_compile_options(oe_text_shot_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_text_shot_child)
target_compile_definitions(${name} PRIVATE OE_TEXT_SHOT_CHILD="$<TARGET_FILE:oe_text_shot_child>")

# make references writes the text screenshot's reference.
oe_reference_writer(${name} "TextShot.*")
