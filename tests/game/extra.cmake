# The program test starts the Savanora program on an X server and closes its window as a
# window manager would (Xlib).
find_package(X11 REQUIRED)
target_link_libraries(${name} PRIVATE X11::X11)
add_dependencies(${name} Savanora)
target_compile_definitions(${name} PRIVATE OE_PROGRAM="$<TARGET_FILE:Savanora>")
# The program mounts the data packs beside it.
add_dependencies(${name} data_paks)

# The program runs in a sandbox whose splash list the pak tool changes.
add_dependencies(${name} pak)
target_compile_definitions(${name} PRIVATE OE_PAK_TOOL="$<TARGET_FILE:pak>")

# make references writes the first splash as the program shows it.
oe_reference_writer(${name} "Program.WindowShowsTheFirstSplashAndClosingEndsTheProgram")
