# The X11 tests look at the server through Xlib and give it display modes (RandR).
target_link_libraries(${name} PRIVATE X11 Xfixes Xtst Xrandr)
