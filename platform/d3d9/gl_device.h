// Internal classes of the Direct3D 9-shaped device over OpenGL 3.3 core.
#pragma once

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9.h"

namespace d3d9gl {

// What a format can be used for.
enum : DWORD {
  kCapTexture = 1, kCapCube = 2, kCapVolume = 4, kCapRenderTarget = 8, kCapDepth = 16, kCapFilter = 32,
  kCapBlend = 64, kCapVertexTexture = 128, kCapSurface = 256
};

struct FormatInfo {
  D3DFORMAT format;
  UINT bytes;       // bytes per pixel, or per 4x4 block for block formats
  bool block;       // DXT: 4x4 blocks
  bool depth, stencil;
  GLenum internal;  // 0: no GL storage (NULL)
  GLenum glFormat, glType;
  GLint swizzle[4];
  DWORD caps;
};
const FormatInfo* FindFormat(D3DFORMAT format);

// Adapter facts read once from a GL context.
struct AdapterInfo {
  bool ok = false;
  std::string renderer, vendor, version;
  GLint maxTexture = 4096, max3D = 256, maxCube = 4096, maxDrawBuffers = 4;
  GLint maxSamples = 0;  // samples of multisampled colour and depth targets
  float maxAnisotropy = 1;
};
const AdapterInfo& Adapter();
// Samples of a multisampled surface of that type and quality; 0 when the adapter has no such
// level (none: 0 as well).
UINT SampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality);
void FillCaps(D3DCAPS9* caps);
extern std::atomic<bool> g_forcePow2;

class Device;

// Reference count shared by every object of the layer.
template <class Base>
class Counted : public Base {
 public:
  UINT AddRef() override { return ++refs_; }
  UINT Release() override {
    UINT n = --refs_;
    if (n == 0) delete this;
    return n;
  }

 protected:
  std::atomic<UINT> refs_{1};
};

enum class Kind { Surface, Tex2D, Cube, Volume };

// One level (of one cube face) of a texture, or a standalone surface.
struct Sub {
  std::vector<uint8_t> cpu;
  bool cpuValid = false;  // cpu holds the current pixels
  bool gpuValid = false;  // the GL level holds the current pixels
  bool locked = false;
  DWORD lockFlags = 0;
};

// Pixel storage of a texture or surface: CPU copies and the GL texture. The GL texture is made
// at the storage's first use on the device's thread (as a target, a texture to sample, a copy),
// not when it is created: a program that makes many at its start (render targets, the images
// of screens not shown yet) pays for them when it draws with them.
class Storage {
 public:
  Storage(Device* dev, const FormatInfo* fmt, Kind kind, D3DPOOL pool, DWORD usage, UINT w, UINT h, UINT d,
          UINT levels);
  ~Storage();

  Device* dev;
  const FormatInfo* fmt;
  Kind kind;
  D3DPOOL pool;
  DWORD usage;
  UINT w, h, d, levels, faces;
  UINT samples = 0;       // a multisampled surface: its samples (its GL texture is multisampled)
  GLuint resolved = 0;    // of a multisampled surface: the single-sample copy its pixels are read from
  std::vector<Sub> subs;  // index face * levels + level
  GLuint gl = 0;
  GLenum target = 0;

  bool gpuBacked() const;
  bool renderable() const { return (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) != 0; }
  UINT levelW(UINT l) const { return w >> l ? w >> l : 1; }
  UINT levelH(UINT l) const { return h >> l ? h >> l : 1; }
  UINT levelD(UINT l) const { return d >> l ? d >> l : 1; }
  UINT pitch(UINT l) const { return D3D9GlRowPitch(fmt->format, levelW(l)); }
  UINT rows(UINT l) const { return D3D9GlRowCount(fmt->format, levelH(l)); }
  UINT slicePitch(UINT l) const { return pitch(l) * rows(l); }
  size_t subSize(UINT l) const { return (size_t)slicePitch(l) * (kind == Kind::Volume ? levelD(l) : 1); }
  UINT subIndex(UINT face, UINT level) const { return face * levels + level; }
  GLenum faceTarget(UINT face) const {
    return kind == Kind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
  }

