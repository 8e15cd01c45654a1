#pragma once

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/matrix.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

// Render types of the renderer.
enum : Byte {
  RT_DEFERRED = 0,
  RT_FORWARD = 1,
  RT_SIMPLE = 2,
};

// The renderer's pass that draws shadow maps.
constexpr Byte RENDER_PASS_SHADOW = 10;

// Stand-in: the renderer's active view, until the scene renderer is built. It keeps what the
// display sets and reads: the pixel rectangle, range, field of view, mode, the per-pixel
// factors, and the world-to-view and projection matrices.
struct View {
  Bool partial = false;  // the rectangle is not the whole render target
  RectI rect{0, 0, 0, 0};
  float nearZ = 0, farZ = 0;
  Vec2 fov{0, 0};
  Int mode = 0;
  Vec2 center{0, 0};         // centre of the view in screen units
  Vec2 pixelScale{0, 0};     // extents per pixel, screen half extents
  Vec2 pixelScaleUnit{0, 0};  // extents per pixel, screen units
  Matrix viewMatrix;          // world to view
  Matrix4 projection;

  void set(const RectI& rect, float nearZ, float farZ, const Vec2& fov, Int mode);
  // Becomes current: the device viewport, scaled to the render resolution.
  void setCurrent();
  void setShader();
  // Perspective below mode 3, orthographic from 3 on.
  void setProjection();
  // The view's extents at distance 1: tan of half the field of view (perspective).
  Vec2 perspectiveExtents() const;
};

extern View ActiveView;

// Stand-in: the camera and object matrices of the scene renderer, until it is built: the
// current object matrix and the inverse of the camera matrix (world to view), both identity
// until someone sets them.
extern Matrix ObjMatrix;
extern Matrix ViewMatrixInv;
// Stand-in: the scene renderer's projection of a position relative to the current object
// matrix into screen units; false when it lies before the view's near distance (the screen
// position is written anyway).
Bool PosToScreen(const Vec& position, Vec2& screen);

// The level-of-detail factor of a point placed by an object matrix: the display's factor of
// the current pass over the squared length of the matrix's x axis, times (perspective views)
// the squared distance from the camera.
// Stand-in: the camera position comes from ViewMatrixInv until the scene renderer's active
// camera exists.
float GetLodFactor(const Vec& pos, const Matrix& matrix);

// Stand-in: the frame renderer of the scene-rendering subsystem, until it is built. It holds
// what the application frame and the display touch: the render types and pass flags, the
// cull-mode table, the screen fade, and the render-target set with the bound targets.
struct Renderer {
  // Render types and pass state.
  Byte mainType = RT_DEFERRED;
  Byte curType = RT_DEFERRED;
  // Stand-in: the renderer's flag that the mesh technique look-ups read (1 once the
  // renderer is constructed), until the frame renderer's record is complete.
  Byte flagR = 1;
  Bool lightsDisabled = false;
  Bool mirror = false;  // a mirror pass is being drawn
  Byte pass = 0;
  UInt cullMode[2] = {D3DCULL_NONE, D3DCULL_CCW};  // culling off, on

  // A material with a visible glow was set this frame (read by the bloom step).
  Bool glow = false;

  // Stand-in: the colour palettes of the two palette passes, until the scene renderer loads
  // and uses them; the game's settings release them.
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
  Image pointShadow;   // 2P x 3P, or a cube of P
  Image fadeImage;
  Mems<Image> lumChain;  // square F32 targets of 4^(n-1) .. 16, 4, 1 pixels
  Image adapt[2];        // 1 x 1 F32
  Image backBuffer;      // refers to the device's back buffer
  Image* boundCol[4] = {nullptr, nullptr, nullptr, nullptr};
  Image* boundDepth = nullptr;
  IDirect3DSurface9* boundColSurface[4] = {nullptr, nullptr, nullptr, nullptr};  // not owned
  IDirect3DSurface9* boundDepthSurface = nullptr;

  constexpr Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // True when the main or the water-reflection render type is deferred.
  Bool usesDeferred() const;
  // True when the main or the water-reflection render type is forward.
  Bool usesForward() const;
  // Stand-in: sets the configured and the current render type (above 2: 2), until the scene
  // renderer's own choice with its device checks is built.
  void type(Int t);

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
// The render type of water reflections.
extern Byte WaterReflectionType;

// Scaling between screen pixels and render pixels by a render-scale mode (1..5: x 9/8,
// 10/8, 12/8, 14/8, 16/8; others 1).
void ScaleToRenderSize(Int& v, Int scale);
void ScaleToRenderRes(RectI& r, Int scale);
void ScaleFromRenderRes(RectI& r, Int scale);

}  // namespace OE
