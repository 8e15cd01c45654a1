// The world editor's shader on the offscreen device: every technique by name, the flat
// colours of lit ground, and the brush and grid overlays at their world-space places.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/graphics/shader.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/mesh/mesh_part.h"
#include "engine/render/camera.h"
#include "engine/render/lights.h"
#include "engine/render/object_matrices.h"
#include "tests/engine/app/draw_fixture.h"

using namespace OE;

namespace {

void SetParam(const char* name, const Vec2& v) {
  ShaderParam* p = FindShaderParam(name);
  ASSERT_NE(p, nullptr) << name;
  p->set(v);
}
void SetParam(const char* name, float v) {
  ShaderParam* p = FindShaderParam(name);
  ASSERT_NE(p, nullptr) << name;
  p->set(v);
}

class WorldEditorShader : public DrawTest {
 protected:
  Shader* shader = nullptr;
  MeshPart ground;

  void SetUp() override {
    DrawTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shaders are made on the real device
    shader = ShaderCache.get(u"World Editor");
    ASSERT_NE(shader, nullptr);
    // Flat ground from -1 to 1 in x and z at height 0, its normals up (packed, as terrain).
    MeshBase& b = ground.base;
    b.createGrid(2, 2, MESH_VTX_NORMAL);
    for (Int i = 0; i < b.vtxs; i++) {
      const Vec p = b.vtxPos[i];
      b.vtxPos[i] = Vec(p.x * 2 - 1, 0, p.y * 2 - 1);
      b.vtxNrm[i] = Vec(0, 1, 0);
    }
    ASSERT_TRUE(ground.render.create(b, MESH_ALL, false, true));
    // Looking down from half a unit above, world z up the screen: with the identity
    // projection the ground's x and z are the clip-space x and y.
    Camera c;
    c.matrix.x = Vec(1, 0, 0);
    c.matrix.y = Vec(0, 0, 1);
    c.matrix.z = Vec(0, -1, 0);
    c.matrix.pos = Vec(0, 0.5f, 0);
    c.set();
    Matrix identity;
    identity.identity();
    SetObjMatrix(identity);
    // Ambient 0.4 and a light straight down of 0.6: fully lit ground keeps its flat colour.
    FindShaderParam("AmbColor")->set(Vec4(0.4f, 0.4f, 0.4f, 1));
    LightDir sun{};
    sun.dir = Vec(0, -1, 0);
    sun.color = Vec(0.6f, 0.6f, 0.6f);
    sun.set();
    D.cull(false);
    D.depth(false);
    D.alpha(ALPHA_NONE);
  }
  void TearDown() override {
    ground.del();
    D.alpha(ALPHA_BLEND);
    DrawTest::TearDown();
  }
  void draw(const char* tech) {
    ShaderTech* t = shader->findTech(tech);
    ASSERT_NE(t, nullptr) << tech;
    SetVtxNrmMulAdd(true);
    t->begin();
    ground.render.set();
    ground.render.draw();
  }
  // The ground in white, then the overlay blended over it; the back buffer read.
  void overlay(const char* tech) {
    D.alpha(ALPHA_NONE);
    draw("White");
    D.alpha(ALPHA_BLEND);
    draw(tech);
    D.alpha(ALPHA_NONE);
    read();
  }
  int blue(int x, int y) const { return int(at(x, y) & 0xFF); }
  // The lit white ground (packed normals lose a little of the light).
  bool white(int x, int y) const {
    const uint32_t c = at(x, y);
    return ((c >> 16) & 255) >= 250 && ((c >> 8) & 255) >= 250 && (c & 255) >= 250;
  }
  // The column of the darkest blue of row y from x0 to x1 (the overlay's orange line).
  int darkestColumn(int y, int x0, int x1) const {
    int best = x0;
    for (int x = x0; x < x1; x++)
      if (blue(x, y) < blue(best, y)) best = x;
    return best;
  }
  int darkestRow(int x, int y0, int y1) const {
    int best = y0;
    for (int y = y0; y < y1; y++)
      if (blue(x, y) < blue(x, best)) best = y;
    return best;
  }
};

}  // namespace

