#pragma once

// The display: the Direct3D device and everything rebuilt with it, the render-state cache,
// the screen coordinates, the view and the effect settings.

#include "engine/core/array.h"
#include "engine/core/lock.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/graphics/image_type.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

struct Plane;
struct Material;
struct ShaderTech;
struct ForwardTechSet;
struct BlendLightTechSet;

// Replacements of the mesh parts' technique look-ups (the world editor installs them): the
// technique of a render mode, the forward set and the blend-light set for up to four
// materials (null entries: the default material, or none), vertex components, level of
// detail and tessellation permission.
using MeshTechHook = ShaderTech* (*)(Int mode, const Material* const* materials, UInt flags, Int lod, Byte tess);
using ForwardSetHook = ForwardTechSet* (*)(const Material* const* materials, UInt flags, Int lod, Byte tess);
using BlendLightSetHook = BlendLightTechSet* (*)(const Material* const* materials, UInt flags, Int lod, Byte tess);

// Alpha-blending modes of the render-state cache.
enum : Byte {
  ALPHA_NONE = 0,
  ALPHA_BLEND = 1,
  ALPHA_BLEND_DEC = 2,
  ALPHA_ADD = 3,
  ALPHA_MUL = 4,
  ALPHA_ADD_KEEP = 5,
  ALPHA_BLEND_MAX = 6,
  ALPHA_BLEND_FACTOR = 7,
  ALPHA_ADD_FACTOR = 8,
  ALPHA_FACTOR = 9,
  ALPHA_INVERT = 10,
  ALPHA_SCREEN_FACTOR = 11,
};

// Stencil modes.
enum : Byte {
  STENCIL_NONE = 0,
  STENCIL_SET = 1,
  STENCIL_TEST_BIT7 = 2,
  STENCIL_ON_3 = 3,
  STENCIL_ON_4 = 4,
  STENCIL_SET_BIT5 = 5,
  STENCIL_TEST_BIT5 = 6,
  STENCIL_SET_LOW5 = 7,
  STENCIL_TEST_LOW5 = 8,
  STENCIL_COUNT_ZFAIL = 9,
  STENCIL_COUNT_ZPASS = 10,
};

// Depth-bias modes.
enum : Byte {
  BIAS_NONE = 0,
  BIAS_SHADOW = 1,
  BIAS_NEAR = 2,
  BIAS_NEAR_SLOPE = 3,
};

// Results of a device reset.
enum : Int {
  RESET_OK = 0,
  RESET_DEVICE_NOT_CREATED = 1,
  RESET_CUSTOM_LOST_FAILED = 2,
  RESET_CUSTOM_RESET_FAILED = 3,
  RESET_DEVICE_RESET_FAILED = 4,
  RESET_RENDER_TARGET_FAILED = 5,
};

// The display's default maximum light count.
constexpr Byte LIGHTS_MAX_DEFAULT = 32;

// How often a failed device reset is tried again while the window is not in the foreground
// (every 100 ms). A window that never gets the focus (no window manager) gives up then.
constexpr Int RESET_BACKGROUND_TRIES = 100;

struct Display {
  // ---- Render-state cache: what was last sent to the device.
  Byte depthLocked = 0;  // the depth-test setter ignores requests
  Byte depthOn = 0;
  Byte depthWriteOn = 0;
  Byte cullOn = 0;
  Byte wireOn = 0;
  Byte clipOn = 0;       // a clip rectangle is set
  Byte clipAllowed = 0;  // scissor clipping may be used (the back buffer is bound)
  Byte scissorOn = 0;    // clipOn && clipAllowed, as sent
  Byte colWriteMask[4] = {0, 0, 0, 0};
  Byte alphaMode = 0;
  Byte stencilMode = 0;
  Byte stencilRefValue = 0;
  Byte depthBiasMode = 0;
  UInt depthFuncValue = 0;
  UInt samplerMin = 0, samplerMag = 0, samplerMip = 0;  // sent to all 16 pixel samplers
  UInt samplerAddress = 0;
  Rect clipRect{0, 0, 0, 0};  // screen units, while clipOn
  Color blendFactorColor{0, 0, 0, 0};
  IDirect3DVertexDeclaration9* curVtxDecl = nullptr;  // not owned

