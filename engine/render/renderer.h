#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/color.h"
#include "engine/math/matrix.h"
#include "engine/math/rect.h"
#include "engine/math/plane.h"
#include "engine/math/vec.h"
#include "engine/render/view.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

// Render types of the renderer.
enum : Byte {
  RT_DEFERRED = 0,
  RT_FORWARD = 1,
  RT_SIMPLE = 2,
};

// Render modes: the pass being drawn (0 outside a frame).
enum : Byte {
  RENDER_NONE = 0,
  RENDER_SOLID = 2,
  RENDER_LIGHT_BUFFER = 4,
  RENDER_OVERLAY = 5,
  RENDER_OUTLINE = 6,
  RENDER_BEHIND = 7,
  RENDER_BLEND = 9,
  RENDER_SHADOW = 10,
  RENDER_SHADOW_VOLUME = 11,
  RENDER_SKY_OBJECTS = 12,
  RENDER_WATER_SURFACES = 13,
  RENDER_PALETTE = 14,
  RENDER_PALETTE1 = 15,
  RENDER_COLLECT = 16,
};
// The renderer's pass that draws shadow maps.
constexpr Byte RENDER_PASS_SHADOW = RENDER_SHADOW;

struct MeshPart;
struct ShaderTech;

// The frame renderer: draws one frame of the 3D scene through a caller's render callback in
// one of three render types, pass by pass (frame.cpp, scene_passes.cpp), and keeps the render
// targets (render_targets.cpp) and the screen fade (screen_fade.cpp).
struct Renderer {
  // Render types and pass state.
  Byte mainType = RT_DEFERRED;  // configured
  Byte curType = RT_DEFERRED;   // of the pass being drawn
  // The flag the mesh technique look-ups read (1 once the renderer is constructed).
  Byte flagR = 1;
  Bool lightsDisabled = false;
  Bool mirror = false;  // the water-reflection pass is being drawn
  Byte pass = 0;        // the render mode (RENDER_*)
  // Direct3D cull modes by index: none, normal, reversed (0 in the simple type: no culling),
  // and a spare entry. The display's cull setter sends entry 1 or 0.
  UInt cullMode[4] = {D3DCULL_NONE, D3DCULL_CCW, 0, 0};

  // Flags.
  Bool alphaOutput = false;
  Bool allowHdr = true;
  Bool wireframe = false;
  Bool allowGlow = true;
  Bool sortBlend = true;        // the blend list is sorted by distance before its pass
  Byte clearColor[3] = {0, 0, 0};
  Image* finalTarget = nullptr;
  ImagePtr celShade;
  UInt immediateBlendAlpha = 7;  // alpha mode of the immediate blended mesh drawing
  Bool volumetricCleared = false;
  Bool blendPartsAdded = false;  // the mesh code added fur or skeleton part entries to the blend list
  Bool outlineDrawn = false;
  Bool bumpAllowed = true;
  Bool reflectionDrawn = false;
  Bool reflectionRequested = false;
  Bool reflectionShadows = false;
  Bool additiveLight = false;  // the forward solid pass draws a second or later light
  Bool solidOnly = false;
  Bool paletteMode = false;
  Bool earlyZOff = false;  // the solid pass draws without the early-depth pass before it
  Bool litOnly = false;    // forward drawing adds only parts whose forward set is lit
  Byte instanceStencil = 0;      // copied into each added instance
  Color instanceColor{0, 0, 0, 0};  // copied into each added instance ("Highlight")
  Int reflectionPriority = 0;
  UInt reflectionShift = 0;
  // Byte offsets as the techniques' tables were laid out with 4-byte pointers: in a forward
  // set 4 + 4 x slot (a flag byte and padding come first), in a blend-light set 4 x slot.
  UInt lightTechSlot = 4;
  UInt blendTechSlot = 0;
  float shadowFadeRange = 0;
  float vertexFogStart = 0.8f, vertexFogEnd = 0.97f;
  Vec vertexFogColor{0.4f, 0.48f, 0.64f};
  RectI reflectionRect{0, 0, 0, 0};
  Plane reflectionPlane{Vec(0, 0, 0), Vec(0, 1, 0)};
  // The default techniques: early depth, shadow, shadow of skinned positions.
  ShaderTech* techEarlyZ = nullptr;
  ShaderTech* techShadow = nullptr;
  ShaderTech* techShadowSkin = nullptr;
  void (*callback)() = nullptr;
  Byte hdrPingPong = 0;
  // The three volume meshes: a box, the box turned inside out, a ball (CreateVolumeMeshes).
  MeshPart* volumeMesh[3] = {nullptr, nullptr, nullptr};

