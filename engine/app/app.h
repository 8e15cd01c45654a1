#pragma once

#include "engine/core/types.h"
#include "engine/core/str.h"

namespace OE {

class Secure;

// Application flags (App::flags).
enum : UInt {
  APP_BORDERLESS_WINDOW = 0x1,
  APP_CLOSE_DISABLED = 0x2,
  APP_MINIMIZE_BOX = 0x4,
  APP_MAXIMIZE_BOX = 0x8,
  APP_SIZING_BORDER = 0x10,
  APP_ALT_ENTER_SWITCH = 0x20,
  APP_RUN_WHEN_INACTIVE = 0x40,
  APP_SINGLE_INSTANCE = 0x80,
  APP_AWAIT_RUNNING_COPIES = 0x100,
  APP_EXCLUSIVE_KEYBOARD = 0x200,
  APP_EXCLUSIVE_MOUSE = 0x400,
  APP_LEAK_REPORT = 0x800,
  APP_DEBUG_BREAK_ON_FATAL = 0x1000,
  APP_BACK_BUFFER_DEPTH_ONLY = 0x2000,
  APP_FULL_SCREEN_BY_MODE_CHANGE = 0x4000,
  APP_DEVICE_NO_DRIVER_MANAGEMENT = 0x8000,
  APP_DEVICE_MULTITHREADED = 0x10000,
  APP_BODY_RELEASES_SOURCE_MESH = 0x40000,
  APP_PARTICLE_COLOURS_AT_LOAD = 0x80000,
};

// Size of the application's error text, terminator included.
constexpr Int ERROR_TEXT_SIZE = 1024;

// The one application object. Apart from its two strings it starts zeroed;
// it is constant-initialised, so the allocator may count blocks before any
// dynamic initialisation has run.
struct App {
  struct Edges {
    Int left = 0, top = 0, right = 0, bottom = 0;
  };

  Int horizontalAlign = 0;     // -1 or less left, 0 centred, 1 or more right
  Int verticalAlign = 0;       // 1 or more top, 0 centred, below 0 bottom
  UInt flags = 0;              // APP_*
  Int pakResourceId = 0;
  Secure* pakCipher = nullptr;
  Int language = 0;            // primary language identifier (9 English, 21 Polish, ...)
  void (*dropFiles)() = nullptr;
  void (*closeCallback)() = nullptr;
  void (*exitCallback)(const Char* errorText) = nullptr;
  const Char* commandLine = nullptr;
  Char errorText[ERROR_TEXT_SIZE] = {};
  Str exePath;
  Str appName;
  Bool isActive = false;
  Bool savedActive = false;
  Bool modal = false;
  Bool isMinimized = false;
  Bool closed = false;
  Bool selfDeleteRequest = false;
  Bool resizePending = false;
  Int desktopW = 0, desktopH = 0;
  Int windowedClientW = 0, windowedClientH = 0;
  Int windowX = 0, windowY = 0;
  Int frameExtraW = 0, frameExtraH = 0;
  Int pendingW = 0, pendingH = 0;
  UInt windowedStyle = 0, maximizedStyle = 0, fullScreenStyle = 0;
  UInt processId = 0;
  void* window = nullptr;
  void* instance = nullptr;
  Edges workArea;
  Edges maximizedFrame;

  constexpr App() = default;

  // The start-up sequence; false when the start was refused (single-instance check, or the
  // game's second hook).
  Bool create(const Char* commandLine, void* instance);
  // Runs frames until the closed flag is set or a state step returns false.
  void loop();
  // One frame of the loop; false when the loop ends.
  Bool frame();
  // The shutdown sequence; tolerates whatever create did not make.
  void del();

  // Sets the name only while the current one is empty and the given one is not.
  void name(Str name);
  // A close request (window, Left Alt+F4).
  void close();
  void setActive(Bool on);
  void setModal(Bool on);
  Bool active() const { return isActive; }
  Bool minimized() const { return isMinimized; }
  // The primary screen's current size in pixels, asked of the system on each call.
  Int desktopWidth() const;
  Int desktopHeight() const;
  // False when another copy of this executable runs and APP_SINGLE_INSTANCE is set; with
  // APP_AWAIT_RUNNING_COPIES waits until the other copies have ended.
  Bool checkInstance();
  // Moves the executable file; on success the executable path follows it.
  Bool renameExe(Str to);
  // Removes the executable file when a self-delete was requested.
  void selfDelete();
  // The window (window.cpp).
  void windowCreate();
  void windowDel();

  // Ends the process with the text already in errorText; exit code -1.
  [[noreturn]] void exitNow();
  // Leak report (only at exit) and error box.
  void showError(Bool atExit);
  // Copies text into a buffer of ERROR_TEXT_SIZE characters, cut and terminated.
  static void setError(Char* dest, const Char* text);
};

extern constinit App TheApp;

struct Random;
// Null (the default): create seeds the shared generator from a new UID. Else create calls it
// in that place to seed the generator.
using SeedFunc = void (*)(Random& shared);
extern constinit SeedFunc SeedRandom;

// Mounts the pak that the executable carries as a resource (when pakResourceId names one).
// Executables here carry no such resources: a named one is missing and ends the program.
void LoadExeDataPak();

}  // namespace OE
