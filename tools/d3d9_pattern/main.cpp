// Draws a fixed test pattern with the Direct3D 9-shaped device in a real window and
// saves what the window shows (or, with --backbuffer or without an X server, the
// back buffer) as a PNG; --ms draws it on a multisampled back buffer (4 samples).
//   d3d9_pattern OUT.png [--backbuffer] [--ms]
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

// Draws one frame whose regions each exercise a piece of device state: culling, the depth test,
// alpha blending and a point-sampled texture. Draw makes and releases its own shaders, vertex
// declaration and texture, so main takes over nothing but the picture in the back buffer. main
// then fetches the pixels as packed ARGB, by presenting and capturing the window or by reading the
// back buffer, and turns them into RGBA bytes for the PNG. Window, back buffer and pixel array all
// take their size from kW and kH.
constexpr UINT kW = 128, kH = 96;

// The layout must match the declaration in Draw: position at byte 0, colour at 12, texture
// coordinates at 16, 24 bytes in all, which is the stride passed to each draw call.
struct Vertex {
  float x, y, z;
  D3DCOLOR color;
  float u, v;
};

// A file that can't be opened gives an empty string, which Draw treats as a failure.
std::string ReadText(const char* name) {
  std::string path = std::string(PATTERN_DIR) + "/" + name, text;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return text;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  fclose(f);
  return text;
}

// Writes six vertices, two triangles sharing a diagonal. They run clockwise only when x0 < x1 and
// y0 > y1 (y points up); with the corners swapped on one axis, the culling set in Draw drops the
// quad. Texture row 0 lies along the y0 edge.
void Quad(Vertex* v, float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
  v[0] = {x0, y0, z, c, 0, 0}, v[1] = {x1, y0, z, c, 1, 0}, v[2] = {x0, y1, z, c, 0, 1};
  v[3] = {x0, y1, z, c, 0, 1}, v[4] = {x1, y0, z, c, 1, 0}, v[5] = {x1, y1, z, c, 1, 1};
}