  // ---- Device.
  Bool (*lostHook)() = nullptr;    // during a reset, before the device reset; false fails it
  Bool (*resetHook)() = nullptr;   // at the end of a reset; false fails it
  void (*screenChangedHook)(float oldW, float oldH) = nullptr;
  void (*shaderResetHook)() = nullptr;  // after setShaders
  Int shaderModel = 0;                  // 0, 2 or 3
  NarrowStr adapterDesc;
  Bool fullScreen = false;
  Bool sync = false;          // vertical sync with two back buffers
  Bool gammaApplied = false;  // a ramp other than the desktop's is in force
  Bool texPow2 = false, volumePow2 = false, cubePow2 = false;
  Bool rtEqualDepths = false;  // multiple targets need equal bit depths
  Bool rtBlending = false;     // post-shader blending on multiple targets
  Bool resetting = false;
  Bool inScene = false;
  Byte multiSample_ = 0;  // requested antialiasing level, 0 off
  Byte renderScale = 0;   // render-resolution scale mode; multisampling is off while not 0
  Byte maxAnisotropy = 1;
  Byte renderTargets = 0;  // simultaneous render targets of the device
  UShort desktopGamma[3][256] = {};
  Int resW = 0, resH = 0;       // back-buffer size
  Int refreshRate = 0;          // requested full-screen rate, 0 default
  Int displayRefreshRate = 0;   // of the current display mode
  float gamma_ = 0;             // 0 = unchanged
  float textBias = 0.75f;       // text draws with sampler 0's mip bias at minus this
  Mems<VecI2> modes;            // distinct 32-bit mode sizes, by width then height
  CriticalSection lock;         // the display lock
  Int shaderResetArg = 0;       // the argument of setShaders while it runs
  Bool highPrecision = false;   // float colour targets (cleared when depths must be equal)
  Bool hdr_ = false;

  // ---- Screen coordinates.
  float screenScale = 1.0f;
  Int aspectMode = 0;  // 0: height unit 1; 1: width unit 1
  float aspectEffective = 0;
  float aspect_ = 0;           // in force
  float aspectRequested = 0;   // 0 (up to 0.0002): the desktop's
  float pixelAspect = 0;
  float w = 0, h = 0;          // half extents of the screen
  float unitW = 0, unitH = 0;
  Bool squarePixel = false;  // views take the aspect of the pixel rectangle as it is

  // ---- View (copies of the active view).
  Int viewMode = 0;
  float viewNear = 0.05f, viewFar = 100.0f;
  float viewFovMode = 1.3089969f;
  Vec2 viewFov{1.3089969f, 1.3089969f};
  RectI viewRectI{0, 0, 0, 0};

  // ---- Level of detail.
  float lodGeneral = 1.0f, lodShadow = 2.0f, lodMirror = 2.0f;
  float lodBase[4] = {0, 0, 0, 0};     // normal, mirror, shadow, shadow and mirror (squared)
  float lodFovFactor2 = 0;             // the field-of-view factor squared
  float lodCurrent[4] = {0, 0, 0, 0};
  float lodPass = 0;                   // the factor of the pass being drawn