  // GL side; these run on the device's thread with the context current.
  bool ensureGL();
  void syncGpu(UINT index);   // upload a CPU copy that is newer
  bool syncCpu(UINT index);   // make the CPU copy current (download when needed)
  void gpuWritten(UINT index) { subs[index].cpuValid = false, subs[index].gpuValid = true; }
  void syncAllGpu();
  // A single-sample GL texture holding the current pixels: the texture itself, or for a
  // multisampled surface its resolved copy (resolved now).
  GLuint readable();

  HRESULT lock(UINT face, UINT level, D3DLOCKED_BOX* out, const D3DBOX* box, DWORD flags);
  HRESULT unlock(UINT face, UINT level);
};

class Surface;

// Shared base of the three texture kinds.
template <class Iface>
class TextureBase : public Iface {
 public:
  TextureBase(Device* dev, Storage* st);
  ~TextureBase() override;
  UINT AddRef() override { return ++refs_; }
  UINT Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  DWORD GetLevelCount() override { return st_->levels; }
  void GenerateMipSubLevels() override {}

  Storage* storage() { return st_; }

 protected:
  Device* dev_;
  Storage* st_;
  std::vector<Surface*> surfaces_;  // one per face and level (not for volumes)
  std::atomic<UINT> refs_{1};
};

class Texture : public TextureBase<IDirect3DTexture9> {
 public:
  using TextureBase::TextureBase;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_TEXTURE; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;
  HRESULT AddDirtyRect(const RECT*) override { return D3D_OK; }
};

class CubeTexture : public TextureBase<IDirect3DCubeTexture9> {
 public:
  using TextureBase::TextureBase;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_CUBETEXTURE; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface) override;
  HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                   DWORD flags) override;
  HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) override;
  HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) override { return D3D_OK; }
};

class VolumeTexture : public TextureBase<IDirect3DVolumeTexture9> {
 public:
  using TextureBase::TextureBase;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_VOLUMETEXTURE; }
  HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) override;
  HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) override;
  HRESULT UnlockBox(UINT level) override;
  HRESULT AddDirtyBox(const D3DBOX*) override { return D3D_OK; }
};

// A surface: standalone (owns its storage) or one face and level of a texture
// (shares the texture's reference count).
class Surface : public IDirect3DSurface9 {
 public:
  Surface(Device* dev, Storage* st, bool owns, IUnknown* container, UINT index, bool internal);
  ~Surface() override;
  UINT AddRef() override;
  UINT Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return D3DRTYPE_SURFACE; }
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect() override;

  Storage* st;
  UINT index;      // sub index in the storage
  UINT face() const { return index / st->levels; }
  UINT level() const { return index % st->levels; }
  UINT width() const { return st->levelW(level()); }
  UINT height() const { return st->levelH(level()); }

 private:
  Device* dev_;
  bool owns_;
  bool internal_;  // the device's own back buffer: holds no device reference
  IUnknown* container_;
  std::atomic<UINT> refs_{1};
};

class Buffer : public IDirect3DVertexBuffer9, public IDirect3DIndexBuffer9 {
 public:
  Buffer(Device* dev, bool index, UINT size, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  ~Buffer() override;
  UINT AddRef() override { return ++refs_; }
  UINT Release() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  D3DRESOURCETYPE GetType() override { return index_ ? D3DRTYPE_INDEXBUFFER : D3DRTYPE_VERTEXBUFFER; }
  HRESULT Lock(UINT offset, UINT size, void** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;

  void syncGpu();  // device thread
  std::vector<uint8_t> cpu;
  GLuint gl = 0;
  bool dirty = true;
  D3DFORMAT format;

 private:
  Device* dev_;
  bool index_;
  DWORD usage_;
  D3DPOOL pool_;
  bool locked_ = false;
  std::atomic<UINT> refs_{1};
};

class VertexDecl : public Counted<IDirect3DVertexDeclaration9> {
 public:
  VertexDecl(Device* dev, const D3DVERTEXELEMENT9* elements, UINT count);
  ~VertexDecl() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;
  HRESULT GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) override;
  std::vector<D3DVERTEXELEMENT9> elements;  // without the end marker

 private:
  Device* dev_;
};

class ShaderObject {
 public:
  std::string source;  // the full GLSL text handed to GL
  GLuint gl = 0;
  bool failed = false;
  bool vertex = false;
};

class VertexShader : public Counted<IDirect3DVertexShader9>, public ShaderObject {
 public:
  explicit VertexShader(Device* dev);
  ~VertexShader() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;

