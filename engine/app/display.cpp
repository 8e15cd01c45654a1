// The display device: creation, present parameters, resets, mode changes, window placement,
// gamma, clears and shutdown.

#include "engine/app/display.h"
#include "engine/render/object_matrices.h"

#include <cmath>

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/display_services.h"
#include "engine/app/fatal.h"
#include "engine/app/gpu_buffer.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/core/memory.h"
#include "engine/core/registry_order.h"
#include "engine/core/sort.h"
#include "engine/graphics/image.h"
#include "engine/graphics/shader_main.h"
#include "engine/render/renderer.h"
#include "engine/render/water.h"
#include "engine/gui/gui.h"
#include "platform/os/window.h"

namespace OE {

OE_REGISTRY(0) constinit Display D;
IDirect3D9* D3D = nullptr;
IDirect3DDevice9* D3DDevice = nullptr;
D3DPRESENT_PARAMETERS D3DPresent{};
// createDevice calls through this pointer, so another creator with the same signature can be put
// in before it runs.
IDirect3D9* (*Direct3DCreator)(UINT sdkVersion) = Direct3DCreate9;

namespace {

// The screen was switched to the resolution by desktopMode.
Bool DesktopSwitched = false;

Bool Flag(UInt flag) { return (TheApp.flags & flag) != 0; }

HWND AppWindow() { return static_cast<HWND>(TheApp.window); }

Int CompareVecI2(const void* a, const void* b) {
  return Compare(*static_cast<const VecI2*>(a), *static_cast<const VecI2*>(b));
}

D3DCOLOR ArgbOf(Color c) { return D3DCOLOR_ARGB(c.a, c.r, c.g, c.b); }

// Sends a gamma ramp to where the display shows: the device in true full screen, else the
// screen.
void SendGamma(const D3DGAMMARAMP& ramp) {
  if (D.fullScreen && !Flag(APP_FULL_SCREEN_BY_MODE_CHANGE))
    D3DDevice->SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
  else
    OS::WindowSetGammaRamp(ramp.red, ramp.green, ramp.blue);  // may be refused
}

}  // namespace

Bool Display::d3dCreated() const { return D3D != nullptr; }
Bool Display::created() const { return D3DDevice != nullptr; }

// ---------------------------------------------------------------- creation

void Display::createDevice() {
  D3D = Direct3DCreator(D3D_SDK_VERSION);
  if (!D3D)
    Exit(PickLanguageText(u"Direct3D not found.\nPlease install the newest DirectX.", 21,
                          u"Direct3D nie odnaleziony.\nProszę zainstalować najnowszy DirectX."));

  D3DADAPTER_IDENTIFIER9 id{};
  if (SUCCEEDED(D3D->GetAdapterIdentifier(D3DADAPTER_DEFAULT, 0, &id))) {
    // Forces a terminator, so the text copied into adapterDesc ends within the array.
    id.Description[sizeof(id.Description) - 1] = 0;
    adapterDesc = id.Description;
  }

  D3DCAPS9 caps{};
  if (FAILED(D3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps)) ||
      caps.DeviceType == D3DDEVTYPE_NULLREF)
    Exit(PickLanguageText(u"Video Card supporting minimum requirements not found.", 21,
                          u"Nie odnaleziono karty graficznej spełniającej minimalne wymagania."));

