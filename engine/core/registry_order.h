#pragma once

// The order of the engine's registries (the caches and maps that share resources, and the
// display they release GPU resources through) at start and at exit. They are constructed
// before every other object of static storage of a program and so destroyed after all of
// them: a program's globals (editor windows, snapshots, test fixtures) release the resources
// they hold into registries that still exist. A registry whose elements hold references into
// another one has a higher level: constructed after it, destroyed before it.
//   0  the display (resources released to the GPU take its lock)
//   1  images, fonts, shader parameters, vertex declarations, skeletons, enums, waypoints
//   2  shaders, text styles, animations, material combinations
//   3  materials, technique sets, GUI styles, water materials
//   4  meshes, physical bodies
//   5  objects, particles, area resources, destructibles
#define OE_REGISTRY(level) [[gnu::init_priority(1000 + (level))]]
