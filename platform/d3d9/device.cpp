// The device: context, back buffer, resource creation, targets, copies, present.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/gl_device.h"

namespace d3d9gl {

using Guard = std::lock_guard<std::recursive_mutex>;

namespace {

// Counts the levels of a full mip chain by halving the largest edge until nothing is left. For
// 256x64x1 the largest edge is 256, which takes nine shifts to reach zero, so there are 9 levels
// (256 down to 1).
UINT FullChain(UINT w, UINT h, UINT d) {
  UINT m = std::max(w, std::max(h, d)), n = 0;
  while (m) m >>= 1, n++;
  return n;
}

// An unchecked downcast: the surface must be one of this library's own. Null stays null, and
// SetRenderTarget and SetDepthStencilSurface rely on that.
Surface* AsSurface(IDirect3DSurface9* s) { return static_cast<Surface*>(s); }

// Different Surface objects may stand for the same image, so the storage and the index within it
// are compared, not the pointers.
bool SameSub(Surface* a, Surface* b) { return a->st == b->st && a->index == b->index; }

// A standalone surface's storage, multisampled with that many samples (0: not).
Storage* SurfaceStorage(Device* dev, const FormatInfo* f, D3DPOOL pool, DWORD usage, UINT w, UINT h, UINT samples) {
  Storage* st = new Storage(dev, f, Kind::Surface, pool, usage, w, h, 1, 1);
  // The target changes along with the sample count, and before the callers ask for the GL texture
  // with ensureGL. The two must agree.
  if (samples) st->samples = samples, st->target = GL_TEXTURE_2D_MULTISAMPLE;
  return st;
}

// Unpacks alpha, red, green, blue (high byte to low) into the red, green, blue, alpha order GL
// takes. 0x80FF0000 gives 1, 0, 0 and about 0.502.
void ColorFloats(D3DCOLOR c, float* out) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

}  // namespace

// Zero means both "no multisampling asked for" and "not to be had". Callers tell the two apart by
// comparing the type with D3DMULTISAMPLE_NONE.
UINT SampleCount(D3DMULTISAMPLE_TYPE type, DWORD quality) {
  const UINT most = (UINT)Adapter().maxSamples;
  if (type == D3DMULTISAMPLE_NONE || most < 2) return 0;
  // For the nonmaskable type the quality selects the count: with a limit of 8, quality 3 gives 4
  // samples, quality 7 gives 8, and quality 8 is refused.
  if (type == D3DMULTISAMPLE_NONMASKABLE) return quality < most ? (UINT)quality + 1 : 0;
  // The other types carry their sample count as their value, so the number is used as it is, and a
  // quality other than 0 is refused.
  return (UINT)type <= most && quality == 0 ? (UINT)type : 0;
}

// The constructing thread becomes the owner. glReady refuses every other thread, so the GL work
// stays on this one.
Device::Device() { owner_ = std::this_thread::get_id(); }

// The surfaces go first, so that GL names queued by their release can still be deleted by the
// glReady call below while the context exists. The context goes next, and last the window it was
// made on, if the device created that window.
Device::~Device() {
  if (backBuffer_) backBuffer_->Release();
  if (autoDepth_) autoDepth_->Release();
  if (context_ && glReady()) {
    for (auto& p : programs_) glDeleteProgram(p.second.gl);
    if (nullPixel_) glDeleteShader(nullPixel_);
    if (presentProgram_) glDeleteProgram(presentProgram_);
    if (presentSampler_) glDeleteSamplers(1, &presentSampler_);
    if (presentVao_) glDeleteVertexArrays(1, &presentVao_);
    // The blit and read framebuffers are made at their first use and may still be 0. GL ignores
    // the name 0 when deleting, so no test is needed.
    GLuint fbos[3] = {fbo_, blitFbo_, readFbo_};
    glDeleteFramebuffers(3, fbos);
    glDeleteVertexArrays(1, &vao_);
    glDeleteSamplers(kSamplers, samplers_);
    GLuint bufs[2] = {upVbo_, upIbo_};
    glDeleteBuffers(2, bufs);
    SDL_GL_MakeCurrent(window, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (ownWindow_ && window) SDL_DestroyWindow(window);
}

UINT Device::Release() {
  // The count is held in a local because the member is gone once the object has deleted itself.
  UINT n = --refs_;
  if (n == 0) delete this;
  return n;
}

// Sets up in a fixed order: window, context, the GL objects that live as long as the device, then
// Reset for everything that depends on the presentation parameters. After a failure, what was
// already made stays in the members for the destructor.
HRESULT Device::init(HWND win, D3DPRESENT_PARAMETERS* p) {
  window = win;
  // Without a window from the caller the device draws to a hidden one of its own. The size is
  // raised to at least 1x1, since the parameters may still hold zeros that Reset has not filled
  // in.
  if (!window) {
    window = SDL_CreateWindow("", 0, 0, std::max<UINT>(p->BackBufferWidth, 1), std::max<UINT>(p->BackBufferHeight, 1),
                              SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) return D3DERR_NOTAVAILABLE;
    ownWindow_ = true;
  }
  // SDL reads these attributes when it creates the context, so they have to be set before that
  // call.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  context_ = SDL_GL_CreateContext(window);
  if (!context_) return D3DERR_NOTAVAILABLE;
  if (SDL_GL_MakeCurrent(window, context_)) return D3DERR_NOTAVAILABLE;
  glGenVertexArrays(1, &vao_);
  // A core profile context has no default vertex array object and cannot draw without one, so this
  // one stays bound. drawToWindow binds it again after using its own.
  glBindVertexArray(vao_);
  glGenFramebuffers(1, &fbo_);
  glGenSamplers(kSamplers, samplers_);
  // A bound sampler object overrides the sampling parameters of whatever texture is on its unit,
  // so filtering and wrapping belong to the unit, as in Direct3D, and not to the texture.
  for (UINT i = 0; i < kSamplers; i++) glBindSampler(i, samplers_[i]);
  glGenBuffers(1, &upVbo_);
  glGenBuffers(1, &upIbo_);
  glFrontFace(GL_CCW);  // GL counter-clockwise here is Direct3D clockwise (rows run downwards)
  // An identity ramp first, so that GetGammaRamp has a sensible answer where SDL cannot read the
  // window's. The factor 257 stretches 8 bits to 16: 128 becomes 32896 and 255 becomes 65535.
  for (int i = 0; i < 256; i++) gamma_.red[i] = gamma_.green[i] = gamma_.blue[i] = (WORD)(i * 257);
  SDL_GetWindowGammaRamp(window, gamma_.red, gamma_.green, gamma_.blue);
  // Reset calls glReady and creates textures, so the context must already be current here.
  const HRESULT hr = Reset(p);
  if (SUCCEEDED(hr) && !ownWindow_ && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN)) {
    // The shown window is black until the first frame comes (it had shown what lay under it,
    // or a window manager's white).
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    // The window's framebuffer is now bound, and the scissor test and colour mask were changed
    // behind the tracked state. Without these marks the next draw would go to the window or run
    // with the wrong scissor.
    fboBound_ = false;
    dirty_ |= kDirtyScissor | kDirtyColorMask;
  }
  return hr;
}

// The gate before GL work: true only on the owner thread with this device's context current. It
// also deletes the GL names queued meanwhile, which is why deleteTexture and deleteBuffer call it
// just for that effect.
bool Device::glReady() {
  if (!onOwner() || !context_) return false;
  if (SDL_GL_GetCurrentContext() != context_) {
    if (SDL_GL_MakeCurrent(window, context_)) return false;
    // After a switch of contexts the framebuffer binding is not relied on; applyTargets will bind
    // and attach again.
    fboBound_ = false;
  }
  if (!deadTextures_.empty()) {
    glDeleteTextures((GLsizei)deadTextures_.size(), deadTextures_.data());
    deadTextures_.clear();
  }
  if (!deadBuffers_.empty()) {
    glDeleteBuffers((GLsizei)deadBuffers_.size(), deadBuffers_.data());
    deadBuffers_.clear();
  }
  for (GLuint p : deadPrograms_) glDeleteProgram(p);
  deadPrograms_.clear();
  for (GLuint s : deadShaders_) glDeleteShader(s);
  deadShaders_.clear();
  return true;
}

// May be called on a thread where the context is not current, so the name is only queued. On the
// owner thread it is deleted at once, elsewhere it waits for the next glReady. The mutex is
// recursive, so a device method that already holds it can end up here.
void Device::deleteTexture(GLuint name) {
  Guard g(mutex);
  deadTextures_.push_back(name);
  if (onOwner()) glReady();
}

void Device::deleteBuffer(GLuint name) {
  Guard g(mutex);
  deadBuffers_.push_back(name);
  if (onOwner()) glReady();
}

// Clears the device's raw pointers to a storage that is going away. targets_ and depth_ hold no
// reference of their own, so without this they would dangle. Each texture unit that loses its
// texture gets its bit set: unit 3 sets 0x8.
void Device::forgetStorage(Storage* st) {
  for (UINT i = 0; i < kSamplers; i++)
    if (textureStorage_[i] == st) textures_[i] = nullptr, textureStorage_[i] = nullptr, textureDirty_ |= 1u << i;
  for (Surface*& t : targets_)
    if (t && t->st == st) t = nullptr, dirty_ |= kDirtyTargets;
  if (depth_ && depth_->st == st) depth_ = nullptr, dirty_ |= kDirtyTargets;
}

void Device::forgetBuffer(Buffer* b) {
  // One buffer may feed several streams, so the loop goes through all of them and does not stop at
  // the first match.
  for (Stream& s : streams_)
    if (s.buffer == b) s.buffer = nullptr, dirty_ |= kDirtyVertex;
  if (indices_ == b) indices_ = nullptr;
}

void Device::forgetDecl(VertexDecl* d) {
  if (decl_ == d) decl_ = nullptr, dirty_ |= kDirtyVertex;
}

// Made at first use. Asking for it also clears fboBound_, because the caller is about to bind it
// in place of fbo_, and applyTargets must then not take its early return.
GLuint Device::blitFbo() {
  if (!blitFbo_) glGenFramebuffers(1, &blitFbo_);
  fboBound_ = false;
  return blitFbo_;
}

// Separate from blitFbo so that StretchRect can have a source and a destination bound at once. It
// clears fboBound_ for the same reason.
GLuint Device::readFbo() {
  if (!readFbo_) glGenFramebuffers(1, &readFbo_);
  fboBound_ = false;
  return readFbo_;
}

void Device::attach(GLenum fboTarget, GLenum attachment, Surface* s) {
  if (!s || !s->st->gpuBacked()) {
    // Attaching texture 0 detaches whatever was there. GL then ignores the texture target and
    // level, so this also serves for multisampled surfaces and cube faces.
    glFramebufferTexture2D(fboTarget, attachment, GL_TEXTURE_2D, 0, 0);
    return;
  }
  // The texture must exist before syncGpu can bring this sub-image up to date, and both come
  // before attaching, so that drawing or copying starts from current contents.
  s->st->ensureGL();
  s->st->syncGpu(s->index);
  glFramebufferTexture2D(fboTarget, attachment, s->st->faceTarget(s->face()), s->st->gl, (GLint)s->level());
}

// ---------------------------------------------------------------- device-wide

HRESULT Device::GetDeviceCaps(D3DCAPS9* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  FillCaps(caps);
  return D3D_OK;
}

HRESULT Device::GetDisplayMode(UINT, D3DDISPLAYMODE* mode) {
  if (!mode) return D3DERR_INVALIDCALL;
  // SDL reports failure with a negative index or a nonzero result. If the window's own display
  // gives no usable mode, the desktop mode is taken, from display 0 when the window is on none.
  int index = SDL_GetWindowDisplayIndex(window);
  SDL_DisplayMode m;
  if (index < 0 || SDL_GetCurrentDisplayMode(index, &m) || m.w <= 0 || m.h <= 0) {
    if (SDL_GetDesktopDisplayMode(index < 0 ? 0 : index, &m)) return D3DERR_NOTAVAILABLE;
  }
  *mode = {(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8};
  return D3D_OK;
}

// Replaces the back buffer and the automatic depth surface. The old ones are released before the
// new parameters are checked, so a failure does not bring them back. The caller must already have
// cleared targets_ and depth_, which may point at them.
HRESULT Device::makeBackBuffer(const D3DPRESENT_PARAMETERS& p, UINT samples) {
  if (backBuffer_) backBuffer_->Release(), backBuffer_ = nullptr;
  if (autoDepth_) autoDepth_->Release(), autoDepth_ = nullptr;
  const FormatInfo* f = FindFormat(p.BackBufferFormat);
  if (!f || (p.BackBufferFormat != D3DFMT_X8R8G8B8 && p.BackBufferFormat != D3DFMT_A8R8G8B8))
    return D3DERR_INVALIDCALL;
  const AdapterInfo& a = Adapter();
  if (p.BackBufferWidth > (UINT)a.maxTexture || p.BackBufferHeight > (UINT)a.maxTexture) return D3DERR_INVALIDCALL;
  Storage* st = SurfaceStorage(this, f, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, p.BackBufferWidth,
                               p.BackBufferHeight, samples);
  backBuffer_ = new Surface(this, st, true, nullptr, 0, true);
  // The texture is made now and not at first use, so that a lack of video memory is reported by
  // Reset itself.
  if (!st->ensureGL()) return D3DERR_OUTOFVIDEOMEMORY;
  if (p.EnableAutoDepthStencil) {
    const FormatInfo* df = FindFormat(p.AutoDepthStencilFormat);
    if (!df || !df->depth) return D3DERR_INVALIDCALL;
    // Depth gets the same size and sample count as the back buffer; GL does not accept a
    // framebuffer whose attachments differ in samples.
    Storage* ds = SurfaceStorage(this, df, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, p.BackBufferWidth,
                                 p.BackBufferHeight, samples);
    autoDepth_ = new Surface(this, ds, true, nullptr, 0, true);
    if (!ds->ensureGL()) return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D_OK;
}

namespace {

// The window that owns the screen has the keyboard (without a window manager nobody would
// give it the focus).
void TakeFocus(SDL_Window* window) {
  // Acts only on a window that is shown and does not have the focus yet, so repeated calls do
  // nothing more.
  const Uint32 flags = SDL_GetWindowFlags(window);
  if ((flags & SDL_WINDOW_SHOWN) && !(flags & (SDL_WINDOW_HIDDEN | SDL_WINDOW_INPUT_FOCUS)))
    SDL_SetWindowInputFocus(window);
}

}  // namespace

// Brings the window in line with the parameters in one of three ways: a frameless window over the
// desktop, a real mode switch, or leaving a full screen that this device had entered.
void Device::applyWindowMode(const D3DPRESENT_PARAMETERS& p) {
  // Everything but the immediate interval waits for one vertical blank; longer intervals are
  // treated as one.
  SDL_GL_SetSwapInterval(p.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  if (ownWindow_) return;
  Uint32 flags = SDL_GetWindowFlags(window);
  int display = SDL_GetWindowDisplayIndex(window);
  if (display < 0) display = 0;
  SDL_DisplayMode desktop{};
  SDL_Rect bounds{};
  // A 1920x1080 back buffer on a 1920x1080 desktop takes the frameless path, while 1280x720 there
  // takes the mode switch. If SDL cannot report the desktop, the mode switch is taken too.
  const bool coversDesktop = !p.Windowed && SDL_GetDesktopDisplayMode(display, &desktop) == 0 &&
                             SDL_GetDisplayBounds(display, &bounds) == 0 && desktop.w == (int)p.BackBufferWidth &&
                             desktop.h == (int)p.BackBufferHeight;
  if (coversDesktop) {
    // Full screen at the desktop's size is a frameless window over the whole display. SDL's
    // full-screen states leave the window's real size to the window manager: without one the
    // window would keep its old size while SDL reports the new one, showing a corner of the
    // picture with the pointer off by the difference.
    if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
    SDL_SetWindowBordered(window, SDL_FALSE);
    SDL_SetWindowSize(window, bounds.w, bounds.h);
    SDL_SetWindowPosition(window, bounds.x, bounds.y);
    TakeFocus(window);
    // No SDL full-screen state is in force here, so there is none for a later windowed Reset to
    // undo.
    deviceFullscreen_ = false;
  } else if (!p.Windowed) {
    // Full screen in a smaller mode: SDL switches the display and, again, leaves the window's
    // size to a window manager. The window is given the mode's size at the display's corner
    // while it is not full screen (SDL resizes no full-screen window), then made full screen
    // in the mode; the window and the mode agree with or without a window manager.
    SDL_DisplayMode m{}, now{};
    m.w = (int)p.BackBufferWidth;
    m.h = (int)p.BackBufferHeight;
    // A rate of 0 leaves the choice to SDL, and the test below then accepts whatever rate is set.
    m.refresh_rate = (int)p.FullScreen_RefreshRateInHz;
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // SDL's desktop full screen contains the plain full-screen bit plus another one. Masking with
    // the wider value and comparing with the narrower accepts only a real mode switch. When mode,
    // rate and window size all match, a Reset leaves the display alone and does not switch it
    // again.
    const bool already = (flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN &&
                         SDL_GetWindowDisplayMode(window, &now) == 0 && now.w == m.w && now.h == m.h &&
                         (!m.refresh_rate || now.refresh_rate == m.refresh_rate) && w == m.w && h == m.h;
    if (!already) {
      if (flags & SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
      SDL_GetDisplayBounds(display, &bounds);
      SDL_SetWindowBordered(window, SDL_FALSE);
      SDL_SetWindowSize(window, m.w, m.h);
      SDL_SetWindowPosition(window, bounds.x, bounds.y);
      // SDL enters the mode stored for the window, so it must be set before the window goes full
      // screen.
      SDL_SetWindowDisplayMode(window, &m);
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN);
    }
    TakeFocus(window);
    deviceFullscreen_ = true;
  } else if (deviceFullscreen_) {
    // A window made full screen by someone else (a display-mode switch of the program)
    // stays so while the device is windowed.
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) SDL_SetWindowFullscreen(window, 0);
    deviceFullscreen_ = false;
  }
}

// Also writes to the caller's structure: an unknown format, a zero size and a zero buffer count
// are replaced with the values used. The parameters are stored in params_ only once the new
// buffers exist.
HRESULT Device::Reset(D3DPRESENT_PARAMETERS* p) {
  Guard g(mutex);
  if (!p || !glReady()) return D3DERR_INVALIDCALL;
  const UINT samples = SampleCount(p->MultiSampleType, p->MultiSampleQuality);
  // Here a count of 0 can only mean that the requested multisampling is not to be had. This is
  // checked before the old buffers are given up.
  if (p->MultiSampleType != D3DMULTISAMPLE_NONE && !samples) return D3DERR_INVALIDCALL;
  if (p->BackBufferFormat == D3DFMT_UNKNOWN) p->BackBufferFormat = D3DFMT_X8R8G8B8;
  if (p->BackBufferWidth == 0 || p->BackBufferHeight == 0) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // Each dimension is filled in on its own: a width of 800 with a height of 0 keeps the 800 and
    // takes the height from the window.
    if (!p->BackBufferWidth) p->BackBufferWidth = (UINT)std::max(w, 1);
    if (!p->BackBufferHeight) p->BackBufferHeight = (UINT)std::max(h, 1);
  }
  if (!p->BackBufferCount) p->BackBufferCount = 1;
  // These are raw pointers without a reference, and makeBackBuffer is about to release the
  // surfaces they may point to.
  for (Surface*& t : targets_) t = nullptr;
  depth_ = nullptr;
  HRESULT hr = makeBackBuffer(*p, samples);
  if (FAILED(hr)) return hr;
  params_ = *p;
  applyWindowMode(*p);
  // Runs before the targets, viewport and scissor are assigned, so the values given below are the
  // ones that stand.
  defaultStates();
  targets_[0] = backBuffer_;
  depth_ = autoDepth_;
  viewport_ = {0, 0, p->BackBufferWidth, p->BackBufferHeight, 0.0f, 1.0f};
  scissor_ = {0, 0, (LONG)p->BackBufferWidth, (LONG)p->BackBufferHeight};
  inScene_ = false;
  stats.resets++;
  return D3D_OK;
}

// Shows the whole back buffer stretched over the whole window; the rectangles, the other window
// and the dirty region are ignored. The draw in drawToWindow is tried first, and the framebuffer
// blit serves when that returns false.
HRESULT Device::Present(const RECT*, const RECT*, HWND, const void*) {
  Guard g(mutex);
  if (!glReady() || !backBuffer_) return D3DERR_INVALIDCALL;
  Storage* st = backBuffer_->st;
  st->ensureGL();
  st->syncGpu(0);
  const GLuint from = st->readable();  // a multisampled back buffer is resolved first
  int dw = 0, dh = 0;
  SDL_GL_GetDrawableSize(window, &dw, &dh);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDrawBuffer(GL_BACK);
  // Scissor and colour mask would cut both the draw and the blit, so they are opened for either
  // path and marked for the next draw to set again.
  glDisable(GL_SCISSOR_TEST);
  dirty_ |= kDirtyScissor;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  dirty_ |= kDirtyColorMask;
  if (!drawToWindow(from, st->w, st->h, dw, dh)) {
    // At equal sizes each pixel maps to exactly one pixel and no filter is wanted. A 1280x720
    // buffer in a 1920x1080 window is smoothed.
    GLenum filter = (UINT)dw == st->w && (UINT)dh == st->h ? GL_NEAREST : GL_LINEAR;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Rows of the back buffer run downwards; the window's run upwards.
    glBlitFramebuffer(0, 0, (GLint)st->w, (GLint)st->h, 0, dh, dw, 0, GL_COLOR_BUFFER_BIT, filter);
    // A texture attached to a framebuffer that is not bound keeps its memory even after its name
    // is deleted, so it is detached once the copy is done.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
  }
  SDL_GL_SwapWindow(window);
  // The window's framebuffer is still bound. Clearing this makes applyTargets go back to fbo_
  // before anything else is drawn.
  fboBound_ = false;
  stats.presents++;
  return D3D_OK;
}

// The back buffer reaches the window through a draw with a program of our own, not a
// framebuffer blit: a flipped blit runs on the driver's internal shaders, which a software
// driver compiles anew in every process (some 70 ms of processor time before the first
// frame), while the driver's shader cache keeps a program's compiled code between runs.
// Everything it sets is marked for the next draw. False when the program cannot be made.
bool Device::drawToWindow(GLuint texture, UINT w, UINT h, int windowW, int windowH) {
  // A failed build is remembered and not repeated every frame. An empty window is refused here
  // because the scale below divides by its size.
  if (presentFailed_ || windowW <= 0 || windowH <= 0) return false;
  if (!presentProgram_) {
    // One triangle covers the window without vertex data: vertices 0, 1 and 2 land on (-1,-1),
    // (3,-1) and (-1,3), and clipping cuts it down to the full square.
    static const char* const vsText =
        "#version 330 core\n"
        "void main() {\n"
        "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0);\n"
        "}\n";
    // Rows of the back buffer run downwards; the window's run upwards.
    static const char* const fsText =
        "#version 330 core\n"
        "uniform sampler2D Picture;\n"
        "uniform vec2 Scale;\n"
        "layout(location = 0) out vec4 oC0;\n"
        "void main() {\n"
        "  vec2 uv = gl_FragCoord.xy * Scale;\n"
        "  oC0 = texture(Picture, vec2(uv.x, 1.0 - uv.y));\n"
        "}\n";
    GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
    glShaderSource(shaders[0], 1, &vsText, nullptr);
    glShaderSource(shaders[1], 1, &fsText, nullptr);
    GLuint prog = glCreateProgram();
    for (GLuint sh : shaders) {
      glCompileShader(sh);
      glAttachShader(prog, sh);
    }
    glLinkProgram(prog);
    GLint ok = 0;
    // The compile results are not asked for, since a program with a shader that failed to compile
    // does not link either.
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    for (GLuint sh : shaders) {
      // The linked program keeps its code, so the shader objects can go whether or not the link
      // succeeded.
      glDetachShader(prog, sh);
      glDeleteShader(sh);
    }
    if (!ok) {
      glDeleteProgram(prog);
      presentFailed_ = true;
      return false;
    }
    presentProgram_ = prog;
    glUseProgram(prog);
    // The texture unit is stored in the program, so setting it once after linking is enough. The
    // scale depends on the window and is set for every frame.
    glUniform1i(glGetUniformLocation(prog, "Picture"), (GLint)kScratchUnit);
    presentScale_ = glGetUniformLocation(prog, "Scale");
    glGenSamplers(1, &presentSampler_);
    glGenVertexArrays(1, &presentVao_);  // no arrays: the corners come from the vertex index
    glSamplerParameteri(presentSampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(presentSampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  // Pixel for pixel when the sizes agree, else filtered as the blit would.
  const GLint filter = (UINT)windowW == w && (UINT)windowH == h ? GL_NEAREST : GL_LINEAR;
  // Set on every call, as the window may have been resized since the last frame. The sampler
  // object wins over the texture's own filter settings, which therefore stay untouched.
  glSamplerParameteri(presentSampler_, GL_TEXTURE_MIN_FILTER, filter);
  glSamplerParameteri(presentSampler_, GL_TEXTURE_MAG_FILTER, filter);
  glUseProgram(presentProgram_);
  // Another program is in use now, so the remembered one no longer describes the GL state.
  current_ = nullptr;
  // In a window 100 pixels high the lowest row has its centre at 0.5, which scales to 0.005. The
  // shader turns that into 0.995, the last row of the back buffer.
  glUniform2f(presentScale_, 1.0f / (float)windowW, 1.0f / (float)windowH);
  glActiveTexture(GL_TEXTURE0 + kScratchUnit);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindSampler(kScratchUnit, presentSampler_);
  glViewport(0, 0, windowW, windowH);
  // These states may be left over from the program's last draw, and each could hide or alter the
  // picture. The marks below cover them so that the next draw sets them again.
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_CULL_FACE);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  // The vertex shader writes no clip distances, and with a clip plane enabled the result would be
  // undefined.
  for (UINT i = 0; i < 6; i++) glDisable(GL_CLIP_DISTANCE0 + i);
  glBindVertexArray(presentVao_);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  // The device's own vertex array goes back in place, since the other drawing code expects it to
  // be bound.
  glBindVertexArray(vao_);
  glBindSampler(kScratchUnit, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  dirty_ |= kDirtyBlend | kDirtyDepth | kDirtyStencil | kDirtyRaster | kDirtyClip | kDirtyViewport;
  return true;
}

// There is one swap chain with one back buffer, so other indices are refused. The surface comes
// with a reference that the caller has to release.
HRESULT Device::GetBackBuffer(UINT swapChain, UINT index, DWORD, IDirect3DSurface9** surface) {
  Guard g(mutex);
  if (!surface || swapChain != 0 || index != 0 || !backBuffer_) return D3DERR_INVALIDCALL;
  backBuffer_->AddRef();
  *surface = backBuffer_;
  return D3D_OK;
}

void Device::SetGammaRamp(UINT, DWORD, const D3DGAMMARAMP* ramp) {
  Guard g(mutex);
  if (!ramp) return;
  // Kept even when SDL refuses the ramp, so GetGammaRamp returns what was last set and not what
  // the screen shows.
  gamma_ = *ramp;
  SDL_SetWindowGammaRamp(window, gamma_.red, gamma_.green, gamma_.blue);  // may be refused (no failure)
}

void Device::GetGammaRamp(UINT, D3DGAMMARAMP* ramp) {
  Guard g(mutex);
  if (ramp) *ramp = gamma_;
}

// ---------------------------------------------------------------- creation

HRESULT Device::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IDirect3DTexture9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* f = FindFormat(format);
  const AdapterInfo& a = Adapter();
  if (!f || !w || !h || w > (UINT)a.maxTexture || h > (UINT)a.maxTexture || !(f->caps & kCapTexture))
    return D3DERR_INVALIDCALL;
  bool rt = usage & D3DUSAGE_RENDERTARGET, ds = usage & D3DUSAGE_DEPTHSTENCIL;
  // Render targets and depth textures are accepted in the default pool only.
  if ((rt || ds) && pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
  if (rt && (!(f->caps & kCapRenderTarget) || f->depth)) return D3DERR_INVALIDCALL;
  // Works both ways: a depth format needs the depth usage, and the depth usage needs a depth
  // format.
  if (ds != f->depth) return D3DERR_INVALIDCALL;
  // A format with no bytes per pixel has no CPU contents to fill it from, so it is of use only as
  // a render target.
  if (!f->bytes && !rt) return D3DERR_INVALIDCALL;
  UINT full = FullChain(w, h, 1);
  // For 256x64 the full chain is 9 levels. A request for 0 or 12 gives 9, or 1 for a target, while
  // a request for 3 is kept for either.
  if (levels == 0 || levels > full) levels = (rt || ds) ? 1 : full;
  Storage* st = new Storage(this, f, Kind::Tex2D, pool, usage, w, h, 1, levels);
  *out = new Texture(this, st);
  return D3D_OK;
}

HRESULT Device::CreateVolumeTexture(UINT w, UINT h, UINT d, UINT levels, DWORD usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DVolumeTexture9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* f = FindFormat(format);
  const AdapterInfo& a = Adapter();
  if (!f || !w || !h || !d || w > (UINT)a.max3D || h > (UINT)a.max3D || d > (UINT)a.max3D ||
      !(f->caps & kCapVolume) || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
    return D3DERR_INVALIDCALL;
  // Depth counts as an edge as well: 16x16x64 has 7 levels, because the depth takes that many
  // halvings.
  UINT full = FullChain(w, h, d);
  if (levels == 0 || levels > full) levels = full;
  Storage* st = new Storage(this, f, Kind::Volume, pool, usage, w, h, d, levels);
  *out = new VolumeTexture(this, st);
  return D3D_OK;
}

HRESULT Device::CreateCubeTexture(UINT edge, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DCubeTexture9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* f = FindFormat(format);
  const AdapterInfo& a = Adapter();
  // Depth formats and depth usage are both refused for cubes, so unlike CreateTexture no matching
  // of the two is needed.
  if (!f || !edge || edge > (UINT)a.maxCube || !(f->caps & kCapCube) || f->depth ||
      (usage & D3DUSAGE_DEPTHSTENCIL))
    return D3DERR_INVALIDCALL;
  bool rt = usage & D3DUSAGE_RENDERTARGET;
  if (rt && (pool != D3DPOOL_DEFAULT || !(f->caps & kCapRenderTarget))) return D3DERR_INVALIDCALL;
  UINT full = FullChain(edge, edge, 1);
  if (levels == 0 || levels > full) levels = rt ? 1 : full;
  Storage* st = new Storage(this, f, Kind::Cube, pool, usage, edge, edge, 1, levels);
  *out = new CubeTexture(this, st);
  return D3D_OK;
}

// One Buffer class serves vertices and indices, told apart by the flag in its constructor. It has
// both interfaces as bases, so the cast picks the one the caller's pointer must refer to.
HRESULT Device::CreateVertexBuffer(UINT length, DWORD usage, DWORD, D3DPOOL pool, IDirect3DVertexBuffer9** out,
                                   HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!length || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  *out = static_cast<IDirect3DVertexBuffer9*>(new Buffer(this, false, length, usage, D3DFMT_UNKNOWN, pool));
  return D3D_OK;
}

HRESULT Device::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DIndexBuffer9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // An index buffer has its index size fixed at creation, so only the 16-bit and 32-bit formats
  // pass.
  if (!length || pool == D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
    return D3DERR_INVALIDCALL;
  *out = static_cast<IDirect3DIndexBuffer9*>(new Buffer(this, true, length, usage, format, pool));
  return D3D_OK;
}

// The common end of the three surface creators. They have already set the result to null and
// checked the format and samples, so only the size is left to check here.
static HRESULT MakeSurface(Device* dev, UINT w, UINT h, const FormatInfo* f, D3DPOOL pool, DWORD usage,
                           IDirect3DSurface9** out, UINT samples = 0) {
  const AdapterInfo& a = Adapter();
  if (!w || !h || w > (UINT)a.maxTexture || h > (UINT)a.maxTexture) return D3DERR_INVALIDCALL;
  Storage* st = SurfaceStorage(dev, f, pool, usage, w, h, samples);
  *out = new Surface(dev, st, true, nullptr, 0, false);
  return D3D_OK;
}

HRESULT Device::CreateRenderTarget(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality, BOOL,
                                   IDirect3DSurface9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* f = FindFormat(format);
  if (!f || !(f->caps & kCapRenderTarget)) return D3DERR_INVALIDCALL;
  const UINT samples = SampleCount(ms, quality);
  // Multisampling that cannot be had is reported as not available, not as a bad call. A format
  // without a GL internal format cannot be multisampled and falls under the same answer.
  if (ms != D3DMULTISAMPLE_NONE && (!samples || !f->internal)) return D3DERR_NOTAVAILABLE;
  return MakeSurface(this, w, h, f, D3DPOOL_DEFAULT, D3DUSAGE_RENDERTARGET, out, samples);
}

HRESULT Device::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms, DWORD quality,
                                          BOOL, IDirect3DSurface9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* f = FindFormat(format);
  if (!f || !f->depth) return D3DERR_INVALIDCALL;
  const UINT samples = SampleCount(ms, quality);
  if (ms != D3DMULTISAMPLE_NONE && !samples) return D3DERR_NOTAVAILABLE;
  return MakeSurface(this, w, h, f, D3DPOOL_DEFAULT, D3DUSAGE_DEPTHSTENCIL, out, samples);
}

HRESULT Device::CreateOffscreenPlainSurface(UINT w, UINT h, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DSurface9** out, HANDLE*) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const FormatInfo* f = FindFormat(format);
  // Excludes depth formats, formats without bytes in memory, and the managed pool.
  if (!f || !f->bytes || f->depth || pool == D3DPOOL_MANAGED) return D3DERR_INVALIDCALL;
  return MakeSurface(this, w, h, f, pool, 0, out);
}

// ---------------------------------------------------------------- copies

HRESULT Device::UpdateSurface(IDirect3DSurface9* src9, const RECT* srcRect, IDirect3DSurface9* dst9,
                              const POINT* point) {
  Guard g(mutex);
  if (!src9 || !dst9) return D3DERR_INVALIDCALL;
  Surface *src = AsSurface(src9), *dst = AsSurface(dst9);
  if (src->st->fmt != dst->st->fmt || src->st->pool != D3DPOOL_SYSTEMMEM || SameSub(src, dst) || dst->st->samples)
    return D3DERR_INVALIDCALL;
  RECT r = srcRect ? *srcRect : RECT{0, 0, (LONG)src->width(), (LONG)src->height()};
  // Without a point the block keeps its place: a source rectangle starting at (16,8) lands at
  // (16,8) in the destination.
  POINT p = point ? *point : POINT{r.left, r.top};
  if (!point && !srcRect) p = {0, 0};
  if (r.left < 0 || r.top < 0 || r.right > (LONG)src->width() || r.bottom > (LONG)src->height() ||
      r.left >= r.right || r.top >= r.bottom || p.x < 0 || p.y < 0 ||
      p.x + (r.right - r.left) > (LONG)dst->width() || p.y + (r.bottom - r.top) > (LONG)dst->height())
    return D3DERR_INVALIDCALL;
  const FormatInfo* f = src->st->fmt;
  // Compressed formats store blocks of 4x4 pixels, so a copy can start only at multiples of 4.
  // Joining the coordinates with OR tests all four at once: 8, 4, 0 and 12 pass, and a single 6
  // fails.
  if (f->block && ((r.left | r.top | p.x | p.y) & 3)) return D3DERR_INVALIDCALL;
  // The destination is brought up to date as well, because only part of it may be overwritten and
  // the rest of its CPU copy has to be current.
  if (!src->st->syncCpu(src->index) || !dst->st->syncCpu(dst->index)) return D3DERR_INVALIDCALL;
  UINT sp = src->st->pitch(src->level()), dp = dst->st->pitch(dst->level());
  UINT div = f->block ? 4 : 1;
  UINT rowBytes = D3D9GlRowPitch(f->format, (UINT)(r.right - r.left));
  UINT rowCount = D3D9GlRowCount(f->format, (UINT)(r.bottom - r.top));
  // For block formats f->bytes is the size of a block and the pitch is that of a row of blocks.
  // The corner (8,4) is thus one pitch down and two blocks along.
  const uint8_t* s = src->st->subs[src->index].cpu.data() + (r.top / div) * sp + (r.left / div) * f->bytes;
  uint8_t* d = dst->st->subs[dst->index].cpu.data() + (p.y / div) * dp + (p.x / div) * f->bytes;
  for (UINT y = 0; y < rowCount; y++) memcpy(d + (size_t)y * dp, s + (size_t)y * sp, rowBytes);
  // The texture is now out of date. If it cannot be uploaded here, off the owner thread or before
  // it exists, this mark leaves the work to a later syncGpu.
  dst->st->subs[dst->index].gpuValid = false;
  if (glReady() && dst->st->gl) dst->st->syncGpu(dst->index);
  return D3D_OK;
}

// Copies a whole target into a surface that has no GPU side. Format and size must match exactly,
// so the stored bytes can be taken over as they are; a multisampled target is refused.
HRESULT Device::GetRenderTargetData(IDirect3DSurface9* rt9, IDirect3DSurface9* dst9) {
  Guard g(mutex);
  if (!rt9 || !dst9) return D3DERR_INVALIDCALL;
  Surface *rt = AsSurface(rt9), *dst = AsSurface(dst9);
  if (rt->st->fmt != dst->st->fmt || rt->width() != dst->width() || rt->height() != dst->height() ||
      dst->st->gpuBacked() || !rt->st->fmt->bytes || rt->st->samples)
    return D3DERR_INVALIDCALL;
  // Has to come first: the target's newest contents may be on the GPU only, and the copy below
  // reads its CPU bytes.
  if (!rt->st->syncCpu(rt->index)) return D3DERR_INVALIDCALL;
  Sub& d = dst->st->subs[dst->index];
  d.cpu = rt->st->subs[rt->index].cpu;
  d.cpuValid = true;
  d.gpuValid = false;
  return D3D_OK;
}

// Runs wholly on the GPU, so both surfaces must be backed by textures. Depth goes only to depth of
// the same format, and compressed formats are refused.
HRESULT Device::StretchRect(IDirect3DSurface9* src9, const RECT* srcRect, IDirect3DSurface9* dst9,
                            const RECT* dstRect, D3DTEXTUREFILTERTYPE filter) {
  Guard g(mutex);
  if (!src9 || !dst9 || !glReady()) return D3DERR_INVALIDCALL;
  Surface *src = AsSurface(src9), *dst = AsSurface(dst9);
  const FormatInfo *sf = src->st->fmt, *df = dst->st->fmt;
  if (SameSub(src, dst) || !src->st->gpuBacked() || !dst->st->gpuBacked() || sf->depth != df->depth ||
      sf->block || df->block || (sf->depth && sf != df))
    return D3DERR_INVALIDCALL;
  RECT s = srcRect ? *srcRect : RECT{0, 0, (LONG)src->width(), (LONG)src->height()};
  RECT d = dstRect ? *dstRect : RECT{0, 0, (LONG)dst->width(), (LONG)dst->height()};
  // Empty and reversed rectangles are refused along with those reaching outside the surface, so
  // the blit never mirrors.
  auto bad = [](const RECT& r, Surface* x) {
    return r.left < 0 || r.top < 0 || r.right > (LONG)x->width() || r.bottom > (LONG)x->height() ||
           r.left >= r.right || r.top >= r.bottom;
  };
  if (bad(s, src) || bad(d, dst)) return D3DERR_INVALIDCALL;
  // Into a multisampled surface only from one of the same samples, pixel for pixel.
  const UINT ss = src->st->samples, ds = dst->st->samples;
  const bool sameRects = s.left == d.left && s.top == d.top && s.right == d.right && s.bottom == d.bottom;
  if (ds && (ss != ds || !sameRects)) return D3DERR_INVALIDCALL;
  // Both textures are made before the framebuffers are bound below, the same order that
  // applyTargets keeps.
  if (!src->st->ensureGL() || !dst->st->ensureGL()) return D3DERR_INVALIDCALL;
  GLenum att = sf->depth ? (sf->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT) : GL_COLOR_ATTACHMENT0;
  GLbitfield mask = sf->depth ? (GL_DEPTH_BUFFER_BIT | (sf->stencil ? GL_STENCIL_BUFFER_BIT : 0)) : GL_COLOR_BUFFER_BIT;
  // A multisampled source is resolved first (its samples averaged), then copied.
  const GLuint resolved = ss && !ds ? src->st->readable() : 0;
  // The getter runs first and clears fboBound_, so the next draw returns to fbo_ even though this
  // function leaves its own framebuffers bound.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo());
  if (resolved)
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, GL_TEXTURE_2D, resolved, 0);
  else
    attach(GL_READ_FRAMEBUFFER, att, src);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo());
  attach(GL_DRAW_FRAMEBUFFER, att, dst);
  if (!sf->depth) {
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
  }
  glDisable(GL_SCISSOR_TEST);
  dirty_ |= kDirtyScissor;
  // GL allows only the nearest filter when depth or stencil is copied. A blit has no anisotropic
  // filter, so that request becomes linear.
  GLenum glFilter = (filter == D3DTEXF_LINEAR || filter == D3DTEXF_ANISOTROPIC) && !sf->depth ? GL_LINEAR : GL_NEAREST;
  glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask, glFilter);
  glFramebufferTexture2D(GL_READ_FRAMEBUFFER, att, GL_TEXTURE_2D, 0, 0);
  attach(GL_DRAW_FRAMEBUFFER, att, nullptr);
  // The destination's GPU copy is now the newest one, and a later syncCpu must know to read it
  // back.
  dst->st->gpuWritten(dst->index);
  stats.stretchRects++;
  return D3D_OK;
}

// Fills by a GPU clear when the surface has a texture side and this is the owner thread. Otherwise
// it writes the CPU copy, which works for four 32-bit formats only.
HRESULT Device::ColorFill(IDirect3DSurface9* s9, const RECT* rect, D3DCOLOR color) {
  Guard g(mutex);
  if (!s9) return D3DERR_INVALIDCALL;
  Surface* s = AsSurface(s9);
  const FormatInfo* f = s->st->fmt;
  if (f->depth || f->block || !f->bytes) return D3DERR_INVALIDCALL;
  RECT r = rect ? *rect : RECT{0, 0, (LONG)s->width(), (LONG)s->height()};
  if (r.left < 0 || r.top < 0 || r.right > (LONG)s->width() || r.bottom > (LONG)s->height() || r.left > r.right ||
      r.top > r.bottom)
    return D3DERR_INVALIDCALL;
  stats.colorFills++;
  // A target is made at its first use, cleared to zero: filling a whole one not made yet with
  // zero changes nothing (the renderer clears all its targets when it makes them).
  const Sub& unmade = s->st->subs[s->index];
  if (!s->st->gl && s->st->renderable() && s->st->gpuBacked() && color == 0 && !unmade.cpuValid && !unmade.gpuValid &&
      r.left == 0 && r.top == 0 && r.right == (LONG)s->width() && r.bottom == (LONG)s->height())
    return D3D_OK;
  if (s->st->gpuBacked() && glReady()) {
    if (!s->st->ensureGL()) return D3DERR_INVALIDCALL;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, blitFbo());
    attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, s);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // A clear covers the whole attachment unless the scissor limits it, so the scissor rectangle
    // is what confines the fill. The colour mask applies to clears as well and has to be open.
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glColorMaski(0, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    float c[4];
    ColorFloats(color, c);
    glClearBufferfv(GL_COLOR, 0, c);
    attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, nullptr);
    dirty_ |= kDirtyScissor | kDirtyColorMask;
    s->st->gpuWritten(s->index);
    return D3D_OK;
  }
  // CPU copy: the 32-bit colour formats.
  DWORD v;
  // The A8B8G8R8 formats have red and blue exchanged: 0x11223344 keeps alpha and green as
  // 0x11003300, red moves to the low byte and blue up, giving 0x11443322.
  if (f->format == D3DFMT_A8R8G8B8 || f->format == D3DFMT_X8R8G8B8)
    v = color;
  else if (f->format == D3DFMT_A8B8G8R8 || f->format == D3DFMT_X8B8G8R8)
    v = (color & 0xFF00FF00u) | ((color >> 16) & 0xFF) | ((color & 0xFF) << 16);
  else
    return D3DERR_INVALIDCALL;
  // The rectangle may cover only part of the surface, so the other pixels have to be current
  // before the CPU copy is declared the newest.
  if (!s->st->syncCpu(s->index)) return D3DERR_INVALIDCALL;
  Sub& sub = s->st->subs[s->index];
  UINT pitch = s->st->pitch(s->level());
  for (LONG y = r.top; y < r.bottom; y++)
    for (LONG x = r.left; x < r.right; x++) memcpy(sub.cpu.data() + (size_t)y * pitch + (size_t)x * 4, &v, 4);
  sub.gpuValid = false;
  return D3D_OK;
}

// Returns the number of bytes written. If the contents cannot be fetched or do not fit, it returns
// 0 and leaves the buffer untouched.
size_t Device::readSurface(Surface* s, void* out, size_t capacity) {
  Guard g(mutex);
  if (!s->st->syncCpu(s->index)) return 0;
  const std::vector<uint8_t>& cpu = s->st->subs[s->index].cpu;
  if (capacity < cpu.size()) return 0;
  memcpy(out, cpu.data(), cpu.size());
  return cpu.size();
}

// ---------------------------------------------------------------- targets

HRESULT Device::SetRenderTarget(DWORD index, IDirect3DSurface9* s9) {
  Guard g(mutex);
  // Target 0 can be replaced but not removed; null for a higher index empties that slot.
  if (index >= kTargets || (index == 0 && !s9)) return D3DERR_INVALIDCALL;
  Surface* s = AsSurface(s9);
  if (s && !(s->st->usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  stats.renderTargetSets++;
  // No reference is taken, so the pointer is good only while the surface lives; forgetStorage
  // clears it when the storage goes.
  targets_[index] = s;
  dirty_ |= kDirtyTargets;
  // Setting target 0 resets the viewport and scissor to its full size, so a caller wanting others
  // must set them afterwards. The other indices leave both alone.
  if (index == 0) {
    viewport_ = {0, 0, s->width(), s->height(), 0.0f, 1.0f};
    scissor_ = {0, 0, (LONG)s->width(), (LONG)s->height()};
    dirty_ |= kDirtyViewport | kDirtyScissor;
  }
  return D3D_OK;
}

HRESULT Device::GetRenderTarget(DWORD index, IDirect3DSurface9** out) {
  Guard g(mutex);
  if (!out || index >= kTargets) return D3DERR_INVALIDCALL;
  *out = targets_[index];
  // An empty slot is reported as not found, with the caller's pointer already set to null.
  if (!*out) return D3DERR_NOTFOUND;
  targets_[index]->AddRef();
  return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(IDirect3DSurface9* s9) {
  Guard g(mutex);
  Surface* s = AsSurface(s9);
  if (s && !s->st->fmt->depth) return D3DERR_INVALIDCALL;
  stats.depthStencilSets++;
  // Null is accepted and means no depth surface. As with the targets, no reference is taken.
  depth_ = s;
  dirty_ |= kDirtyTargets;
  return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(IDirect3DSurface9** out) {
  Guard g(mutex);
  if (!out) return D3DERR_INVALIDCALL;
  *out = depth_;
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  return D3D_OK;
}

// Makes fbo_ the bound framebuffer with the current targets attached. It returns at once when it
// is still bound and no target has changed, so code that binds another framebuffer must clear
// fboBound_.
bool Device::applyTargets() {
  if (fboBound_ && !(dirty_ & kDirtyTargets)) return true;
  // Targets are made (and cleared) at their first use: before the framebuffer is bound.
  for (Surface* t : targets_)
    if (t && t->st->gpuBacked()) t->st->ensureGL();
  if (depth_) depth_->st->ensureGL();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  GLenum bufs[kTargets];
  for (UINT i = 0; i < kTargets; i++) {
    // A slot that is empty, or whose surface has no GPU side, is detached and its output switched
    // off, so shader output i still goes to target i.
    Surface* t = targets_[i];
    bool has = t && t->st->gpuBacked();
    attach(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, has ? t : nullptr);
    bufs[i] = has ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
  }
  // Depth and stencil are both detached first. A depth-only surface replaces just the depth
  // attachment, and the stencil part of the previous surface would otherwise stay.
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
  if (depth_)
    attach(GL_FRAMEBUFFER, depth_->st->fmt->stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, depth_);
  glDrawBuffers(kTargets, bufs);
  fboBound_ = true;
  dirty_ &= ~kDirtyTargets;
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    // The mark is set again so that the next call tries anew and does not take the early return
    // with an unusable framebuffer.
    dirty_ |= kDirtyTargets;
    return false;
  }
  return true;
}

// Tells the storages behind the bound targets that their GPU copies have changed, so that later
// CPU reads fetch the new contents. Targets without a texture are passed over.
void Device::markTargetsWritten() {
  for (Surface* t : targets_)
    if (t && t->st->gl) t->st->gpuWritten(t->index);
  if (depth_ && depth_->st->gl) depth_->st->gpuWritten(depth_->index);
}

HRESULT Device::BeginScene() {
  Guard g(mutex);
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

// Must pair with BeginScene; a second call in a row fails. The flush only hands the queued
// commands to the driver and does not wait for them.
HRESULT Device::EndScene() {
  Guard g(mutex);
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  if (glReady()) glFlush();
  return D3D_OK;
}

// glClear ignores the viewport but obeys the scissor and the write masks. The area is therefore
// worked out here and given as a scissor rectangle, and the masks are opened for the buffers being
// cleared.
HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  Guard g(mutex);
  if (!glReady() || !applyTargets()) return D3DERR_INVALIDCALL;
  // Asking for depth or stencil that is not there fails the whole call before anything is cleared,
  // the colour included.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depth_) return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !depth_->st->fmt->stencil) return D3DERR_INVALIDCALL;
  // Direct3D clears the viewport (and the scissor rectangle while the test is on),
  // whatever the write masks say.
  RECT base = {(LONG)viewport_.X, (LONG)viewport_.Y, (LONG)(viewport_.X + viewport_.Width),
               (LONG)(viewport_.Y + viewport_.Height)};
  if (rs_[D3DRS_SCISSORTESTENABLE]) {
    base.left = std::max(base.left, scissor_.left), base.top = std::max(base.top, scissor_.top);
    base.right = std::min(base.right, scissor_.right), base.bottom = std::min(base.bottom, scissor_.bottom);
  }
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) {
    float c[4];
    ColorFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    for (UINT i = 0; i < kTargets; i++) glColorMaski(i, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bits |= GL_COLOR_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_ZBUFFER) {
    glDepthMask(GL_TRUE);
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    bits |= GL_DEPTH_BUFFER_BIT;
  }
  if (flags & D3DCLEAR_STENCIL) {
    glStencilMask(0xFF);
    glClearStencil((GLint)(stencil & 0xFF));
    bits |= GL_STENCIL_BUFFER_BIT;
  }
  glEnable(GL_SCISSOR_TEST);
  // With no rectangles the loop runs once over the base area.
  UINT n = rects && count ? count : 1;
  for (UINT i = 0; i < n; i++) {
    RECT r = base;
    if (rects && count) {
      // Each rectangle is cut to the base area: in a 640x480 viewport, one from x 600 to 700 is
      // cleared from 600 to 640.
      r.left = std::max(r.left, rects[i].x1), r.top = std::max(r.top, rects[i].y1);
      r.right = std::min(r.right, rects[i].x2), r.bottom = std::min(r.bottom, rects[i].y2);
    }
    // Nothing is left after cutting. A negative width or height would be a GL error in glScissor.
    if (r.right <= r.left || r.bottom <= r.top) continue;
    glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    glClear(bits);
  }
  // All four are marked whatever the flags were, so the next draw puts back its own scissor and
  // write masks.
  dirty_ |= kDirtyScissor | kDirtyColorMask | kDirtyDepth | kDirtyStencil;
  markTargetsWritten();
  stats.clears++;
  return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* v) {
  Guard g(mutex);
  if (!v) return D3DERR_INVALIDCALL;
  stats.viewportSets++;
  viewport_ = *v;
  dirty_ |= kDirtyViewport;
  return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* v) {
  Guard g(mutex);
  if (!v) return D3DERR_INVALIDCALL;
  *v = viewport_;
  return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* r) {
  Guard g(mutex);
  if (!r) return D3DERR_INVALIDCALL;
  stats.scissorSets++;
  scissor_ = *r;
  dirty_ |= kDirtyScissor;
  return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* r) {
  Guard g(mutex);
  if (!r) return D3DERR_INVALIDCALL;
  *r = scissor_;
  return D3D_OK;
}

HRESULT Device::SetClipPlane(DWORD index, const float* plane) {
  Guard g(mutex);
  if (index >= 6 || !plane) return D3DERR_INVALIDCALL;
  stats.clipPlaneSets++;
  memcpy(clipPlanes_[index], plane, sizeof(clipPlanes_[index]));
  // Planes have no dirty bit here. The raised number shows that the values have changed since they
  // were last used.
  clipSerial_++;
  return D3D_OK;
}

HRESULT Device::GetClipPlane(DWORD index, float* plane) {
  Guard g(mutex);
  if (index >= 6 || !plane) return D3DERR_INVALIDCALL;
  memcpy(plane, clipPlanes_[index], sizeof(clipPlanes_[index]));
  return D3D_OK;
}

}  // namespace d3d9gl

// ---------------------------------------------------------------- extensions

const D3D9GlStats* D3D9GlGetStats(IDirect3DDevice9* device) {
  // Points at the live counters inside the device: they go on changing, and the pointer is good
  // only as long as the device.
  return device ? &static_cast<d3d9gl::Device*>(device)->stats : nullptr;
}

void D3D9GlResetStats(IDirect3DDevice9* device) {
  if (!device) return;
  d3d9gl::Device* d = static_cast<d3d9gl::Device*>(device);
  // The counters are raised by methods that hold this mutex, so clearing them takes it as well.
  std::lock_guard<std::recursive_mutex> g(d->mutex);
  d->stats = D3D9GlStats{};
}

const char* D3D9GlLastShaderLog(IDirect3DDevice9* device) {
  // The text belongs to the device, so the pointer lasts only until the log changes or the device
  // is destroyed. Copy it to keep it.
  return device ? static_cast<d3d9gl::Device*>(device)->shaderLog.c_str() : "";
}

size_t D3D9GlReadSurface(IDirect3DSurface9* surface, void* out, size_t capacity) {
  if (!surface || !out) return 0;
  d3d9gl::Surface* s = static_cast<d3d9gl::Surface*>(surface);
  IDirect3DDevice9* dev = nullptr;
  // GetDevice hands out a reference, which keeps the device alive during the read and has to be
  // released afterwards.
  if (FAILED(s->GetDevice(&dev))) return 0;
  size_t n = static_cast<d3d9gl::Device*>(dev)->readSurface(s, out, capacity);
  dev->Release();
  return n;
}

// For a device created without a window this is the hidden one it made itself, which is destroyed
// along with the device.
HWND D3D9GlWindow(IDirect3DDevice9* device) {
  return device ? static_cast<d3d9gl::Device*>(device)->window : nullptr;
}

// One switch for the whole process, not for a single device.
void D3D9GlForcePow2(bool on) { d3d9gl::g_forcePow2 = on; }