  UInt psMajor = D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion);
  UInt vsMajor = D3DSHADER_VERSION_MAJOR(caps.VertexShaderVersion);
  // 3 and above count as 3 and 2 as 2; anything lower becomes 0 and is refused by the test below.
  // This uses the pixel shader version alone.
  shaderModel = psMajor >= 3 ? 3 : psMajor == 2 ? 2 : 0;
  if (shaderModel < 2)
    Exit(PickLanguageText(
        u"Minimum Shader Model 2.0 required.\nA better video card or installing drivers is required.", 21,
        u"Minimum Shader Model 2.0 wymagany.\nWymagana jest lepsza kart graficzna lub doinstalowanie sterowników."));
  // An adapter whose description holds both texts is run as model 2 although it reports 3. The
  // data test covers a description that could not be read.
  if (shaderModel == 3 && adapterDesc.data && Contains(adapterDesc.data, "Radeon") &&
      Contains(adapterDesc.data, "X1"))
    shaderModel = 2;

  // Capped so that the byte does not wrap: 256 would become 0. presentParams gives up deferred
  // rendering below 4.
  renderTargets = Byte(caps.NumSimultaneousRTs > 255 ? 255 : caps.NumSimultaneousRTs);

  DWORD behaviour = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
  // Vertices are processed in hardware only when the card's vertex shader version is not behind
  // its pixel shader version. A pure device is added on top of that alone, as Direct3D does not
  // combine it with software processing.
  if ((caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) && vsMajor >= psMajor) {
    behaviour = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) behaviour |= D3DCREATE_PUREDEVICE;
  }
  if (Flag(APP_DEVICE_MULTITHREADED)) behaviour |= D3DCREATE_MULTITHREADED;
  if (Flag(APP_DEVICE_NO_DRIVER_MANAGEMENT)) behaviour |= D3DCREATE_DISABLE_DRIVER_MANAGEMENT_EX;
  // Without this flag Direct3D 9 may switch the calling thread's floating-point unit to single
  // precision.
  behaviour |= D3DCREATE_FPU_PRESERVE;

  modes.del();
  for (D3DFORMAT format : {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}) {
    // The same size is listed once for each refresh rate and may come again with the second
    // format, so a size is added only when it is not in modes yet.
    for (Int i = Int(D3D->GetAdapterModeCount(D3DADAPTER_DEFAULT, format)) - 1; i >= 0; i--) {
      D3DDISPLAYMODE m{};
      if (FAILED(D3D->EnumAdapterModes(D3DADAPTER_DEFAULT, format, UInt(i), &m))) continue;
      VecI2 size(Int(m.Width), Int(m.Height));
      Bool known = false;
      for (Int j = 0; j < modes.count && !known; j++) known = modes[j] == size;
      if (!known) modes(modes.count) = size;
    }
  }
  Sort(modes.data, modes.count, Int(sizeof(VecI2)), CompareVecI2);

  // Must come before CreateDevice: it fills D3DPresent, and may replace the resolution by a listed
  // mode or turn full screen on.
  if (!presentParams()) Exit(u"Valid display mode not found.");
  if (Flag(APP_FULL_SCREEN_BY_MODE_CHANGE) && fullScreen) {
    if (!desktopMode(true)) Exit(u"Can't set fullscreen mode.");
    placeWindow();
  }

  DisplayLocker locker;
  if (FAILED(D3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, AppWindow(), behaviour, &D3DPresent,
                               &D3DDevice))) {
    D3DDevice = nullptr;
    Exit(PickLanguageText(u"Can't create Direct3D Device.", 21, u"Nie można utworzyć Direct3D."));
  }
}

// The order matters: the device comes first, then the gamma and the capabilities read with it,
// then what is made on it. afterReset runs here too, so a new device gets the same states, gamma
// and aspect as one that was reset. The scene opened here stays open, since flip begins by ending
// one.
void Display::create() {
  createDevice();
  gammaInit();
  getCaps();
  if (!TheRenderer.rtCreate())
    Exit(u"Can't create RenderTargets.\nYour video card doesn't support some formats,\nor you're out of video "
         u"ram.");
  MainShader.load();
  defaultStates();
  DrawBatchCreate();
  CreateDefaultFont();
  TheRenderer.create();
  afterReset();
  if (created()) {
    DisplayLocker locker;
    beginScene();
  }
  TheGui.create();

  // Every effect setting once, through its setter.
  if (texFilter > maxAnisotropy) texFilter = maxAnisotropy;
  applyEffects();
  Matrix identity;
  identity.identity();
  SetAngVel(Vec(0, 0, 0));
  SetStaticMatrix(identity);
}

void Display::gammaInit() {
  // Views the three channels of 256 entries as one run of 768.
  UShort* ramp = &desktopGamma[0][0];
  if (!OS::WindowGammaRamp(desktopGamma[0], desktopGamma[1], desktopGamma[2]))
    ZeroMem(ramp, Int(sizeof(desktopGamma)));
  UShort largest = 0;
  for (Int i = 0; i < 768; i++)
    if (ramp[i] > largest) largest = ramp[i];
  // The largest entry tells the kind of ramp. Below 16 it counts as empty, as after a failed read,
  // and a linear one is made, with 255 * 257 = 65535 at the top. Below 256 the entries are taken
  // as 8-bit values and scaled by the same factor. Anything larger is kept.
  if (largest < 16) {
    for (Int c = 0; c < 3; c++)
      for (Int i = 0; i < 256; i++) desktopGamma[c][i] = UShort(i * 257);
  } else if (largest < 256) {
    for (Int i = 0; i < 768; i++) ramp[i] = UShort(ramp[i] * 257);
  }
  // A setting of about 0 would change nothing, so it is not marked as applied and afterReset and
  // del leave the screen's ramp alone.
  gammaApplied = std::fabs(gamma_) > 0.01f;
}

