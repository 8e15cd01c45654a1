#pragma once

// A program's live window on a private X server, seen as a person sees it: the window's real
// place and size as the server has them, the screen's pixels, the pointer moved by hand and the
// system cursor the server shows there. With an optional window manager (openbox) and display
// modes besides the screen's own size.

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/Xrandr.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/xvfb_server.h"

namespace TestSupport {

// A program started with an argument vector in an environment; ended (SIGTERM, then SIGKILL)
// with the object.
class ChildProgram {
 public:
  ChildProgram() = default;
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  ~ChildProgram() { stop(); }

  bool start(const std::vector<std::string>& args, std::vector<std::string> env, const std::string& log,
             const std::string& folder = "") {
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, folder.c_str());
    const int rc = posix_spawnp(&pid_, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }
  bool running() {
    if (pid_ <= 0) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return false;
    }
    return true;
  }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 50; i++) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

inline void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The client connection to the X server, and what a person sees through it.
class LiveScreen {
 public:
  // A server that has just come up may refuse the first connections for a moment.
  explicit LiveScreen(const std::string& display) {
    // Windows come and go while the tree is walked (a window manager makes and drops frames):
    // an error about a vanished window is expected, not the end of the test program.
    XSetErrorHandler(IgnoreXError);
    for (int i = 0; i < 50 && !dpy_; i++) {
      dpy_ = XOpenDisplay(display.c_str());
      if (!dpy_) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~LiveScreen() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  LiveScreen(const LiveScreen&) = delete;
  LiveScreen& operator=(const LiveScreen&) = delete;

  bool open() const { return dpy_ != nullptr; }
  Window root() const { return DefaultRootWindow(dpy_); }
  // The screen's size now (a program that switches the display's mode changes it).
  int width() const { return rootSize().first; }
  int height() const { return rootSize().second; }

  // Offers more display modes than the server's one (Xvfb lists only the screen's size): each
  // width x height becomes a mode of the first output. The modes live as long as this
  // connection; a program started afterwards lists them and may switch to them.
  bool addModes(const std::vector<std::pair<int, int>>& sizes) {
    int event = 0, error = 0;
    if (!XRRQueryExtension(dpy_, &event, &error)) return false;
    XRRScreenResources* res = XRRGetScreenResources(dpy_, root());
    if (!res || res->noutput < 1) {
      if (res) XRRFreeScreenResources(res);
      return false;
    }
    const RROutput output = res->outputs[0];
    XRRFreeScreenResources(res);
    for (const auto& [w, h] : sizes) {
      std::string name = std::to_string(w) + "x" + std::to_string(h);
      XRRModeInfo m{};
      m.width = unsigned(w), m.height = unsigned(h);
      m.hTotal = unsigned(w), m.vTotal = unsigned(h);
      m.dotClock = (unsigned long)w * (unsigned long)h * 60;  // 60 Hz
      m.name = name.data();
      m.nameLength = unsigned(name.size());
      const RRMode mode = XRRCreateMode(dpy_, root(), &m);
      if (!mode) return false;
      XRRAddOutputMode(dpy_, output, mode);
    }
    XSync(dpy_, False);
    res = XRRGetScreenResources(dpy_, root());
    XRROutputInfo* info = res ? XRRGetOutputInfo(dpy_, res, output) : nullptr;
    const bool all = info && info->nmode >= int(sizes.size()) + 1;
    if (info) XRRFreeOutputInfo(info);
    if (res) XRRFreeScreenResources(res);
    return all;
  }

  // A window manager runs: it announces itself on the root window.
  bool managed() {
    Atom check = XInternAtom(dpy_, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const bool found = XGetWindowProperty(dpy_, root(), check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                          &data) == Success &&
                       count == 1;
    if (data) XFree(data);
    return found;
  }

  // The viewable window with the name, searched in the whole tree; None when there is none.
  Window find(const char* name) { return findIn(root(), name); }

  struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
  };
  // Where the window really is on the screen, and its size.
  Geometry geometry(Window w) {
    Geometry g;
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy_, w, &a)) return g;
    Window child;
    XTranslateCoordinates(dpy_, w, root(), 0, 0, &g.x, &g.y, &child);
    g.w = a.width, g.h = a.height;
    return g;
  }

