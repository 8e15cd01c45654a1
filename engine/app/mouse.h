#pragma once

#include "engine/core/array.h"
#include "engine/core/sample_smoother.h"
#include "engine/core/types.h"
#include "engine/graphics/image_cache.h"
#include "engine/math/rect.h"
#include "engine/math/vec.h"

#include "platform/os/mouse.h"

namespace OS {
struct InputDevice;
}

namespace OE {

struct GuiObj;

// The mouse as the program sees it in a frame. In the normal mode the cursor is the system's:
// buttons come from the window procedure and the position from the system cursor, the device
// gives wheel and raw motion. In the exclusive mode (APP_EXCLUSIVE_MOUSE with the device
// acquired) the device gives everything and the position is integrated from its motion.
// Positions are screen units: x from -w (left) to +w, y from -h (bottom) to +h.
struct Mouse {
  const Char* buttonNames[8] = {};
  Byte buttons[8] = {};          // KEY_ON, KEY_PUSHED, KEY_RELEASED, KEY_DOUBLE
  Bool inWindow = false;         // the cursor is over the client area
  Bool isVisible = true;
  Bool frozen = false;
  Bool clipSet = false;          // clipRect holds a confinement
  Bool clipToWindow = false;
  Bool acquired = false;
  Bool mayAcquire = true;
  Bool freezeRequest = false;
  Bool moved = false;            // smoothed motion or wheel this frame
  Bool hardwareWanted = false;
  Bool hardwarePresent = false;
  // Buttons whose next push the message pump held back from the frame before (it came there
  // right after another push of the same button).
  UInt waitingPushes = 0;
  Int lastPushed = -1;
  Int doubleCandidate = -1;
  Int wheel = 0;                 // -1, 0 or +1
  float speed = 0;               // screen units per device motion unit
  float lastPressTime = 0;
  Vec2 pos{0, 0};
  Vec2 smoothed{0, 0};
  Vec2 delta{0, 0};
  Vec2 windowPos{0, 0};
  Vec2 exclusivePos{0, 0};
  Vec2 deviceMotion{0, 0};       // y pointing up
  VecI2 windowPixel{0, 0};
  VecI2 pushPixel{0, 0};         // where the frame's first push went down (client pixel)
  Bool pushPixelSet = false;
  VecI2 releasePixel{0, 0};      // where the frame's first release went up (client pixel)
  Bool releasePixelSet = false;
  VecI2 desktopPixel{0, 0};
  VecI2 desktopPixelDelta{0, 0};
  Rect clipRect{0, 0, 0, 0};
  SampleSmoother smoothers[2] = {SampleSmoother(5), SampleSmoother(5)};
  ImagePtr cursorImage;          // counted; null gives the system arrow
  OS::InputDevice* device = nullptr;
  OS::Cursor* hardwareCursor = nullptr;

  Mouse();
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  void create();
  void del();
  void acquire();
  void update();
  // Drops the smoothed motion and its history: a drag starting this frame takes only the
  // motion made while its button is held, not the pointer's way to where it was pushed.
  void restartMotion();
  void clear();
  void push(Byte button);
  // A push at a client pixel: the frame of the push sees the pointer there.
  void pushAt(Byte button, Int x, Int y);
  void release(Byte button);
  // A release at a client pixel: a frame with a release and no push sees the pointer there.
  void releaseAt(Byte button, Int x, Int y);
  void eat(Byte button);
  void eatWheel() { wheel = 0; }
  void freeze() { freezeRequest = true; }
  void visible(Bool on);
  void applyCursor();
  // The cursor image (null: the system arrow), as a hardware cursor when asked and possible,
  // else drawn by the engine. The image is kept alive while it is the cursor.
  void cursor(ImagePtr image, Bool hardware);
  // The hardware cursor built again from the current image and flag, and set (display reset).
  void rebuildCursor();
  void drawCursor();
  // rect null: none; window -1 keeps, 0 off, 1 on.
  void clip(const Rect* rect, Int window);
  void resetClip();

  // The device owns the mouse: APP_EXCLUSIVE_MOUSE and acquired.
  Bool exclusiveMode() const;
  // The level of the device for the application's flags.
  static UInt deviceLevel();
};

extern Mouse TheMouse;

// A 32 x 32 colour cursor with its hot spot at the top-left, from an image; null when the
// image cannot be read or the system has no colour cursors.
OS::Cursor* CreateHardwareCursor(const Image& image);

// One touch emulated from the mouse.
struct Touch {
  Byte state = 0;          // as the button bits
  float startTime = 0;     // application time
  Vec2 startPos{0, 0};
  Vec2 prevPos{0, 0};
  Vec2 pos{0, 0};
  Vec2 delta{0, 0};
  const void* source = nullptr;  // &TheMouse for touches from the mouse
  GuiObj* guiObj = nullptr;      // the GUI object under the touch when it began
};

extern _Memc<Touch> Touches;
extern Bool TouchEmulation;  // off at start; nothing in the program turns it on

void TouchesUpdate();
void TouchesClear();

}  // namespace OE
