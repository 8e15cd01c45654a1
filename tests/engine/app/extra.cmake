# The leak report ends its process after destroying the globals: the test runs
# it in a small program of its own.
add_executable(oe_leak_report_child EXCLUDE_FROM_ALL ${d}/leak_report_child.cc)
target_link_libraries(oe_leak_report_child PRIVATE ${OE_LIBS})
target_compile_options(oe_leak_report_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_leak_report_child)
target_compile_definitions(${name} PRIVATE OE_LEAK_CHILD="$<TARGET_FILE:oe_leak_report_child>")

# The application run with the leak report on, in a program of its own.
add_executable(oe_app_run_child EXCLUDE_FROM_ALL ${d}/app_run_child.cc)
target_link_libraries(oe_app_run_child PRIVATE ${OE_LIBS})
target_compile_options(oe_app_run_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_app_run_child)
target_compile_definitions(${name} PRIVATE OE_APP_RUN_CHILD="$<TARGET_FILE:oe_app_run_child>")

# The sound tests make their Ogg files with the Vorbis encoder.
if(TARGET PkgConfig::VORBISENC)
  target_link_libraries(${name} PRIVATE PkgConfig::VORBISENC)
endif()

# Creating the display loads the main shader from the engine pak of the build.
add_dependencies(${name} data_paks)

# The drawing screenshot: a small program draws a scene into a window on a private X server.
add_executable(oe_draw_shot_child EXCLUDE_FROM_ALL ${d}/draw_shot_child.cc)
target_link_libraries(oe_draw_shot_child PRIVATE ${OE_LIBS})
target_compile_options(oe_draw_shot_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_draw_shot_child)
target_compile_definitions(${name} PRIVATE OE_DRAW_SHOT_CHILD="$<TARGET_FILE:oe_draw_shot_child>")

# The fade screenshot: the application's loop fades between two states in a window on a
# private X server.
add_executable(oe_fade_shot_child EXCLUDE_FROM_ALL ${d}/fade_shot_child.cc)
target_link_libraries(oe_fade_shot_child PRIVATE ${OE_LIBS})
target_compile_options(oe_fade_shot_child PRIVATE ${OE_WARNINGS})
add_dependencies(${name} oe_fade_shot_child)
target_compile_definitions(${name} PRIVATE OE_FADE_SHOT_CHILD="$<TARGET_FILE:oe_fade_shot_child>")

# make references writes the drawing screenshot's reference.
oe_reference_writer(${name} "DrawShot.*")