  struct Extents {
    long left = 0, right = 0, top = 0, bottom = 0;
    bool known = false;
  };
  // The frame a window manager put around the window (_NET_FRAME_EXTENTS); not known when it
  // put none or says nothing.
  Extents frameExtents(Window w) {
    Extents e;
    Atom extents = XInternAtom(dpy_, "_NET_FRAME_EXTENTS", True);
    if (extents == None) return e;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy_, w, extents, 0, 4, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        count == 4 && format == 32) {
      const long* v = reinterpret_cast<const long*>(data);
      e.left = v[0], e.right = v[1], e.top = v[2], e.bottom = v[3];
      e.known = true;
    }
    if (data) XFree(data);
    return e;
  }

  void movePointer(int x, int y) {
    XWarpPointer(dpy_, None, root(), 0, 0, 0, 0, x, y);
    XFlush(dpy_);
  }

  // A click as a person makes it: the pointer there, the left button pressed and released
  // (through the XTEST extension, so the server treats them as the devices' own).
  bool click(int x, int y, int holdMs = 60) {
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(dpy_, &event, &error, &major, &minor)) return false;
    movePointer(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    XTestFakeButtonEvent(dpy_, 1, True, CurrentTime);
    XFlush(dpy_);
    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
    XTestFakeButtonEvent(dpy_, 1, False, CurrentTime);
    XFlush(dpy_);
    return true;
  }

  // The screen's pixels, 3 bytes (RGB) each, rows from the top; grabbedWidth() is their width.
  std::vector<uint8_t> grab() {
    std::vector<uint8_t> rgb;
    const auto [w, h] = rootSize();
    grabbedWidth_ = w;
    XImage* im = XGetImage(dpy_, root(), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!im) return rgb;
    rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) {
        const unsigned long p = XGetPixel(im, x, y);
        uint8_t* o = &rgb[(size_t(y) * size_t(w) + size_t(x)) * 3];
        o[0] = uint8_t((p >> 16) & 255), o[1] = uint8_t((p >> 8) & 255), o[2] = uint8_t(p & 255);
      }
    XDestroyImage(im);
    return rgb;
  }
  int grabbedWidth() const { return grabbedWidth_; }

  // Pixels of the system cursor the server shows now that are not fully transparent; -1 when
  // the server cannot tell.
  int systemCursorPixels() {
    int event = 0, error = 0;
    if (!XFixesQueryExtension(dpy_, &event, &error)) return -1;
    XFixesCursorImage* c = XFixesGetCursorImage(dpy_);
    if (!c) return -1;
    int shown = 0;
    for (int i = 0; i < int(c->width) * int(c->height); i++) shown += (c->pixels[i] >> 24) != 0;
    XFree(c);
    return shown;
  }

 private:
  Display* dpy_ = nullptr;
  int grabbedWidth_ = 0;

  std::pair<int, int> rootSize() const {
    Window r;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy_, root(), &r, &x, &y, &w, &h, &border, &depth)) return {0, 0};
    return {int(w), int(h)};
  }

  static int IgnoreXError(Display*, XErrorEvent*) { return 0; }

  Window findIn(Window w, const char* name) {
    char* n = nullptr;
    if (XFetchName(dpy_, w, &n) && n) {
      const bool same = std::strcmp(n, name) == 0;
      XFree(n);
      XWindowAttributes a;
      if (same && XGetWindowAttributes(dpy_, w, &a) && a.map_state == IsViewable) return w;
    }
    Window rootOut, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(dpy_, w, &rootOut, &parent, &children, &count)) return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; i++) found = findIn(children[i], name);
    if (children) XFree(children);
    return found;
  }
};

// Pixels whose colour differs between two grabs inside the box [x0, x1) x [y0, y1).
inline int ChangedPixels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int width, int x0, int y0,
                         int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
      if (i + 2 >= a.size() || i + 2 >= b.size()) continue;
      n += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
               std::abs(int(a[i + 2]) - int(b[i + 2])) >
           48;
    }
  return n;
}

// Pixels that are (nearly) black inside the box.
inline int DarkPixels(const std::vector<uint8_t>& a, int width, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
      if (i + 2 < a.size()) n += int(a[i]) + int(a[i + 1]) + int(a[i + 2]) < 12;
    }
  return n;
}

}  // namespace TestSupport
