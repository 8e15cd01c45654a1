# The live window tests start the built game on a private X server and look at it through
# Xlib (the cursor the server shows through XFixes, display modes through RandR).
add_dependencies(${name} Savanora)
target_link_libraries(${name} PRIVATE X11 Xfixes Xtst Xrandr)
