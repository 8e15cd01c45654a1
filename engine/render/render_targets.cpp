// The renderer's render-target set for the current resolution and device, the bound
// targets, and the render-resolution scale.

#include <initializer_list>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/display_services.h"
#include "engine/core/chars.h"
#include "engine/core/integer.h"
#include "engine/core/memory.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/scalar.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"

namespace OE {

namespace {

// The k of a render-scale mode (render size = screen size x k / 8), 8 for none.
Int ScaleK(Int scale) {
  // Mode 1 gives 9/8 of the screen size and mode 5 gives 16/8, twice the size.
  static const Int k[5] = {9, 10, 12, 14, 16};
  return scale >= 1 && scale <= 5 ? k[scale - 1] : 8;
}

// Creates the image with the first type the device takes.
Bool CreateFirst(Image& image, Int w, Int h, ImageMode mode, std::initializer_list<ImageType> types) {
  // The list is in order of preference, so a later type is tried only after the earlier ones
  // failed.
  for (ImageType t : types)
    if (image.create(w, h, 1, t, mode, 1)) return true;
  return false;
}

// The largest power of two below n (n itself for 1 and below).
Int PreviousPow2(Int n) { return n > 1 ? Int(PrevPowerOf2(UInt(n - 1))) : n; }

// Either a flat or a cube texture counts; an image with only a surface cannot be sampled.
Bool HasTexture(const Image& i) { return i.texture || i.cube; }

void SetParam(const char* name, const Vec2& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

}  // namespace

// Multiplies before dividing and drops the fraction: 1366 in mode 1 gives 12294 / 8 = 1536.
void ScaleToRenderSize(Int& v, Int scale) { v = v * ScaleK(scale) / 8; }

void ScaleToRenderRes(RectI& r, Int scale) {
  ScaleToRenderSize(r.min.x, scale);
  ScaleToRenderSize(r.min.y, scale);
  ScaleToRenderSize(r.max.x, scale);
  ScaleToRenderSize(r.max.y, scale);
}

// Rounds the minimum down and the maximum up, so the screen rectangle covers every render pixel of
// r. With k = 12, the span 1..4 becomes 8 / 12 = 0 to (32 + 11) / 12 = 3. Mode 5 is the same
// rounding with k / 8 reduced to 2. Coordinates are expected to be non-negative, since integer
// division rounds towards zero.
void ScaleFromRenderRes(RectI& r, Int scale) {
  if (scale == 5) {
    r = RectI(r.min.x / 2, r.min.y / 2, (r.max.x + 1) / 2, (r.max.y + 1) / 2);
    return;
  }
  const Int k = ScaleK(scale);
  r = RectI(8 * r.min.x / k, 8 * r.min.y / k, (8 * r.max.x + k - 1) / k, (8 * r.max.y + k - 1) / k);
}

// ---------------------------------------------------------------- the set

Bool Renderer::rtCreate() {
  DisplayLocker locker;
  const Int W = D.resW, H = D.resH;
  const Byte scale = D.renderScale;
  Int RW = W, RH = H;
  // With only a depth image to go with the back buffer, the size must stay that of the screen, so
  // the scale is not applied.
  if (!(TheApp.flags & APP_BACK_BUFFER_DEPTH_ONLY)) {
    ScaleToRenderSize(RW, scale);
    ScaleToRenderSize(RH, scale);
  }
  // The old set goes first, which also clears whatever an earlier call left behind when it
  // returned false halfway.
  rtDel();
  targetW = boundW = W;
  targetH = boundH = H;
  // Must come before the types below are chosen: C depends on highPrecision, and the targets bound
  // together then all need the same bit depth.
  if (D.rtEqualDepths) D.highPrecision = false;
  const ImageType C = D.highPrecision ? IMAGE_F16_4 : IMAGE_B8G8R8A8;
  const ImageType L = D.hdr() ? IMAGE_F16_4 : IMAGE_B8G8R8A8;
  const ImageType B = D.rtEqualDepths ? IMAGE_B8G8R8A8 : IMAGE_F16_4;
  const Bool multiSampled = D3DPresent.MultiSampleType != D3DMULTISAMPLE_NONE;
  const ImageMode RT = IMAGE_MODE_RT;
  const ImageType BGRA = IMAGE_B8G8R8A8;

  // 1. The scene depth: a readable depth texture where the adapter allows one.
  const Char8* adapter = D.adapterDesc.data ? D.adapterDesc.data : "";
  Bool readable = false;
  if (!multiSampled && !Contains(adapter, "Radeon HD 3400") && !Contains(adapter, "Mobility Radeon X2300"))
    readable = CreateFirst(depth, RW, RH, IMAGE_MODE_DS_TEXTURE, {IMAGE_INTZ, IMAGE_DF24, IMAGE_RAWZ});
  // Depth that shaders cannot read is still enough to render with; having neither kind is fatal.
  if (!readable && !CreateFirst(depth, RW, RH, IMAGE_MODE_DS_MS, {IMAGE_D24S8, IMAGE_D24X8})) return false;
  depthIsTexture = readable;
  depthShared.share(depth);

  // 2. Only the depth with the back buffer.
  if (TheApp.flags & APP_BACK_BUFFER_DEPTH_ONLY) return true;

  // 3. Full render resolution.
  if (!CreateFirst(col[0], RW, RH, RT, {C, BGRA}) || !CreateFirst(col[1], RW, RH, RT, {C, BGRA}) ||
      !CreateFirst(nrm, RW, RH, RT, {IMAGE_R10G10B10A2, BGRA}))
    return false;
  // Failure is tolerated here: the end of this method tests the texture and gives up deferred
  // rendering without it.
  depthFloat.create(RW, RH, 1, IMAGE_F32, RT, 1);
  if (!CreateFirst(lum, RW, RH, RT, {L, BGRA})) return false;
  lumShared.share(lum);
  if (!CreateFirst(full[0], RW, RH, RT, {BGRA}) || !CreateFirst(full[1], RW, RH, RT, {BGRA}) ||
      !CreateFirst(blur, RW, RH, RT, {B, BGRA}))
    return false;
  floatExtra.create(RW, RH, 1, IMAGE_F32, RT, 1);
  if (!CreateFirst(fullLast, RW, RH, RT, {BGRA})) return false;
  // The renderer's own slots: the water position image, a linear depth like the one it swaps
  // with (without it the water is drawn forward), and the screen-space shadow term and the
  // edge-detection mask (the steps that draw into it then draw nothing); both may fail.
  own[0].create(RW, RH, 1, IMAGE_F32, RT, 1);
  own[1].create(RW, RH, 1, BGRA, RT, 1);
  // Made only when own[1] succeeded.
  if (own[1].surface) shadowSpare.create(RW, RH, 1, BGRA, RT, 1);
  for (Image* i : {&depth, &depthShared, &col[0], &col[1], &nrm, &depthFloat, &lum, &lumShared, &full[0],
                   &full[1], &blur, &floatExtra, &fullLast, &own[0], &own[1], &own[2], &shadowSpare})
    i->scale_mode = scale;

  // 4. Shadow maps.
  Int S = D.shadowMapSize;
  // Shader model 3 packs the shadow map into one depth texture of 2S x 3S, room for six S x S
  // squares. Lower models use a float cube map with a separate depth buffer.
  if (D.shaderModel >= 3) {
    if (CreateFirst(shadowMap, 2 * S, 3 * S, IMAGE_MODE_DS_TEXTURE2, {IMAGE_D24X8, IMAGE_D24S8}))
      CreateFirst(shadowMapAux, 2 * S, 3 * S, RT, {IMAGE_NULL, BGRA});
  } else {
    if (!shadowMap.create(S, S, 1, IMAGE_F32, IMAGE_MODE_RT_CUBE, 1)) {
      // A device may refuse cube sizes that are not powers of two, so one retry uses the next
      // lower power: 1000 becomes 512. The setting is changed too, so that it matches the map
      // really in use.
      S = PreviousPow2(S);
      D.shadowMapSize = S;
      shadowMap.create(S, S, 1, IMAGE_F32, IMAGE_MODE_RT_CUBE, 1);
    }
    // The cube cannot be rendered without a depth buffer of its face size, so losing that drops
    // the cube as well, and the test below then turns shadows off.
    if (shadowMap.cube && !shadowMapAux.create(shadowMap.w, shadowMap.h, 1, IMAGE_D24X8, IMAGE_MODE_DS, 1))
      shadowMap.del();
  }
  if (!HasTexture(shadowMap)) D.shadowMode_ = 0;

  // 5. The luminance chain of HDR.
  if (D.hdr()) {
    // Counts the levels so that each is a quarter of the one before in width and height and the
    // last is 1 x 1. For a 1920-wide screen q is 480, c passes 4, 16, 64 and 256, n becomes 5, and
    // the sizes are 256, 64, 16, 4 and 1.
    Int q = (W > H ? W : H) / 4, n = 1;
    for (Int c = 4; c < q; c *= 4) n++;
    lumChain.setCount(n);
    // Every entry starts as an empty image, so entries after a failed one are still valid to
    // delete.
    ZeroMem(lumChain.data, Int(sizeof(Image)) * n);
    Bool ok = true;
    for (Int i = 0, size = 1 << (2 * (n - 1)); i < n && ok; i++, size /= 4)
      ok = lumChain[i].create(size, size, 1, IMAGE_F32, RT, 1);
    ok = ok && adapt[0].create(1, 1, 1, IMAGE_F32, RT, 1) && adapt[1].create(1, 1, 1, IMAGE_F32, RT, 1);
    // All or nothing: resetLuminance takes a non-empty chain to mean that both adaptation images
    // exist too.
    if (!ok) {
      lumChain.del();
      adapt[0].del();
      adapt[1].del();
    }
  }

  // 6. Screen resolution.
  if (!CreateFirst(half[0], W / 2, H / 2, RT, {C, BGRA}) || !CreateFirst(half[1], W / 2, H / 2, RT, {C, BGRA}) ||
      !CreateFirst(quarter[0], W / 4, H / 4, RT, {C, BGRA}) ||
      !CreateFirst(quarter[1], W / 4, H / 4, RT, {C, BGRA}) || !CreateFirst(quarterB, W / 4, H / 4, RT, {BGRA}) ||
      !CreateFirst(screen, W, H, RT, {scale ? C : BGRA, BGRA}))
    return false;
  // Only scaled rendering needs a second screen-size colour image beside the one above.
  if (scale) {
    if (!CreateFirst(screen2, W, H, RT, {C, BGRA})) return false;
    screenExtra.create(W / 2, H / 2, 1, IMAGE_F16, RT, 1);
  }
  // Uses the same slot as the half-size image of the scaled case, so it must come after it: with
  // multisampling the full-size float image is the one wanted.
  if (multiSampled) screenExtra.create(W, H, 1, IMAGE_F32, RT, 1);

  // 7. Point-light shadows.
  Int P = D.pointShadowSize;
  // Same two layouts as the shadow maps, but a failure neither ends the method nor changes the
  // shadow mode.
  if (D.shaderModel >= 3) {
    pointShadow.create(2 * P, 3 * P, 1, BGRA, RT, 1);
  } else if (!pointShadow.create(P, P, 1, BGRA, IMAGE_MODE_RT_CUBE, 1)) {
    P = PreviousPow2(P);
    D.pointShadowSize = P;
    pointShadow.create(P, P, 1, BGRA, IMAGE_MODE_RT_CUBE, 1);
  }

  // 8. The screen fade.
  fadeImage.create(W, H, 1, BGRA, RT, 1);

  // 9, 10.
  MainShader.bindRendererImages();
  MainShader.setShaderModelFlags();
  // Deferred rendering reads linear depth from this image, so both the main view and the water
  // reflection fall back to forward. curType changes along with mainType so that the current pass
  // does not stay deferred.
  if (!depthFloat.texture) {
    if (mainType == RT_DEFERRED) mainType = curType = RT_FORWARD;
    if (TheWater.reflectType == RT_DEFERRED) TheWater.reflectType = RT_FORWARD;
  }
  // True promises only the images whose creation is checked above; the optional ones may still be
  // empty.
  return true;
}

// Works on a complete, partial or empty set, as rtCreate calls it before each build.
void Renderer::rtDel() {
  DisplayLocker locker;
  depthIsTexture = false;
  fadeStop();
  backBuffer.del();
  for (Image* i : {&depth, &depthShared, &col[0], &col[1], &nrm, &depthFloat, &lum, &lumShared, &full[0],
                   &full[1], &blur, &floatExtra, &fullLast, &own[0], &own[1], &own[2], &shadowSpare, &shadowMap, &shadowMapAux,
                   &half[0], &half[1], &quarter[0], &quarter[1], &quarterB, &screen, &screen2, &screenExtra,
                   &pointShadow, &fadeImage, &adapt[0], &adapt[1]})
    i->del();
  lumChain.del();
  // The remembered surfaces must go with the images: a new surface could get an old address,
  // compare equal in setRT and never be bound.
  for (Int i = 0; i < 4; i++) {
    boundCol[i] = nullptr;
    boundColSurface[i] = nullptr;
  }
  boundDepth = nullptr;
  boundDepthSurface = nullptr;
}

// ---------------------------------------------------------------- binding

void Renderer::setRT(Image* c0, Image* c1, Image* c2, Image* c3, Image* ds, Bool setView) {
  // Compares surfaces with the remembered ones and calls the device only for differences, so
  // repeated calls with the same targets cost little. Code that binds a target by other means must
  // update the remembered values, as setCubeFace does.
  Image* images[4] = {c0, c1, c2, c3};
  IDirect3DSurface9* surfaces[4];
  for (Int i = 0; i < 4; i++) surfaces[i] = images[i] ? images[i]->surface : nullptr;
  IDirect3DSurface9* depthSurface = ds ? ds->surface : nullptr;

  Bool changed = false;
  // If one of the extra slots differs, all three are emptied before slot 0 changes, so that a new
  // first target does not meet outgoing extra ones of another size.
  if (surfaces[1] != boundColSurface[1] || surfaces[2] != boundColSurface[2] || surfaces[3] != boundColSurface[3]) {
    for (Int i = 3; i >= 1; i--)
      if (boundColSurface[i]) {
        D3DDevice->SetRenderTarget(DWORD(i), nullptr);
        boundColSurface[i] = nullptr;
        boundCol[i] = nullptr;
        changed = true;
      }
  }
  // Slots emptied above now compare as different, so an extra target that should stay is bound
  // again here.
  for (Int i = 0; i < 4; i++)
    if (surfaces[i] != boundColSurface[i]) {
      D3DDevice->SetRenderTarget(DWORD(i), surfaces[i]);
      boundColSurface[i] = surfaces[i];
      changed = true;
    }
  // Updated even when no surface changed, because two images can stand for one surface, as depth
  // and depthShared do.
  for (Int i = 0; i < 4; i++) boundCol[i] = images[i];
  if (depthSurface != boundDepthSurface) {
    D3DDevice->SetDepthStencilSurface(depthSurface);
    boundDepthSurface = depthSurface;
    changed = true;
  }
  boundDepth = ds;
  // With the same surfaces everything below is skipped, setView included: the view and pixel
  // offset stay as the last real change left them.
  if (!changed) return;

  // A depth-only pass takes its size from the depth image.
  const Image* sized = c0 ? c0 : ds;
  boundW = sized ? sized->w : 0;
  boundH = sized ? sized->h : 0;
  SetParam("RTSizeI", Vec2(float(boundW), float(boundH)));
  // bound sizes are real pixels, target sizes the unscaled ones that callers convert with. On a
  // 1920-wide screen in mode 5, boundW is 3840 and targetW 1920.
  followsRenderScale = sized && sized->scale_mode != 0;
  targetW = followsRenderScale ? D.resW : boundW;
  targetH = followsRenderScale ? D.resH : boundH;
  ViewPartial = false;
  if (setView)
    DisplayView.setCurrent();
  else if (D.created() && boundW > 0 && boundH > 0)
    SetParam("PixelOffset", Vec2(-1.0f / float(boundW), 1.0f / float(boundH)));
  D.clipAllow(c0 && c0 == &backBuffer);
}

// Replaces colour slot 0 only; the extra slots and the depth buffer stay bound, so the caller must
// have set a depth buffer that suits the face.
void Renderer::setCubeFace(Image& image, Int face) {
  if (!image.cube) return;
  // Negative comes before positive on each axis, the reverse of Direct3D's own order, so a face
  // number must go through this table and not be cast.
  static const D3DCUBEMAP_FACES faces[6] = {D3DCUBEMAP_FACE_NEGATIVE_X, D3DCUBEMAP_FACE_POSITIVE_X,
                                            D3DCUBEMAP_FACE_NEGATIVE_Y, D3DCUBEMAP_FACE_POSITIVE_Y,
                                            D3DCUBEMAP_FACE_NEGATIVE_Z, D3DCUBEMAP_FACE_POSITIVE_Z};
  const D3DCUBEMAP_FACES f = face >= 0 && face < 6 ? faces[face] : D3DCUBEMAP_FACE_POSITIVE_Z;
  IDirect3DSurface9* surface = nullptr;
  // On failure the previous target stays bound and the remembered state still matches it.
  if (FAILED(image.cube->GetCubeMapSurface(f, 0, &surface)) || !surface) return;
  D3DDevice->SetRenderTarget(0, surface);
  boundCol[0] = &image;
  boundColSurface[0] = surface;
  surface->Release();  // the cube keeps it
  boundW = targetW = image.w;
  boundH = targetH = image.h;
  followsRenderScale = false;
  SetParam("RTSizeI", Vec2(float(boundW), float(boundH)));
  // Clip space is 2 wide, so a pixel of a 256-wide face measures 2/256 and this shifts by half a
  // pixel left and up, which Direct3D 9 needs to line texels up with pixels.
  if (boundW > 0 && boundH > 0) SetParam("PixelOffset", Vec2(-1.0f / float(boundW), 1.0f / float(boundH)));
}

// On false nothing was bound. The depth comes from depthShared, and no view is set, so the caller
// has to set one.
Bool Renderer::backBufferSet() {
  if (!backBuffer.setFromBackBuffer()) return false;
  setRT(&backBuffer, nullptr, nullptr, nullptr, &depthShared, false);
  return true;
}

// Forgetting slot 0 makes the next setRT bind again, even if the back buffer returns at the same
// address.
void Renderer::backBufferRelease() {
  backBuffer.del();
  boundCol[0] = nullptr;
  boundColSurface[0] = nullptr;
}

// Restarts eye adaptation from a luminance of 1. Both adapt images are cleared because hdr
// alternates between them, reading one as the previous value while writing the other.
void Renderer::resetLuminance() {
  if (!lumChain.count) return;
  DisplayLocker locker;
  const Vec4 one(1, 1, 1, 1);
  lumChain[lumChain.count - 1].clearHw(one);
  adapt[0].clearHw(one);
  adapt[1].clearHw(one);
}

// ---------------------------------------------------------------- screen and target pixels

RectI Renderer::screenToRTPixel(const Rect& s) const { return D.screenToPixelI(s, targetW, targetH); }

// Keeps only pixels wholly inside s: adding 0.999 rounds the minimum up, while truncation rounds
// the maximum down, and the 0.001 margins absorb float error. With targetW 100 and w 1, x from
// -0.99 to 0.5 gives 0.5 + 0.999, cut to 1, and 75. Screen y points up and pixel y down, so the
// top edge comes from max.y.
RectI Renderer::screenToRTPixelInner(const Rect& s) const {
  const float w = D.w, h = D.h;
  const float sx = float(targetW) / (2 * w), sy = float(targetH) / (2 * h);
  return RectI(TruncToInt((s.min.x + w) * sx + 0.999f), TruncToInt((h - s.max.y) * sy + 0.999f),
               TruncToInt((s.max.x + w) * sx + 0.001f), TruncToInt((h - s.min.y) * sy + 0.001f));
}

// Takes unscaled target pixels, the same units that screenToRTPixel returns.
Rect Renderer::rtPixelToScreen(const RectI& p) const { return D.pixelToScreen(p, targetW, targetH); }

}  // namespace OE