void Display::getCaps() {
  if (!D3DDevice) return;
  D3DDISPLAYMODE m{};
  displayRefreshRate = SUCCEEDED(D3DDevice->GetDisplayMode(0, &m)) ? Int(m.RefreshRate) : 0;
  D3DCAPS9 caps{};
  if (SUCCEEDED(D3DDevice->GetDeviceCaps(&caps))) {
    // Kept within 1 to 255, so that the byte neither wraps nor reports 0.
    maxAnisotropy = Byte(caps.MaxAnisotropy < 1 ? 1 : caps.MaxAnisotropy > 255 ? 255 : caps.MaxAnisotropy);
    texPow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    volumePow2 = (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) != 0;
    cubePow2 = (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0;
    // The capability says that targets set together may differ in bit depth, so the flag is its
    // opposite.
    rtEqualDepths = !(caps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS);
    const UInt blend = D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING;
    // The capability alone does not tell which formats can blend, so each of the three must pass
    // its own query too.
    rtBlending = (caps.PrimitiveMiscCaps & D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING) &&
                 formatSupported(blend, D3DRTYPE_TEXTURE, IMAGE_B8G8R8A8) &&
                 formatSupported(blend, D3DRTYPE_TEXTURE, IMAGE_F32) &&
                 formatSupported(blend, D3DRTYPE_TEXTURE, IMAGE_F16_4);
  }
  if (PhysicsAutomatic()) PhysicsPrecision(0);
}

Bool Display::presentParams() {
  DisplayLocker locker;
  if (!D3D) return false;

  // Deferred rendering takes four targets at once. The fallback is made here, before usesDeferred
  // decides about multisampling further down.
  if (renderTargets < 4) {
    if (TheRenderer.mainType == RT_DEFERRED) TheRenderer.mainType = TheRenderer.curType = RT_FORWARD;
    if (TheWater.reflectType == RT_DEFERRED) TheWater.reflectType = RT_FORWARD;
  }

  const Int dw = TheApp.desktopWidth(), dh = TheApp.desktopHeight();
  // A window that would fill the desktop or pass it in either direction becomes full screen. On a
  // desktop of 1920 by 1080, both 1920 by 1080 and 2000 by 600 do; 1920 by 900 stays a window.
  if (!fullScreen && ((resW == dw && resH == dh) || resW > dw || resH > dh)) fullScreen = true;

  if (fullScreen) {
    if (!modes.count) return false;
    Int found = -1;
    for (Int i = 0; i < modes.count && found < 0; i++)
      if (modes[i].x == resW && modes[i].y == resH) found = i;
    if (found < 0) {
      // Without an exact match the mode nearest in pixel count is taken, whatever its shape. For
      // 1000 by 700, which is 700000 pixels, 1024 by 768 is 86432 away and wins over 800 by 600,
      // which is 220000 away.
      const Long want = Long(resW) * resH;
      Long best = 0;
      // Runs from the end with a strict comparison, so of two equally near modes the later in the
      // sorted list is kept.
      for (Int i = modes.count - 1; i >= 0; i--) {
        Long d = Long(modes[i].x) * modes[i].y - want;
        if (d < 0) d = -d;
        if (found < 0 || d < best) {
          found = i;
          best = d;
        }
      }
    }
    // The request is overwritten with the mode found; modeSet compares these fields afterwards to
    // see whether anything really changes.
    resW = modes[found].x;
    resH = modes[found].y;
  }

  // Full screen by mode change is still windowed for Direct3D: the screen's mode is switched by
  // desktopMode instead.
  const BOOL windowed = Flag(APP_FULL_SCREEN_BY_MODE_CHANGE) || !fullScreen;
  D3DFORMAT format = D3DFMT_UNKNOWN;
  for (D3DFORMAT f : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
    if (format == D3DFMT_UNKNOWN &&
        SUCCEEDED(D3D->CheckDeviceType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, f, windowed)))
      format = f;
  if (format == D3DFMT_UNKNOWN) return false;

  UInt samples = multiSample_;
  // Only the local count is dropped. multiSample_ keeps the setting, which works again once
  // neither of the two applies.
  if (TheRenderer.usesDeferred() || renderScale) samples = 0;
  if (samples) {
    // Receives the number of quality levels, while the quality itself counts from 0. With 4 wanted
    // and 2 offered, samples becomes 2 and MultiSampleQuality 1.
    DWORD levels = 0;
    if (FAILED(D3D->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, format, windowed,
                                               D3DMULTISAMPLE_NONMASKABLE, &levels)))
      samples = 0;
    else if (samples > levels)
      samples = levels;
  }

  ZeroMem(&D3DPresent, Int(sizeof(D3DPresent)));
  D3DPresent.Windowed = windowed;
  D3DPresent.BackBufferCount = sync ? 2 : 1;
  // A negative size would turn into a huge unsigned one; 0 lets Direct3D take the window's size
  // when windowed.
  D3DPresent.BackBufferWidth = UInt(resW > 0 ? resW : 0);
  D3DPresent.BackBufferHeight = UInt(resH > 0 ? resH : 0);
  D3DPresent.BackBufferFormat = format;
  D3DPresent.hDeviceWindow = AppWindow();
  D3DPresent.EnableAutoDepthStencil = FALSE;
  D3DPresent.SwapEffect = D3DSWAPEFFECT_DISCARD;
  D3DPresent.MultiSampleType = samples ? D3DMULTISAMPLE_NONMASKABLE : D3DMULTISAMPLE_NONE;
  D3DPresent.MultiSampleQuality = samples ? samples - 1 : 0;
  // Direct3D requires 0 here for a windowed device.
  D3DPresent.FullScreen_RefreshRateInHz = refreshRate && !windowed ? UInt(refreshRate) : 0;
  D3DPresent.PresentationInterval = sync ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
  return true;
}

