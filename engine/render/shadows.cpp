#include "engine/render/shadows.h"

#include <cfloat>
#include <map>
#include <tuple>
#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/mesh/mesh_base.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/clouds.h"
#include "engine/render/frame_effects.h"
#include "engine/render/instances.h"
#include "engine/render/lights.h"
#include "engine/render/renderer.h"
#include "engine/render/object_matrices.h"
#include "engine/render/view.h"

namespace OE {

const Byte ShadowSplitSlot[6] = {4, 5, 0, 1, 2, 3};
Matrix4 ShadowAtlasMatrix;
Bool ShadowCloudLetter = false;

namespace {

// Colour-write masks.
enum : Byte { WRITE_R = 1, WRITE_G = 2, WRITE_B = 4, WRITE_A = 8, WRITE_ALL = 15 };

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

Bool ModelAbove2() { return D.shaderModel != 2; }
Int MapSize() { return D.shadowMapSize; }

// How far nearer the light a receiver of a directional split is compared, in the split's texels.
constexpr float SHADOW_BIAS_TEXELS = 1;

void SetParam(ShaderParam* p, const Vec2& v) {
  if (p) p->set(v);
}

// The water was drawn into its own images this frame and this is not its reflection.
Bool WaterChannel() { return WaterDeferredDrawn() && !TheRenderer.mirror; }

// Whether two frusta overlap: an edge of one crosses a face of the other, or one holds a
// corner of the other.
Bool Overlap(const Frustum& a, const Frustum& b) {
  return a.intersects(b) || (a.pointCount && b.contains(a.points[0])) || (b.pointCount && a.contains(b.points[0]));
}

// The eight corners of the camera frustum between fractions f0 and f1 of its depth: near
// corners 0..3 and far corners 4..7, each in the order (-x, +y), (+x, +y), (+x, -y), (-x, -y).
void SplitCorners(const Frustum& f, float f0, float f1, Vec (&c)[8]) {
  if (f.pointCount == 5) {
    const Vec apex = f.points[0];
    for (Int i = 0; i < 4; i++) {
      const Vec d = f.points[1 + i] - apex;
      c[i] = apex + d * f0;
      c[4 + i] = apex + d * f1;
    }
    return;
  }
  // A box: corner i takes x from bit 0, y from bit 1, z from bit 2.
  static const Int order[4] = {2, 3, 1, 0};
  for (Int i = 0; i < 4; i++) {
    const Vec n = f.points[order[i]], fa = f.points[order[i] + 4];
    c[i] = n + (fa - n) * f0;
    c[4 + i] = n + (fa - n) * f1;
  }
}

// The projection of a light view as a Matrix4 (perspective or orthographic, Direct3D depth).
Matrix4 Projection(float from, float range, const Vec2& fovTan, Bool perspective) {
  Matrix4 m;
  m.x = Vec4(1 / fovTan.x, 0, 0, 0);
  m.y = Vec4(0, 1 / fovTan.y, 0, 0);
  if (perspective) {
    m.z = Vec4(0, 0, range / (range - from), 1);
    m.w = Vec4(0, 0, -from * range / (range - from), 0);
  } else {
    m.z = Vec4(0, 0, 1 / range, 0);
    m.w = Vec4(0, 0, 0, 1);
  }
  return m;
}

// Camera space to the light camera's space.
Matrix CamToLight(const Matrix& lightCam) {
  Matrix inv, rel;
  lightCam.inverse(inv, true);
  CamMatrix.mul(inv, rel);
  return rel;
}

// A matrix from camera space into one atlas tile through a light projection.
Matrix4 TileMatrix(const Matrix& rel, const Matrix4& proj, Int slot) {
  Matrix4 a, b;
  rel.mul(proj, a);
  SetShadowAtlasSlot(slot);
  a.mul(ShadowAtlasMatrix, b);
  return b;
}

// Shader model 2: camera space into the direction of a cube face, x and y divided by the
// half extents, the face's axis at 1 and the light depth in w.
Matrix4 CubeFaceMatrix(const Matrix& rel, const Vec2& half, Int face) {
  Matrix3 f;
  f.setFace(face);
  Matrix4 s;
  s.x = Vec4(f.x.x / half.x, f.x.y / half.x, f.x.z / half.x, 0);
  s.y = Vec4(f.y.x / half.y, f.y.y / half.y, f.y.z / half.y, 0);
  s.z = Vec4(0, 0, 0, 1);
  s.w = Vec4(f.z.x, f.z.y, f.z.z, 0);
  Matrix4 out;
  rel.mul(s, out);
  return out;
}

void SetMatrix6(Int i, const Matrix4& m) {
  if (i >= 0 && i < 6 && MainShader.ShdMatrix6[i]) MainShader.ShdMatrix6[i]->set(m);
}

// Point and cone jitter.
Vec2 LightJitter() {
  const Int size = MapSize();
  if (!D.shadowJitter() || !size) return Vec2(0, 0);
  const float j = 0.004f / (float(size) / 2048);
  return Vec2(j, -j / 2);
}

// Render mode 10, alpha 0, the shadow map as target, its depth cleared and colour writes off
// on shader model 3 and up; returns the previous alpha mode.
Byte BeginShadowMaps() {
  Renderer& r = TheRenderer;
  r.setMode(RENDER_SHADOW);
  const Byte alpha = D.alpha(ALPHA_NONE);
  if (ModelAbove2()) {
    r.setRT(&r.shadowMapAux, nullptr, nullptr, nullptr, &r.shadowMap, false);
    D.clearDS(0);
    D.colWrite(0, 0);
  }
  return alpha;
}

// The screen-space collect pass of the current light: the technique into the shadow image
// (red and blue), again for the water's images (green and alpha), then the blur.
void Collect(ShaderTech* tech, const Rect* rect) {
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  D.depthLock(true);
  D.depthWrite(false);
  D.colWrite(WRITE_R | WRITE_B, 0);
  if (sh.ShdMap1) sh.ShdMap1->image = &r.pointShadow;
  r.setRT(&r.shadowTerm(), nullptr, nullptr, nullptr, &r.depth, true);
  if (tech) tech->draw(nullptr, rect);
  if (WaterChannel()) {
    D.depthDefault();
    D.colWrite(WRITE_G | WRITE_A, 0);
    if (sh.Pos) sh.Pos->image = &r.waterPos();
    if (tech) tech->draw(&r.waterPos(), rect);
    if (sh.Pos) sh.Pos->image = &r.linearDepth();
  }
  if (D.shadowSoft()) ShadowBlur(rect);
  D.colWrite(WRITE_ALL, 0);
  D.depthDefault();
}

// The volumetric glow of the current light.
void DrawVol() {
  switch (CurrentLight.type) {
    case LIGHT_DIR: LightDir::drawVol(); break;
    case LIGHT_POINT: LightPoint::drawVol(); break;
    case LIGHT_SQR: LightSqr::drawVol(); break;
    case LIGHT_CONE: LightCone::drawVol(); break;
  }
}

// The current light's vector in camera space: its direction (directional) or position.
Vec LightVecCam(const Light& l) {
  if (l.type == LIGHT_DIR) return l.dir().dir * static_cast<const Matrix3&>(ViewMatrixInv);
  return l.pos() * ViewMatrixInv;
}

}  // namespace

// ---------------------------------------------------------------- the clouds' shadow

Bool VolCloudsShadowOn() { return Clouds.vol.created() && Clouds.vol.shape[1] > LIGHT_DARK; }

void VolCloudsDrawShadow() {
  CloudShadowMap = true;
  Clouds.vol.drawShadow();
  CloudShadowMap = false;
}

// ---------------------------------------------------------------- atlas and splits

void InitShadowAtlas() {
  Matrix4& m = ShadowAtlasMatrix;
  m.x = Vec4(0.25f, 0, 0, 0);
  m.y = Vec4(0, -1.0f / 6, 0, 0);
  m.z = Vec4(0, 0, 1, 0);
  m.w = Vec4(0, 0, 0, 1);
}

void SetShadowAtlasSlot(Int slot) {
  ShadowAtlasMatrix.w.x = slot & 1 ? 0.75f : 0.25f;
  ShadowAtlasMatrix.w.y = float(slot >> 1) / 3 + 1.0f / 6;
}

RectI ShadowTileRect(Int slot, Int size) {
  const Int col = slot & 1, row = slot >> 1;
  return RectI(size * col, size * row, size * (col + 1), size * (row + 1));
}

float ShadowSplitFrac(Int i, Int n) {
  if (i <= 0) return 0;
  if (i >= n) return 1;
  if (D.shadowSplitFunc) return D.shadowSplitFunc(i, n);
  const float t = float(i) / float(n);
  return Lerp(0.035f * t, Pow(t, 2.3f), t);
}

void ShadowViewMatrix(Matrix& dest, const Matrix& cam, const Vec& lightPos) {
  dest = cam;
  dest.pos -= lightPos;
}

// ---------------------------------------------------------------- one view

Bool DrawShadowView(Int slot, Matrix lightCam, UInt flags, float from, float range, const Vec2& fov, Int mode) {
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  const Int size = MapSize();
  const Bool model3 = ModelAbove2();
  // The directional maps are drawn one texel of the tile's own view farther from the light.
  if (model3 && CurrentLight.type == LIGHT_DIR && size > 0) lightCam.pos -= lightCam.z * (2 * Max(fov.x, fov.y) / float(size));

  RectI tile = model3 ? ShadowTileRect(slot, size) : RectI(0, 0, r.shadowMap.w, r.shadowMap.h);
  if (!model3) {
    r.setRT(nullptr, nullptr, nullptr, nullptr, &r.shadowMapAux, false);
    r.setCubeFace(r.shadowMap, slot);
  }
  View v;
  v.set(tile, from, range, fov, mode);
  v.setCurrent();
  CurView.setProjection(false);
  SetViewMatrix(lightCam, true);
  if ((flags & SHADOW_VIEW_CULL) && !Overlap(FrustumMain, FrustumCam)) return false;
  if (sh.ShdMatrix) sh.ShdMatrix->set(CamToLight(lightCam));

  if (model3) {
    D.samplerDefault();
    D.depthBias(BIAS_SHADOW);
  } else {
    // The face holds the distance: far away until a caster is drawn.
    D.depth(false);
    const float far2 = 2 * range;
    DrawColorRect(Vec4(far2, far2, far2, far2));
    D.clearDS(0);
    D.samplerDefault();
  }
  BeginShadowDepth();
  if (r.callback) r.callback();
  DrawShadowLists();
  EndEarlyDepth();
  D.samplerLinearClamp();
  if (model3) D.depthBias(BIAS_NONE);

  // The volumetric clouds' shadow into the same tile of the cloud-shadow map.
  if ((flags & SHADOW_VIEW_CLOUDS) && (r.pointShadow.texture || r.pointShadow.cube)) {
    Image* col = r.boundCol[0];
    Image* depth = r.boundDepth;
    if (model3) {
      r.setRT(&r.pointShadow, nullptr, nullptr, nullptr, nullptr, false);
      View c;
      c.set(ShadowTileRect(slot, r.pointShadow.w / 2), from, range, fov, mode);
      c.setCurrent();
    } else {
      r.setRT(nullptr, nullptr, nullptr, nullptr, nullptr, false);
      r.setCubeFace(r.pointShadow, slot);
      View c;
      c.set(RectI(0, 0, r.pointShadow.w, r.pointShadow.h), from, range, fov, mode);
      c.setCurrent();
    }
    CurView.setProjection(false);
    SetViewMatrix(lightCam, false);
    D.colWrite(WRITE_R, 0);
    VolCloudsDrawShadow();
    D.colWrite(model3 ? 0 : WRITE_ALL, 0);
    if (model3) {
      r.setRT(col, nullptr, nullptr, nullptr, depth, false);
    } else {
      r.setRT(nullptr, nullptr, nullptr, nullptr, depth, false);
      r.setCubeFace(r.shadowMap, slot);
    }
  }
  return true;
}

// ---------------------------------------------------------------- directional

Bool LightDir::draw(Int& splits, Bool collect) const {
  if (D.shadowMode() == 2) {
    DrawShadowVolumes(LightVecCam(CurrentLight));
    return true;
  }
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  // 1.
  const Byte mode = r.pass;
  const Byte alpha = BeginShadowMaps();
  const Bool model3 = ModelAbove2();
  // 2.
  const Bool c = VolCloudsShadowOn() && model3 && (r.pointShadow.texture || r.pointShadow.cube);
  ShadowCloudLetter = c;
  const UInt flags = c || (VolumetricLightsOn() && vol > LIGHT_DARK) ? UInt(SHADOW_VIEW_CLOUDS) : 0u;
  // 3.
  Matrix3 axes;
  axes.setDir(dir);
  const float e = r.shadowFadeRange * 8;
  // 4.
  const Int n = D.shadowMapSplits();
  splits = n;
  const Frustum cam = FrustumCam;
  const float size = float(Max(MapSize(), 1));
  const float viewRange = DisplayView.range;
  // 5.
  for (Int i = 0; i < n; i++) {
    const float f0 = ShadowSplitFrac(i, n) * D.shadowRangeFrac, f1 = ShadowSplitFrac(i + 1, n) * D.shadowRangeFrac;
    if (sh.ShdStep[i]) sh.ShdStep[i]->set(f1 * viewRange);
    Vec corner[8];
    SplitCorners(cam, f0, f1, corner);
    Vec lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (const Vec& p : corner) {
      const Vec q(Dot(p, axes.x), Dot(p, axes.y), Dot(p, axes.z));
      lo = Vec(Min(lo.x, q.x), Min(lo.y, q.y), Min(lo.z, q.z));
      hi = Vec(Max(hi.x, q.x), Max(hi.y, q.y), Max(hi.z, q.z));
    }
    if (D.shadowStable()) {
      // A square as large as the split's widest diagonal, whichever way the camera turns.
      const float side = Max(Dist(corner[0], corner[6]), Dist(corner[4], corner[6]));
      const Vec2 mid((lo.x + hi.x) / 2, (lo.y + hi.y) / 2);
      lo.x = mid.x - side / 2, hi.x = mid.x + side / 2;
      lo.y = mid.y - side / 2, hi.y = mid.y + side / 2;
    }
    const Vec2 texel((hi.x - lo.x) / size, (hi.y - lo.y) / size);
    if (texel.x > 0) lo.x = Floor(lo.x / texel.x) * texel.x, hi.x = Floor(hi.x / texel.x) * texel.x;
    if (texel.y > 0) lo.y = Floor(lo.y / texel.y) * texel.y, hi.y = Floor(hi.y / texel.y) * texel.y;
    const Vec2 half(Max((hi.x - lo.x) / 2, 1e-4f), Max((hi.y - lo.y) / 2, 1e-4f));
    Matrix light(axes.x * ((lo.x + hi.x) / 2) + axes.y * ((lo.y + hi.y) / 2) + axes.z * (hi.z - e), axes);
    DrawShadowView(ShadowSplitSlot[i], light, flags, 0, e, half, VIEW_ORTHO_XY);
    if (i == 0) {
      const float j = D.shadowJitter() ? Max(half.x, half.y) * 2.5f / size : 0;
      SetParam(sh.ShdJitterD, Vec2(j, -j / 2));
    }
    const Matrix rel = CamToLight(light);
    if (model3) {
      // Receivers are compared a little nearer the light: a fixed amount and one texel of the
      // split's own map. A bias scaled with the depth (about the depth range e, for every
      // receiver of an orthographic view) hid the shadows of casters lower than 0.3% of e.
      Matrix4 proj = Projection(0, e, half, false);
      proj.w.z -= (0.0047f + SHADOW_BIAS_TEXELS * 2 * Max(half.x, half.y) / size) / e;
      SetMatrix6(i, TileMatrix(rel, proj, ShadowSplitSlot[i]));
    } else {
      SetMatrix6(i, CubeFaceMatrix(rel, half, ShadowSplitSlot[i]));
    }
  }
  // 6.
  r.setMode(mode);
  if (collect) {
    Collect(sh.ShdDir[((n - 1) * 2 + (c ? 0 : 1)) * 2], nullptr);
    LightDir::drawVol();
  }
  // 7.
  D.colWrite(WRITE_ALL, 0);
  D.alpha(alpha);
  return false;
}

// ---------------------------------------------------------------- point and square

Bool LightPoint::draw(const Vec& pos, float reach, Bool collect) {
  if (D.shadowMode() == 2) {
    DrawShadowVolumes(pos * ViewMatrixInv);
    return true;
  }
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  const Byte mode = r.pass;
  const Byte alpha = BeginShadowMaps();
  const Bool model3 = ModelAbove2();
  const UInt flags = FrustumCam.contains(pos) ? 0u : UInt(SHADOW_VIEW_CULL);
  const Int size = Max(MapSize(), 1);
  const float fov = model3 ? 2 * ATan(1 + 2.0f / float(size)) : PI / 2;
  // Slot, view direction, up.
  static const struct {
    Int slot;
    Vec dir, up;
  } views[6] = {{4, Vec(0, 0, 1), Vec(0, 1, 0)},  {5, Vec(0, 0, -1), Vec(0, 1, 0)}, {1, Vec(-1, 0, 0), Vec(0, 1, 0)},
                {0, Vec(1, 0, 0), Vec(0, 1, 0)},  {3, Vec(0, -1, 0), Vec(0, 0, 1)}, {2, Vec(0, 1, 0), Vec(0, 0, -1)}};
  for (const auto& v : views) {
    Matrix m;
    m.setPosDirUp(pos, v.dir, v.up);
    DrawShadowView(v.slot, m, flags, 0.05f, reach, Vec2(fov, fov), VIEW_FOV_XY);
  }
  r.setMode(mode);
  Matrix rel;
  ShadowViewMatrix(rel, CamMatrix, pos);
  if (sh.ShdMatrix) sh.ShdMatrix->set(rel);
  if (model3) {
    const float t = Tan(fov / 2);
    const Matrix4 proj = Projection(0.05f, reach, Vec2(t, t), true);
    for (const auto& v : views) {
      Matrix m;
      m.setPosDirUp(pos, v.dir, v.up);
      SetMatrix6(v.slot, TileMatrix(CamToLight(m), proj, v.slot));
    }
  }
  SetParam(sh.ShdJitter, LightJitter());
  if (collect) {
    Collect(sh.ShdPnt[0], &CurrentLight.rect);
    DrawVol();
  }
  D.colWrite(WRITE_ALL, 0);
  D.alpha(alpha);
  return false;
}

// ---------------------------------------------------------------- cone

Bool LightCone::draw(Bool collect) const {
  if (D.shadowMode() == 2) {
    DrawShadowVolumes(orn.pos * ViewMatrixInv);
    return true;
  }
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  const Byte mode = r.pass;
  const Byte alpha = BeginShadowMaps();
  const float fov = 2 * ATan(angle);
  const Matrix view(orn);
  DrawShadowView(4, view, 0, 0.05f, range, Vec2(fov, fov), VIEW_FOV_XY);
  r.setMode(mode);
  if (sh.ShdMatrix) sh.ShdMatrix->set(CamToLight(view));
  if (ModelAbove2() && sh.ShdMatrix4)
    sh.ShdMatrix4->set(TileMatrix(CamToLight(view), Projection(0.05f, range, Vec2(angle, angle), true), 4));
  SetParam(sh.ShdJitter, LightJitter());
  if (collect) {
    Collect(sh.ShdCone[0], &CurrentLight.rect);
    DrawVol();
  }
  D.colWrite(WRITE_ALL, 0);
  D.alpha(alpha);
  return false;
}

// ---------------------------------------------------------------- blur

void ShadowBlur(const Rect* rect) {
  Renderer& r = TheRenderer;
  const Bool water = WaterChannel();
  const Bool h = D.shadowSoft() == 2;
  // "ShdBlur"[H][W]: H first.
  ShaderTech* tech = MainShader.ShdBlur[(h ? 0 : 2) + (water ? 0 : 1)];
  Image& term = r.shadowTerm();
  Image& spare = r.shadowSpare;
  if (tech && spare.surface) {
    // The image cannot be read while it is written: blurred into the spare image, copied back.
    Image* depth = r.boundDepth;
    D.colWrite(WRITE_ALL, 0);
    r.setRT(&spare, nullptr, nullptr, nullptr, nullptr, true);
    tech->draw(&term, rect);
    D.colWrite(water ? WRITE_R | WRITE_G : WRITE_R, 0);
    r.setRT(&term, nullptr, nullptr, nullptr, depth, true);
    D.depth(false);
    if (MainShader.Draw) MainShader.Draw->draw(&spare, rect);
  }
  D.colWrite(WRITE_ALL, 0);
}

// ---------------------------------------------------------------- shadow volumes

void DrawShadowVolumes(const Vec& lightVec) {
  Renderer& r = TheRenderer;
  MainShaderClass& sh = MainShader;
  const Light& l = CurrentLight;
  // 1.
  const Byte mode = r.pass;
  const Byte alpha = D.alpha(ALPHA_NONE);
  const Bool soft = D.shadowSoft() && r.curType == RT_DEFERRED && !MultiSampled();
  Image* col = r.boundCol[0];
  Image* depth = r.boundDepth;
  // The stencil lives with the scene's depth, which a pass before may have unbound.
  if (soft) {
    r.setRT(&r.shadowTerm(), nullptr, nullptr, nullptr, &r.depth, true);
  } else {
    if (depth != &r.depth) r.setRT(nullptr, nullptr, nullptr, nullptr, &r.depth, true);
    D.colWrite(0, 0);
  }
  // 2. The stencil inside the light's rectangle back to 16.
  D.depthWrite(false);
  D.depthFunc(D3DCMP_ALWAYS);
  D.stencil(STENCIL_SET_LOW5);
  D.stencilRef(16);
  DrawColorRect(Vec4(0, 0, 0, 0), &l.rect);
  // 3. The casters' volumes.
  D.depth(true);
  D.clip(&l.rect);
  D.cull(false);
  D.depthFunc(D3DCMP_LESS);
  if (sh.ShdsVec) sh.ShdsVec->set(lightVec);
  if (sh.ShdsRange) sh.ShdsRange->set(DisplayView.range * 16 - 0.2f);
  // The volumes extrude by their packed normals (the state the other draws expect too).
  SetVtxNrmMulAdd(true);
  r.setMode(RENDER_SHADOW_VOLUME);
  CurView.setProjection(false);
  if (r.callback) r.callback();
  r.setMode(mode);
  CurView.setProjection(false);
  // 4. Lit where the stencil stayed 16.
  D.colWrite(WRITE_ALL, 0);
  D.depthWrite(true);
  D.stencil(STENCIL_TEST_LOW5);
  D.stencilRef(16);
  D.clip(nullptr);
  D.depthFunc(D3DCMP_LESSEQUAL);
  // 5.
  if (soft) {
    DrawColorRect(Vec4(1, 1, 1, 1), &l.rect);
    ShadowBlur(&l.rect);
  }
  if (col || depth) r.setRT(col, nullptr, nullptr, nullptr, depth, true);
  D.alpha(alpha);
}

}  // namespace OE