  // ---- Effect settings.
  float bloomOriginal_ = 1.0f, bloomScale_ = 0.3f, bloomCut_ = 0.3f, bloomContrast_ = 1.0f;
  Bool bloomOverbright_ = false, bloomHalfRes_ = true;
  Byte bloomBlurs_ = 2;
  Int ambientMode_ = 0;
  Byte ambientSoft_ = 1;
  Bool ambientJitter_ = true, ambientNormal_ = true, ambientHalfRes_ = true;
  float ambientContrast_ = 1.2f, ambientRange_ = 0.3f, ambientScale_ = 2.5f, ambientBias_ = 0.3f;
  Vec ambientColor_{0.4f, 0.4f, 0.4f};
  Int motionMode_ = 0;
  float motionScale_ = 0.04f;
  Int dofMode_ = 0;
  float hdrExposure_ = 0.75f, hdrContrast_ = 0.2f, hdrMaxDark_ = 0.1f, hdrMaxBright_ = 2.0f,
        hdrSpeed_ = 6.5f;
  Bool hdrWeightColor_ = true;
  Int shadowMode_ = 1;
  Byte shadowSoft_ = 0;
  Bool shadowJitter_ = false, shadowStable_ = false, volLight_ = false;
  Bool volAdd_ = false;   // the volumetric lights are added to the frame (else blended)
  float volMax_ = 1.0f;   // the most the volumetric lights give
  Bool shadowOption_ = false;  // read when directional-light shadows are drawn
  Byte maxLights_ = LIGHTS_MAX_DEFAULT;  // lights a frame draws at most (0: no limit)
  Int techniqueLevel_ = 2;
  float dofPower = 1.0f, dofZ = 0, dofRange = 30.0f;
  Bool dofHalfRes = true;          // depth of field blurs at half resolution, else a quarter
  Byte dofBlurs = 1;               // blur passes of the depth of field (1 to 4)
  Byte motionQuality = 1;          // motion-blur quality, 0 to 3
  Bool motionHighQuality = false;  // the motion blur's final draw takes more samples
  float tesselationDensity = 60.0f;
  float grassRange = 50.0f, grassRangeSqr = 2500.0f;
  Byte shadowSplits = 6;
  float (*shadowSplitFunc)(Int i, Int n) = nullptr;  // custom split boundaries (null: the built-in curve)
  Int shadowMapSize = 1024;
  Int pointShadowSize = 80;
  float furMotion = -0.75f;  // fur leans against the motion by this factor
  float furGravity = -1.0f;  // and down by this much
  Byte particlesSoft = 1;       // particles fade where they meet the scene's depth
  Byte particleFrameBlend = 1;  // particle atlas frames: 0 nearest, 1 and 2 blended
  Bool sunRaysHq = false;     // high-quality sun rays allowed
  Byte sunRaysQuality = 2;    // sun-ray quality setting (high quality from 2)
  // ---- Frame renderer settings.
  Byte edgeDetectMode = 0;       // 0 off, 1 darken edges, 2 through a mask
  Byte edgeSoftenMode = 0;       // 0 off, 1 to 3
  float edgeSoftenStrength = 0;
  Bool overlayNormal[2] = {false, false};  // overlays write the normals of the deferred type
  Bool skyVelocity = false;      // the sky's velocity is drawn after the solid pass
  Bool dither = false;
  Bool waterSeparateDepth = false;
  float shadowRangeFrac = 1.0f;  // of the view range: the frame's shadow distance
  float shadowFadeStart = 1.0f;  // of the shadow distance: where shadows start to fade
  Byte texMipSkip = 0;           // the largest mip levels the samplers skip
  Byte texFilter = 8;      // texture-filtering level
  Bool texMipFilter = true;

  // ---- Mesh techniques (what the mesh parts' technique look-ups read).
  Byte bumpMode = 0;      // 0 flat, 1 normal mapping, 2 parallax, 3 relief
  Byte detailMode = 0;    // detail textures: 0 off, 1 only parts with one material, 2 always
  Byte reflectionMode_ = 0;  // reflections, the same values (set through reflection)
  Byte macroOn = 1;       // macro textures
  Byte leafOn = 1;        // leaf bending
  Byte tessOn = 0;        // tessellation
  Byte tessHeightmap = 0;  // tessellation permission of parts with a draw parameter
  const Material* materialFilter = nullptr;  // while only its users re-select techniques
  MeshTechHook meshTechHook = nullptr;
  ForwardSetHook forwardSetHook = nullptr;
  BlendLightSetHook blendLightSetHook = nullptr;