// ---------------------------------------------------------------- scenes and resets

void Display::beginScene() {
  // The back buffer is taken before the scene begins and released after it ends; endScene mirrors
  // this order.
  TheRenderer.backBufferSet();
  D3DDevice->BeginScene();
  inScene = true;
}

void Display::endScene() {
  D3DDevice->EndScene();
  TheRenderer.backBufferRelease();
  inScene = false;
}

Int Display::reset() {
  DisplayLocker locker;
  if (!D3DDevice) return RESET_DEVICE_NOT_CREATED;
  // The destructor clears the flag on every way out, the failing returns included.
  struct Resetting {
    Resetting() { D.resetting = true; }
    ~Resetting() { D.resetting = false; }
  } resettingScope;

  const Bool hadScene = inScene;
  if (inScene) endScene();
  // Direct3D 9 refuses a reset while resources in its default pool are alive, so the render
  // targets go first and lostHook lets the program release its own.
  TheRenderer.rtDel();
  if (lostHook && !lostHook()) return RESET_CUSTOM_LOST_FAILED;
  if (Flag(APP_FULL_SCREEN_BY_MODE_CHANGE) && !desktopMode(fullScreen)) return RESET_DEVICE_RESET_FAILED;

  // A device that cannot be reset while another program has the foreground is tried again
  // until the window is in front, but not for ever: a window that is never given the focus
  // (no window manager) counts as failing.
  for (Int tries = 1; FAILED(D3DDevice->Reset(&D3DPresent)); tries++) {
    if (OS::WindowHasFocus() || tries >= RESET_BACKGROUND_TRIES) return RESET_DEVICE_RESET_FAILED;
    SleepMs(100);
  }
  if (!TheRenderer.rtCreate()) return RESET_RENDER_TARGET_FAILED;
  MouseRebuildCursor();
  getCaps();
  afterReset();
  // A scene is opened for the luminance reset even when none was open before, and closed again
  // below in that case.
  beginScene();
  TheRenderer.resetLuminance();
  if (!hadScene) endScene();
  // A reset can take long, and its time must not count as the length of a frame.
  Clock.skipNextDelta();
  if (resetHook && !resetHook()) return RESET_CUSTOM_RESET_FAILED;
  return RESET_OK;
}