// ---------------------------------------------------------------- volume meshes

namespace OE {

namespace {

// A corner of a volume triangle: where it is and the triangle's normal.
struct VolumeCorner {
  Vec pos, nrm;
};

}  // namespace

Bool ShadowVolume::create(const MeshBase& base) {
  del();
  // Triangles of the base (quads split in two) by their welded corners.
  std::vector<VecI> tris;
  for (Int i = 0; i < base.tris; i++) tris.push_back(base.triInd[i]);
  for (Int i = 0; i < base.quads; i++) {
    const VecI4& q = base.quadInd[i];
    tris.push_back(VecI(q.x, q.y, q.w));
    tris.push_back(VecI(q.w, q.y, q.z));
  }
  if (tris.empty() || !base.vtxPos) return false;
  std::map<std::tuple<float, float, float>, Int> weld;
  std::vector<Int> id(size_t(base.vtxs));
  for (Int i = 0; i < base.vtxs; i++) {
    const Vec& p = base.vtxPos[i];
    id[size_t(i)] = weld.emplace(std::make_tuple(p.x, p.y, p.z), Int(weld.size())).first->second;
  }
  std::vector<VolumeCorner> corners;
  std::vector<Int> weldOf;  // of each corner
  std::vector<VecI> faces;
  // Each edge between welded corners, with the first triangle's corners that hold it.
  std::map<std::pair<Int, Int>, std::pair<Int, Int>> open;
  for (const VecI& t : tris) {
    const Int c[3] = {t.x, t.y, t.z};
    Bool valid = true;
    for (Int k : c) valid = valid && k >= 0 && k < base.vtxs;
    if (!valid) continue;
    const Vec p0 = base.vtxPos[c[0]], p1 = base.vtxPos[c[1]], p2 = base.vtxPos[c[2]];
    Vec n = Cross(p1 - p0, p2 - p0);
    if (n.length() <= 0) continue;
    n.normalize();
    // Outwards, as the vertex normals say.
    if (base.vtxNrm && Dot(n, base.vtxNrm[c[0]] + base.vtxNrm[c[1]] + base.vtxNrm[c[2]]) < 0) n = -n;
    const Int first = Int(corners.size());
    for (Int k = 0; k < 3; k++) {
      corners.push_back(VolumeCorner{base.vtxPos[c[k]], n});
      weldOf.push_back(id[size_t(c[k])]);
    }
    faces.push_back(VecI(first, first + 1, first + 2));
    for (Int k = 0; k < 3; k++) {
      const Int a = first + k, b = first + (k + 1) % 3;
      const Int wa = id[size_t(c[k])], wb = id[size_t(c[(k + 1) % 3])];
      const auto key = std::make_pair(Min(wa, wb), Max(wa, wb));
      const auto found = open.find(key);
      if (found == open.end()) {
        open.emplace(key, std::make_pair(a, b));
        continue;
      }
      // The first triangle ran it from aa to ab; this one's corners at those places.
      const Int aa = found->second.first, ab = found->second.second;
      const Bool same = weldOf[size_t(aa)] == wa;
      const Int ba = same ? a : b, bb = same ? b : a;
      faces.push_back(VecI(ab, aa, ba));
      faces.push_back(VecI(ab, ba, bb));
      open.erase(found);
    }
  }
  MeshBase volume(Int(corners.size()), 0, Int(faces.size()), 0, MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_TRI_INDEXES);
  for (size_t i = 0; i < corners.size(); i++) {
    volume.vtxPos[i] = corners[i].pos;
    volume.vtxNrm[i] = corners[i].nrm;
  }
  for (size_t i = 0; i < faces.size(); i++) volume.triInd[i] = faces[i];
  return render.create(volume, MESH_VTX_POSITION | MESH_VTX_NORMAL | MESH_TRI_INDEXES, false, true);
}

void ShadowVolume::del() { render.del(); }

void ShadowVolume::draw(const Matrix& matrix) {
  if (TheRenderer.pass != RENDER_SHADOW_VOLUME || !render.tris) return;
  ShaderTech* tech = CurrentLight.type == LIGHT_DIR ? MainShader.ShdsDir : MainShader.ShdsPnt;
  if (!tech) return;
  // Counted where the volume lies in front of the scene's surface, both sides at once (its
  // far end may lie behind the camera).
  D.stencil(STENCIL_COUNT_ZPASS);
  tech->begin();
  SetObjMatrix(matrix);
  tech->commit();
  render.set();
  render.draw();
  RestoreSamplerStates();
}

}  // namespace OE
