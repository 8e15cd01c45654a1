// The water material with its file and cache, the global water (ocean plane, reflection
// request, waves, under-water test, drawing state) and the water surfaces of lakes and rivers.

#include "engine/render/water.h"

#include <cstring>

#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/core/file.h"
#include "engine/core/frame_clock.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/material.h"
#include "engine/graphics/shader_effects.h"
#include "engine/graphics/shader_param.h"
#include "engine/graphics/shader_tech.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/frame_effects.h"
#include "engine/render/lights.h"
#include "engine/render/object_matrices.h"
#include "engine/render/renderer.h"
#include "engine/render/view.h"

namespace OE {

namespace {

constexpr Byte MATERIAL_VERSION = 0;
constexpr Byte SURFACE_VERSION = 0;
// The number of consecutive floats from density to fresnelRough, which are copied, saved and
// loaded as one block. Adding, removing or reordering one of them changes the file layout and
// needs a new MATERIAL_VERSION.
constexpr Int MATERIAL_FLOATS = 17;
constexpr Int GRID_X = 80, GRID_Y = 130;
constexpr UInt MSHB_TAG = 0x4248534D, MSHR_TAG = 0x5248534D;  // "MSHB", "MSHR": the mesh chunks

Bool LoadWaterMaterial(void* m, Str name) { return static_cast<WaterMaterial*>(m)->load(name); }

// The water shader's constant by name, looked up once (null when no file declares it).
struct WaterParams {
  ShaderParam *Dns = nullptr, *ScaleDif = nullptr, *ScaleNrm = nullptr, *ScaleBump = nullptr, *Rgh_2 = nullptr,
              *RflFake = nullptr, *Rfl = nullptr, *Rfr = nullptr, *RfrRfl = nullptr, *Spc = nullptr,
              *Wave = nullptr, *FresnelPow = nullptr, *FresnelRough = nullptr, *FresnelColor = nullptr,
              *Col = nullptr, *BumpDot = nullptr, *PlnPos = nullptr, *PlnNrm = nullptr, *YMulAdd = nullptr,
              *Flow = nullptr, *Ofs = nullptr, *Res = nullptr, *Clamp = nullptr, *Under = nullptr,
              *UnderRfr = nullptr, *UnderCol0 = nullptr, *UnderCol1 = nullptr, *Step = nullptr;
  Bool found = false;