void Display::afterReset() {
  const Int dw = TheApp.desktopWidth(), dh = TheApp.desktopHeight();
  // Remembers the size for toggle, which returns to it when leaving full screen. Only a window
  // smaller than the desktop in both directions is remembered.
  if (!fullScreen && resW < dw && resH < dh) {
    TheApp.windowedClientW = resW;
    TheApp.windowedClientH = resH;
  }
  if (gammaApplied) gamma(gamma_);
  resetStates();
  aspect_ = 0;
  aspect(aspectRequested);
}

Bool Display::flip() {
  DisplayLocker locker;
  if (D3DDevice) {
    endScene();
    if (FAILED(D3DDevice->Present(nullptr, nullptr, nullptr, nullptr))) {
      // endScene has already run, so reset leaves no scene open and the beginScene below opens
      // exactly one. There is no older mode to go back to here, so a failure is reported with the
      // same code twice.
      Int code = reset();
      if (code != RESET_OK) modeFailed(code, code);
    }
  }
  if (D3DDevice) beginScene();
  return true;
}

const char* Display::resetName(Int code) {
  switch (code) {
    case RESET_OK: return "RESET_OK";
    case RESET_DEVICE_NOT_CREATED: return "RESET_DEVICE_NOT_CREATED";
    case RESET_CUSTOM_LOST_FAILED: return "RESET_CUSTOM_LOST_FAILED";
    case RESET_CUSTOM_RESET_FAILED: return "RESET_CUSTOM_RESET_FAILED";
    case RESET_DEVICE_RESET_FAILED: return "RESET_DEVICE_RESET_FAILED";
    case RESET_RENDER_TARGET_FAILED: return "RESET_RENDER_TARGET_FAILED";
    default: return "RESET_UNKNOWN";
  }
}

void Display::modeFailed(Int newCode, Int oldCode) {
  Str text = "Can't set new display mode: ";
  text += resetName(newCode);
  text += "\nCan't set old display mode: ";
  text += resetName(oldCode);
  Exit(text);
}

// ---------------------------------------------------------------- modes and the window

Int Display::modeSet(Int width, Int height, Int full) {
  // A size of 0 or less keeps the present one, as a negative full keeps the full-screen state.
  if (width <= 0) width = resW;
  if (height <= 0) height = resH;
  const Bool f = full < 0 ? fullScreen : full != 0;
  if (width == resW && height == resH && f == fullScreen) return RESET_OK;
  // Without a device the request is only stored, and createDevice picks it up through
  // presentParams.
  if (!created()) {
    resW = width;
    resH = height;
    fullScreen = f;
    return RESET_OK;
  }
  DisplayLocker locker;
  const Int oldW = resW, oldH = resH;
  const Bool oldFull = fullScreen;
  resW = width;
  resH = height;
  fullScreen = f;
  if (!presentParams()) return RESET_DEVICE_NOT_CREATED;
  // presentParams may have turned the request into the mode already in use, for example when no
  // listed mode is nearer; a reset would then gain nothing.
  if (resW == oldW && resH == oldH && fullScreen == oldFull) return RESET_OK;
  Int code = reset();
  if (code != RESET_OK) return code;
  placeWindow();
  MouseResetClip();
  return RESET_OK;
}

Display& Display::mode(Int width, Int height, Int full) {
  const Int oldW = resW, oldH = resH;
  const Bool oldFull = fullScreen;
  Int code = modeSet(width, height, full);
  if (code != RESET_OK) {
    // A failed modeSet can leave the refused values in the fields, so going back is a second
    // modeSet with its own reset. Only when that fails too does the program end.
    Int undo = modeSet(oldW, oldH, oldFull);
    if (undo != RESET_OK) modeFailed(code, undo);
  }
  return *this;
}

void Display::toggle(Bool keepWindowSize) {
  if (!created()) {
    fullScreen = !fullScreen;
    return;
  }
  // windowedClientW and windowedClientH hold the window's last size. Leaving full screen returns
  // to it, and keepWindowSize takes it along into full screen, where presentParams looks for the
  // nearest listed mode.
  if (fullScreen)
    mode(TheApp.windowedClientW, TheApp.windowedClientH, 0);
  else if (keepWindowSize)
    mode(TheApp.windowedClientW, TheApp.windowedClientH, 1);
  else
    mode(TheApp.desktopWidth(), TheApp.desktopHeight(), 1);
}

