#include "engine/app/display_services.h"

#include <cstring>

#include "engine/graphics/image_cache.h"
#include "engine/render/renderer.h"

namespace OE {

namespace {

// Stand-in: the constants of the main shader that the application frame sets, until the
// shaders are built (they then come from the loaded shader file).
ShaderParam MainShaderParams[] = {
    {"AmbBias", {}, false},         {"AmbColor", {}, false},       {"AmbContrast", {}, false},
    {"AmbRange", {}, false},        {"AmbScale", {}, false},       {"BloomContrast", {}, false},
    {"BloomCut", {}, false},        {"BloomOriginal", {}, false},  {"BloomScale", {}, false},
    {"Color[0]", {}, false},        {"Color[1]", {}, false},       {"Coords", {}, false},
    {"DofPower", {}, false},        {"DofRange", {}, false},       {"DofZ", {}, false},
    {"GrassRangeSqr", {}, false},   {"HdrContrast", {}, false},    {"HdrExposure", {}, false},
    {"HdrMaxBright", {}, false},    {"HdrMaxDark", {}, false},     {"MotionScale_2", {}, false},
    {"PixelOffset", {}, false},     {"RTSizeI", {}, false},        {"Step", {}, false},
    {"TesselationDensity", {}, false}, {"VtxNrmMulAdd", {}, false},
};

Bool MainShaderLoaded = false;

}  // namespace

void ShaderParam::set(float v) {
  value = Vec4(v, 0, 0, 0);
  changed = true;
}
void ShaderParam::set(const Vec2& v) {
  value = Vec4(v.x, v.y, 0, 0);
  changed = true;
}
void ShaderParam::set(const Vec4& v) {
  value = v;
  changed = true;
}
void ShaderParam::set(Color c) {
  value = Vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  changed = true;
}

// Stand-in: the shaders' OE::FindShaderParam replaces this.
ShaderParam* FindShaderParam(const char* name) {
  if (!MainShaderLoaded || !name) return nullptr;
  for (ShaderParam& p : MainShaderParams)
    if (!std::strcmp(p.name, name)) return &p;
  return nullptr;
}

// Stand-in: OE::MainShader::load replaces this; the stand-in's constants start at zero.
void MainShaderLoad() {
  for (ShaderParam& p : MainShaderParams) {
    p.value = Vec4(0, 0, 0, 0);
    p.changed = false;
  }
  MainShaderLoaded = true;
}

// Stand-in: OE::MainShader::setShaderModelFlags.
void MainShaderSetShaderModelFlags() {}

// Stand-in: OE::ShaderCacheClear; the main shader goes with the shader cache.
void ShaderCacheClear() { MainShaderLoaded = false; }

void ImageCacheDel() { Images.del(); }

// Stand-in: OE::DrawBatch::create and its delete, and the view of the immediate drawing,
// until the batcher is built.
void DrawBatchCreate() {}
void DrawBatchDel() {}
void DrawViewUpdate() {}

// Stand-in: OE::PhysicsManager::precision. The physics scene never exists, so nothing is
// stored; the rate counts as automatic.
void PhysicsPrecision(Int) {}
Bool PhysicsAutomatic() { return true; }

// Stand-in: OE::Mesh::setShader over the mesh cache, OE::AreaMeshRes::setShader and
// OE::SfbdRes::setShader over the area-resource caches, and
// OE::Game::World::resetAreaRender, until meshes and the world are built.
void MeshShadersReselect() {}
void WorldResetAreaRender() {}

// Stand-in: OE::Renderer::create and OE::Renderer::del, OE::SetAngVel and
// OE::SetStaticMatrix, until the scene renderer is built. Of the renderer's resources only
// the render targets exist so far.
void RendererCreate() {}
void RendererDel() { TheRenderer.rtDel(); }
void SetAngVel(const Vec&) {}
void SetStaticMatrix(const Matrix&) {}

// Stand-in: OE::Gui::create, OE::Gui::del and OE::Gui::screenChanged, until the GUI is
// built.
void GuiCreate() {}
void GuiDel() {}
void GuiScreenChanged(float, float) {}

}  // namespace OE
