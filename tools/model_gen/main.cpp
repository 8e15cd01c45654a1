// model_gen: writes the park's models and description files from text recipes, with the
// engine's own writers.
//   model_gen OUT_FOLDER model RECIPE BASE    BASE.mesh (with bones also BASE.skel, BASE.anim)
//   model_gen OUT_FOLDER plant RECIPE BASE    the growth, wilting and withered stage meshes
//   model_gen OUT_FOLDER park LAYOUT RECIPES  the ground, enclosures, main harbour,
//                                             "Desc/World.dat", "Desc/Camera.dat", the routes
// Names are relative to OUT_FOLDER, which the meshes name their materials and skeletons
// from. Recipes are read before the folder is entered. The output depends on nothing but
// the recipes (no clock, no random seed, no folder names). Exit code 0 on success, 1 when
// something failed (told on standard error), 2 for bad usage.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/graphics/material.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "tools/model_gen/layout.h"
#include "tools/model_gen/model_kit.h"
#include "tools/model_gen/recipe.h"

int main(int argc, char** argv) {
  if (argc != 5 || (std::strcmp(argv[2], "model") && std::strcmp(argv[2], "plant") && std::strcmp(argv[2], "park"))) {
    std::fprintf(stderr,
                 "usage: model_gen OUT_FOLDER model|plant RECIPE BASE\n"
                 "       model_gen OUT_FOLDER park LAYOUT RECIPES\n");
    return 2;
  }
  const std::string kind = argv[2];
  std::error_code e;
  // Recipes named relative to where the program was started.
  const std::string input = std::filesystem::absolute(argv[3], e).string();
  const std::string recipes = std::filesystem::absolute(argv[4], e).string();
  ModelGen::Recipe recipe;
  ModelGen::Layout layout;
  if (kind == "park" ? !ModelGen::ReadLayout(input, layout) : !ModelGen::ReadRecipe(input, recipe)) return 1;
  if (!ModelKit::EnterFolder(argv[1])) return 1;
  ModelKit::NoTechniques();
  bool ok = kind == "model"   ? ModelGen::WriteModel(recipe, argv[4])
            : kind == "plant" ? ModelGen::WritePlant(recipe, argv[4])
                              : ModelGen::WritePark(layout, recipes);
  OE::ClearMeshCache();
  OE::ClearMaterialCache();
  OE::ClearSkeletonCache();
  return ok ? 0 : 1;
}
