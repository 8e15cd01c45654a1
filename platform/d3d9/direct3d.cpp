// The Direct3D object: adapter 0, its modes, format checks and capabilities.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/gl_device.h"
#include "platform/os/heap.h"

namespace d3d9gl {

std::atomic<bool> g_forcePow2{false};

namespace {

void SetContextAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

bool SoftwareRenderer(const std::string& renderer) {
  return renderer.find("llvmpipe") != std::string::npos || renderer.find("softpipe") != std::string::npos;
}

AdapterInfo Probe() {
  AdapterInfo info;
  SDL_Window* prevWin = SDL_GL_GetCurrentWindow();
  SDL_GLContext prevCtx = SDL_GL_GetCurrentContext();
  SetContextAttributes();
  SDL_Window* win = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!win) return info;
  SDL_GLContext ctx = SDL_GL_CreateContext(win);
  if (ctx) {
    auto str = [](GLenum e) {
      const GLubyte* s = glGetString(e);
      return std::string(s ? (const char*)s : "");
    };
    info.renderer = str(GL_RENDERER);
    info.vendor = str(GL_VENDOR);
    info.version = str(GL_VERSION);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTexture);
    glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &info.max3D);
    glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &info.maxCube);
    glGetIntegerv(GL_MAX_DRAW_BUFFERS, &info.maxDrawBuffers);
    GLint samples = 0, color = 0, depth = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    glGetIntegerv(GL_MAX_COLOR_TEXTURE_SAMPLES, &color);
    glGetIntegerv(GL_MAX_DEPTH_TEXTURE_SAMPLES, &depth);
    info.maxSamples = std::clamp(std::min(samples, std::min(color, depth)), 0, 16);
    GLint n = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &n);
    for (GLint i = 0; i < n; i++) {
      const char* e = (const char*)glGetStringi(GL_EXTENSIONS, i);
      if (e && (!strcmp(e, "GL_EXT_texture_filter_anisotropic") || !strcmp(e, "GL_ARB_texture_filter_anisotropic")))
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &info.maxAnisotropy);
    }
    // The software rasteriser's anisotropic filter walks the whole footprint of a sample: a few
    // pixels with huge texture-coordinate slopes can hold a frame for seconds.
    if (SoftwareRenderer(info.renderer)) info.maxAnisotropy = 1;
    info.ok = true;
    SDL_GL_DeleteContext(ctx);
  }
  SDL_DestroyWindow(win);
  if (prevCtx) SDL_GL_MakeCurrent(prevWin, prevCtx);
  return info;
}

std::mutex g_adapterMutex;

}  // namespace

const AdapterInfo& Adapter() {
  static AdapterInfo info;
  static bool done = false;
  std::lock_guard<std::mutex> g(g_adapterMutex);
  if (!done) {
    info = Probe();
    done = true;
  }
  return info;
}

void FillCaps(D3DCAPS9* c) {
  const AdapterInfo& a = Adapter();
  memset(c, 0, sizeof(*c));
  c->DeviceType = D3DDEVTYPE_HAL;
  c->AdapterOrdinal = 0;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
  c->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP |
                         D3DPMISCCAPS_INDEPENDENTWRITEMASKS | D3DPMISCCAPS_SEPARATEALPHABLEND |
                         D3DPMISCCAPS_MRTINDEPENDENTBITDEPTHS | D3DPMISCCAPS_MRTPOSTPIXELSHADERBLENDING;
  c->RasterCaps = D3DPRASTERCAPS_SCISSORTEST | D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS | D3DPRASTERCAPS_DEPTHBIAS |
                  D3DPRASTERCAPS_ANISOTROPY;
  c->ZCmpCaps = 0xFF;
  c->SrcBlendCaps = c->DestBlendCaps = 0x3FFF;
  c->TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_CUBEMAP | D3DPTEXTURECAPS_VOLUMEMAP |
                   D3DPTEXTURECAPS_MIPMAP | D3DPTEXTURECAPS_MIPVOLUMEMAP | D3DPTEXTURECAPS_MIPCUBEMAP;
  if (g_forcePow2)
    c->TextureCaps |= D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_CUBEMAP_POW2 | D3DPTEXTURECAPS_VOLUMEMAP_POW2;
  c->TextureFilterCaps = c->CubeTextureFilterCaps = c->VolumeTextureFilterCaps = 0x03030700;
  c->TextureAddressCaps = c->VolumeTextureAddressCaps = 0x3F;
  c->MaxTextureWidth = c->MaxTextureHeight = (DWORD)a.maxTexture;
  c->MaxVolumeExtent = (DWORD)a.max3D;
  c->MaxTextureAspectRatio = (DWORD)a.maxTexture;
  c->MaxAnisotropy = (DWORD)std::max(1.0f, a.maxAnisotropy);
  c->StencilCaps = 0xFF | D3DSTENCILCAPS_TWOSIDED;
  c->MaxUserClipPlanes = 6;
  c->MaxPrimitiveCount = 0xFFFFFF;
  c->MaxVertexIndex = 0xFFFFFF;
  c->MaxStreams = kStreams;
  c->MaxStreamStride = 508;
  c->VertexShaderVersion = D3DVS_VERSION(3, 0);
  c->MaxVertexShaderConst = 256;
  c->PixelShaderVersion = D3DPS_VERSION(3, 0);
  c->NumSimultaneousRTs = (DWORD)std::min<GLint>(kTargets, a.maxDrawBuffers);
  c->MaxVertexShader30InstructionSlots = c->MaxPixelShader30InstructionSlots = 32768;
}

