// A device on a hidden window (the off-screen video driver in the tests) and
// helpers to draw and read pixels back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"

// Draws coloured quads through one Direct3D 9 device and reads surfaces back as plain values. The
// device is created once per test suite and reset before each test with the same parameters.
// Objects passed through keep() are released after the test, ahead of the next reset. A typical
// test calls colorPipeline(), then drawQuad(), then compares pixels() with the colour constants.
struct Vtx {
  float x, y, z;
  D3DCOLOR color;
};

// VC[0].xy shifts every vertex; SetUp zeroes it, so positions pass through as clip space unless a
// test sets constant 0.
inline const char* kColorVS =
    "layout(location = OE_ATTR_POSITION0) in vec4 aPos;\n"
    "layout(location = OE_ATTR_COLOR0) in vec4 aCol;\n"
    "out vec4 vCol;\n"
    "void main() { gl_Position = vec4(aPos.xy + VC[0].xy, aPos.z, 1.0); vCol = aCol; }\n";

inline const char* kColorPS =
    "in vec4 vCol;\n"
    "layout(location = 0) out vec4 oC0;\n"
    "void main() { oC0 = vCol; }\n";

class Gpu : public ::testing::Test {
 protected:
  static constexpr UINT W = 32, H = 32;
  static IDirect3D9* d3d;
  static IDirect3DDevice9* dev;

  static D3DPRESENT_PARAMETERS Params() {
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = W;
    p.BackBufferHeight = H;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return p;
  }

  static void SetUpTestSuite() {
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    D3DPRESENT_PARAMETERS p = Params();
    ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &dev), D3D_OK);
  }

  static void TearDownTestSuite() {
    if (dev) dev->Release();
    if (d3d) d3d->Release();
    // Null pointers make SetUp of a later suite stop at its assertion if device creation fails
    // there, rather than use a released device.
    dev = nullptr;
    d3d = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(dev, nullptr);
    D3DPRESENT_PARAMETERS p = Params();
    ASSERT_EQ(dev->Reset(&p), D3D_OK);
    const float zero[4] = {0, 0, 0, 0};  // constants outlive a reset
    // Without this, an offset set by one test would move the quads of the next, since kColorVS
    // adds constant 0 to each position.
    dev->SetVertexShaderConstantF(0, zero, 1);
    D3D9GlResetStats(dev);
  }

  void TearDown() override {
    for (IUnknown* o : owned_) o->Release();
  }

  // Takes over the caller's reference: TearDown releases it, so a test must not release the object
  // as well.
  template <class T>
  T* keep(T* o) {
    owned_.push_back(o);
    return o;
  }

  IDirect3DSurface9* renderTarget(D3DFORMAT f = D3DFMT_A8R8G8B8, UINT w = W, UINT h = H) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(dev->CreateRenderTarget(w, h, f, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), D3D_OK);
    return keep(s);
  }

  IDirect3DSurface9* depthSurface(D3DFORMAT f = D3DFMT_D24S8, UINT w = W, UINT h = H) {
    IDirect3DSurface9* s = nullptr;
    EXPECT_EQ(dev->CreateDepthStencilSurface(w, h, f, D3DMULTISAMPLE_NONE, 0, FALSE, &s, nullptr), D3D_OK);
    return keep(s);
  }

  // Pixels of a 32-bit surface as 0xAARRGGBB values, rows top first.
  std::vector<uint32_t> pixels(IDirect3DSurface9* s) {
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    std::vector<uint32_t> out(d.Width * d.Height);
    EXPECT_EQ(D3D9GlReadSurface(s, out.data(), out.size() * 4), out.size() * 4);
    return out;
  }

  // The count is in elements of T, not pixels: an 8x8 surface of four floats per pixel needs 64 *
  // 4 = 256 floats, 1024 bytes.
  template <class T>
  std::vector<T> raw(IDirect3DSurface9* s, size_t count) {
    std::vector<T> out(count);
    EXPECT_EQ(D3D9GlReadSurface(s, out.data(), count * sizeof(T)), count * sizeof(T));
    return out;
  }

  void shaders(const char* vs, const char* ps) {
    IDirect3DVertexShader9* v = nullptr;
    IDirect3DPixelShader9* p = nullptr;
    // The GLSL text travels through the parameter that normally takes bytecode, hence the cast.
    ASSERT_EQ(dev->CreateVertexShader((const DWORD*)vs, &v), D3D_OK) << D3D9GlLastShaderLog(dev);
    ASSERT_EQ(dev->CreatePixelShader((const DWORD*)ps, &p), D3D_OK) << D3D9GlLastShaderLog(dev);
    keep(v);
    keep(p);
    dev->SetVertexShader(v);
    dev->SetPixelShader(p);
  }

  void colorDecl() {
    // Must match Vtx: the colour starts at byte 12, after three 4-byte floats.
    static const D3DVERTEXELEMENT9 e[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                          {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          D3DDECL_END()};
    IDirect3DVertexDeclaration9* d = nullptr;
    ASSERT_EQ(dev->CreateVertexDeclaration(e, &d), D3D_OK);
    dev->SetVertexDeclaration(keep(d));
  }

  // A quad in clip space (x0, y0 top-left corner, x1, y1 bottom-right), clockwise on screen.
  static void quad(Vtx* v, float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
    // Two triangles share the diagonal from top right to bottom left. Clip space y points up, so a
    // full-target quad is (-1, 1, 1, -1).
    v[0] = {x0, y0, z, c}, v[1] = {x1, y0, z, c}, v[2] = {x0, y1, z, c};
    v[3] = {x0, y1, z, c}, v[4] = {x1, y0, z, c}, v[5] = {x1, y1, z, c};
  }

  HRESULT drawQuad(float x0, float y0, float x1, float y1, float z, D3DCOLOR c) {
    Vtx v[6];
    quad(v, x0, y0, x1, y1, z, c);
    return dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vtx));
  }

  void colorPipeline() {
    shaders(kColorVS, kColorPS);
    colorDecl();
    // With culling and depth testing off, neither winding nor z hides a quad; a depth test must
    // enable D3DRS_ZENABLE after this call.
    dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  }

 private:
  std::vector<IUnknown*> owned_;
};

inline IDirect3D9* Gpu::d3d = nullptr;
inline IDirect3DDevice9* Gpu::dev = nullptr;

constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kBlack = 0xFF000000;