  constexpr Display() = default;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // ---- Device (display.cpp).
  void create();  // fatal on failure
  void del();
  Bool d3dCreated() const;
  Bool created() const;
  Display& mode(Int width, Int height, Int fullScreen = -1);
  void toggle(Bool keepWindowSize);
  Bool flip();
  Int reset();
  void gamma(float g);
  float gamma() const { return gamma_; }
  Bool desktopMode(Bool full);
  Bool formatSupported(UInt usage, UInt resourceType, ImageType type) const;
  void setShaders(Int argument);
  // Clamped to 2; a change re-selects every technique (setShaders).
  Display& reflection(Byte mode);
  Byte reflection() const { return reflectionMode_; }
  void clear(Color c);
  void clearCol(Color c);
  void clearDepth();
  void clearDS(Byte stencil);
  static const char* resetName(Int code);
  [[noreturn]] static void modeFailed(Int newCode, Int oldCode);
  void multiSample(Byte level);
  Byte multiSample() const { return multiSample_; }
  void tripleBuffering(Bool sync);
  void hdr(Bool on);
  Bool hdr() const { return hdr_; }

  // Internal steps.
  void createDevice();
  void gammaInit();
  void getCaps();
  Bool presentParams();
  void afterReset();
  Int modeSet(Int width, Int height, Int fullScreen);
  void placeWindow();
  void beginScene();
  void endScene();

  // ---- Screen coordinates, view and effects (display_screen.cpp).
  Display& aspect(float a);
  float aspect() const { return aspect_; }
  void screenResized(float oldW, float oldH);
  Vec2 screenToUV(const Vec2& screen) const;
  RectI screenToPixelI(const Rect& screen) const;
  Rect pixelToScreen(const RectI& pixel) const;
  // The same for a target of another pixel size.
  RectI screenToPixelI(const Rect& screen, Int pixelW, Int pixelH) const;
  Rect pixelToScreen(const RectI& pixel, Int pixelW, Int pixelH) const;
  Vec2 screenToPixelSize(const Vec2& size) const;
  Vec2 pixelToScreenSize(const VecI2& size) const;
  void alignToPixel(Vec2& point) const;
  void alignToPixel(Rect& rect) const;
  void alignToPixelX(float& x) const;
  Display& view(const RectI& rect, float nearZ, float farZ, const Vec2& fov, Int mode);
  Display& view(const Rect& rect, float nearZ, float farZ, const Vec2& fov, Int mode);
  Display& viewRect(const RectI* rect);
  Display& viewRange(float farZ);
  // "Coords": screen coordinates to clip space for the current view (draw_immediate.cpp).
  void setCoords();
  Display& lod(float general, float shadow, float mirror);
  void lodUpdate();
  void lodSetCurrent();
  Int shadowMapSplits() const;

  Display& bloomOriginal(float v);
  Display& bloomScale(float v);
  Display& bloomCut(float v);
  Display& bloomContrast(float v);
  Display& bloomOverbright(Bool on) { bloomOverbright_ = on; return *this; }
  Display& bloomHalfRes(Bool on) { bloomHalfRes_ = on; return *this; }
  Display& bloomBlurs(Byte n);
  Display& ambientMode(Int m);
  Display& ambientSoft(Byte s);
  Display& ambientJitter(Bool on) { ambientJitter_ = on; return *this; }
  Display& ambientNormal(Bool on) { ambientNormal_ = on; return *this; }
  Display& ambientHalfRes(Bool on) { ambientHalfRes_ = on; return *this; }
  Display& ambientContrast(float v);
  Display& ambientRange(float v);
  Display& ambientScale(float v);
  Display& ambientBias(float v);
  Display& ambientColor(const Vec& c);
  Display& ambientPower(float p);
  Display& motionMode(Int m);
  Display& motionScale(float v);
  Display& dofMode(Int m);
  Display& hdrExposure(float v);
  Display& hdrContrast(float v);
  Display& hdrMaxDark(float v);
  Display& hdrMaxBright(float v);
  Display& hdrSpeed(float v);
  Display& hdrWeightColor(Bool on) { hdrWeightColor_ = on; return *this; }
  Display& shadowMode(Int m);
  Display& shadowSoft(Byte s);
  Display& shadowJitter(Bool on) { shadowJitter_ = on; return *this; }
  Display& shadowStable(Bool on) { shadowStable_ = on; return *this; }
  Display& shadowOption(Bool on) { shadowOption_ = on; return *this; }
  Display& volLight(Bool on) { volLight_ = on; return *this; }
  Display& maxLights(Byte n) { maxLights_ = n; return *this; }
  Display& techniqueLevel(Int level);
  // Sends every effect value that has a shader constant (display create).
  void applyEffects();

