// A small program for the drawing screenshot test: the display in a window, a scene of
// rectangles, a gradient, images fitted, tiled and as a nine-slice frame, and shape outlines,
// presented with states that would hide the picture if the present drew with them, and what
// the X server shows of the window written as a PNG.
//   oe_draw_shot_child ENGINE.pak OUT.png
#include "engine/app/draw_batch.h"
#include "engine/app/draw_immediate.h"
#include "engine/app/game_hooks.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/math/matrix.h"
#include "engine/math/shape.h"
#include "tests/support/window_shot_child.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

using namespace OE;

constexpr int W = 320, H = 240;

// Screen units of a pixel edge (x to the right, y down).
float X(float px) { return px * 2 * D.w / W - D.w; }
float Y(float py) { return D.h - py * 2 * D.h / H; }
Rect Px(float x0, float y0, float x1, float y1) { return Rect(X(x0), Y(y1), X(x1), Y(y0)); }
float Size(float px) { return px * 2 * D.w / W; }

Image Checker, Nine, Wide;

Bool MakeImages() {
  auto make = [](Image& img, int w, int h, auto f) {
    if (!img.create(w, h, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 1) || !img.lock(LOCK_WRITE)) return false;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) img.setColor(UInt(x), UInt(y), f(x, y));
    img.unlock();
    return true;
  };
  return make(Checker, 8, 8,
              [](int x, int y) {
                return ((x < 4) != (y < 4)) ? Color(240, 200, 40, 255) : Color(40, 60, 160, 255);
              }) &&
         make(Nine, 30, 30,
              [](int x, int y) {
                int edges = (x < 10 || x >= 20) + (y < 10 || y >= 20);
                return edges == 2 ? Color(200, 40, 40, 255)
                                  : edges == 1 ? Color(40, 180, 60, 255) : Color(230, 230, 230, 255);
              }) &&
         make(Wide, 16, 8, [](int x, int) { return Color(Byte(x * 16), 120, Byte(255 - x * 16), 255); });
}

// States a frame may end with (a wireframe view, a clip plane, a scissored and masked pass):
// the present shows the whole back buffer whatever they are. Set on the device behind the
// engine's back at a frame's end and put back at the next frame's start.
struct RawState {
  D3DRENDERSTATETYPE state;
  DWORD value, saved;
};
RawState FrameEnd[] = {
    {D3DRS_FILLMODE, D3DFILL_WIREFRAME, 0},   {D3DRS_CULLMODE, D3DCULL_CW, 0},
    {D3DRS_CLIPPLANEENABLE, 1, 0},            {D3DRS_SCISSORTESTENABLE, TRUE, 0},
    {D3DRS_COLORWRITEENABLE, 0, 0},           {D3DRS_ALPHABLENDENABLE, TRUE, 0},
    {D3DRS_SRCBLEND, D3DBLEND_ZERO, 0},       {D3DRS_DESTBLEND, D3DBLEND_ZERO, 0},
    {D3DRS_ZENABLE, TRUE, 0},                 {D3DRS_ZFUNC, D3DCMP_NEVER, 0},
    {D3DRS_STENCILENABLE, TRUE, 0},           {D3DRS_STENCILFUNC, D3DCMP_NEVER, 0},
};
bool FrameEndSet = false;
D3DVIEWPORT9 SavedViewport;
RECT SavedScissor;
IDirect3DVertexDeclaration9* Positions = nullptr;

