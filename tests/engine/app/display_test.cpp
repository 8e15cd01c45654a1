// The display device on the off-screen driver: creation and its checks, present parameters,
// resets and their codes, mode changes, gamma, clears and the frame's flip.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/app/display_services.h"
#include "engine/core/frame_clock.h"
#include "engine/graphics/shader_main.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "tests/engine/app/display_fixture.h"

using namespace OE;

namespace {

// ---------------------------------------------------------------- a Direct3D object to lie with

struct FakeSetup {
  bool none = false;            // Direct3DCreate9 fails
  std::string description;      // empty: the real one
  DWORD psVersion = 0;          // 0: the real one
  bool nullReference = false;   // the caps describe a null reference device
  std::vector<VecI2> modes;     // empty: the real ones
  bool refuseTypes = false;     // no back-buffer format is accepted
  bool failCreate = false;      // CreateDevice fails
  bool refuseDepth = false;     // the device makes no depth buffer
};
// The fake reads this on every call and keeps no copy, so a change also affects objects already
// made. It has to be filled before D.create asks its first question.
FakeSetup Fake;

// Forwards to a real Direct3D object and bends just the answers that Fake asks for, so the rest of
// creation runs against the true driver. It starts with one reference, which belongs to whoever
// called the creator.
struct FakeD3D : IDirect3D9 {
  // Calls Direct3DCreate9 itself and not Direct3DCreator, which points to MakeFake while the fake
  // is in use and would recurse without end.
  IDirect3D9* real = Direct3DCreate9(D3D_SDK_VERSION);
  UINT refs = 1;

  UINT AddRef() override { return ++refs; }
  UINT Release() override {
    // The count is copied first, because refs is a member and is gone after delete this. The real
    // object is released once, with the last reference.
    UINT n = --refs;
    if (!n) {
      real->Release();
      delete this;
    }
    return n;
  }
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* id) override {
    HRESULT hr = real->GetAdapterIdentifier(a, f, id);
    // The real call has filled the other fields, so only the description is replaced. snprintf
    // cuts a long name to the array and ends it with a zero.
    if (SUCCEEDED(hr) && !Fake.description.empty())
      snprintf(id->Description, sizeof id->Description, "%s", Fake.description.c_str());
    return hr;
  }
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override {
    // A made-up list exists for X8R8G8B8 alone; other formats report no modes. EnumAdapterModes
    // has to keep to the same format and range, or the count and the listing would disagree.
    if (Fake.modes.empty()) return real->GetAdapterModeCount(a, f);
    return f == D3DFMT_X8R8G8B8 ? UINT(Fake.modes.size()) : 0;
  }
  HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT i, D3DDISPLAYMODE* m) override {
    if (Fake.modes.empty()) return real->EnumAdapterModes(a, f, i, m);
    if (f != D3DFMT_X8R8G8B8 || i >= Fake.modes.size()) return D3DERR_INVALIDCALL;
    *m = {UINT(Fake.modes[i].x), UINT(Fake.modes[i].y), 60, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* m) override { return real->GetAdapterDisplayMode(a, m); }
  HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT b, BOOL w) override {
    return Fake.refuseTypes ? D3DERR_NOTAVAILABLE : real->CheckDeviceType(a, t, d, b, w);
  }
  HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT d, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override {
    return real->CheckDeviceFormat(a, t, d, u, r, f);
  }
  HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m,
                                     DWORD* q) override {
    return real->CheckDeviceMultiSampleType(a, t, f, w, m, q);
  }
  HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT d, D3DFORMAT r, D3DFORMAT s) override {
    return real->CheckDepthStencilMatch(a, t, d, r, s);
  }
  HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* caps) override {
    HRESULT hr = real->GetDeviceCaps(a, t, caps);
    // Changed after the real caps are filled in, so one limit can fail while all the others stay
    // true to the driver.
    if (Fake.psVersion) caps->PixelShaderVersion = Fake.psVersion;
    if (Fake.nullReference) caps->DeviceType = D3DDEVTYPE_NULLREF;
    return hr;
  }
  HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND w, DWORD f, D3DPRESENT_PARAMETERS* p,
                       IDirect3DDevice9** out) override {
    // Returns before the real call, so no device is made and *out is left as it was.
    if (Fake.failCreate) return D3DERR_NOTAVAILABLE;
    HRESULT hr = real->CreateDevice(a, t, w, f, p, out);
    // The device itself is created, and the refusal shows later, when a depth surface is asked
    // for. That separates this failure from failCreate.
    if (SUCCEEDED(hr) && Fake.refuseDepth) {
      WatchDevice* watch = new WatchDevice(*out);  // lives as long as the process
      // Formats that can be sampled and plain depth formats are both listed, so falling back from
      // one kind to the other does not help.
      watch->refused = {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_RAWZ, D3DFMT_D24S8, D3DFMT_D24X8};
      *out = watch;
    }
    return hr;
  }
};