  float bloomOriginal() const { return bloomOriginal_; }
  float bloomScale() const { return bloomScale_; }
  float bloomCut() const { return bloomCut_; }
  float bloomContrast() const { return bloomContrast_; }
  Bool bloomOverbright() const { return bloomOverbright_; }
  Bool bloomHalfRes() const { return bloomHalfRes_; }
  Byte bloomBlurs() const { return bloomBlurs_; }
  Int ambientMode() const { return ambientMode_; }
  Byte ambientSoft() const { return ambientSoft_; }
  Bool ambientJitter() const { return ambientJitter_; }
  Bool ambientNormal() const { return ambientNormal_; }
  Bool ambientHalfRes() const { return ambientHalfRes_; }
  float ambientContrast() const { return ambientContrast_; }
  float ambientRange() const { return ambientRange_; }
  float ambientScale() const { return ambientScale_; }
  float ambientBias() const { return ambientBias_; }
  const Vec& ambientColor() const { return ambientColor_; }
  Int motionMode() const { return motionMode_; }
  float motionScale() const { return motionScale_; }
  Int dofMode() const { return dofMode_; }
  float hdrExposure() const { return hdrExposure_; }
  float hdrContrast() const { return hdrContrast_; }
  float hdrMaxDark() const { return hdrMaxDark_; }
  float hdrMaxBright() const { return hdrMaxBright_; }
  float hdrSpeed() const { return hdrSpeed_; }
  Bool hdrWeightColor() const { return hdrWeightColor_; }
  Int shadowMode() const { return shadowMode_; }
  Byte shadowSoft() const { return shadowSoft_; }
  Bool shadowJitter() const { return shadowJitter_; }
  Bool shadowStable() const { return shadowStable_; }
  Bool shadowOption() const { return shadowOption_; }
  Bool volLight() const { return volLight_; }
  Byte maxLights() const { return maxLights_; }
  Int techniqueLevel() const { return techniqueLevel_; }

  // ---- Render-state cache (display_states.cpp).
  void depth(Bool on);
  void depthLock(Bool on);
  void depthUnlock();
  void depthWrite(Bool on);
  void depthFunc(UInt func);
  void depthDefault();
  void depthOnWriteOff(Bool lessEqual);
  void stencil(Byte mode);
  void stencilRef(Byte ref);
  void wire(Bool on);
  void cull(Bool on);
  void depthBias(Byte mode);
  Byte alpha(Byte mode);
  void blendFactor(Color c);
  void colWrite(Byte mask, Byte target = 0);
  void clip(const Rect* rect);
  void clipAllow(Bool allow);
  void clipPlane(Byte mask);
  void clipPlane(const Plane& plane);
  void vtxDecl(IDirect3DVertexDeclaration9* decl);
  void samplerLinearClamp();
  void samplerDefault();
  void defaultStates();
  void resetStates();
};

extern constinit Display D;
extern IDirect3D9* D3D;              // null before the display is created
extern IDirect3DDevice9* D3DDevice;  // null while there is no device
extern D3DPRESENT_PARAMETERS D3DPresent;
// The stencil mode whose masks, functions and operations were last sent.
extern UInt StencilApplied;
// Makes the Direct3D object (Direct3DCreate9); tests may put another in place.
extern IDirect3D9* (*Direct3DCreator)(UINT sdkVersion);

// Holds the display lock for a scope.
struct DisplayLocker {
  DisplayLocker() { D.lock.enter(); }
  ~DisplayLocker() { D.lock.leave(); }
  DisplayLocker(const DisplayLocker&) = delete;
  DisplayLocker& operator=(const DisplayLocker&) = delete;
};

}  // namespace OE
