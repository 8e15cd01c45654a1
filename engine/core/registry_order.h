#pragma once

// The order of the engine's registries (the caches and maps that share resources) at start
// and at exit. They are constructed before every other object of static storage of a program
// and so destroyed after all of them: a program's globals (editor windows, snapshots, test
// fixtures) release the resources they hold into registries that still exist. A registry
// whose elements hold references into another one has a higher level: constructed after it,
// destroyed before it.
//   0  images, fonts, shader parameters, vertex declarations, skeletons, enums, waypoints
//   1  shaders, text styles, animations, material combinations
//   2  materials, technique sets, GUI styles, water materials
//   3  meshes, physical bodies
//   4  objects, particles, area resources, destructibles
#define OE_REGISTRY(level) [[gnu::init_priority(1000 + (level))]]