void SetFrameEndStates() {
  const float plane[4] = {0, 0, 0, -1};  // keeps nothing
  D3DDevice->SetClipPlane(0, plane);
  D3DDevice->GetScissorRect(&SavedScissor);
  const RECT corner{0, 0, 4, 4};
  D3DDevice->SetScissorRect(&corner);
  D3DDevice->GetViewport(&SavedViewport);
  const D3DVIEWPORT9 small{0, 0, 8, 8, 0, 1};
  D3DDevice->SetViewport(&small);
  for (RawState& r : FrameEnd) {
    D3DDevice->GetRenderState(r.state, &r.saved);
    D3DDevice->SetRenderState(r.state, r.value);
  }
  // A draw applies them, as the frame's last draw would have.
  if (!Positions) {
    const D3DVERTEXELEMENT9 e[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0}, D3DDECL_END()};
    D3DDevice->CreateVertexDeclaration(e, &Positions);
  }
  IDirect3DVertexDeclaration9* decl = nullptr;
  D3DDevice->GetVertexDeclaration(&decl);
  D3DDevice->SetVertexDeclaration(Positions);
  const float tri[9] = {-1, -1, 0.5f, 1, -1, 0.5f, 0, 1, 0.5f};
  D3DDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, 12);
  D3DDevice->SetVertexDeclaration(decl);
  if (decl) decl->Release();
  FrameEndSet = true;
}

void PutBackFrameEndStates() {
  if (!FrameEndSet) return;
  for (const RawState& r : FrameEnd) D3DDevice->SetRenderState(r.state, r.saved);
  const float none[4] = {0, 0, 0, 0};
  D3DDevice->SetClipPlane(0, none);
  D3DDevice->SetScissorRect(&SavedScissor);
  D3DDevice->SetViewport(&SavedViewport);
  FrameEndSet = false;
}

void DrawScene() {
  PutBackFrameEndStates();
  D.viewRect(nullptr);
  D.clear(Color(30, 30, 40, 255));
  D.alpha(ALPHA_BLEND);
  D.samplerDefault();
  const Color none(0, 0, 0, 0), white(255, 255, 255, 255);

  Px(10, 10, 70, 50).draw(Color(220, 60, 60, 255), true);           // filled rectangle
  Px(80.5f, 10.5f, 140.5f, 50.5f).draw(Color(60, 220, 60, 255), false);  // outline
  Px(150, 10, 210, 50).drawBorder(Color(80, 140, 255, 255), Size(6));
  TheDrawBatch.color(white);
  TheDrawBatch.colorAdd(none);
  Px(220, 10, 310, 50).drawGradientH(Color(255, 0, 0, 255), Color(0, 0, 255, 255));

  Nine.drawFrame(white, none, Px(10, 70, 90, 150), Size(20), 1.0f / 3);        // nine-slice frame
  Nine.drawBorder(white, none, Px(100, 70, 180, 150), Size(20), 1.0f / 3);     // with its centre
  Checker.drawTiled(white, none, Px(190, 70, 310, 150), 1 / Size(16));         // tiled
  Wide.drawFit(Px(10, 160, 90, 230));                                          // fitted, 2:1

  Circle(Size(30), Vec2(X(140), Y(195))).draw(Color(255, 220, 0, 255), false, 32);  // 2D outline
  Edge2(Vec2(X(100), Y(230)), Vec2(X(180), Y(160))).draw(white);
  // A wireframe ball in clip space (the camera constants as the identity), depth-tested.
  Matrix identity;
  identity.identity();
  MainShader.MatrixCam->set(identity);
  MainShader.MatrixProj->set(Matrix4(identity));
  D.clearDepth();
  Ball(0.15f, Vec(0.53125f, -0.6667f, 0.5f)).draw(Color(0, 255, 200, 255), false, VecI2(12, 7));
  D.depth(false);
  Vec2(X(300), Y(220)).draw(Color(255, 0, 255, 255), Size(4));
  SetFrameEndStates();
}

}  // namespace

int main(int argc, char** argv) {
  return TestSupport::ShotChildMain(argc, argv,
                                    {"oe_draw_shot_child", W, H, [] { return bool(MakeImages()); }, DrawScene, [] {
                                       Checker.del();
                                       Nine.del();
                                       Wide.del();
                                       if (Positions) Positions->Release();
                                     }});
}