 private:
  Device* dev_;
};

class PixelShader : public Counted<IDirect3DPixelShader9>, public ShaderObject {
 public:
  explicit PixelShader(Device* dev);
  ~PixelShader() override;
  HRESULT GetDevice(IDirect3DDevice9** device) override;

 private:
  Device* dev_;
};

struct Program {
  GLuint gl = 0;
  GLint vcLoc = -1, vcCount = 0, pcLoc = -1, pcCount = 0, clipLoc = -1;
  uint64_t vcSerial = ~0ull, pcSerial = ~0ull, clipSerial = ~0ull;
};

constexpr UINT kSamplers = 20;     // 16 pixel samplers, then the 4 vertex-texture samplers
constexpr UINT kScratchUnit = 31;  // texture unit used for uploads and downloads
constexpr UINT kStreams = 4;
constexpr UINT kTargets = 4;

class Device : public IDirect3DDevice9 {
 public:
  Device();
  ~Device() override;
  HRESULT init(HWND window, D3DPRESENT_PARAMETERS* params);

  UINT AddRef() override { return ++refs_; }
  UINT Release() override;

  HRESULT TestCooperativeLevel() override { return D3D_OK; }
  HRESULT GetDeviceCaps(D3DCAPS9* caps) override;
  HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* mode) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* src, const RECT* dest, HWND window, const void* dirtyRegion) override;
  HRESULT GetBackBuffer(UINT swapChain, UINT index, DWORD type, IDirect3DSurface9** surface) override;
  void SetGammaRamp(UINT swapChain, DWORD flags, const D3DGAMMARAMP* ramp) override;
  void GetGammaRamp(UINT swapChain, D3DGAMMARAMP* ramp) override;

  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, IDirect3DVolumeTexture9** texture, HANDLE* shared) override;
  HRESULT CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DCubeTexture9** texture, HANDLE* shared) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** buffer,
                             HANDLE* shared) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer9** buffer, HANDLE* shared) override;
  HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                             DWORD quality, BOOL lockable, IDirect3DSurface9** surface, HANDLE* shared) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                    DWORD quality, BOOL discard, IDirect3DSurface9** surface,
                                    HANDLE* shared) override;
  HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DSurface9** surface, HANDLE* shared) override;

  HRESULT UpdateSurface(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dest,
                        const POINT* destPoint) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* dest) override;
  HRESULT StretchRect(IDirect3DSurface9* src, const RECT* srcRect, IDirect3DSurface9* dest, const RECT* destRect,
                      D3DTEXTUREFILTERTYPE filter) override;
  HRESULT ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) override;

  HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) override;
  HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** surface) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** surface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetViewport(const D3DVIEWPORT9* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* viewport) override;
  HRESULT SetClipPlane(DWORD index, const float* plane) override;
  HRESULT GetClipPlane(DWORD index, float* plane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** texture) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) override;
  HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) override;
  HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) override;
  HRESULT SetScissorRect(const RECT* rect) override;
  HRESULT GetScissorRect(RECT* rect) override;

  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT minIndex, UINT numVertices,
                               UINT startIndex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT primitiveCount,
                                 const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                 UINT stride) override;

  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** decl) override;
  HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* shader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** shader) override;
  HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetVertexShaderConstantF(UINT start, float* data, UINT count) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer9** buffer, UINT* offset, UINT* stride) override;
  HRESULT SetStreamSourceFreq(UINT stream, UINT setting) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* indices) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** indices) override;
  HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* shader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** shader) override;
  HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) override;
  HRESULT GetPixelShaderConstantF(UINT start, float* data, UINT count) override;

  // ---- used by the resources ----
  std::recursive_mutex mutex;
  bool onOwner() const { return std::this_thread::get_id() == owner_; }
  bool glReady();  // on the device thread: context current, pending work done
  void deleteTexture(GLuint name);
  void deleteBuffer(GLuint name);
  void deleteProgramsOf(ShaderObject* shader);
  void forgetStorage(Storage* st);
  void forgetBuffer(Buffer* b);
  void forgetDecl(VertexDecl* d);
  GLuint blitFbo();
  GLuint readFbo();
  bool drawToWindow(GLuint texture, UINT w, UINT h, int windowW, int windowH);
  void scissorChanged() { dirty_ |= kDirtyScissor; }
  // A clear outside the device's own calls changed the scissor test and the write masks.
  void clearStateChanged() { dirty_ |= kDirtyScissor | kDirtyColorMask | kDirtyDepth | kDirtyStencil; }
  void attach(GLenum fboTarget, GLenum attachment, Surface* s);
  bool compile(ShaderObject* shader);
  HRESULT createShader(const char* text, size_t length, bool vertex, ShaderObject* out);
  size_t readSurface(Surface* s, void* out, size_t capacity);

  D3D9GlStats stats{};
  std::string shaderLog;
  SDL_Window* window = nullptr;

 private:
  enum Dirty : uint32_t {
    kDirtyBlend = 1, kDirtyDepth = 2, kDirtyStencil = 4, kDirtyRaster = 8, kDirtyScissor = 16,
    kDirtyColorMask = 32, kDirtyClip = 64, kDirtyViewport = 128, kDirtyTargets = 256, kDirtyVertex = 512,
    kDirtyAll = 0xFFFFFFFF
  };
  struct Stream {
    Buffer* buffer = nullptr;
    UINT offset = 0, stride = 0, freq = 1;
  };

  void defaultStates();
  HRESULT makeBackBuffer(const D3DPRESENT_PARAMETERS& p, UINT samples);
  void applyWindowMode(const D3DPRESENT_PARAMETERS& p);
  void setTarget(Surface*& slot, Surface* s);
  bool applyTargets();
  void applyStates();
  void applySamplers();
  bool applyProgram();
  bool applyTextures();
  bool applyVertexInput(INT baseVertex, bool instanced);
  HRESULT prepareDraw(bool instanced, INT baseVertex);
  void markTargetsWritten();
  Program* program(VertexShader* vs, PixelShader* ps);
  HRESULT drawIndexed(D3DPRIMITIVETYPE type, INT baseVertex, UINT numVertices, UINT startIndex,
                      UINT primitiveCount, Buffer* ib, UINT indexSize);

  std::atomic<UINT> refs_{1};
  std::thread::id owner_;
  SDL_GLContext context_ = nullptr;
  bool ownWindow_ = false;
  bool deviceFullscreen_ = false;  // the window is full screen because of a reset
  D3DPRESENT_PARAMETERS params_{};
  Surface* backBuffer_ = nullptr;
  Surface* autoDepth_ = nullptr;
  bool inScene_ = false;

  DWORD rs_[D3DRS_COUNT];
  DWORD ss_[kSamplers][D3DSAMP_COUNT];
  uint32_t dirty_ = kDirtyAll;
  uint32_t samplerDirty_ = 0xFFFFF;
  uint32_t textureDirty_ = 0xFFFFF;
  IDirect3DBaseTexture9* textures_[kSamplers] = {};
  Storage* textureStorage_[kSamplers] = {};
  Surface* targets_[kTargets] = {};
  Surface* depth_ = nullptr;
  D3DVIEWPORT9 viewport_{};
  RECT scissor_{};
  float clipPlanes_[6][4] = {};
  uint64_t clipSerial_ = 0;
  VertexDecl* decl_ = nullptr;
  Stream streams_[kStreams];
  Buffer* indices_ = nullptr;
  VertexShader* vs_ = nullptr;
  PixelShader* ps_ = nullptr;
  float vc_[256 * 4] = {};
  float pc_[224 * 4] = {};
  uint64_t vcSerial_ = 1, pcSerial_ = 1;
  D3DGAMMARAMP gamma_{};

  // GL objects
  GLuint fbo_ = 0, blitFbo_ = 0, readFbo_ = 0, vao_ = 0;
  GLuint samplers_[kSamplers] = {};
  GLuint upVbo_ = 0, upIbo_ = 0;
  GLuint nullPixel_ = 0;
  GLuint presentProgram_ = 0, presentSampler_ = 0, presentVao_ = 0;
  GLint presentScale_ = -1;
  bool presentFailed_ = false;
  bool fboBound_ = false;
  Program* current_ = nullptr;
  std::map<std::pair<void*, void*>, Program> programs_;
  uint32_t enabledAttribs_ = 0;
  GLenum boundTarget_[kSamplers] = {};
  bool upStream_ = false;             // stream 0 reads the DrawPrimitiveUP buffer
  Buffer* upIndexBuffer_ = nullptr;   // index record of DrawIndexedPrimitiveUP
  std::vector<GLuint> deadTextures_, deadBuffers_, deadPrograms_, deadShaders_;
};

}  // namespace d3d9gl