TEST_F(WorldEditorShader, EveryTechniqueIsFoundByName) {
  for (const char* name :
       {"White", "WhiteVtx", "Green", "Yellow", "Red", "Circle", "CircleT", "Square", "SquareT", "Grid", "GridT"}) {
    ShaderTech* t = shader->findTech(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_TRUE(t->createShaders(*shader)) << name;
  }
}

TEST_F(WorldEditorShader, ColourTechniquesDrawLitGroundInTheirFlatColour) {
  const struct {
    const char* tech;
    uint32_t lit, half;  // fully lit, and under half the light
  } cases[] = {
      {"White", 0xFFFFFF, 0x999999},
      {"Green", 0x00FF00, 0x009900},
      {"Yellow", 0xFFFF00, 0x999900},
      {"Red", 0xFF0000, 0x990000},
  };
  auto near = [](uint32_t a, uint32_t b) {
    for (int s = 0; s < 24; s += 8)
      if (std::abs(int((a >> s) & 255) - int((b >> s) & 255)) > 2) return false;
    return true;
  };
  for (const auto& c : cases) {
    for (bool half : {false, true}) {
      LightDir sun{};
      sun.dir = Vec(0, -1, 0);
      sun.color = half ? Vec(0.2f, 0.2f, 0.2f) : Vec(0.6f, 0.6f, 0.6f);
      sun.set();
      D.clear(Color(0, 0, 0, 255));
      draw(c.tech);
      read();
      const uint32_t want = half ? c.half : c.lit;
      for (const auto& [x, y] : {std::pair{D.resW / 2, D.resH / 2}, std::pair{3, 3}, std::pair{D.resW - 4, D.resH - 4}})
        EXPECT_TRUE(near(rgb(x, y), want)) << c.tech << (half ? " half lit" : "") << " at " << x << ", " << y
                                           << ": " << std::hex << rgb(x, y);
    }
  }
}

// Radius 0.5 around the middle: the edge half the screen's half width (and height) from the
// centre, within a pixel; the weight tints the inside unless only the outline is drawn.
TEST_F(WorldEditorShader, BrushEdgeLiesAtItsRadius) {
  const float pi = 3.14159265f;
  const struct {
    const char* tech;
    float angle;  // the brush rotation
    float edge;   // the edge's distance along the screen's axes, in radii
    bool filled;
    float within;  // pixels; a corner's two edges widen the line there
  } cases[] = {
      {"Circle", 0, 1, true, 1},
      {"CircleT", 0, 1, false, 1},
      {"Square", 0, 1, true, 1},
      {"SquareT", 0, 1, false, 1},
      {"Circle", pi / 4, 1, true, 1},
      {"Square", pi / 4, std::sqrt(2.0f), true, 1.5f},
  };
  const float radius = 0.3f;
  const int cx = D.resW / 2, cy = D.resH / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tech) + " turned by " + std::to_string(c.angle));
    SetParam("EditorBrushPos", Vec2(0, 0));
    SetParam("EditorBrushRadius", radius);
    SetParam("EditorBrushSoft", 0.0f);
    SetParam("EditorBrushRot", Vec2(std::sin(c.angle), std::cos(c.angle)));
    overlay(c.tech);
    const float rx = c.edge * radius * D.resW / 2, ry = c.edge * radius * D.resH / 2;
    // Pixel i's centre lies at clip x (i + 0.5) * 2 / resW - 1.
    EXPECT_NEAR(darkestColumn(cy, cx, D.resW) + 0.5f, cx + rx, c.within);
    EXPECT_NEAR(darkestColumn(cy, 0, cx) + 0.5f, cx - rx, c.within);
    EXPECT_NEAR(darkestRow(cx, 0, cy) + 0.5f, cy - ry, c.within);
    EXPECT_LT(blue(darkestColumn(cy, cx, D.resW), cy), 80) << "the edge is drawn strongly";
    EXPECT_TRUE(white(3, 3)) << "nothing outside";
    if (c.filled) {
      EXPECT_LT(blue(cx + 2, cy + 2), 240) << "the weight tints the inside";
    } else {
      EXPECT_TRUE(white(cx + 2, cy + 2));
    }
  }

  // A soft brush also marks where its weight begins to fall; it follows the brush's centre.
  SetParam("EditorBrushPos", Vec2(0.2f, 0));
  SetParam("EditorBrushSoft", 0.5f);
  SetParam("EditorBrushRot", Vec2(0, 1));
  overlay("CircleT");
  const float right = (1.2f + radius) * D.resW / 2, inner = (1.2f + radius / 2) * D.resW / 2;
  const int outerLine = darkestColumn(cy, int(inner) + 3, D.resW);
  const int innerLine = darkestColumn(cy, int(1.2f * D.resW / 2) + 3, int(right) - 3);
  EXPECT_NEAR(outerLine + 0.5f, right, 1.0f);
  EXPECT_NEAR(innerLine + 0.5f, inner, 1.0f);
  EXPECT_GT(blue(innerLine, cy), blue(outerLine, cy)) << "the inner line is the fainter";
  EXPECT_LT(blue(innerLine, cy), 200);
}

// Lines every grid cell in world x and z; the plain form also darkens every other cell.
TEST_F(WorldEditorShader, GridLinesFollowTheCellSize) {
  SetParam("EditorGridSize", 0.25f);
  const int cy = D.resH / 2 + 3;
  for (const char* tech : {"Grid", "GridT"}) {
    SCOPED_TRACE(tech);
    overlay(tech);
    // World x = -1 + k / 4 lies at column k * resW / 8.
    for (int k = 1; k < 8; k++) {
      const int x = k * D.resW / 8;
      EXPECT_LT(std::min(blue(x - 1, cy), blue(x, cy)), 128) << k;
    }
    const int midCell = D.resW / 16, nextCell = 3 * D.resW / 16;
    if (std::string(tech) == "GridT") {
      EXPECT_TRUE(white(midCell, cy));
      EXPECT_TRUE(white(nextCell, cy));
    } else {
      EXPECT_NE(blue(midCell, cy), blue(nextCell, cy)) << "a checker of cells";
    }
  }
}