// Matches the creator's signature and ignores the SDK version. A null return stands for a system
// without Direct3D; otherwise the caller owns the single reference.
IDirect3D9* MakeFake(UINT) { return Fake.none ? nullptr : new FakeD3D(); }

// SleepMs counts instead of sleeping.
int Sleeps = 0;
// Time still runs, on the steady clock; only sleeping is replaced. Code that waits between tries
// therefore finishes at once, and the number of waits can be read from Sleeps.
const TimeSource CountingSleep = {
    [](ULong& f) {
      // Ticks are nanoseconds, a thousand million to the second, which is also why the millisecond
      // function divides by 1000000.
      f = 1000000000;
      return Bool(true);
    },
    [] { return ULong(std::chrono::steady_clock::now().time_since_epoch().count()); },
    [] { return UInt(std::chrono::steady_clock::now().time_since_epoch().count() / 1000000); },
    [](Int) { Sleeps++; },
};

// Must run before the Direct3D object is made, since the creator is called then. The setup is
// copied, so the caller's may go out of scope.
void UseFake(const FakeSetup& setup) {
  Fake = setup;
  Direct3DCreator = MakeFake;
}

}  // namespace

// ---------------------------------------------------------------- creation

TEST_F(DisplayTest, CreateBuildsTheDeviceAndEverythingOnIt) {
  EXPECT_TRUE(D.d3dCreated());
  EXPECT_EQ(D.shaderModel, 3);
  EXPECT_GE(D.renderTargets, 4);
  EXPECT_GT(D.adapterDesc.length, 0);
  ASSERT_GT(D.modes.count, 0);
  // Strictly less for each neighbouring pair: an equal pair would be a duplicate, a greater one a
  // wrong order.
  for (Int i = 1; i < D.modes.count; i++) EXPECT_LT(Compare(D.modes[i - 1], D.modes[i]), 0) << "sorted, distinct";

  // Windowed 320 x 240, one back buffer presented at once.
  EXPECT_FALSE(D.fullScreen);
  EXPECT_TRUE(D3DPresent.Windowed);
  EXPECT_EQ(D3DPresent.BackBufferWidth, 320u);
  EXPECT_EQ(D3DPresent.BackBufferHeight, 240u);
  EXPECT_EQ(D3DPresent.BackBufferFormat, D3DFMT_A8R8G8B8);
  EXPECT_EQ(D3DPresent.BackBufferCount, 1u);
  EXPECT_EQ(D3DPresent.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(D3DPresent.hDeviceWindow, static_cast<HWND>(TheApp.window));
  // The device makes no depth buffer of its own. The renderer creates it, which is why the bound
  // depth surface is compared with TheRenderer.depth below.
  EXPECT_FALSE(D3DPresent.EnableAutoDepthStencil);

  // A scene is open on the back buffer with the scene depth.
  EXPECT_TRUE(D.inScene);
  // Each Get call adds a reference to the surface it returns, so all three are released after the
  // comparison. The fetches are asserted because the releases need valid pointers.
  IDirect3DSurface9 *bound = nullptr, *back = nullptr, *depth = nullptr;
  ASSERT_TRUE(SUCCEEDED(D3DDevice->GetRenderTarget(0, &bound)));
  ASSERT_TRUE(SUCCEEDED(D3DDevice->GetBackBuffer(0, 0, 0, &back)));
  ASSERT_TRUE(SUCCEEDED(D3DDevice->GetDepthStencilSurface(&depth)));
  EXPECT_EQ(bound, back);
  EXPECT_EQ(depth, TheRenderer.depth.surface);
  bound->Release();
  back->Release();
  depth->Release();

  // The kept states are on the device, the screen units follow the square pixels, the
  // effect constants are in the main shader.
  DWORD v = 0;
  D3DDevice->GetRenderState(D3DRS_ZFUNC, &v);
  EXPECT_EQ(v, DWORD(D3DCMP_LESSEQUAL));
  D3DDevice->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(v, DWORD(TRUE));
  EXPECT_FLOAT_EQ(D.h, 1);
  EXPECT_FLOAT_EQ(D.w, 320.0f / 240.0f);
  EXPECT_EQ(D.viewRectI.max.x, 320);
  EXPECT_FLOAT_EQ(ShaderValue("AmbRange"), 0.3f);
  EXPECT_FLOAT_EQ(ShaderValue("GrassRangeSqr"), 2500);
  // The expected constant is a reciprocal: 1 / 0.2 = 5.
  EXPECT_FLOAT_EQ(ShaderValue("HdrContrast"), 1 / 0.2f);
  EXPECT_NE(MainShader.Draw, nullptr);

  // The fixture has put its watcher in front of the device. The real one goes back first, so that
  // del takes down the device itself and not the wrapper.
  D3DDevice = watch->real;
  D.del();
  EXPECT_FALSE(D.created());
  EXPECT_FALSE(D.d3dCreated());
  EXPECT_EQ(D.modes.count, 0);
  EXPECT_EQ(TheRenderer.depth.texture, nullptr);
  // The main file is emptied; its constants stay registered for the run.
  EXPECT_EQ(MainShader.shader.techs.count, 0);
  EXPECT_NE(FindShaderParam("AmbRange"), nullptr);
}

TEST(DisplayDeath, CreationChecksEndWithTheirMessages) {
  // In this style the child process runs the test binary again from the start instead of going on
  // from a fork, which matters when a graphics driver may have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    FakeSetup setup;
    Int language;
    // A regular expression searched for in the child's error output. A dot takes any character,
    // such as the break between two sentences, and .+ takes a Polish letter of one or more bytes.
    // Literal full stops are escaped.
    const char* message;
  };
  FakeSetup none, nullRef, ps1, noType, noDevice;
  none.none = true;
  nullRef.nullReference = true;
  // 1.4 lies just under the required 2.0, so the check is met at its edge.
  ps1.psVersion = D3DPS_VERSION(1, 4);
  noType.refuseTypes = true;
  noDevice.failCreate = true;
  // Language 9 gives the English texts and 21 the Polish ones. The missing display mode is
  // reported in English under 21 as well.
  const Case cases[] = {
      {none, 9, "Direct3D not found..Please install the newest DirectX\\."},
      {none, 21, "Direct3D nie odnaleziony..Prosz.+ zainstalowa.+ najnowszy DirectX\\."},
      {nullRef, 9, "Video Card supporting minimum requirements not found\\."},
      {nullRef, 21, "Nie odnaleziono karty graficznej"},
      {ps1, 9, "Minimum Shader Model 2.0 required..A better video card or installing drivers is required\\."},
      {ps1, 21, "Minimum Shader Model 2.0 wymagany"},
      {noType, 21, "Valid display mode not found\\."},
      {noDevice, 9, "Can't create Direct3D Device\\."},
      {noDevice, 21, "Nie mo.+na utworzy.+ Direct3D\\."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    // The statement runs in a child process that ends with code 255, so the changed Fake, language
    // and display fields do not reach the next case.
    EXPECT_EXIT(
        {
          UseFake(c.setup);
          TheApp.language = c.language;
          D.resW = 320;
          D.resH = 240;
          D.create();
        },
        ::testing::ExitedWithCode(255), c.message);
  }
}

TEST(DisplayDeath, TargetsThatCannotBeMadeEndTheCreate) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeSetup setup;
  // Direct3D, caps and device all succeed here. The create gets as far as the render targets and
  // stops because no depth format is accepted.
  setup.refuseDepth = true;
  EXPECT_EXIT(
      {
        UseFake(setup);
        D.resW = 320;
        D.resH = 240;
        D.create();
      },
      ::testing::ExitedWithCode(255), "Can't create RenderTargets..Your video card doesn't support some formats");
}