namespace {

class Direct3D : public Counted<IDirect3D9> {
 public:
  ~Direct3D() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }

  UINT GetAdapterCount() override { return 1; }

  HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
    if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
    const AdapterInfo& a = Adapter();
    memset(id, 0, sizeof(*id));
    std::string desc = a.ok ? a.renderer : "OpenGL";
    snprintf(id->Description, sizeof(id->Description), "%s", desc.c_str());
    snprintf(id->Driver, sizeof(id->Driver), "%s", a.version.c_str());
    snprintf(id->DeviceName, sizeof(id->DeviceName), "%s", "DISPLAY1");
    return D3D_OK;
  }

  // Distinct 32-bit display sizes, ascending; a driver without modes (the
  // off-screen one) offers its desktop size.
  std::vector<D3DDISPLAYMODE> modes() {
    std::vector<D3DDISPLAYMODE> out;
    int n = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < n; i++) {
      SDL_DisplayMode m;
      if (SDL_GetDisplayMode(0, i, &m) || m.w <= 0 || m.h <= 0) continue;
      if (m.format && SDL_BYTESPERPIXEL(m.format) != 4 && SDL_BITSPERPIXEL(m.format) != 24) continue;
      out.push_back({(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8});
    }
    if (out.empty()) {
      D3DDISPLAYMODE d;
      if (SUCCEEDED(GetAdapterDisplayMode(0, &d))) out.push_back(d);
    }
    std::sort(out.begin(), out.end(), [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
      if (a.Width != b.Width) return a.Width < b.Width;
      if (a.Height != b.Height) return a.Height < b.Height;
      return a.RefreshRate < b.RefreshRate;
    });
    out.erase(std::unique(out.begin(), out.end(),
                          [](const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
                            return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate;
                          }),
              out.end());
    return out;
  }

  UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
    if (adapter != 0 || format != D3DFMT_X8R8G8B8) return 0;
    return (UINT)modes().size();
  }

  HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
    if (adapter != 0 || !out || format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
    std::vector<D3DDISPLAYMODE> m = modes();
    if (mode >= m.size()) return D3DERR_INVALIDCALL;
    *out = m[mode];
    return D3D_OK;
  }

  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override {
    if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
    SDL_DisplayMode m;
    if (SDL_GetCurrentDisplayMode(0, &m) && SDL_GetDesktopDisplayMode(0, &m)) return D3DERR_NOTAVAILABLE;
    if (m.w <= 0 || m.h <= 0) {
      if (SDL_GetDesktopDisplayMode(0, &m) || m.w <= 0 || m.h <= 0) return D3DERR_NOTAVAILABLE;
    }
    *mode = {(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8};
    return D3D_OK;
  }

  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT backBuffer, BOOL) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL || display != D3DFMT_X8R8G8B8) return D3DERR_NOTAVAILABLE;
    if (backBuffer != D3DFMT_X8R8G8B8 && backBuffer != D3DFMT_A8R8G8B8) return D3DERR_NOTAVAILABLE;
    return D3D_OK;
  }

  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE rtype,
                            D3DFORMAT format) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    const FormatInfo* f = FindFormat(format);
    if (!f) return D3DERR_NOTAVAILABLE;
    DWORD need = 0;
    switch (rtype) {
      case D3DRTYPE_TEXTURE: need |= kCapTexture; break;
      case D3DRTYPE_CUBETEXTURE: need |= kCapCube; break;
      case D3DRTYPE_VOLUMETEXTURE: need |= kCapVolume; break;
      case D3DRTYPE_SURFACE: need |= kCapSurface; break;
      default: return D3DERR_NOTAVAILABLE;
    }
    if (usage & D3DUSAGE_RENDERTARGET) need |= kCapRenderTarget;
    if (usage & D3DUSAGE_DEPTHSTENCIL) need |= kCapDepth;
    if (usage & D3DUSAGE_QUERY_FILTER) need |= kCapFilter;
    if (usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) need |= kCapBlend;
    if (usage & D3DUSAGE_QUERY_VERTEXTEXTURE) need |= kCapVertexTexture;
    // Depth formats are render targets only through the depth usage, and the
    // depth usage wants a depth format.
    if (f->depth && (usage & D3DUSAGE_RENDERTARGET)) return D3DERR_NOTAVAILABLE;
    if (f->depth != ((usage & D3DUSAGE_DEPTHSTENCIL) != 0)) return D3DERR_NOTAVAILABLE;
    if (!f->bytes && !(usage & D3DUSAGE_RENDERTARGET)) return D3DERR_NOTAVAILABLE;  // NULL: targets only
    if (f->depth && rtype == D3DRTYPE_CUBETEXTURE) return D3DERR_NOTAVAILABLE;
    return (f->caps & need) == need ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT, BOOL,
                                     D3DMULTISAMPLE_TYPE ms, DWORD* quality) override {
    if (adapter != 0 || type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    if (quality) *quality = 0;
    if (ms == D3DMULTISAMPLE_NONE) {
      if (quality) *quality = 1;
      return D3D_OK;
    }
    // Non-maskable: one quality level per sample count the adapter offers (level q draws
    // q + 1 samples); a counted type: one level when the adapter draws that many.
    const UINT most = (UINT)Adapter().maxSamples;
    const UINT levels = ms == D3DMULTISAMPLE_NONMASKABLE ? most : (UINT)ms <= most ? 1 : 0;
    if (levels == 0 || most < 2) return D3DERR_NOTAVAILABLE;
    if (quality) *quality = levels;
    return D3D_OK;
  }

  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT, D3DFORMAT ds) override {
    const FormatInfo* f = FindFormat(ds);
    return adapter == 0 && type == D3DDEVTYPE_HAL && f && f->depth ? D3D_OK : D3DERR_NOTAVAILABLE;
  }

  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
    if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
    FillCaps(caps);
    return D3D_OK;
  }

  // The software GL driver allocates and frees a few hundred kilobytes of its own for every
  // draw. With glibc's default trimming each free gave the heap's top back to the kernel and
  // the next draw faulted it in again, page by page, which cost far more than the drawing
  // (a batch of 20 particles took about 1 ms). Freed memory is kept for reuse instead.
  //
  // The driver also zeroes every texture and render target it makes, and the device keeps a
  // system copy of each: loading the game's images touches hundreds of megabytes of fresh
  // memory, and a fault per small page (tens of microseconds on a busy virtual machine) was
  // most of the load time. The heap is grown once and asked for large pages, so that those first
  // touches fault 2 MiB at a time (OS::KeepFreedHeap).

  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD, D3DPRESENT_PARAMETERS* params,
                       IDirect3DDevice9** out) override {
    if (!out) return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (adapter != 0 || type != D3DDEVTYPE_HAL || !params) return D3DERR_INVALIDCALL;
    OS::KeepFreedHeap();
    Device* dev = new Device();
    HRESULT hr = dev->init(params->hDeviceWindow ? params->hDeviceWindow : focus, params);
    if (FAILED(hr)) {
      dev->Release();
      return hr;
    }
    *out = dev;
    return D3D_OK;
  }
};

}  // namespace
}  // namespace d3d9gl

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return new d3d9gl::Direct3D();
}
