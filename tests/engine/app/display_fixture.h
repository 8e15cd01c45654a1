// The display made on the off-screen video driver, with a device that records and refuses
// calls, and a Direct3D object whose answers a test can change.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/graphics/shader_param.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "platform/os/video.h"
#include "platform/os/window.h"
#include "tests/engine/app/engine_pak.h"
#include "tests/engine/app/forwarding_device.h"

// A buffer whose locks fail; everything else goes to the real one.
template <class Iface>
struct LockRefusingBuffer : Iface {
  Iface* real;
  UINT refs = 1;

  explicit LockRefusingBuffer(Iface* buffer) : real(buffer) {}
  UINT AddRef() override { return ++refs; }
  UINT Release() override {
    UINT n = --refs;
    if (!n) {
      real->Release();
      delete this;
    }
    return n;
  }
  HRESULT GetDevice(IDirect3DDevice9** device) override { return real->GetDevice(device); }
  D3DRESOURCETYPE GetType() override { return real->GetType(); }
  HRESULT Lock(UINT, UINT, void** data, DWORD) override {
    if (data) *data = nullptr;
    return D3DERR_INVALIDCALL;
  }
  HRESULT Unlock() override { return real->Unlock(); }
};

struct RefusingVertexBuffer : LockRefusingBuffer<IDirect3DVertexBuffer9> {
  using LockRefusingBuffer::LockRefusingBuffer;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override { return real->GetDesc(desc); }
};
struct RefusingIndexBuffer : LockRefusingBuffer<IDirect3DIndexBuffer9> {
  using LockRefusingBuffer::LockRefusingBuffer;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override { return real->GetDesc(desc); }
};

struct WatchDevice : ForwardingDevice {
  std::vector<std::pair<DWORD, DWORD>> states;  // SetRenderState calls in order
  std::vector<DWORD> samplers;                    // sampler numbers of SetSamplerState calls
  std::vector<std::pair<DWORD, DWORD>> clears;    // flags and stencil of Clear calls
  std::vector<D3DGAMMARAMP> ramps;
  std::vector<RECT> scissors;
  std::vector<D3DVIEWPORT9> viewports;                        // SetViewport calls in order
  std::vector<std::pair<DWORD, IDirect3DSurface9*>> targets;  // SetRenderTarget calls in order
  int resets = 0;
  int failResets = 0;        // the next n resets fail
  bool failPresent = false;  // the next present fails
  std::set<DWORD> refused;   // textures and surfaces of these formats cannot be made
  bool refuseBufferLocks = false;                          // both kinds
  bool refuseVertexLocks = false, refuseIndexLocks = false;  // one kind

  using ForwardingDevice::ForwardingDevice;