void Display::placeWindow() {
  if (!TheApp.window) return;
  App& app = TheApp;
  const Int dw = app.desktopWidth(), dh = app.desktopHeight();
  if (fullScreen) {
    OS::WindowSetStyle(app.fullScreenStyle);
    OS::WindowSetTopmost(true);
    OS::WindowSetRect(0, 0, resW, resH);
  } else if (resW < dw && resH < dh) {
    OS::WindowSetStyle(app.windowedStyle);
    OS::WindowSetTopmost(false);
    // The frame's sizes as the window manager gives them now, with the style set: before the
    // window was shown they were not known (0), and an outer size made with those would leave
    // a smaller client than the mode, whose resize would ask for a smaller mode again.
    OS::Rect m;
    OS::FrameMargins(app.windowedStyle, m);
    app.frameExtraW = m.left + m.right;
    app.frameExtraH = m.top + m.bottom;
    const Int outerW = resW + app.frameExtraW, outerH = resH + app.frameExtraH;
    // A negative position means that none is set, and the alignment decides. Centred on a desktop
    // 1920 wide, a window 1296 wide outside starts at 312. The result is stored, so later
    // placements use it again.
    if (app.windowX < 0) {
      app.windowX = app.horizontalAlign <= -1 ? 0 : app.horizontalAlign >= 1 ? dw - outerW : (dw - outerW) / 2;
    }
    // The vertical alignment runs the other way from the horizontal one: 1 is the top edge and -1
    // the bottom.
    if (app.windowY < 0) {
      app.windowY = app.verticalAlign >= 1 ? 0 : app.verticalAlign <= -1 ? dh - outerH : (dh - outerH) / 2;
    }
    OS::WindowSetRect(app.windowX, app.windowY, outerW, outerH);
  } else {
    // A window as large as the desktop: a window manager keeps a maximised window's frame on
    // the screen, so its client would be smaller than the mode; the window goes without a
    // frame over the desktop instead, its client the mode's size.
    OS::WindowSetStyle(app.fullScreenStyle);
    OS::WindowSetTopmost(false);
    OS::WindowSetRect(0, 0, resW, resH);
  }
}

// Switching the screen's mode is full screen by mode change here: the screen keeps the
// window's mode until it is restored.
Bool Display::desktopMode(Bool full) {
  if (full) {
    if (resW == TheApp.desktopWidth() && resH == TheApp.desktopHeight()) return true;
    if (!OS::WindowSetFullscreen(OS::FULLSCREEN_MODE, resW, resH)) return false;
    DesktopSwitched = true;
    return true;
  }
  // Restores the screen only after a switch made here. When the restore fails the flag stays set,
  // so a later call tries again.
  if (DesktopSwitched) {
    if (!OS::WindowSetFullscreen(OS::FULLSCREEN_OFF)) return false;
    DesktopSwitched = false;
  }
  return true;
}

// ---------------------------------------------------------------- gamma

void Display::gamma(float g) {
  gammaApplied = true;
  gamma_ = g;
  // Without a device the value is only stored; create sends it through afterReset when it is not
  // about 0.
  if (!created()) return;
  const double k = -0.5 * double(g);
  // The two branches mirror each other: g = 1 gives the exponent 1 / 1.5, which brightens, g = -1
  // gives 1.5, which darkens, and 0 gives 1, the desktop's own ramp.
  const double e = k >= 0 ? 1 + k : 1 / (1 - k);
  D3DGAMMARAMP ramp;
  WORD* out[3] = {ramp.red, ramp.green, ramp.blue};
  for (Int c = 0; c < 3; c++)
    for (Int i = 0; i < 256; i++) {
      // Computed from the saved desktop ramp and not from the last one sent, so repeated calls do
      // not add up.
      double v = 65535.0 * std::pow(desktopGamma[c][i] / 65535.0, e);
      out[c][i] = WORD(v + 0.5);  // v is never negative
    }
  DisplayLocker locker;
  // The ramp goes out twice, first with one bit changed, so the real one arrives as a change even
  // when an equal ramp was set before.
  ramp.blue[0] ^= 1;
  SendGamma(ramp);
  ramp.blue[0] ^= 1;
  SendGamma(ramp);
}

