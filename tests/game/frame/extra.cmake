# The set-up test mounts the build's data packs.
add_dependencies(${name} data_paks)

# The sound manager's tests make their sounds with the engine tests' sound fixtures.
if(TARGET PkgConfig::VORBISENC)
  target_link_libraries(${name} PRIVATE PkgConfig::VORBISENC)
endif()

# The sprite, HUD and pop-up pictures are compared with references that only make references
# writes.
oe_reference_writer(${name} "SpriteShot.*:HudShot.*")
