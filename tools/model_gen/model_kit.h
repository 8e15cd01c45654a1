#pragma once

// Shared pieces of the programs that write models with the engine's own writers (test_scene,
// model_gen): procedural textures, materials, flat boxes, finishing and saving mesh parts.
// Files are named relative to the output folder, which becomes the working folder once
// EnterFolder succeeds, so that meshes store the names of their materials and skeletons
// relative to it.

#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/material.h"
#include "engine/math/box.h"
#include "engine/math/color.h"
#include "engine/mesh/mesh.h"

namespace ModelKit {

using namespace OE;

// Prints "<tool>: can't write <what>" and gives false.
bool Fail(const std::string& what);
void SetToolName(const char* name);

// Makes the folder (and its parents), attaches the hidden device and enters the folder.
bool EnterFolder(const std::string& folder);
// Folders of a file name made (relative to the working folder).
void MakeFolders(const std::string& file);

// Textures of TEXTURE_SIZE pixels: a checker of two colours in cells of the given size and a
// normal map of round bumps in the same cells (tangent-space normals, z up).
constexpr Int TEXTURE_SIZE = 128;
bool WriteCheckerTextures(const std::string& colourFile, const std::string& normalFile, Color a, Color b, Int cell);

// Patterned colour textures: the second colour as stripes, spots, patches (a network of cells
// parted by lines of the first colour) or speckles on the first. Stripes, spots and patches
// come in whole periods across the texture, so that they tile without a seam.
// With `whiteCorner` the four texels at the corner are white, whatever the pattern: texture
// coordinates of CORNER_UV read plain white there (on the top two mip levels).
enum class Pattern { Plain, Checker, Stripes, Spots, Patches, Speckle };
bool WritePatternTexture(const std::string& file, Pattern pattern, Color a, Color b, Int cell, bool whiteCorner = false);
constexpr float CORNER_UV = 1.0f / float(TEXTURE_SIZE);

// Speckle swatches side by side in one texture (ATLAS_SWATCHES across, unused ones repeat the
// first), so that things of several looks share one material and one draw. AtlasUV moves a
// 0..1 texture coordinate into a swatch, keeping off its edges so that the smaller mip levels
// do not mix in the next swatch's colour.
constexpr Int ATLAS_SWATCHES = 8;
constexpr float ATLAS_MARGIN = 0.125f;
bool WriteSpeckleAtlas(const std::string& file, const std::vector<std::pair<Color, Color>>& swatches, Int cell);
Vec2 AtlasUV(Int swatch, const Vec2& uv);

// A material of the colour with the named textures (empty: none).
bool WriteMaterial(const std::string& file, const Vec4& colour, float specular, const std::string& base0 = "",
                   const std::string& base1 = "");

// A box of 24 vertices (flat sides), each side a quad with its own normal and UVs.
void FlatBox(MeshBase& b, const Box& box);

// The part named and given its material; tangents where the material needs them, render data
// packed and optimised.
void FinishPart(MeshPart& p, const char* name, const std::string& materialFile);

// The bounding box set, then the mesh saved.
bool SaveMesh(Mesh& m, const std::string& file);

// Techniques are chosen again when the meshes load: none are needed while writing (no shader
// files are mounted).
void NoTechniques();

}  // namespace ModelKit