  void find() {
    // The lookup happens a single time, so the water shader has to be loaded before the first
    // call. A constant not found stays null, and Set passes over it.
    if (found) return;
    found = true;
    Dns = FindShaderParam("WaterDns"), ScaleDif = FindShaderParam("WaterScaleDif");
    ScaleNrm = FindShaderParam("WaterScaleNrm"), ScaleBump = FindShaderParam("WaterScaleBump");
    Rgh_2 = FindShaderParam("WaterRgh_2"), RflFake = FindShaderParam("WaterRflFake");
    Rfl = FindShaderParam("WaterRfl"), Rfr = FindShaderParam("WaterRfr"), RfrRfl = FindShaderParam("WaterRfrRfl");
    Spc = FindShaderParam("WaterSpc"), Wave = FindShaderParam("WaterWave");
    FresnelPow = FindShaderParam("WaterFresnelPow"), FresnelRough = FindShaderParam("WaterFresnelRough");
    FresnelColor = FindShaderParam("WaterFresnelColor"), Col = FindShaderParam("WaterCol");
    BumpDot = FindShaderParam("WaterBumpDot"), PlnPos = FindShaderParam("WaterPlnPos");
    PlnNrm = FindShaderParam("WaterPlnNrm"), YMulAdd = FindShaderParam("WaterYMulAdd");
    Flow = FindShaderParam("WaterFlow"), Ofs = FindShaderParam("WaterOfs"), Res = FindShaderParam("WaterRes");
    Clamp = FindShaderParam("WaterClamp"), Under = FindShaderParam("WaterUnder");
    UnderRfr = FindShaderParam("WaterUnderRfr"), UnderCol0 = FindShaderParam("WaterUnderCol0");
    UnderCol1 = FindShaderParam("WaterUnderCol1"), Step = FindShaderParam("Step");
  }
};
WaterParams WP;

template <typename T>
void Set(ShaderParam* p, const T& v) {
  if (p) p->set(v);
}

void Bind(const char* name, const Image* image) { GetShaderImage(name)->image = image; }

// The water's sampler preset for the reflection and the scene behind: linear and clamped.
ShaderSampler WaterSampler{D3DTEXF_LINEAR, D3DTEXF_LINEAR, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP};

void BindWithSampler(const char* name, const Image* image) {
  ShaderImage* s = GetShaderImage(name);
  s->image = image;
  // Clearing a slot also takes away the preset, so it does not stay behind for the slot's next
  // image.
  s->sampler = image ? &WaterSampler : nullptr;
}

// Dividing by the view matrix undoes it, which takes a world position to camera space; DirToCam
// does the same with the rotation alone.
Vec PosToCam(const Vec& v) { return Vec(v).div(ViewMatrix, true); }
Vec DirToCam(const Vec& v) { return Vec(v).div(static_cast<const Matrix3&>(ViewMatrix), true); }

// The renderer's light list's first light when directional.
const Light* FirstDirLight() {
  // Only the first entry is examined, so a directional light further down the list has no effect
  // here.
  return Lights.count && Lights[0].type == LIGHT_DIR ? &Lights[0] : nullptr;
}

// Reads a material's fields; false on a short stream.
struct Reader {
  File& f;
  Bool ok = true;
  void bytes(void* d, Int n) {
    // A failure sticks: later reads do nothing, so a caller can read several fields in a row and
    // check ok once.
    if (ok && !f.get(d, n)) ok = false;
  }
  Str string() {
    if (!ok) return Str();
    // Looks at the length before getString acts on it, so a damaged count cannot ask for more than
    // the file holds. The low 31 bits count characters and the top bit marks two-byte ones:
    // 0x80000005 needs 10 bytes. The position is then put back, because getString reads the length
    // itself; that is also why 4 is taken from what is left.
    const ULong at = f.pos;
    UInt stored = 0;
    if (!f.get(&stored, 4)) return ok = false, Str();
    const ULong need = ULong(stored & 0x7FFFFFFFu) * (stored & 0x80000000u ? 2 : 1);
    f.seek(Long(at));
    if (need > f.left() - 4) return ok = false, Str();
    return f.getString();
  }
};

}  // namespace

WaterMaterial* CurrentWaterMaterial = nullptr;
OE_REGISTRY(3) Cache<WaterMaterial> WaterMaterials(16, LoadWaterMaterial);
Water TheWater;

// ---------------------------------------------------------------- materials

WaterMaterial::WaterMaterial() { reset(); }

void WaterMaterial::reset() {
  density = 0.3f, densityAdd = 0.45f, underDensity = 0.02f, underDensityAdd = 0.6f;
  scaleDif = 200, scaleNrm = 10, scaleBump = 100, rough = 1, reflFake = 0.1f, refl = 0.18f, refr = 0.1f;
  refrRefl = 0.06f, underRefr = 0.01f, specular = 1.5f, wave = 0.25f, fresnelPow = 5.5f, fresnelRough = 4;
  fresnelColor = Vec(0.1f, 0.1f, 0.1f);
  color = Vec(0.42f, 0.5f, 0.58f);
  underSurfaceColor = Vec(0.26f, 0.35f, 0.42f);
  underDepthsColor = Vec(0.1f, 0.2f, 0.3f);
  // The pointers are nulled directly, without the clear() that del uses. That fits the
  // constructor, where they hold nothing yet; a material with images goes through del first.
  colorImage.image = normalImage.image = reflImage.image = bumpImage.image = nullptr;
}

void WaterMaterial::del() {
  colorImage.clear();
  normalImage.clear();
  reflImage.clear();
  bumpImage.clear();
  // Otherwise a material created later at the same address would pass for the current one and set
  // would skip its constants.
  if (CurrentWaterMaterial == this) CurrentWaterMaterial = nullptr;
}

WaterMaterial& WaterMaterial::operator=(const WaterMaterial& src) {
  if (this == &src) return *this;
  std::memcpy(static_cast<void*>(&density), &src.density, sizeof(float) * MATERIAL_FLOATS);
  fresnelColor = src.fresnelColor, color = src.color;
  underSurfaceColor = src.underSurfaceColor, underDepthsColor = src.underDepthsColor;
  setImages(src.colorImg(), src.normalImg(), src.reflImg());
  // The values under the current material have changed, so the next set must upload them again.
  if (CurrentWaterMaterial == this) CurrentWaterMaterial = nullptr;
  return *this;
}

void WaterMaterial::setImages(Image* c, Image* n, Image* r) {
  if (colorImage.image != c) colorImage = c;
  if (normalImage.image != n) normalImage = n;
  if (reflImage.image != r) reflImage = r;
  // The bump image, which moves the wave grid's vertices, belongs to the global water alone; other
  // materials drop theirs.
  if (this != &TheWater) {
    bumpImage.clear();
    return;
  }
  Water& w = TheWater;
  // Vertex textures need shader model 3, and a bump image that already is the normal image needs
  // no work.
  if (D.shaderModel < 3 || (bumpImage.image && bumpImage.image == normalImage.image)) return;
  Image* normal = normalImage.image;
  // Preferred case: the vertex stage can read the normal image's own format, so it is shared and
  // the separate store is freed.
  if (normal && D.formatSupported(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, normal->type)) {
    bumpImage = normal;
    w.bumpStore.del();
    return;
  }
  bumpImage.clear();
  // Otherwise the height is copied into a single-channel float texture, provided the vertex stage
  // can read that.
  if (normal && D.formatSupported(D3DUSAGE_QUERY_VERTEXTEXTURE, D3DRTYPE_TEXTURE, IMAGE_F32) &&
      w.bumpStore.create(normal->w, normal->h, 1, IMAGE_F32, IMAGE_MODE_TEXTURE, 1)) {
    Bool ok = false;
    if (normal->lock(LOCK_READ)) {
      if (w.bumpStore.lock(LOCK_WRITE)) {
        const Bool block = normal->compressed();
        for (Int y = normal->lh - 1; y >= 0; y--)
          for (Int x = 0; x < normal->lw; x++) {
            // The height is the alpha channel, scaled to 0..1: an alpha of 128 becomes about 0.5.
            const Color c = block ? normal->decodeBlock(UInt(x), UInt(y)) : normal->color(UInt(x), UInt(y));
            w.bumpStore.setPixelF(UInt(x), UInt(y), float(c.a) / 255.0f);
          }
        w.bumpStore.unlock();
        ok = true;
      }
      normal->unlock();
    }
    if (ok) {
      bumpImage = &w.bumpStore;
      return;
    }
  }
  // Reached when there is no normal image or when format, creation or locking failed. The bump
  // image is then empty and Water::tech falls back to the flat technique.
  w.bumpStore.del();
}

void WaterMaterial::set() {
  Bind("Col", colorImage.image);
  Bind("Nrm", normalImage.image);
  Bind("Nrm1", bumpImage.image);
  Bind("Rfl", reflImage.image);
  // The images are bound on every call, the constants only when the material changes. Code that
  // alters a material's values must therefore reset CurrentWaterMaterial.
  if (CurrentWaterMaterial != this) {
    CurrentWaterMaterial = this;
    WP.find();
    // The uploaded values depend on whether a reflection was drawn. Water::prepare clears
    // CurrentWaterMaterial, so this is looked at afresh for the frame.
    const Bool reflected = TheRenderer.reflectionDrawn;
    Set(WP.Dns, Vec2(Clamp(density, 0.01f, 0.9999f), densityAdd));
    Set(WP.ScaleDif, scaleDif);
    Set(WP.ScaleNrm, scaleNrm);
    Set(WP.ScaleBump, scaleBump);
    Set(WP.Rgh_2, rough * 0.5f);
    Set(WP.RflFake, reflImage.image ? Clamp(reflFake, 0.0f, 1.0f) : 0.0f);
    Set(WP.Rfl, reflected ? refl : 0.0f);
    Set(WP.Rfr, refr);
    Set(WP.RfrRfl, reflected ? refrRefl : 0.0f);
    Set(WP.Spc, specular);
    Set(WP.Wave, wave);
    Set(WP.FresnelPow, fresnelPow);
    Set(WP.FresnelRough, fresnelRough);
    Set(WP.FresnelColor, fresnelColor);
    Set(WP.Col, color);
    // A dot product with this vector selects the height channel: red in the float store, alpha in
    // a shared normal image.
    if (bumpImage.image)
      Set(WP.BumpDot, bumpImage->type == IMAGE_F32 ? Vec4(1, 0, 0, 0) : Vec4(0, 0, 0, 1));
  }
  MaterialClear();
}

Bool WaterMaterial::save(File& f) const {
  // Layout: the version byte, the floats, four vectors, three image names. An image that is not
  // set writes a null name. load must read in the same order; the bump image is left out because
  // setImages derives it.
  Bool ok = f.put(&MATERIAL_VERSION, 1) && f.put(&density, Int(sizeof(float)) * MATERIAL_FLOATS);
  const Vec vecs[4] = {fresnelColor, color, underSurfaceColor, underDepthsColor};
  ok = ok && f.put(vecs, Int(sizeof(vecs)));
  const ImagePtr* images[3] = {&colorImage, &normalImage, &reflImage};
  for (const ImagePtr* p : images) {
    const Char* name = p->image ? Images.name(p->image) : nullptr;
    f.putString(name);
  }
  return ok;
}

Bool WaterMaterial::save(Str name) const {
  File f;
  if (!f.openWrite(name)) return false;
  return save(f) && f.flush();
}

Bool WaterMaterial::load(File& f) {
  Reader r{f};
  Byte version = 0xFF;
  r.bytes(&version, 1);
  if (!r.ok || version != MATERIAL_VERSION) return false;
  // Everything is read into locals first, so a short stream or an unknown version leaves the
  // material as it was.
  float floats[MATERIAL_FLOATS];
  Vec vecs[4];
  r.bytes(floats, Int(sizeof(floats)));
  r.bytes(vecs, Int(sizeof(vecs)));
  Str names[3];
  for (Str& n : names) n = r.string();
  if (!r.ok) return false;
  std::memcpy(&density, floats, sizeof(floats));
  fresnelColor = vecs[0], color = vecs[1], underSurfaceColor = vecs[2], underDepthsColor = vecs[3];
  ImagePtr images[3];
  // An empty name leaves the slot without an image.
  for (Int i = 0; i < 3; i++)
    if (names[i].length) images[i].get(names[i]);
  setImages(images[0], images[1], images[2]);
  if (CurrentWaterMaterial == this) CurrentWaterMaterial = nullptr;
  return true;
}

Bool WaterMaterial::load(Str name) {
  File f;
  if (!f.openRead(name)) return false;
  return load(f);
}

// ---------------------------------------------------------------- the water

Water::Water() {
  reflect = 1;
  reflectShift = 2;
  reflectType = 2;
}

Water::~Water() {
  // Water::del frees the grid and the bump store only; the material's images need the base class's
  // del as well.
  del();
  WaterMaterial::del();
}

void Water::create() {
  // Makes a repeated create start from nothing.
  del();
  ImagePtr c(u"water/0.gfx"), n(u"water/0.n.gfx"), r(u"water/reflection.gfx");
  setImages(c, n, r);
  MeshBase& b = grid.base;
  // The vertex stage runs the grid's rows down the screen, which turns its faces around: they
  // are reversed so that they face the camera.
  b.createGrid(GRID_X, GRID_Y).reverse();
  for (Int i = 0; i < b.vtxs; i++) {
    Vec& p = b.vtxPos[i];
    // Border vertices move out sixfold from the centre: 0 becomes -2.5 and 1 becomes 3.5, while
    // 0.5 stays. The outermost cells thus stretch far past the 0..1 square, and the inner ones
    // keep their size.
    if (p.x <= 3.5e-5f || p.x >= 0.999965f || p.y <= 3.5e-5f || p.y >= 0.999965f)
      p = Vec((p.x - 0.5f) * 6 + 0.5f, (p.y - 0.5f) * 6 + 0.5f, p.z);
  }
  grid.render.create(b, MESH_VTX_POSITION | MESH_TRI_INDEXES | MESH_QUAD_INDEXES, false, false);
}

void Water::del() {
  grid.del();
  // The image pointer has to let go before the store it points to is deleted.
  if (bumpImage.image == &bumpStore) bumpImage.clear();
  bumpStore.del();
}

void Water::scroll(const Vec2& velocity) { offset += velocity * Clock.gameDelta; }

void Water::testUnder(const Plane& plane, WaterMaterial& material) {
  const float d = float(Dist(ActiveCamera.matrix.pos, plane));
  // The amount is 1 when the camera is one near distance above the surface, falls to 0 over the
  // next 0.1 units and exceeds 1 further down. With a near distance of 0.1, a height of 0.15 gives
  // 0.5. Of several surfaces the one with the largest amount wins.
  const float u = 1 - (d - D.viewNear) * 10;
  if (u > 0.0002f && (!underMaterial || u > under)) {
    under = u;
    underMaterial = &material;
    // Raised to the height at which the amount above reaches 0.
    underPlane = Plane(plane.pos + plane.normal * (D.viewNear + 0.1f), plane.normal);
  }
}

void Water::prepare() {
  Renderer& r = TheRenderer;
  // 1.
  CurrentWaterMaterial = nullptr;
  visible = deferredDrawn = 0;
  underMaterial = nullptr;
  // Decided once per frame and read by tech, begin and end, which must agree. When a condition
  // fails, the water is drawn forward over a copy of the scene.
  under = 0;
  deferred = !forwardOnly && r.depthAvailable() && (r.waterPos().texture || r.waterPos().surface) &&
             r.curType == RT_DEFERRED;

  // 2.
  const Vec cam = ActiveCamera.matrix.pos;
  if (ocean && colorImage.image && normalImage.image) {
    Matrix3 orn;
    orn.setUp(planeNrm);
    const Plane plane(planePos, planeNrm);
    // The ocean has no fixed extent: its quad is centred on the camera's foot point and reaches
    // the view range to each side, so it travels with the camera. The box used for culling is as
    // thick as the waves, for example -0.125..0.125 for a wave of 0.25.
    const Vec p = PointOnPlane(cam, planePos, planeNrm);
    testUnder(plane, *this);
    const float range = D.viewFar;
    const Box box(Vec(-range, -wave / 2, -range), Vec(range, wave / 2, range));
    if (FrustumMain.intersects(box, Matrix(p, orn))) {
      visible = 1;
      oceanQuad = Quad(p + (orn.x * -range) + (orn.z * range), p + (orn.x * range) + (orn.z * range),
                       p + (orn.x * range) + (orn.z * -range), p + (orn.x * -range) + (orn.z * -range), &planeNrm);
    }
  }

  // 3.
  callbackPhase = 2;
  r.setMode(RENDER_WATER_SURFACES);
  if (r.callback) r.callback();
  callbackPhase = 0;

  // 4.
  if (visible) {
    if (fullyUnder()) {
      visible = 0;
    } else {
      const Rect& s = CurView.screenRect;
      const Vec up = CamMatrix.y;
      Vec2 pt[2];
      // Finds where the ocean ends on the screen: a point at the view range on the left and on the
      // right edge is slid along the camera's up axis onto the plane and projected back.
      for (Int i = 0; i < 2; i++) {
        const Vec far = ScreenToPos(Vec2(i ? s.max.x : s.min.x, 0), D.viewFar);
        pt[i] = PosToScreen(PointOnPlaneAlong(far, planePos, planeNrm, up));
      }
      const float d = Dot(up, planeNrm), bottom = s.min.y, top = s.max.y, h = Max(top - bottom, 1e-6f);
      float r0 = 0, r1 = 1;
      // With the camera upright the water lies below that line, and upside down above it. A rolled
      // camera gives two different heights; the one that keeps more of the screen is used. When
      // the plane is nearly parallel to the up axis, the full height stays.
      if (d > 3.5e-5f) {
        const float y = Max(pt[0].y, pt[1].y);
        if (y < bottom) visible = 0;
        r1 = (Min(y, top) - bottom) / h;
      } else if (d < -3.5e-5f) {
        const float y = Min(pt[0].y, pt[1].y);
        if (y > top) visible = 0;
        r0 = (Max(y, bottom) - bottom) / h;
      }
      r0 = Clamp(r0, 0.0f, 1.0f), r1 = Clamp(r1, 0.0f, 1.0f);
      // Scale and offset that squeeze the grid's rows, counted from the top, into the band with
      // water. A horizon at mid-screen gives r0 = 0 and r1 = 0.5, hence (0.5, 0.5): rows 0..1 land
      // in 0.5..1, the lower half.
      screenY = Vec2(r1 - r0, 1 - r1);
      if (visible && reflect && refl > 0.0002f)
        r.requestReflection(Plane(planePos, planeNrm), 1, reflectShadows, reflectShift);
      WaterShader.load();
    }
  }

  // 5.
  if (reflect && refl > 0.0002f && !r.reflectionRequested && !fullyUnder()) {
    callbackPhase = 1;
    r.setMode(RENDER_WATER_SURFACES);
    if (r.callback) r.callback();
    callbackPhase = 0;
  }
}

ShaderTech* Water::tech() const {
  WaterShader.load();
  // Waves need both a height image and a noticeable amplitude; otherwise the flat techniques
  // serve.
  const Bool waves = bumpImage.image && wave > 0.0002f;
  if (deferred) return waves ? WaterShader.Ocean : WaterShader.Lake;
  // Held to the technique table's range; 0 stands for no shadow maps. The second index tells
  // whether the scene depth can be read.
  const Int s = Clamp(Int(shadowSplits), 0, 6);
  return waves ? WaterShader.OceanL[s][depthOk ? 1 : 0] : WaterShader.LakeL[s][depthOk ? 1 : 0];
}

void Water::draw() {
  Renderer& r = TheRenderer;
  // 1.
  const Light* l = FirstDirLight();
  // Must be settled before tech, which chooses the forward technique by it.
  shadowSplits = l && l->shadow && D.shadowMode() == 1 ? Byte(D.shadowMapSplits()) : 0;
  depthOk = r.depthAvailable();

  // 2.
  if (visible) {
    if (ShaderTech* t = tech()) {
      begin();
      set();
      // Without waves the world-space quad from prepare is enough. With waves the screen-space
      // grid is drawn, and the vertex stage needs the plane in camera space to place it.
      if (!bumpImage.image || wave <= 0.0002f) {
        D.cull(true);
        DrawBatch& b = TheDrawBatch;
        b.begin(VTX3D_FLAT, PRIM_TRIANGLES);
        b.shader(t);
        b.cull(true);
        b.quad(oceanQuad);
        b.end();
      } else {
        WP.find();
        // Has to follow begin, which may have put the reflection plane into these same constants.
        Set(WP.PlnPos, PosToCam(planePos));
        Set(WP.PlnNrm, DirToCam(planeNrm));
        Set(WP.YMulAdd, screenY);
        D.cull(true);
        t->begin();
        grid.render.set();
        grid.render.draw();
        RestoreSamplerStates();
      }
    }
  }

  // 3.
  if (!fullyUnder()) {
    r.setMode(RENDER_WATER_SURFACES);
    if (r.callback) r.callback();
  }

  // 4.
  end();
}

void Water::begin() {
  // The first caller does the setup and later calls return at once, so the ocean and the surfaces
  // share one begin and end pair.
  if (begun) return;
  Renderer& r = TheRenderer;
  // 1.
  begun = 1;
  WaterShader.load();
  r.glow = true;
  D.alpha(ALPHA_NONE);

  // 2, 3.
  if (deferred) {
    deferredDrawn = 1;
    if (MultiSampled()) r.linearizeDepth(&r.depthCopy(), &r.depth, true);
    if (r.curType != RT_DEFERRED) clearLightImage();
    // With a readable depth buffer, colour and normal are the only targets. Otherwise the water's
    // depth goes to a third one, first filled with the scene's linear depth so that pixels without
    // water hold a valid value.
    if (r.depthIsTexture) {
      r.setRT(&r.waterCol(), &r.waterNrm(), nullptr, nullptr, D.waterSeparateDepth ? &r.depth : &r.backDepth(),
              true);
    } else {
      r.linearDepth().copyHw(r.waterPos(), false);
      r.setRT(&r.waterCol(), &r.waterNrm(), &r.waterPos(), nullptr, &r.depth, true);
    }
  } else {
    const Light* l = FirstDirLight();
    if (l)
      l->dir().set();
    else
      SetDefaultLightDir();
    Image* out = r.boundCol[0];
    // A target cannot be sampled while it is drawn to, so the scene is copied to whichever of the
    // two colour images is not bound, and the shader reads the background from there.
    Image* copy = out == &r.colA() ? &r.colB() : &r.colA();
    // The view's pixels only: with several views on the screen each copies its own.
    RectI view = CurView.rect;
    if (out && copy != out) out->copyHw(*copy, true, &view, &view, true);
    BindWithSampler("Col1", &r.copyImage());
    BindWithSampler("Col2", copy);
  }

  // 4.
  SetOneMatrix(Matrix().identity());
  D.wire(r.wireframe);
  D.depth(true);
  D.cull(true);
  D.samplerDefault();
  D.stencil(STENCIL_SET_BIT5);
  // 32 is 1 << 5, the bit that marks the pixels covered by water.
  D.stencilRef(32);

  // 5.
  WP.find();
  Set(WP.Flow, Clock.gameTime * 3);
  Set(WP.Ofs, offset);
  if (r.reflectionDrawn) {
    // The reflection's reduction factor: a shift of 2 gives 4. The mask keeps the shift count
    // within the width of an int.
    Set(WP.Res, float(1 << (r.reflectionShift & 31)));
    Set(WP.PlnPos, PosToCam(r.reflectionPlane.pos));
    Set(WP.PlnNrm, DirToCam(r.reflectionPlane.normal));
    const Image& c = r.copyImage();
    const float w = float(Max(c.hw_w, 1)), h = float(Max(c.hw_h, 1));
    const RectI& rr = r.reflectionRect;
    // Limits lookups to the reflection's part of the shared image. For pixels 0..480 of 1920 the
    // range is 0.5 / 1920 to 478.5 / 1920; both ends are texel centres inside the rectangle, so
    // linear filtering does not blend in pixels from outside.
    Set(WP.Clamp, Vec4((float(rr.min.x) + 0.5f) / w, (float(rr.min.y) + 0.5f) / h, (float(rr.max.x) - 1.5f) / w,
                       (float(rr.max.y) - 1.5f) / h));
  } else {
    Set(WP.Res, 1.0f);
    Set(WP.Clamp, Vec4(0, 0, 0, 0));
  }
}

void Water::end() {
  if (!begun) return;
  Renderer& r = TheRenderer;
  begun = 0;
  D.wire(false);
  D.samplerLinearClamp();
  D.stencil(STENCIL_NONE);
  if (deferred) {
    // Deferred water puts its depth into an image of its own and leaves the scene's linear depth
    // alone. Forward water has become part of the scene, so there the linear depth itself is
    // refreshed.
    r.linearizeDepth(&r.waterPos(), &r.depth, false);
  } else {
    clearApplyImages();
    r.linearizeDepth(&r.linearDepth(), &r.depth, false);
  }
}

void Water::clearLightImage() {
  Renderer& r = TheRenderer;
  r.setRT(&r.paletteImage(), nullptr, nullptr, nullptr, nullptr, true);
  const Vec& a = D.ambientColor();
  // Adding 0.5 rounds to the nearest byte: 0.5 becomes 128.
  D.clearCol(Color(Byte(Clamp(a.x, 0.0f, 1.0f) * 255 + 0.5f), Byte(Clamp(a.y, 0.0f, 1.0f) * 255 + 0.5f),
                   Byte(Clamp(a.z, 0.0f, 1.0f) * 255 + 0.5f), 0));
}

void Water::setApplyImages(Image* sceneCopy) {
  BindWithSampler("Col1", &TheRenderer.copyImage());
  BindWithSampler("Col2", sceneCopy);
}

void Water::clearApplyImages() {
  BindWithSampler("Col1", nullptr);
  BindWithSampler("Col2", nullptr);
}

// ---------------------------------------------------------------- surfaces

void WaterMesh::del() {
  base.del();
  render.del();
  // The global water is not a cache entry, so it is never released here. Going back to it
  // afterwards keeps material valid and lets del run twice.
  if (material != &TheWater) WaterMaterials.decRef(material);
  material = &TheWater;
}

Bool WaterMesh::create(const MeshBase& geometry, Byte k, float d, WaterMaterial* m) {
  // The new reference is taken before the old one is dropped. Passing the material already held
  // changes neither count, and null selects the global water.
  if (m && m != material) WaterMaterials.incRef(m);
  if (material != &TheWater && material != m) WaterMaterials.decRef(material);
  kind = k;
  depth = d;
  material = m ? m : &TheWater;
  base.create(geometry, MESH_VTX_POSITION | MESH_VTX_UV0 | MESH_TRI_INDEXES | MESH_QUAD_INDEXES);
  // Geometry without a box gets an empty one at the origin.
  if (!base.getBox(box)) box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  render.del();
  const Bool ok = render.render.create(base, MESH_ALL, false, false);
  WaterShader.load();
  return ok;
}

Bool WaterMesh::save(File& f) const {
  if (!f.put(&SURFACE_VERSION, 1) || !f.put(&kind, 1) || !f.put(&depth, 4) || !f.put(&box, Int(sizeof(Box))))
    return false;
  if (!base.save(f)) return false;
  if (!const_cast<MeshRender&>(render.render).save(f)) return false;
  // The global water is written as a null name, which load turns back into &TheWater.
  const Char* name = material && material != &TheWater ? WaterMaterials.name(material) : nullptr;
  f.putString(name);
  return true;
}

Bool WaterMesh::load(File& f) {
  // Unlike a material, a surface is emptied first, so a failed load leaves no geometry and the
  // global water as its material.
  del();
  Reader r{f};
  Byte version = 0xFF, k = 0;
  float d = 0;
  Box b;
  r.bytes(&version, 1);
  if (!r.ok || version != SURFACE_VERSION) return false;
  r.bytes(&k, 1);
  r.bytes(&d, 4);
  r.bytes(&b, Int(sizeof(Box)));
  UInt tags[2] = {};
  r.bytes(&tags[0], 4);
  // The tag is checked before the mesh loader runs, so a stream out of step is rejected early; the
  // render mesh below is handled the same way.
  if (!r.ok || tags[0] != MSHB_TAG || !base.load(f)) {
    del();
    return false;
  }
  r.bytes(&tags[1], 4);
  if (!r.ok || tags[1] != MSHR_TAG || !render.render.load(f)) {
    del();
    return false;
  }
  const Str name = r.string();
  if (!r.ok) {
    del();
    return false;
  }
  // Assigned only after the whole stream has been read.
  kind = k, depth = d, box = b;
  if (name.length) material = WaterMaterials.get(name, nullptr, true);
  // A material that could not be fetched is replaced by the global water, so the pointer is never
  // null.
  if (!material) material = &TheWater;
  WaterShader.load();
  return true;
}

// ---------------------------------------------------------------- what the frame calls

void WaterCreate() { TheWater.create(); }
// The images go with the grid: the image cache is emptied right after the renderer's delete
// step, so nothing may keep references into it.
void WaterDel() {
  TheWater.del();
  // Named explicitly because Water::del hides it. It runs second, after the bump image has let go
  // of the store.
  TheWater.WaterMaterial::del();
  WaterMaterials.del();
  CurrentWaterMaterial = nullptr;
}
void WaterPrepare() { TheWater.prepare(); }
void WaterDraw() { TheWater.draw(); }
Bool WaterDeferred() { return TheWater.deferred; }
Bool WaterDeferredDrawn() { return TheWater.deferredDrawn; }
void WaterClearLightImage() { TheWater.clearLightImage(); }
Bool WaterUnderSurface() { return TheWater.underMaterial != nullptr; }
void WaterApply(Image* behind) {
  // The material goes first and then the two images it does not bind itself; WaterClearApply takes
  // those two away again.
  TheWater.set();
  TheWater.setApplyImages(behind);
}
void WaterClearApply() { TheWater.clearApplyImages(); }
Int WaterRefracts() { return TheWater.refr > 0.0002f; }
ShaderTech* WaterTech(const char* name) {
  WaterShader.load();
  // Null when the shader did not load, so callers must check the result before drawing.
  return WaterShader.shader ? WaterShader.shader->findTech(name) : nullptr;
}

}  // namespace OE