// ---------------------------------------------------------------- settings that reset

void Display::multiSample(Byte level) {
  if (TheRenderer.usesDeferred() && shaderModel >= 1 && shaderModel <= 4) level = 0;
  if (level == multiSample_) return;
  multiSample_ = level;
  // presentParams drops the samples while a render scale is set, so choosing multisampling clears
  // the scale.
  if (level) renderScale = 0;
  // Before creation presentParams fails for lack of D3D, and the new level simply waits for
  // createDevice.
  if (!presentParams()) return;
  Int code = reset();
  if (code != RESET_OK) {
    // The way back is no multisampling at all, not the former level. D3DPresent has to be filled
    // again, as the second reset reads it.
    multiSample_ = 0;
    presentParams();
    Int again = reset();
    if (again != RESET_OK) modeFailed(code, again);
  }
}

void Display::tripleBuffering(Bool on) {
  // The setting is held in sync, which presentParams turns into two back buffers and a present
  // interval of one.
  if (on == sync) return;
  sync = on;
  if (!presentParams()) return;
  Int code = reset();
  if (code != RESET_OK) modeFailed(code, code);
}

void Display::hdr(Bool on) {
  if (on == hdr_) return;
  hdr_ = on;
  if (!created()) return;
  // hdr_ plays no part in presentParams, so D3DPresent is used again as it stands.
  Int code = reset();
  if (code != RESET_OK) {
    hdr_ = false;
    Int again = reset();
    if (again != RESET_OK) modeFailed(code, again);
  }
}

// ---------------------------------------------------------------- the rest

Bool Display::formatSupported(UInt usage, UInt resourceType, ImageType type) const {
  // Support with either of the two desktop formats is enough for true.
  if (!D3D) return false;
  D3DFORMAT format = ImageTypeFormat(type);
  for (D3DFORMAT desktop : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
    if (SUCCEEDED(D3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, desktop, usage,
                                         D3DRESOURCETYPE(resourceType), format)))
      return true;
  return false;
}

void Display::setShaders(Int argument) {
  if (!created()) return;
  // Holds the argument only while the calls below run; afterwards it is 0 again.
  shaderResetArg = argument;
  MeshShadersReselect();
  WorldResetAreaRender();
  if (shaderResetHook) shaderResetHook();
  shaderResetArg = 0;
}

Display& Display::reflection(Byte mode) {
  // Limited before the comparison, so asking for 5 while the mode is 2 reselects no shaders.
  if (mode > 2) mode = 2;
  if (mode != reflectionMode_) {
    reflectionMode_ = mode;
    setShaders(0);
  }
  return *this;
}

void Display::clear(Color c) {
  if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, ArgbOf(c), 1.0f, 0);
}

void Display::clearCol(Color c) {
  if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, ArgbOf(c), 1.0f, 0);
}

void Display::clearDepth() {
  if (D3DDevice) D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
}

void Display::clearDS(Byte stencil) {
  if (!D3DDevice) return;
  const Image* ds = TheRenderer.boundDepth;
  // A Clear that asks for stencil fails on a depth surface without one, so the flag is added only
  // when the bound type has stencil bits. The range test comes before the table lookup.
  const Bool hasStencil = ds && UInt(ds->type) < UInt(IMAGE_TYPES) && ImageTypes[ds->type].s > 0;
  D3DDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER | (hasStencil ? D3DCLEAR_STENCIL : 0), 0, 1.0f, stencil);
}

void Display::del() {
  TheGui.del();
  DisplayLocker locker;
  // A gamma of 0 sends the saved desktop ramp back. It has to happen while the device exists, as
  // gamma returns early without one.
  if (gammaApplied) gamma(0);
  if (created()) {
    if (inScene) D3DDevice->EndScene();
    TheRenderer.backBufferRelease();
    inScene = false;
  }
  // What was made with the device is released before the device itself, and the device before D3D.
  DeleteFonts();
  VtxDeclCache.del();
  DrawBatchDel();
  ShaderCacheClear();
  TheRenderer.del();
  ImageCacheDel();
  modes.del();
  curVtxDecl = nullptr;
  SafeRelease(D3DDevice);
  SafeRelease(D3D);
}

}  // namespace OE