// Adapters that report more than they can: shader model 2 and no readable depth.
TEST(DisplayAdapters, AdapterRulesLowerTheShaderModelAndTheDepth) {
  struct Case {
    const char* description;
    Int model;
    Bool depthTexture;
  };
  // The rules go by the description alone, as the real caps are the same in each row. The first
  // name lowers the shader model but keeps the readable depth; the other two keep model 3 and lose
  // it.
  const Case cases[] = {
      {"ATI Radeon X1900 Series", 2, true},
      {"ATI Mobility Radeon X2300", 3, false},
      {"Radeon HD 3400", 3, false},
  };
  // The pak has to be mounted before create, which loads the main shader from it. Once is enough
  // for all the cases.
  MountEnginePak();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.description);
    FreshDisplay();
    FakeSetup setup;
    setup.description = c.description;
    UseFake(setup);
    D.resW = 320;
    D.resH = 240;
    D.create();
    ASSERT_TRUE(D.created());
    EXPECT_EQ(D.shaderModel, c.model);
    EXPECT_EQ(TheRenderer.depthIsTexture, c.depthTexture);
    // Without a readable depth the scene depth falls back to a plain D24S8 surface; with one it is
    // an INTZ texture.
    EXPECT_EQ(TheRenderer.depth.mode, c.depthTexture ? IMAGE_MODE_DS_TEXTURE : IMAGE_MODE_DS_MS);
    EXPECT_EQ(TheRenderer.depth.type, c.depthTexture ? IMAGE_INTZ : IMAGE_D24S8);
    // The main shader comes from the model's folder; the edge-smoothing passes that need
    // shader model 3 are left out below it.
    EXPECT_EQ(std::u16string(ShaderFolder.data), c.model == 2 ? u"Shader\\2\\" : u"Shader\\3\\");
    EXPECT_EQ(MainShader.EdgeSoftenApply == nullptr, c.model == 2);
    EXPECT_EQ(MainShader.EdgeSoftenCalcDist == nullptr, c.model == 2);
    if (c.model == 2) {
      // Shadows in cubes: the shadow map with its depth surface, the point shadows.
      EXPECT_NE(TheRenderer.shadowMap.cube, nullptr);
      EXPECT_EQ(TheRenderer.shadowMap.type, IMAGE_F32);
      EXPECT_EQ(TheRenderer.shadowMap.w, 1024);
      EXPECT_EQ(TheRenderer.shadowMapAux.mode, IMAGE_MODE_DS);
      EXPECT_EQ(TheRenderer.shadowMapAux.type, IMAGE_D24X8);
      EXPECT_NE(TheRenderer.pointShadow.cube, nullptr);
      EXPECT_EQ(TheRenderer.pointShadow.w, 80);
      // Face 0 of a cube is bound as the device's negative x face.
      TheRenderer.setCubeFace(TheRenderer.shadowMap, 0);
      // Both start as null and are tested before the release, because the expectations between do
      // not stop the test if a fetch fails. Surfaces are compared by pointer.
      IDirect3DSurface9 *bound = nullptr, *face = nullptr;
      D3DDevice->GetRenderTarget(0, &bound);
      TheRenderer.shadowMap.cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_X, 0, &face);
      EXPECT_EQ(bound, face);
      EXPECT_EQ(TheRenderer.boundW, 1024);
      if (bound) bound->Release();
      if (face) face->Release();
    } else {
      // Model 3 uses one flat map instead of a cube: 2048 x 3072 holds 2 x 3 squares of 1024, as
      // many as a cube has faces.
      EXPECT_EQ(TheRenderer.shadowMap.w, 2048);
      EXPECT_EQ(TheRenderer.shadowMap.h, 3072);
    }
    D.del();
  }
  FreshDisplay();
}

