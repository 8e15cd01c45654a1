// Windows for tools and tests, and reading back what the X server shows of one.
#include <dlfcn.h>

#include <SDL2/SDL_syswm.h>

#include "platform/d3d9/gl_device.h"

// Creates, pumps and destroys SDL windows that can carry OpenGL, and copies a window's pixels back
// from the X server. Each successful create holds one reference on SDL's video subsystem, which
// the matching destroy releases, so the two calls must pair up. Capture works only while SDL runs
// on X11, and returns 0 otherwise.
HWND D3D9GlCreateWindow(const char* title, UINT width, UINT height, bool shown) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  Uint32 flags = SDL_WINDOW_OPENGL | (shown ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
  SDL_Window* w = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, (int)width,
                                   (int)height, flags);
  // A failed create gives its reference back here, since the caller gets no window to destroy.
  if (!w) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return w;
}

void D3D9GlDestroyWindow(HWND window) {
  if (!window) return;
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void D3D9GlPumpEvents() { SDL_PumpEvents(); }

namespace {

// The few Xlib calls needed, loaded at run time (SDL loads Xlib the same way).
using XImageHead = XImage;
using GetImageFn = XImageHead* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
using SyncFn = int (*)(void*, int);
using GetPixelFn = unsigned long (*)(XImageHead*, int, int);
using DestroyFn = int (*)(XImageHead*);

}  // namespace

// Returns the pixels written, top row first without padding, or 0 on failure, which leaves width
// and height unset.
size_t D3D9GlCaptureWindow(HWND window, uint32_t* out, size_t capacity, UINT* width, UINT* height) {
  if (!window || !out) return 0;
  SDL_SysWMinfo info;
  // SDL reads this version to know the struct layout, so it must be set before the query.
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return 0;
  // Being static, the load is tried once and its result kept, even a failed one.
  static void* lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return 0;
  auto getImage = (GetImageFn)dlsym(lib, "XGetImage");
  auto sync = (SyncFn)dlsym(lib, "XSync");
  auto getPixel = (GetPixelFn)dlsym(lib, "XGetPixel");
  auto destroy = (DestroyFn)dlsym(lib, "XDestroyImage");
  if (!getImage || !sync || !getPixel || !destroy) return 0;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  if (w <= 0 || h <= 0 || (size_t)w * h > capacity) return 0;
  // Waits until the server has handled all earlier requests; 0 keeps queued events.
  sync(info.info.x11.display, 0);
  const unsigned long kAllPlanes = ~0ul;
  const int kZPixmap = 2;
  XImageHead* img = getImage(info.info.x11.display, info.info.x11.window, 0, 0, (unsigned)w, (unsigned)h,
                             kAllPlanes, kZPixmap);
  if (!img) return 0;
  // Scales a masked field to 0..255: with mask 0xF800 the shift is 11 and max 31, so a field of 16
  // gives 16 * 255 / 31 = 131.
  auto channel = [](unsigned long v, unsigned long mask) -> uint32_t {
    if (!mask) return 0;
    int shift = __builtin_ctzl(mask);
    unsigned long max = mask >> shift;
    return (uint32_t)(((v & mask) >> shift) * 255 / max);
  };
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      unsigned long p = getPixel(img, x, y);
      out[(size_t)y * w + x] = 0xFF000000u | channel(p, img->red_mask) << 16 | channel(p, img->green_mask) << 8 |
                               channel(p, img->blue_mask);
    }
  destroy(img);
  *width = (UINT)w;
  *height = (UINT)h;
  return (size_t)w * h;
}