  HRESULT Reset(D3DPRESENT_PARAMETERS* p) override {
    resets++;
    if (failResets > 0) {
      failResets--;
      return D3DERR_DEVICELOST;
    }
    return real->Reset(p);
  }
  HRESULT Present(const RECT* a, const RECT* b, HWND w, const void* r) override {
    if (failPresent) {
      failPresent = false;
      return D3DERR_DEVICELOST;
    }
    return real->Present(a, b, w, r);
  }
  void SetGammaRamp(UINT chain, DWORD flags, const D3DGAMMARAMP* ramp) override {
    ramps.push_back(*ramp);
    real->SetGammaRamp(chain, flags, ramp);
  }
  HRESULT Clear(DWORD n, const D3DRECT* r, DWORD flags, D3DCOLOR c, float z, DWORD s) override {
    clears.push_back({flags, s});
    return real->Clear(n, r, flags, c, z, s);
  }
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
    states.push_back({state, value});
    return real->SetRenderState(state, value);
  }
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override {
    samplers.push_back(sampler);
    return real->SetSamplerState(sampler, type, value);
  }
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override {
    viewports.push_back(*viewport);
    return real->SetViewport(viewport);
  }
  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override {
    targets.push_back({index, surface});
    return real->SetRenderTarget(index, surface);
  }
  HRESULT SetScissorRect(const RECT* rect) override {
    scissors.push_back(*rect);
    return real->SetScissorRect(rect);
  }
  HRESULT CreateTexture(UINT w, UINT h, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DTexture9** t,
                        HANDLE* s) override {
    if (refused.count(f)) return D3DERR_NOTAVAILABLE;
    return real->CreateTexture(w, h, l, u, f, p, t, s);
  }
  HRESULT CreateCubeTexture(UINT e, UINT l, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DCubeTexture9** t,
                            HANDLE* s) override {
    if (refused.count(f)) return D3DERR_NOTAVAILABLE;
    return real->CreateCubeTexture(e, l, u, f, p, t, s);
  }
  HRESULT CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT f, D3DMULTISAMPLE_TYPE m, DWORD q, BOOL d,
                                    IDirect3DSurface9** s, HANDLE* x) override {
    if (refused.count(f)) return D3DERR_NOTAVAILABLE;
    return real->CreateDepthStencilSurface(w, h, f, m, q, d, s, x);
  }
  HRESULT CreateVertexBuffer(UINT n, DWORD u, DWORD fvf, D3DPOOL p, IDirect3DVertexBuffer9** b,
                             HANDLE* s) override {
    HRESULT hr = real->CreateVertexBuffer(n, u, fvf, p, b, s);
    if (SUCCEEDED(hr) && (refuseBufferLocks || refuseVertexLocks)) *b = new RefusingVertexBuffer(*b);
    return hr;
  }
  HRESULT CreateIndexBuffer(UINT n, DWORD u, D3DFORMAT f, D3DPOOL p, IDirect3DIndexBuffer9** b,
                            HANDLE* s) override {
    HRESULT hr = real->CreateIndexBuffer(n, u, f, p, b, s);
    if (SUCCEEDED(hr) && (refuseBufferLocks || refuseIndexLocks)) *b = new RefusingIndexBuffer(*b);
    return hr;
  }

  // How often a render state was sent.
  int count(DWORD state) const {
    int n = 0;
    for (auto& s : states) n += s.first == state;
    return n;
  }
  void forget() {
    states.clear();
    samplers.clear();
    clears.clear();
    ramps.clear();
    scissors.clear();
  }
};

// Component i of a shader constant's value as the shaders read it; a missing constant, or a
// component past its storage, fails the test.
inline float ShaderValue(const char* name, OE::Int i = 0) {
  OE::ShaderParam* p = OE::FindShaderParam(name);
  EXPECT_NE(p, nullptr) << name;
  if (!p || !p->data || OE::UInt(i + 1) * 4 > p->size) {
    ADD_FAILURE() << name << " has no component " << i;
    return -1;
  }
  float v;
  std::memcpy(&v, p->data + 4 * i, 4);
  return v;
}

// Puts the display and the application's window fields back as a new process has them.
inline void FreshDisplay() {
  using namespace OE;
  D.~Display();
  new (&D) Display();
  TheRenderer.mainType = TheRenderer.curType = RT_DEFERRED;
  TheRenderer.pass = 0;
  TheRenderer.mirror = TheRenderer.lightsDisabled = false;
  TheWater.reflectType = RT_DEFERRED;
  StencilApplied = 0;
  Direct3DCreator = Direct3DCreate9;
}

// A display of 320 x 240 in a window, created for each test, with the watching device in
// place of the device while the test runs.
class DisplayTest : public ::testing::Test {
 protected:
  WatchDevice* watch = nullptr;

  void SetUp() override {
    using namespace OE;
    FreshDisplay();
    ASSERT_TRUE(OS::VideoInit());
    OS::DesktopSize(TheApp.desktopW, TheApp.desktopH);
    TheApp.flags = 0;
    TheApp.horizontalAlign = -1;
    TheApp.verticalAlign = 1;
    D.resW = 320;
    D.resH = 240;
    prepare();
    MountEnginePak();
    TheApp.windowCreate();
    D.create();
    ASSERT_TRUE(D.created());
    watch = new WatchDevice(D3DDevice);
    D3DDevice = watch;
  }

  void TearDown() override {
    using namespace OE;
    if (watch) {
      if (D3DDevice == watch) D3DDevice = watch->real;
      delete watch;
    }
    D.del();
    TheApp.windowDel();
    OS::VideoQuit();
    TheApp.flags = 0;
    FreshDisplay();
  }

  // Settings before the display is created.
  virtual void prepare() {}
};