bool Draw(IDirect3DDevice9* dev) {
  std::string vsText = ReadText("pattern.vs.glsl"), psText = ReadText("pattern.ps.glsl");
  IDirect3DVertexShader9* vs = nullptr;
  IDirect3DPixelShader9* ps = nullptr;
  // The checks run left to right, so a missing text stops here before anything is compiled.
  if (vsText.empty() || psText.empty() ||
      FAILED(D3D9GlCreateVertexShader(dev, vsText.data(), vsText.size(), &vs)) ||
      FAILED(D3D9GlCreatePixelShader(dev, psText.data(), psText.size(), &ps))) {
    fprintf(stderr, "d3d9_pattern: shaders: %s\n", D3D9GlLastShaderLog(dev));
    return false;
  }
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                        {0, 16, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                                        D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  IDirect3DTexture9* checker = nullptr;
  if (FAILED(dev->CreateVertexDeclaration(elements, &decl)) ||
      FAILED(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &checker, nullptr)))
    return false;
  D3DLOCKED_RECT lr;
  checker->LockRect(0, &lr, nullptr, 0);
  // Rows are stepped by Pitch in bytes, since it may exceed the 16 bytes of four texels. Row 0 is
  // magenta; below it odd x + y gives white and even gives grey, so row 1 starts with white. The
  // single magenta row shows up a vertically flipped texture.
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++)
      ((uint32_t*)((uint8_t*)lr.pBits + y * lr.Pitch))[x] = y == 0 ? 0xFFFF00FF : ((x + y) & 1) ? 0xFFFFFFFF : 0xFF404040;
  checker->UnlockRect(0);

  dev->BeginScene();
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102040, 1.0f, 0);
  dev->SetVertexShader(vs);
  dev->SetPixelShader(ps);
  dev->SetVertexDeclaration(decl);
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  // Drops counter-clockwise triangles, so the winding of every shape below matters.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  dev->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  dev->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  // Constant 0 stays zero for the plain shapes and gets x = 1 once the checker is bound.
  float off[4] = {0, 0, 0, 0}, on[4] = {1, 0, 0, 0};
  dev->SetPixelShaderConstantF(0, off, 1);
  Vertex v[6];
  // A clockwise red triangle in the top-left corner and a culled one beside it.
  Vertex tri[6] = {{-1, 1, 0.5f, 0xFFFF0000, 0, 0},    {-0.2f, 1, 0.5f, 0xFFFF0000, 0, 0},
                   {-1, 0.1f, 0.5f, 0xFFFF0000, 0, 0}, {0.1f, 1, 0.5f, 0xFFFFFFFF, 0, 0},
                   {0.1f, 0.2f, 0.5f, 0xFFFFFFFF, 0, 0}, {0.8f, 1, 0.5f, 0xFFFFFFFF, 0, 0}};
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tri, sizeof(Vertex));
  // A green quad in front of a blue one on the right.
  Quad(v, 0.2f, 0, 1, -1, 0.3f, 0xFF00C000);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
  // Drawn after the green quad but deeper (0.6 against 0.3), so the depth test rejects it where
  // they overlap and blue remains only above y = 0. The array can be refilled because
  // DrawPrimitiveUP has consumed its vertices on return.
  Quad(v, 0.5f, 0.3f, 0.9f, -0.5f, 0.6f, 0xFF0000FF);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
  // Half-transparent yellow across the middle.
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  // With the depth test still on, this quad at 0.5 would lose to the green one at 0.3.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Quad(v, -0.6f, 0.25f, 0.6f, -0.25f, 0.5f, 0x80FFFF00);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  // The checker texture, magenta row on top, in the bottom-left corner.
  dev->SetTexture(0, checker);
  dev->SetPixelShaderConstantF(0, on, 1);
  Quad(v, -1, -0.3f, -0.5f, -1, 0.5f, 0xFFFFFFFF);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
  dev->SetTexture(0, nullptr);
  dev->EndScene();
  decl->Release();
  checker->Release();
  vs->Release();
  ps->Release();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: d3d9_pattern OUT.png [--backbuffer] [--ms]\n");
    return 2;
  }
  bool backBuffer = false, multiSample = false;
  for (int i = 2; i < argc; i++) {
    if (!strcmp(argv[i], "--backbuffer")) {
      backBuffer = true;
    } else if (!strcmp(argv[i], "--ms")) {
      multiSample = true;
    } else {
      fprintf(stderr, "usage: d3d9_pattern OUT.png [--backbuffer] [--ms]\n");
      return 2;
    }
  }
  IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
  HWND window = d3d ? D3D9GlCreateWindow("d3d9_pattern", kW, kH, true) : nullptr;
  if (!window) {
    fprintf(stderr, "d3d9_pattern: no display\n");
    return 1;
  }
  D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = kW;
  p.BackBufferHeight = kH;
  p.BackBufferFormat = D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = D3DSWAPEFFECT_DISCARD;
  p.hDeviceWindow = window;
  p.Windowed = TRUE;
  p.EnableAutoDepthStencil = TRUE;
  p.AutoDepthStencilFormat = D3DFMT_D24S8;
  p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  // Quality levels count from 0, so 3 is the fourth.
  if (multiSample) p.MultiSampleType = D3DMULTISAMPLE_NONMASKABLE, p.MultiSampleQuality = 3;
  IDirect3DDevice9* dev = nullptr;
  if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev)) ||
      !Draw(dev)) {
    fprintf(stderr, "d3d9_pattern: the device failed\n");
    return 1;
  }
  std::vector<uint32_t> argb(kW * kH);
  UINT w = 0, h = 0;
  size_t got = 0;
  if (!backBuffer) {
    // The window may take a moment to be mapped: present until two captures agree.
    std::vector<uint32_t> last;
    // At most 20 rounds of 50 ms, about a second. The first capture can't match the empty `last`,
    // so at least two are taken. A capture of nothing ends the loop, and then, as when no two
    // agree, the back buffer is read instead.
    for (int i = 0; i < 20 && !got; i++) {
      dev->Present(nullptr, nullptr, nullptr, nullptr);
      D3D9GlPumpEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      size_t n = D3D9GlCaptureWindow(window, argb.data(), argb.size(), &w, &h);
      if (!n) break;
      if (argb == last) got = n;
      last = argb;
    }
  }
  if (!got) {
    IDirect3DSurface9* bb = nullptr;
    dev->GetBackBuffer(0, 0, 0, &bb);
    // This call counts in bytes, hence the factor 4 both ways; `got` is in pixels.
    got = D3D9GlReadSurface(bb, argb.data(), argb.size() * 4) / 4;
    bb->Release();
    w = kW, h = kH;
  }
  dev->Release();
  D3D9GlDestroyWindow(window);
  d3d->Release();
  if (!got) return 1;
  std::vector<uint8_t> rgba((size_t)w * h * 4);
  for (size_t i = 0; i < (size_t)w * h; i++) {
    uint32_t c = argb[i];
    // Splits 0xAARRGGBB into bytes: the clear colour 0xFF102040 becomes 16, 32, 64. Alpha is
    // forced to 255 because the X8R8G8B8 back buffer holds no meaningful alpha.
    rgba[i * 4] = (uint8_t)(c >> 16), rgba[i * 4 + 1] = (uint8_t)(c >> 8), rgba[i * 4 + 2] = (uint8_t)c;
    rgba[i * 4 + 3] = 255;
  }
  if (!stbi_write_png(argv[1], (int)w, (int)h, 4, rgba.data(), (int)w * 4)) return 1;
  printf("d3d9_pattern: %ux%u from the %s\n", w, h, backBuffer || !got ? "back buffer" : "window");
  return 0;
}
