// Screen coordinates, the view, the level-of-detail factors and the effect settings.

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/display_services.h"
#include "engine/core/integer.h"
#include "engine/graphics/shader_param.h"
#include "engine/math/scalar.h"
#include "engine/render/renderer.h"
#include "engine/gui/gui.h"

namespace OE {

namespace {

// A name that FindShaderParam() does not find is skipped without an error, so the setters below
// can store a value while the parameter is absent; applyEffects() sends the stored values again.
void SetParam(const char* name, float v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

void SetParam(const char* name, const Vec2& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

void SetParam(const char* name, const Vec4& v) {
  if (ShaderParam* p = FindShaderParam(name)) p->set(v);
}

}  // namespace

// ---------------------------------------------------------------- screen coordinates

Display& Display::aspect(float value) {
  // The request is kept apart from aspect_, with a negative value stored as 0. Anything up to
  // 0.0002 selects the desktop's own ratio, and 4:3 stands in when the desktop size is not
  // positive.
  aspectRequested = value < 0 ? 0 : value;
  const Int dw = TheApp.desktopWidth(), dh = TheApp.desktopHeight();
  const float desktopAspect = dw > 0 && dh > 0 ? float(dw) / float(dh) : 4.0f / 3.0f;
  const float a = value > 0.0002f ? value : desktopAspect;
  if (a == aspect_) return *this;
  aspect_ = a;
  if (!created()) return *this;

  const float resAspect = resW > 0 && resH > 0 ? float(resW) / float(resH) : desktopAspect;
  // In a window the ratio is corrected by the window's shape. With a 16:9 desktop, a equal to 16:9
  // and an 800x600 window, f is 1.333 / 1.778 * 1.778 = 1.333. Mode 1 then gives unitW 1 and unitH
  // 0.75, the other modes unitH 1 and unitW 1.333.
  const float f = fullScreen ? a : resAspect / desktopAspect * a;
  if (aspectMode == 1) {
    unitW = 1;
    unitH = 1 / f;
  } else {
    unitH = 1;
    unitW = f;
  }
  // w and h are half extents: screen x runs from -w to w, and y from -h at the bottom to h at the
  // top. The old values are saved here because screenResized() hands them on.
  const float oldW = w, oldH = h;
  w = unitW / screenScale;
  h = unitH / screenScale;
  aspectEffective = unitW / unitH;
  pixelAspect = fullScreen ? a / resAspect : a / desktopAspect;
  screenResized(oldW, oldH);
  return *this;
}

void Display::screenResized(float oldW, float oldH) {
  // The view is reset to the whole screen before the GUI and the hook run. Neither is called when
  // the old size is not positive.
  RectI whole(0, 0, resW, resH);
  view(whole, viewNear, viewFar, viewFov, viewMode);
  if (oldW > 0 && oldH > 0) {
    TheGui.screenResized(oldW, oldH);
    if (screenChangedHook) screenChangedHook(oldW, oldH);
  }
}

Vec2 Display::screenToUV(const Vec2& s) const { return Vec2((s.x + w) / (2 * w), (h - s.y) / (2 * h)); }

RectI Display::screenToPixelI(const Rect& s) const { return screenToPixelI(s, resW, resH); }

RectI Display::screenToPixelI(const Rect& s, Int pixelW, Int pixelH) const {
  // Rounding goes outward, so a partly covered pixel is included. With w 1 and 800 pixels sx is
  // 400, and x from -0.4995 to 0.2505 becomes 200.2 to 500.2, stored as 200 to 501. The top edge,
  // max.y, gives the smaller pixel row.
  const float sx = float(pixelW) / (2 * w), sy = float(pixelH) / (2 * h);
  return RectI(Floor((s.min.x + w) * sx), Floor((h - s.max.y) * sy), Ceil((s.max.x + w) * sx),
               Ceil((h - s.min.y) * sy));
}

Rect Display::pixelToScreen(const RectI& p) const { return pixelToScreen(p, resW, resH); }

Rect Display::pixelToScreen(const RectI& p, Int pixelW, Int pixelH) const {
  const float sx = 2 * w / float(pixelW), sy = 2 * h / float(pixelH);
  return Rect(float(p.min.x) * sx - w, h - float(p.max.y) * sy, float(p.max.x) * sx - w, h - float(p.min.y) * sy);
}

Vec2 Display::screenToPixelSize(const Vec2& s) const {
  return Vec2(s.x * float(resW) / (2 * w), s.y * float(resH) / (2 * h));
}

Vec2 Display::pixelToScreenSize(const VecI2& s) const {
  return Vec2(float(s.x) * 2 * w / float(resW), float(s.y) * 2 * h / float(resH));
}

// 0.001 below the pixel coordinate sends a value exactly between two pixels to the lower one.
void Display::alignToPixelX(float& x) const {
  Int px = Round((x + w) * float(resW) / (2 * w) - 0.001f);
  x = float(px) * 2 * w / float(resW) - w;
}

void Display::alignToPixel(Vec2& p) const {
  alignToPixelX(p.x);
  // Rows count downward from h, so a tie goes to the upper row here.
  Int py = Round((h - p.y) * float(resH) / (2 * h) - 0.001f);
  p.y = h - float(py) * 2 * h / float(resH);
}

void Display::alignToPixel(Rect& r) const {
  // The top left corner is snapped and the whole rectangle moves by the same amount, which keeps
  // its size.
  Vec2 corner(r.min.x, r.max.y);
  alignToPixel(corner);
  const Vec2 move(corner.x - r.min.x, corner.y - r.max.y);
  r.min += move;
  r.max += move;
}

// ---------------------------------------------------------------- the view

Display& Display::view(const RectI& rect, float nearZ, float farZ, const Vec2& fov, Int mode) {
  View& v = DisplayView;
  // viewRange() and screenResized() pass this object's own members by reference, so the arguments
  // are consumed here, before those members are overwritten below.
  v.set(rect, nearZ, farZ, fov, mode);
  if (created()) {
    DisplayLocker locker;
    v.setCurrent();
    v.setShader();
    v.setProjection(true);
  }
  viewRectI = v.rect;
  viewNear = v.from;
  viewFar = v.range;
  viewFov = v.fov;
  viewFovMode = mode == 1 || mode == 4 ? v.fov.x : v.fov.y;
  viewMode = mode;

  const float rw = float(v.rect.max.x - v.rect.min.x), rh = float(v.rect.max.y - v.rect.min.y);
  if (rw > 0 && rh > 0 && resW > 0 && resH > 0) {
    const Vec2 e = v.fovTan;
    // The divisor is the viewport's half extent in screen units: a full-width view gives e.x / w,
    // a half-width one e.x / (w / 2). mouseScale uses unitW and unitH, so the display's own
    // screenScale does not enter it.
    v.screenScale = Vec2(e.x / (rw * w / float(resW)), e.y / (rh * h / float(resH)));
    v.mouseScale = Vec2(e.x / (rw * unitW / float(resW)), e.y / (rh * unitH / float(resH)));
  }
  DrawViewUpdate();
  // Must follow the assignments above, since lodUpdate() reads viewFov and viewMode.
  lodUpdate();
  return *this;
}

Display& Display::view(const Rect& rect, float nearZ, float farZ, const Vec2& fov, Int mode) {
  return view(screenToPixelI(rect), nearZ, farZ, fov, mode);
}

Display& Display::viewRect(const RectI* rect) {
  return view(rect ? *rect : RectI(0, 0, resW, resH), viewNear, viewFar, viewFov, viewMode);
}

Display& Display::viewRange(float farZ) { return view(viewRectI, viewNear, farZ, viewFov, viewMode); }

// ---------------------------------------------------------------- level of detail

Display& Display::lod(float general, float shadow, float mirror) {
  lodGeneral = Max(general, 0.0f);
  lodShadow = Max(shadow, 0.0f);
  lodMirror = Max(mirror, 0.0f);
  const float g = lodGeneral, s = lodShadow, m = lodMirror;
  // The index is 1 for a mirror plus 2 for the shadow pass, as lodSetCurrent() builds it. General
  // 1, shadow 0.5 and mirror 0.5 give 1, 0.25, 0.25 and 0.0625; the squares match the squared
  // factor in lodUpdate().
  lodBase[0] = g * g;
  lodBase[1] = (g * m) * (g * m);
  lodBase[2] = (g * s) * (g * s);
  lodBase[3] = (g * s * m) * (g * s * m);
  lodUpdate();
  return *this;
}

void Display::lodUpdate() {
  const float q = viewFov.y * (viewMode < 3 ? 0.76394373f : 1.4f);
  lodFovFactor2 = q * q;
  for (Int i = 0; i < 4; i++) lodCurrent[i] = lodBase[i] * lodFovFactor2;
  lodSetCurrent();
}

void Display::lodSetCurrent() {
  // lodPass is a snapshot of the renderer's pass and mirror flag, so it goes stale when either
  // changes until this runs again.
  const Int shadow = TheRenderer.pass == RENDER_PASS_SHADOW ? 1 : 0;
  lodPass = lodCurrent[(TheRenderer.mirror ? 1 : 0) + 2 * shadow];
}

Int Display::shadowMapSplits() const {
  Int n = shadowSplits;
  const Int most = shaderModel == 2 ? 4 : 6;
  if (n < 1) n = 1;
  if (n > most) n = most;
  if (TheRenderer.curType == RT_FORWARD) n = Int(RoundUpTo2(UInt(n)));
  return n;
}

// ---------------------------------------------------------------- effect settings

Display& Display::bloomOriginal(float v) {
  bloomOriginal_ = Max(v, 0.0f);
  SetParam("BloomOriginal", bloomOriginal_);
  return *this;
}

Display& Display::bloomScale(float v) {
  bloomScale_ = Max(v, 0.0f);
  SetParam("BloomScale", bloomScale_);
  // The cut is sent multiplied by the scale, so a new scale must send it again: cut 0.3 at scale
  // 0.8 is sent as 0.24.
  SetParam("BloomCut", bloomCut_ * bloomScale_);
  return *this;
}

Display& Display::bloomCut(float v) {
  bloomCut_ = Max(v, 0.0f);
  SetParam("BloomCut", bloomCut_ * bloomScale_);
  return *this;
}

Display& Display::bloomContrast(float v) {
  bloomContrast_ = Max(v, 0.0f);
  // The second number makes v * x + y leave 0.5 unchanged: contrast 2 sends (2, -0.5) and contrast
  // 1 sends (1, 0).
  SetParam("BloomContrast", Vec2(bloomContrast_, 0.5f - 0.5f * bloomContrast_));
  return *this;
}

Display& Display::bloomBlurs(Byte n) {
  bloomBlurs_ = n < 1 ? 1 : n > 4 ? 4 : n;
  return *this;
}

Display& Display::ambientMode(Int m) {
  ambientMode_ = m > 4 ? 4 : m;
  return *this;
}

Display& Display::ambientSoft(Byte s) {
  ambientSoft_ = s > 3 ? 3 : s;
  return *this;
}

Display& Display::ambientContrast(float v) {
  ambientContrast_ = Max(v, 0.0f);
  SetParam("AmbContrast", ambientContrast_);
  return *this;
}

Display& Display::ambientRange(float v) {
  ambientRange_ = Max(v, 0.01f);
  SetParam("AmbRange", ambientRange_);
  return *this;
}

Display& Display::ambientScale(float v) {
  ambientScale_ = Max(v, 0.05f);
  SetParam("AmbScale", ambientScale_);
  return *this;
}

Display& Display::ambientBias(float v) {
  ambientBias_ = Sat(v);
  SetParam("AmbBias", ambientBias_);
  return *this;
}

Display& Display::ambientColor(const Vec& c) {
  ambientColor_ = Vec(Sat(c.x), Sat(c.y), Sat(c.z));
  // The fourth component is 0 while the renderer has its lights disabled, so the colour has to be
  // sent again when that flag changes.
  SetParam("AmbColor", Vec4(ambientColor_.x, ambientColor_.y, ambientColor_.z, TheRenderer.lightsDisabled ? 0 : 1));
  return *this;
}

Display& Display::ambientPower(float p) {
  p = Sat(p);
  return ambientColor(Vec(p, p, p));
}

Display& Display::motionMode(Int m) {
  motionMode_ = m > 2 ? 2 : m;
  return *this;
}

Display& Display::motionScale(float v) {
  motionScale_ = Max(v, 0.0f);
  SetParam("MotionScale_2", motionScale_ / 2);
  return *this;
}

Display& Display::dofMode(Int m) {
  dofMode_ = m > 2 ? 2 : m;
  return *this;
}

Display& Display::hdrExposure(float v) {
  hdrExposure_ = Max(v, 0.0f);
  SetParam("HdrExposure", hdrExposure_);
  return *this;
}

Display& Display::hdrContrast(float v) {
  // EPS keeps the reciprocal sent below finite; contrast 2 is sent as 0.5.
  hdrContrast_ = Max(v, EPS);
  SetParam("HdrContrast", 1 / hdrContrast_);
  return *this;
}

Display& Display::hdrMaxDark(float v) {
  hdrMaxDark_ = Max(v, 0.0f);
  SetParam("HdrMaxDark", hdrMaxDark_);
  return *this;
}

Display& Display::hdrMaxBright(float v) {
  hdrMaxBright_ = Max(v, 0.0f);
  SetParam("HdrMaxBright", hdrMaxBright_);
  return *this;
}

Display& Display::hdrSpeed(float v) {
  hdrSpeed_ = Max(v, 1.0f);
  return *this;
}

Display& Display::shadowMode(Int m) {
  shadowMode_ = m > 2 ? 2 : m;
  // With neither a shadow texture nor a cube the mode falls to 0. Before creation the request is
  // kept unchecked.
  if (created() && !TheRenderer.shadowMap.texture && !TheRenderer.shadowMap.cube) shadowMode_ = 0;
  return *this;
}

Display& Display::shadowSoft(Byte s) {
  shadowSoft_ = s > 2 ? 2 : s;
  return *this;
}

Display& Display::techniqueLevel(Int level) {
  if (level > 2) level = 2;
  if (level == techniqueLevel_) return *this;
  techniqueLevel_ = level;
  setShaders(0);
  return *this;
}

void Display::applyEffects() {
  // Passing a stored value through its own setter limits it again and sends it to the shader. The
  // fields below that are sent directly are limited in place first.
  ambientColor(ambientColor_);
  ambientContrast(ambientContrast_);
  ambientRange(ambientRange_);
  ambientScale(ambientScale_);
  ambientBias(ambientBias_);
  bloomOriginal(bloomOriginal_);
  bloomScale(bloomScale_);
  bloomCut(bloomCut_);
  bloomContrast(bloomContrast_);
  motionScale(motionScale_);
  dofPower = Sat(dofPower);
  SetParam("DofPower", dofPower);
  dofZ = Max(dofZ, 0.0f);
  SetParam("DofZ", dofZ);
  dofRange = Max(dofRange, 0.0f);
  // The stored range may be 0, but the shader receives at least EPS.
  SetParam("DofRange", Max(dofRange, EPS));
  hdrExposure(hdrExposure_);
  hdrContrast(hdrContrast_);
  hdrMaxDark(hdrMaxDark_);
  hdrMaxBright(hdrMaxBright_);
  lod(lodGeneral, lodShadow, lodMirror);
  tesselationDensity = Max(tesselationDensity, 0.0002f);
  SetParam("TesselationDensity", tesselationDensity);
  grassRange = Max(grassRange, 0.0f);
  grassRangeSqr = grassRange * grassRange;
  SetParam("GrassRangeSqr", grassRangeSqr);
}

}  // namespace OE