// ---------------------------------------------------------------- present parameters

TEST(DisplayPresent, ParametersFromTheSettings) {
  // No display is created here. presentParams needs just a Direct3D object and the settings, so
  // both are supplied by hand and no device exists.
  FreshDisplay();
  FakeSetup setup;
  UseFake(setup);
  D3D = MakeFake(D3D_SDK_VERSION);
  // Set by hand because create has not counted them. Four keeps deferred rendering possible until
  // the value is lowered further down.
  D.renderTargets = 4;
  const Int dw = TheApp.desktopWidth(), dh = TheApp.desktopHeight();
  // The window case asks for 320 x 240 and must stay smaller than the desktop, since a size that
  // reaches the desktop's turns into full screen.
  ASSERT_GT(dw, 400);
  const std::vector<VecI2> list = {{640, 480}, {800, 600}, {1024, 768}, {1280, 1024}};
  struct Case {
    const char* what;
    std::vector<VecI2> modes;
    Int w, h;
    Bool full, sync;
    Int refresh;
    UInt flags;
    Bool ok;
    Int wantW, wantH;
    Bool wantFull;
  };
  // Full-screen requests take the mode closest in pixel count: 1000 x 700 is 700000, which is
  // 86432 from 1024 x 768 and 220000 from 800 x 600. For the tie, 700 x 500 is 350000, and 400000
  // and 300000 are both 50000 away, so the later entry wins.
  const Case cases[] = {
      {"nearest pixel count", list, 1000, 700, true, false, 0, 0, true, 1024, 768, true},
      {"exact mode", list, 800, 600, true, false, 0, 0, true, 800, 600, true},
      {"ties go to the later mode", {{500, 800}, {600, 500}}, 700, 500, true, false, 0, 0, true, 600, 500, true},
      {"the desktop's size is full screen", {{640, 480}, {dw, dh}}, dw, dh, false, false, 0, 0, true, dw, dh, true},
      {"wider than the desktop", {{dw, dh}}, dw + 1, 200, false, false, 0, 0, true, dw, dh, true},
      {"a window", list, 320, 240, false, true, 75, 0, true, 320, 240, false},
      {"refresh rate in full screen", list, 640, 480, true, true, 75, 0, true, 640, 480, true},
      {"full screen by mode change", list, 640, 480, true, false, 75, APP_FULL_SCREEN_BY_MODE_CHANGE, true, 640,
       480, true},
      {"no modes", {}, 640, 480, true, false, 0, 0, false, 640, 480, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    D.modes.del();
    // Writing at index count appends, so the list keeps the order of the case. The tie depends on
    // that order.
    for (const VecI2& m : c.modes) D.modes(D.modes.count) = m;
    D.resW = c.w;
    D.resH = c.h;
    D.fullScreen = c.full;
    D.sync = c.sync;
    D.refreshRate = c.refresh;
    TheApp.flags = c.flags;
    ASSERT_EQ(D.presentParams(), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(D.resW, c.wantW);
    EXPECT_EQ(D.resH, c.wantH);
    EXPECT_EQ(D.fullScreen, c.wantFull);
    EXPECT_EQ(D3DPresent.BackBufferWidth, UInt(c.wantW));
    // With the mode-change flag, full screen is a window on a changed desktop mode: D.fullScreen
    // stays true while the device is told it is windowed.
    EXPECT_EQ(D3DPresent.Windowed, !c.wantFull || c.flags);
    EXPECT_EQ(D3DPresent.BackBufferCount, c.sync ? 2u : 1u);
    EXPECT_EQ(D3DPresent.PresentationInterval, c.sync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE);
    // Direct3D 9 takes a refresh rate only for exclusive full screen and wants 0 in a window. The
    // window case and the mode-change case both ask for 75 and get 0.
    EXPECT_EQ(D3DPresent.FullScreen_RefreshRateInHz, D3DPresent.Windowed ? 0u : UInt(c.refresh));
    EXPECT_EQ(D3DPresent.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(D3DPresent.SwapEffect, D3DSWAPEFFECT_DISCARD);
  }
  TheApp.flags = 0;

  // Without four targets deferred rendering gives way to forward.
  D.renderTargets = 2;
  D.fullScreen = false;
  ASSERT_TRUE(D.presentParams());
  EXPECT_EQ(TheRenderer.mainType, RT_FORWARD);
  EXPECT_EQ(TheRenderer.curType, RT_FORWARD);
  EXPECT_EQ(TheWater.reflectType, RT_FORWARD);

  // The test made this object, so the test releases it. The pointer is cleared for the next check,
  // where presentParams must refuse and not use it.
  D3D->Release();
  D3D = nullptr;
  EXPECT_FALSE(D.presentParams()) << "no Direct3D object";
  FreshDisplay();
}

// ---------------------------------------------------------------- resets

TEST_F(DisplayTest, ResetCodes) {
  Sleeps = 0;
  SetTimeSource(&CountingSleep);
  // The expected codes depend on this. With focus a failed device reset is reported at once; in
  // the background it is tried again.
  const Bool focus = OS::WindowHasFocus();

  // 0: everything is rebuilt, the open scene stays open, the next delta is skipped.
  Clock.skipNext = false;
  watch->forget();
  EXPECT_EQ(D.reset(), RESET_OK);
  EXPECT_TRUE(D.inScene);
  EXPECT_FALSE(D.resetting);
  EXPECT_TRUE(Clock.skipNext);
  EXPECT_NE(TheRenderer.col[0].texture, nullptr);
  EXPECT_EQ(watch->count(D3DRS_ZFUNC), 1) << "the states are sent again";

  // A failing device reset is tried again every 100 ms while the window is in the back.
  watch->resets = 0;
  // Three failures, then success. In the background that means three waits and RESET_OK; with
  // focus the first failure ends the call without a wait.
  watch->failResets = 3;
  EXPECT_EQ(D.reset(), focus ? RESET_DEVICE_RESET_FAILED : RESET_OK);
  EXPECT_EQ(Sleeps, focus ? 0 : 3);
  // With focus, failures are still pending. They are cleared and a good reset is run, so the next
  // part starts from a working device.
  watch->failResets = 0;
  ASSERT_EQ(D.reset(), RESET_OK);

  // 4: never reset, but not for ever.
  watch->resets = 0;
  // Far more failures than the background loop has tries, so the count below is the loop's own
  // limit.
  watch->failResets = 1 << 20;
  EXPECT_EQ(D.reset(), RESET_DEVICE_RESET_FAILED);
  EXPECT_EQ(watch->resets, focus ? 1 : RESET_BACKGROUND_TRIES);
  watch->failResets = 0;

  // 5: the scene depth cannot be made.
  watch->refused = {D3DFMT_INTZ, D3DFMT_DF24, D3DFMT_RAWZ, D3DFMT_D24S8, D3DFMT_D24X8};
  EXPECT_EQ(D.reset(), RESET_RENDER_TARGET_FAILED);
  watch->refused.clear();

  // 2 and 3: the hooks.
  static int lost, resets;
  lost = resets = 0;
  // Each hook fails on its first call and succeeds from the second. The first reset stops at
  // lostHook and does not reach resetHook; the second passes lostHook and fails in resetHook; the
  // third passes both.
  D.lostHook = [] { return Bool(++lost > 1); };
  D.resetHook = [] { return Bool(++resets > 1); };
  EXPECT_EQ(D.reset(), RESET_CUSTOM_LOST_FAILED);
  EXPECT_EQ(D.reset(), RESET_CUSTOM_RESET_FAILED);
  EXPECT_EQ(D.reset(), RESET_OK);
  D.lostHook = D.resetHook = nullptr;

  // 1: no device.
  D3DDevice = nullptr;
  EXPECT_EQ(D.reset(), RESET_DEVICE_NOT_CREATED);
  // The watcher goes back in place, because the fixture still needs its device when the test ends.
  D3DDevice = watch;
  SetTimeSource(nullptr);

  const char* names[] = {"RESET_OK", "RESET_DEVICE_NOT_CREATED", "RESET_CUSTOM_LOST_FAILED",
                         "RESET_CUSTOM_RESET_FAILED", "RESET_DEVICE_RESET_FAILED", "RESET_RENDER_TARGET_FAILED",
                         "RESET_UNKNOWN"};
  // The array index is the code. Code 6, one past the last real code, and -1 both give the unknown
  // name.
  for (Int code = 0; code < 7; code++) EXPECT_STREQ(Display::resetName(code), names[code]);
  EXPECT_STREQ(Display::resetName(-1), "RESET_UNKNOWN");
}

// ---------------------------------------------------------------- modes and the window

TEST_F(DisplayTest, ModeChangeResizesTheBackBufferAndTheWindow) {
  static float oldW, oldH;
  oldW = oldH = 0;
  D.screenChangedHook = [](float w, float h) { oldW = w, oldH = h; };
  // The arguments are width, height and full screen. A negative last argument keeps the present
  // choice, and a zero size keeps the present size, as the call with 0, 0, -1 shows further down.
  D.mode(400, 300, -1);
  EXPECT_EQ(D.resW, 400);
  EXPECT_EQ(D3DPresent.BackBufferWidth, 400u);
  IDirect3DSurface9* back = nullptr;
  ASSERT_TRUE(SUCCEEDED(D3DDevice->GetBackBuffer(0, 0, 0, &back)));
  D3DSURFACE_DESC desc;
  back->GetDesc(&desc);
  // Released right after reading: a back-buffer reference still held would make a later device
  // reset fail.
  back->Release();
  EXPECT_EQ(desc.Width, 400u);
  EXPECT_EQ(desc.Height, 300u);
  Int w = 0, h = 0;
  ASSERT_TRUE(OS::WindowClientSize(w, h));
  EXPECT_EQ(w, 400);
  EXPECT_EQ(h, 300);
  EXPECT_EQ(TheApp.windowedClientW, 400);
  EXPECT_EQ(TheRenderer.col[0].w, 400);
  // The screen units were recomputed; the hook is told the old ones.
  EXPECT_FLOAT_EQ(oldW, 320.0f / 240.0f);
  EXPECT_FLOAT_EQ(oldH, 1);

  // Nothing to change: no reset.
  watch->resets = 0;
  D.mode(0, 0, -1);
  EXPECT_EQ(watch->resets, 0);

  // A mode that cannot be set gives way to the old one, without an error.
  SetTimeSource(&CountingSleep);
  // Enough failures to use up the first reset and no more, so that the undo succeeds. With focus
  // one failure ends a reset; in the background all of its tries have to fail.
  watch->failResets = OS::WindowHasFocus() ? 1 : RESET_BACKGROUND_TRIES;
  D.mode(480, 360, 0);
  SetTimeSource(nullptr);
  EXPECT_EQ(D.resW, 400);
  EXPECT_EQ(D.resH, 300);
  EXPECT_EQ(D3DPresent.BackBufferWidth, 400u);
  EXPECT_EQ(TheRenderer.col[0].w, 400);
}

TEST_F(DisplayTest, ModeAndItsUndoFailingIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        SetTimeSource(&CountingSleep);
        watch->failResets = 1 << 20;
        D.mode(480, 360, 0);
      },
      ::testing::ExitedWithCode(255),
      "Can't set new display mode: RESET_DEVICE_RESET_FAILED.Can't set old display mode: "
      "RESET_DEVICE_RESET_FAILED");
}

TEST(DisplayToggle, WithoutADeviceOnlyTheFieldFlips) {
  FreshDisplay();
  // The argument does not choose the result: false and then true each invert the field, from
  // windowed to full screen and back.
  D.toggle(false);
  EXPECT_TRUE(D.fullScreen);
  D.toggle(true);
  EXPECT_FALSE(D.fullScreen);
  // Mode values before create are stored as they are.
  D.mode(1000, 700, 1);
  EXPECT_EQ(D.resW, 1000);
  EXPECT_TRUE(D.fullScreen);
  FreshDisplay();
}

// ---------------------------------------------------------------- gamma

TEST_F(DisplayTest, GammaCurveFromTheDesktopRamp) {
  // The device's ramp is the one in true full screen.
  D.fullScreen = true;
  // The factor 257 widens 8 bits to 16 exactly: 0 stays 0 and 255 * 257 = 65535. The result is a
  // linear desktop ramp.
  for (Int c = 0; c < 3; c++)
    for (Int i = 0; i < 256; i++) D.desktopGamma[c][i] = UShort(i * 257);
  D.gamma(1);
  EXPECT_TRUE(D.gammaApplied);
  ASSERT_EQ(watch->ramps.size(), 2u) << "sent twice";
  const D3DGAMMARAMP& r = watch->ramps[1];
  for (Int i : {0, 1, 64, 128, 200, 255}) {
    // Gamma 1 raises the desktop value to the power 2/3 and rounds. Entry 64 starts at 16448,
    // about 0.251 of full scale, and comes out near 26080; entries 0 and 255 stay at the ends.
    UShort want = UShort(std::floor(65535.0 * std::pow(i * 257 / 65535.0, 2.0 / 3.0) + 0.5));
    EXPECT_EQ(r.red[i], want);
    EXPECT_EQ(r.blue[i], want);
  }
  EXPECT_GT(r.green[64], 64 * 257) << "brighter";
  // Blue entry 0 is 0 in the final ramp and 1 in the first, so the two sends are never identical.
  EXPECT_EQ(watch->ramps[0].blue[0], r.blue[0] ^ 1) << "the first send differs in one bit";

  watch->ramps.clear();
  // Gamma 0 leaves the exponent at 1, so the desktop's ramp is sent back unchanged, again in two
  // sends.
  D.gamma(0);
  ASSERT_EQ(watch->ramps.size(), 2u);
  for (Int i = 0; i < 256; i++) ASSERT_EQ(watch->ramps[1].green[i], UShort(i * 257)) << "the desktop's ramp";
  D.fullScreen = false;

  // Read at create: a missing ramp is linear, an 8-bit one is widened.
  D.gamma_ = 0.5f;
  D.gammaInit();
  EXPECT_TRUE(D.gammaApplied);
  // An 8-bit value v widened to 16 bits is v * 257, and so is each entry of a linear ramp. A
  // remainder of 0 fits both.
  EXPECT_EQ(D.desktopGamma[0][255] % 257, 0);
  D.gamma_ = 0;
  D.gammaInit();
  EXPECT_FALSE(D.gammaApplied);
}

// ---------------------------------------------------------------- clears and the flip

TEST_F(DisplayTest, ClearsTouchWhatTheyName) {
  // One depth format with a stencil and one without. The same clearDS call must leave out the
  // stencil flag for the second, because Direct3D 9 rejects a clear that names a stencil the
  // surface does not have.
  Image ds8, ds0;
  ASSERT_TRUE(ds8.create(320, 240, 1, IMAGE_D24S8, IMAGE_MODE_DS, 1));
  ASSERT_TRUE(ds0.create(320, 240, 1, IMAGE_D24X8, IMAGE_MODE_DS, 1));
  Image& back = TheRenderer.backBuffer;

  TheRenderer.setRT(&back, nullptr, nullptr, nullptr, &ds8, false);
  D.clearDS(5);
  TheRenderer.setRT(&back, nullptr, nullptr, nullptr, &ds0, false);
  D.clearDS(5);
  D.clear(Color(0, 0, 0, 255));
  D.clearDepth();
  D.clearCol(Color(255, 0, 0, 255));
  // Each pair is the clear flags and the stencil value. The 5 is passed on even where the stencil
  // flag is missing. The last three clears also run on the depth without a stencil.
  const std::vector<std::pair<DWORD, DWORD>> want = {{D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 5},
                                                     {D3DCLEAR_ZBUFFER, 5},
                                                     {D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0},
                                                     {D3DCLEAR_ZBUFFER, 0},
                                                     {D3DCLEAR_TARGET, 0}};
  EXPECT_EQ(watch->clears, want);

  // The colour reached the back buffer: B, G, R, A bytes.
  std::vector<Byte> pixels(320 * 240 * 4);
  ASSERT_EQ(D3D9GlReadSurface(back.surface, pixels.data(), pixels.size()), pixels.size());
  EXPECT_EQ(pixels[0], 0);
  EXPECT_EQ(pixels[2], 255);
  // The pixel in the middle: (120 * 320 + 160) * 4 + 2 = 154242 is its red byte. Together with the
  // corner it shows that the clear was not held to one part.
  EXPECT_EQ(pixels[(120 * 320 + 160) * 4 + 2], 255);
  // ds0 is still bound and is destroyed with this scope, so the shared depth takes its place
  // first.
  TheRenderer.setRT(&back, nullptr, nullptr, nullptr, &TheRenderer.depthShared, false);
}

TEST_F(DisplayTest, FlipPresentsAndRecoversFromAFailedPresent) {
  const D3D9GlStats* stats = D3D9GlGetStats(watch->real);
  // Copied, since stats points to live counters that the flip changes.
  const uint64_t presents = stats->presents;
  EXPECT_TRUE(D.flip());
  EXPECT_EQ(stats->presents, presents + 1);
  EXPECT_TRUE(D.inScene);
  EXPECT_NE(TheRenderer.backBuffer.surface, nullptr);

  watch->failPresent = true;
  watch->resets = 0;
  // A failed present leads to one reset inside flip, which still returns true. The scene is open
  // again and the targets exist, so the caller can go on with the next frame.
  EXPECT_TRUE(D.flip());
  EXPECT_EQ(watch->resets, 1);
  EXPECT_TRUE(D.inScene);
  EXPECT_NE(TheRenderer.col[0].texture, nullptr);
}

TEST_F(DisplayTest, SettingsThatReset) {
  // Deferred rendering takes no multisampling: nothing changes.
  watch->resets = 0;
  // Refused without a reset while deferred rendering is on, so the getter still gives 0.
  D.multiSample(4);
  EXPECT_EQ(D.multiSample(), 0);
  EXPECT_EQ(watch->resets, 0);

  // Forward rendering takes it: a non-maskable back buffer at quality 3, the scene depth a
  // multisampled depth surface; a level above the adapter's count is held to that count.
  TheRenderer.mainType = TheRenderer.curType = RT_FORWARD;
  TheWater.reflectType = RT_FORWARD;
  D.renderScale = 2;
  D.multiSample(4);
  EXPECT_EQ(D.multiSample(), 4);
  EXPECT_EQ(D.renderScale, 0) << "multisampling turns the render scale off";
  EXPECT_EQ(watch->resets, 1);
  EXPECT_EQ(D3DPresent.MultiSampleType, D3DMULTISAMPLE_NONMASKABLE);
  // Quality counts from 0, so level 4 is quality 3.
  EXPECT_EQ(D3DPresent.MultiSampleQuality, 3u);
  EXPECT_EQ(TheRenderer.depth.mode, IMAGE_MODE_DS_MS);
  DWORD levels = 0;
  ASSERT_EQ(D3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DPresent.BackBufferFormat, TRUE,
                                            D3DMULTISAMPLE_NONMASKABLE, &levels),
            D3D_OK);
  // One level more than the adapter offers. If it reports 8, the request is 9 and the quality is
  // held to 7. It still costs one reset, as the settings changed.
  D.multiSample(Byte(levels + 1));
  EXPECT_EQ(D3DPresent.MultiSampleQuality, levels - 1);
  EXPECT_EQ(watch->resets, 2);
  D.multiSample(0);
  EXPECT_EQ(D3DPresent.MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(TheRenderer.depth.mode, IMAGE_MODE_DS_TEXTURE) << "the readable depth again";
  // Sets a known starting count. The two settings below each reset once, giving 2 and then 3.
  watch->resets = 1;

  D.tripleBuffering(true);
  // Two back buffers and the one on screen make three. The presentation now waits for the
  // display's refresh.
  EXPECT_EQ(D3DPresent.BackBufferCount, 2u);
  EXPECT_EQ(D3DPresent.PresentationInterval, D3DPRESENT_INTERVAL_ONE);
  EXPECT_EQ(watch->resets, 2);

  D.hdr(true);
  EXPECT_EQ(watch->resets, 3);
  // The luminance targets are made during the reset that hdr causes, so they must exist as soon as
  // the call returns.
  EXPECT_GT(TheRenderer.lumChain.count, 0);
  EXPECT_EQ(TheRenderer.lum.type, IMAGE_F16_4);
}