  // The technique slot of mesh parts that the solid pass draws with.
  Int solidSlot() const { return curType == RT_SIMPLE ? 0 : earlyZOff ? 3 : 2; }
  // The forward-set slot of the light-technique offset, and the blend-light slot of the
  // blend-technique offset.
  Int lightSlot() const { return lightTechSlot >= 4 ? Int((lightTechSlot - 4) / 4) : 0; }
  Int blendSlot() const { return Int(blendTechSlot / 4); }

  // Geometry with glow was drawn this frame (read by the bloom step).
  Bool glow = false;

  // The colour palettes of the two palette passes (create loads the first).
  ImagePtr palette[2];

  // Screen fade.
  Bool fadeActive = false;
  Bool fadeCopyPending = false;  // the frame drawn next is copied into the fade image
  float fadeDuration = 0;        // seconds
  float fadeProgress = 0;        // 0 to 1

  // Render targets.
  Bool depthIsTexture = false;
  Int targetW = 0, targetH = 0;  // what the screen coordinates map onto
  Int boundW = 0, boundH = 0;    // the bound colour (or depth) target
  Bool followsRenderScale = false;
  Image depth;         // the scene depth
  Image depthShared;   // a second reference to it, bound with the back buffer
  Image col[2];        // full render resolution, the colour type
  Image nrm;           // R10G10B10A2
  Image depthFloat;    // F32, may fail: deferred rendering needs it
  Image lum;           // the lighting type
  Image lumShared;     // a second reference to it
  Image full[2];       // B8G8R8A8
  Image blur;          // the blur type
  Image floatExtra;    // F32, may fail
  Image fullLast;      // B8G8R8A8
  Image own[3];        // made by the renderer itself; they follow the render scale too
  Image shadowMap;     // depth texture, or a cube of F32
  Image shadowMapAux;  // its colour companion, or the cube's depth surface
  Image half[2];       // W/2 x H/2, the colour type
  Image quarter[2];    // W/4 x H/4, the colour type
  Image quarterB;      // W/4 x H/4, B8G8R8A8
  Image screen;        // W x H
  Image screen2;       // W x H, the colour type, with a render scale
  Image screenExtra;   // W/2 x H/2 F16 with a render scale, W x H F32 with multisampling
  Image pointShadow;   // 2P x 3P, or a cube of P: the cloud-shadow map
  Image shadowSpare;   // like the shadow term: the shadow blur reads one while it writes the other
  Image fadeImage;
  Mems<Image> lumChain;  // square F32 targets of 4^(n-1) .. 16, 4, 1 pixels
  Image adapt[2];        // 1 x 1 F32
  Image backBuffer;      // refers to the device's back buffer
  Image* boundCol[4] = {nullptr, nullptr, nullptr, nullptr};
  Image* boundDepth = nullptr;
  IDirect3DSurface9* boundColSurface[4] = {nullptr, nullptr, nullptr, nullptr};  // not owned
  IDirect3DSurface9* boundDepthSurface = nullptr;

  // The images of the set by the role the passes give them.
  Image& colA() { return col[0]; }             // main colour target
  Image& colB() { return col[1]; }             // deferred normals; second colour buffer
  Image& velocity() { return nrm; }            // screen-space motion
  Image& linearDepth() { return depthFloat; }  // depth as a linear distance
  Image& linearDepthMS() { return floatExtra; }  // of the multisampled path
  Image& lightBuffer() { return lum; }         // deferred light accumulation ("Lum")
  Image& aoCopy() { return full[0]; }          // ambient occlusion for the blend pass
  Image& waterCol() { return full[1]; }        // the water composite's colour,
  Image& waterNrm() { return blur; }           // normal
  Image& waterPos() { return own[0]; }         // and position images
  Image& depthCopy() { return screenExtra; }   // depth copy (supersampling, multisampling)
  Image& paletteImage() { return fullLast; }   // palette passes; the water's light image
  Image& sampleSource() { return own[2]; }     // per-sample light source (multisampling)
  Image& shadowTerm() { return own[1]; }       // screen-space shadows; edge-detection scratch
  Image& volumetric() { return quarterB; }     // volumetric lights
  Image& copyImage() { return screen; }        // reflection result and spare colour target
  Image& nrmCopy() { return screen2; }         // normals with supersampling
  Image& backDepth() { return depthShared; }   // the depth bound with the back buffer

