/*
 * Paints textures pixel by pixel from formulas and saves them, together with materials, flat-sided
 * boxes and meshes, through the engine's own writers. EnterFolder comes first, as it attaches the
 * device for the textures and makes relative file names resolve inside the output folder. Textures
 * are written before the materials that load them, and a part gets its geometry before FinishPart
 * and SaveMesh. Patterns draw on a position hash instead of a random generator, so equal arguments
 * give equal pixels. Failures go through Fail, whose false result passes straight up to the
 * caller.
 */
#include "tools/model_gen/model_kit.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/graphics/image.h"

namespace ModelKit {

namespace {

const char* Tool = "model_gen";

// A fixed hash of a cell, 0..1: speckles and spots without a random generator.
float Hash(Int x, Int y, UInt seed) {
  // Unsigned arithmetic wraps on overflow, so large products are well defined. The low 16 bits are
  // kept at the end, which makes both 0 and 1 reachable.
  UInt h = UInt(x) * 374761393u + UInt(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Blends each channel, alpha included: f = 0 gives a, 1 gives b, and 100 towards 200 at 0.25 gives
// 125. Keep f within 0..1, since a result outside 0..255 doesn't fit a Byte.
Color Mix(Color a, Color b, float f) {
  auto m = [f](Byte x, Byte y) { return Byte(std::lround(float(x) + (float(y) - float(x)) * f)); };
  return Color(m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a));
}

}  // namespace

// Only the pointer is kept, so the string must outlive every later message.
void SetToolName(const char* name) { Tool = name; }

bool Fail(const std::string& what) {
  std::fprintf(stderr, "%s: can't write %s\n", Tool, what.c_str());
  return false;
}

bool EnterFolder(const std::string& folder) {
  std::error_code e;
  // An error here isn't read: a folder that couldn't be made shows up when chdir fails below.
  std::filesystem::create_directories(folder, e);
  if (!AttachBareDevice()) {
    std::fprintf(stderr, "%s: no device for the textures\n", Tool);
    return false;
  }
  if (chdir(folder.c_str()) != 0) return Fail(folder);
  return true;
}

void MakeFolders(const std::string& file) {
  std::error_code e;
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  // A bare file name has no parent and needs no folder. Errors are dropped, leaving the save that
  // follows to report them.
  if (!parent.empty()) std::filesystem::create_directories(parent, e);
}

// Both images are filled in one pass so that bumps and squares line up. The cell size is a divisor
// and must be at least 1. Only colourFile's folder is made, so normalFile's must be the same or
// exist already.
bool WriteCheckerTextures(const std::string& colourFile, const std::string& normalFile, Color a, Color b, Int cell) {
  Image colour, normal;
  if (!colour.create(TEXTURE_SIZE, TEXTURE_SIZE, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) ||
      !normal.create(TEXTURE_SIZE, TEXTURE_SIZE, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0))
    return Fail(colourFile);
  if (!colour.lock(LOCK_WRITE) || !normal.lock(LOCK_WRITE)) return Fail(colourFile);
  for (Int y = 0; y < TEXTURE_SIZE; y++)
    for (Int x = 0; x < TEXTURE_SIZE; x++) {
      colour.setColor(UInt(x), UInt(y), ((x / cell) + (y / cell)) % 2 ? a : b);
      // Distance from the cell centre in -1..1; a bump of radius 0.8.
      float u = (float(x % cell) + 0.5f) / float(cell) * 2 - 1;
      float v = (float(y % cell) + 0.5f) / float(cell) * 2 - 1;
      float r2 = u * u + v * v;
      Vec n(0, 0, 1);
      if (r2 < 0.64f) {
        // The added 0.2 keeps z above zero at the rim: the centre gives (0, 0, 1), while the rim
        // leans outwards with z = 0.2 before normalizing.
        n = Vec(u, v, std::sqrt(0.64f - r2) + 0.2f);
        n.normalize();
      }
      // Packs -1..1 into 0..255; the flat normal (0, 0, 1) becomes 127, 127, 255.
      normal.setColor(UInt(x), UInt(y), Color(Byte(127.5f + n.x * 127.5f), Byte(127.5f + n.y * 127.5f),
                                               Byte(127.5f + n.z * 127.5f), 255));
    }
  colour.unlock().updateMipMaps();
  normal.unlock().updateMipMaps();
  MakeFolders(colourFile);
  if (!colour.save(Str(colourFile.c_str()))) return Fail(colourFile);
  if (!normal.save(Str(normalFile.c_str()))) return Fail(normalFile);
  return true;
}

bool WritePatternTexture(const std::string& file, Pattern pattern, Color a, Color b, Int cell, bool whiteCorner) {
  if (cell < 2) cell = 2;
  Image colour;
  if (!colour.create(TEXTURE_SIZE, TEXTURE_SIZE, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !colour.lock(LOCK_WRITE))
    return Fail(file);
  // Whole cells (and whole stripe periods) across the texture, so that it tiles without a seam.
  const Int cells = std::max<Int>(1, Int(std::lround(float(TEXTURE_SIZE) / float(cell))));
  // A cell of 10 gives 12.8, rounded to 13 cells of about 9.85 pixels.
  const float size = float(TEXTURE_SIZE) / float(cells);
  // The minimum of 1 prevents a division by zero below when cell is over 128 and the quotient
  // rounds to 0.
  const Int periods = std::max<Int>(1, Int(std::lround(float(TEXTURE_SIZE) / float(2 * cell))));
  const float period = float(TEXTURE_SIZE) / float(periods);
  // The remainder of a negative number is negative in C++, hence the added cells: with 13 cells,
  // -2 becomes 11.
  auto wrap = [cells](Int c) { return (c % cells + cells) % cells; };
  for (Int y = 0; y < TEXTURE_SIZE; y++)
    for (Int x = 0; x < TEXTURE_SIZE; x++) {
      float f = 0;
      switch (pattern) {
        case Pattern::Plain: break;
        // Uses cell as given, not the rounded size. Odd cells take b, the reverse of
        // WriteCheckerTextures.
        case Pattern::Checker: f = ((x / cell) + (y / cell)) % 2 ? 1.0f : 0.0f; break;
        case Pattern::Stripes: {
          // Wavy bands across v, half a period wide, with soft edges.
          const float w = float(y) + 3.0f * std::sin(float(x) * 6.2831853f / float(TEXTURE_SIZE) * 2);
          const float s = std::sin(w * 6.2831853f / period);
          // Between -0.05 and 0.25 the edge ramps linearly: s = 0.1 gives 0.5.
          f = s > 0.25f ? 1.0f : s < -0.05f ? 0.0f : (s + 0.05f) / 0.3f;
          break;
        }
        case Pattern::Spots: {
          // One blotch per cell, its centre moved by the cell's hash.
          const Int cx = Int(float(x) / size), cy = Int(float(y) / size);
          const float px = (float(cx) + 0.3f + 0.4f * Hash(cx, cy, 1)) * size;
          const float py = (float(cy) + 0.3f + 0.4f * Hash(cx, cy, 2)) * size;
          const float d = std::hypot(float(x) - px, float(y) - py) / size;
          // Distance is in cell units, so spots scale with the cell; d = 0.35 lies halfway down
          // the soft rim.
          f = d < 0.32f ? 1.0f : d < 0.38f ? (0.38f - d) / 0.06f : 0.0f;
          break;
        }
        case Pattern::Patches: {
          // A network: the cells of points scattered one per cell (wrapping round the texture)
          // in the second colour, parted by thin lines of the first where two cells meet.
          const Int cx = Int(float(x) / size), cy = Int(float(y) / size);
          float d1 = 1e9f, d2 = 1e9f;
          Int nearest = 0;
          for (Int j = -2; j <= 2; j++)
            for (Int i = -2; i <= 2; i++) {
              // The hash takes the wrapped cell but the position the unwrapped one, so a point
              // past one edge repeats its twin from the opposite side.
              const Int hx = wrap(cx + i), hy = wrap(cy + j);
              const float px = (float(cx + i) + 0.15f + 0.7f * Hash(hx, hy, 5)) * size;
              const float py = (float(cy + j) + 0.15f + 0.7f * Hash(hx, hy, 6)) * size;
              const float d = std::hypot(float(x) + 0.5f - px, float(y) + 0.5f - py);
              // The old nearest distance moves to d2 before d1 is overwritten. The wrapped index
              // gives a patch crossing the texture's edge one shade on both sides.
              if (d < d1) d2 = d1, d1 = d, nearest = hy * cells + hx;
              else if (d < d2) d2 = d;
            }
          // The line's half width against the two nearest points' difference in distance,
          // smoothed over a pixel; each patch a little lighter or darker than the next.
          const float edge = (d2 - d1) * 0.5f - size * 0.07f;
          const float shade = 0.82f + 0.18f * Hash(nearest, 0, 7);
          // With size 16, distances differing by 2.24 give edge 0, and so half of shade.
          f = std::clamp(edge + 0.5f, 0.0f, 1.0f) * shade;
          break;
        }
        case Pattern::Speckle: f = Hash(x / cell, y / cell, 3) * 0.6f + Hash(x, y, 4) * 0.4f; break;
      }
      colour.setColor(UInt(x), UInt(y), whiteCorner && x < 2 && y < 2 ? Color(255, 255, 255, 255) : Mix(a, b, f));
    }
  colour.unlock().updateMipMaps();
  MakeFolders(file);
  return colour.save(Str(file.c_str())) || Fail(file);
}

bool WriteSpeckleAtlas(const std::string& file, const std::vector<std::pair<Color, Color>>& swatches, Int cell) {
  if (cell < 2) cell = 2;
  const Int n = ATLAS_SWATCHES;
  if (swatches.empty() || Int(swatches.size()) > n) return Fail(file);
  Image colour;
  if (!colour.create(TEXTURE_SIZE * n, TEXTURE_SIZE, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0) || !colour.lock(LOCK_WRITE))
    return Fail(file);
  for (Int k = 0; k < n; k++) {
    // Slots past the end of the list fall back to swatch 0, which is why an empty list is refused
    // above.
    const auto& s = swatches[size_t(k < Int(swatches.size()) ? k : 0)];
    for (Int y = 0; y < TEXTURE_SIZE; y++)
      for (Int x = 0; x < TEXTURE_SIZE; x++) {
        // Hashed from the position inside the swatch, so the grain is the same in each and only
        // the colours differ.
        const float f = Hash(x / cell, y / cell, 3) * 0.6f + Hash(x, y, 4) * 0.4f;
        colour.setColor(UInt(k * TEXTURE_SIZE + x), UInt(y), Mix(s.first, s.second, f));
      }
  }
  colour.unlock().updateMipMaps();
  MakeFolders(file);
  return colour.save(Str(file.c_str())) || Fail(file);
}

// Swatch 2 with u = 0.5 gives (2 + 0.125 + 0.375) / 8 = 0.3125. Coordinates outside 0..1 are
// clamped, not repeated, but swatch isn't: it must be 0 to ATLAS_SWATCHES - 1.
Vec2 AtlasUV(Int swatch, const Vec2& uv) {
  const float u = std::clamp(uv.x, 0.0f, 1.0f), v = std::clamp(uv.y, 0.0f, 1.0f);
  return Vec2((float(swatch) + ATLAS_MARGIN + (1 - 2 * ATLAS_MARGIN) * u) / float(ATLAS_SWATCHES),
              ATLAS_MARGIN + (1 - 2 * ATLAS_MARGIN) * v);
}

bool WriteMaterial(const std::string& file, const Vec4& colour, float specular, const std::string& base0,
                   const std::string& base1) {
  Material m;
  m.reset();
  m.color = colour;
  m.specular = specular;
  if (!base0.empty()) m.base0.get(Str(base0.c_str()));
  if (!base1.empty()) m.base1.get(Str(base1.c_str()));
  // A texture that was named but gave no image stops the write, so textures must be saved before
  // their material.
  if ((!base0.empty() && !m.base0.image) || (!base1.empty() && !m.base1.image)) return Fail(file + " (textures)");
  m.validate();
  MakeFolders(file);
  return m.save(Str(file.c_str())) || Fail(file);
}

void FlatBox(MeshBase& b, const Box& box) {
  MeshBase corners;
  corners.createBox(box);
  b.create(24, 0, 0, 6, MESH_VTX_NORMAL | MESH_VTX_UV0);
  const Vec2 uv[4] = {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)};
  for (Int q = 0; q < 6; q++) {
    const VecI4 c = corners.quadInd[q];
    const Int idx[4] = {c.x, c.y, c.z, c.w};
    // The cross product of two successive edges, so the normal's side follows the quad's winding,
    // which the new indices below preserve.
    const Vec n = CrossN(corners.vtxPos[idx[1]] - corners.vtxPos[idx[0]], corners.vtxPos[idx[2]] - corners.vtxPos[idx[1]]);
    for (Int k = 0; k < 4; k++) {
      b.vtxPos[q * 4 + k] = corners.vtxPos[idx[k]];
      b.vtxNrm[q * 4 + k] = n;
      b.vtxTex0[q * 4 + k] = uv[k];
    }
    b.quadInd[q] = VecI4(q * 4, q * 4 + 1, q * 4 + 2, q * 4 + 3);
  }
}

// Geometry must be complete by now, and the material is set first because the tangents depend on
// it. A name too long for the part is cut to fit.
void FinishPart(MeshPart& p, const char* name, const std::string& materialFile) {
  std::snprintf(p.name, sizeof p.name, "%s", name);
  p.materials[0].require(Str(materialFile.c_str()));
  p.setAutoTanBin();
  p.setRender(true);
}

// The box is taken from the mesh as it stands, so call this after the last change to its parts.
bool SaveMesh(Mesh& m, const std::string& file) {
  m.setBox();
  MakeFolders(file);
  return m.save(Str(file.c_str())) || Fail(file);
}

// The hooks are global and stay installed, so call this before any part is finished.
void NoTechniques() {
  D.meshTechHook = [](Int, const Material* const*, UInt, Int, Byte) -> ShaderTech* { return nullptr; };
  D.forwardSetHook = [](const Material* const*, UInt, Int, Byte) -> ForwardTechSet* { return nullptr; };
  D.blendLightSetHook = [](const Material* const*, UInt, Int, Byte) -> BlendLightTechSet* { return nullptr; };
}

}  // namespace ModelKit