  constexpr Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Resources of the renderer (the display's create and delete call these).
  void create();
  void del();

  // Sets the render type (above 2: 2); deferred is refused on a device with fewer than 4
  // simultaneous targets or without the linear-depth image.
  void type(Int t);
  // Stores the render mode with its palette flag, cull table, level of detail and cleared
  // material.
  void setMode(Int mode);
  // Draws one frame through the callback.
  Renderer& operator()(void (*render)());
  // Asks for the water-reflection pass of this frame.
  void requestReflection(const Plane& plane, Int priority, Bool shadows, UInt shift);

  // Predicates.
  // True when the main or the water-reflection render type is deferred.
  Bool usesDeferred() const;
  // True when the main or the water-reflection render type is forward.
  Bool usesForward() const;
  Bool depthAvailable() const;
  Bool hdrOn() const;
  Bool motionBlurOn() const;
  Bool dofOn() const;
  Bool velocityNeeded() const;
  Bool edgeSoftenOn() const;

  // The steps of a frame (frame.cpp).
  Image* setupTargets();
  void solidPass(Image* t);
  void drawSolid();
  void resolveDepth();
  void resolveMsDepth();
  void linearizeDepth(Image* dest, Image* depthImage, Bool multiSample);
  void rebuildDepth();
  void reflectionPass();
  // The post-effect chain from s; final: it ends in the final target or the back buffer.
  void postProcess(Image* s, Bool final);
  // The chain's effects from s into d (post_effects.cpp).
  void hdr(Image* s, Image* d);
  void bloom(Image* s, Image* d, Bool dither);
  void motionBlur(Image* s, Image* d, Bool dither);
  void depthOfField(Image* s, Image* d, Bool dither);
  void combine(Image* s, Image* d);
  void setRTColDepth(Image* colour, Image* depthImage) { setRT(colour, nullptr, nullptr, nullptr, depthImage, true); }
  // The cull table for the mirror flag and the current render type.
  void cullTable();

  // The passes after the solid pass (scene_passes.cpp).
  void overlayPass(Image* t);
  Image* lightPass(Image* t, Image*& ao);
  Image* waterPass(Image* t);
  void edgeDetect(Image* t);
  Image* skyPass(Image* t);
  void blendPass(Image* t, Image* ao);
  void palettePass(Image* t, Int n);
  void behindPass(Image* t);
  Image* outlinePass(Image* t);

  // Starts (time above 0) or stops the fade; copyNow takes the back buffer at once, else
  // the frame drawn next.
  void fade(float time, Bool copyNow);
  // Advances the fade by the frame delta (once per frame, before the state update).
  void fadeUpdate();
  // Draws the fade over the frame and takes a pending copy (inside the state draw).
  void fadeDraw();
  void fadeStop();

  // Render targets (render_targets.cpp).
  Bool rtCreate();
  void rtDel();
  void setRT(Image* c0, Image* c1, Image* c2, Image* c3, Image* depth, Bool setView);
  void setCubeFace(Image& cube, Int face);
  Bool backBufferSet();
  void backBufferRelease();
  void resetLuminance();
  RectI screenToRTPixel(const Rect& screen) const;
  RectI screenToRTPixelInner(const Rect& screen) const;
  Rect rtPixelToScreen(const RectI& pixel) const;
};

extern constinit Renderer TheRenderer;

// The bloom changes the picture ("BloomOriginal" not 1, scale not 0 or contrast not 1).
Bool BloomNeeded();
// Dithering of high-precision colour targets on shader model 3 and up.
Bool DitherOn();
// Volumetric lights are on and the shader model is not 2.
Bool VolumetricLightsOn();
// Supersampling or multisampling is on.
Bool SuperOrMultiSampled();
// The device draws multisampled targets.
Bool MultiSampled();
// The maximum mip level of all 16 samplers (sampler state 9).
void SetSamplersMaxMipLevel(UInt level);
// Each coordinate shifted right arithmetically by the low five bits of n.
RectI operator>>(const RectI& r, Int n);
// The light constant of the default directional light (the simple type and the blend pass
// without a directional light first in the list).
void SetDefaultLightDir();
// The water reflection's pixel rectangle for the view's: at a shift n above 0, minima c >> n
// and maxima (c + 2^n - 1) >> n.
RectI ReflectionRect(const RectI& view, UInt shift);
// The renderer's three volume meshes.
void CreateVolumeMeshes();

// Scaling between screen pixels and render pixels by a render-scale mode (1..5: x 9/8,
// 10/8, 12/8, 14/8, 16/8; others 1).
void ScaleToRenderSize(Int& v, Int scale);
void ScaleToRenderRes(RectI& r, Int scale);
void ScaleFromRenderRes(RectI& r, Int scale);

}  // namespace OE
