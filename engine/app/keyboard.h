#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OS {
struct InputDevice;
}

namespace OE {

// Bits of the per-key (and per-button) state bytes.
enum : Byte {
  KEY_ON = 1,        // held
  KEY_PUSHED = 2,    // pressed this frame
  KEY_RELEASED = 4,  // released this frame
  KEY_DOUBLE = 8,    // second press within the double-press time
};

// Two presses of one key (or button) at most this far apart make a double press.
constexpr float DOUBLE_PRESS_TIME = 0.25f;

// A press of key or button `index` whose state byte is `state`: on and pushed, and double when
// the same one was pressed last, at most DOUBLE_PRESS_TIME ago. A third quick press starts a
// new pair.
void RecordPress(Byte& state, Int index, Int& lastPushed, Int& candidate, float& lastTime);
// A release of a key or button that is on: off and released.
void RecordRelease(Byte& state);

// Layout kinds.
enum : Int {
  KEYBOARD_QWERTY = 0,
  KEYBOARD_QWERTZ = 1,
  KEYBOARD_AZERTY = 2,
};

// The keyboard as the program sees it during one frame. Key states, key names and scan-code
// shortcuts use DirectInput key offsets (scan codes); the key ring, the frame's key and
// virtual-key shortcuts use Windows virtual-key codes.
struct Keyboard {
  Bool ctrl = false, shift = false, alt = false, win = false;  // either key of the pair
  Bool caretHidden = false;   // blink phase of text carets
  Bool imeEnabled = false;    // the input-method context is associated with the window
  Bool controlLatch = false;  // left Control stays on after a mode switch while held
  Char character = 0;         // the frame's typed character
  Char charRing[256] = {};
  Byte keyRing[256] = {};
  Byte states[256] = {};      // KEY_* by scan code
  Byte charHead = 0, charCount = 0, keyHead = 0, keyCount = 0;
  Int lastPushed = -1;        // scan code of the last press while it is held
  Int doubleCandidate = -1;
  Int imeCursor = 0;
  float blinkTime = 0;
  float blinkPeriod = 0;
  float lastPressTime = 0;
  Int key = 0;                // the frame's virtual key
  // Keys and characters are numbered in the order they were queued (one count for both
  // rings), so that a text field can take them in that order.
  UInt queued = 0;
  UInt keyOrders[256] = {}, charOrders[256] = {};
  UInt keyOrder = 0, charOrder = 0;  // the numbers of the frame's key and character
  // Control (1), Shift (2) and Alt (4) as they were held when each queued key went down or
  // character was typed; those of the frame's key and character, and what was taken (a key or
  // character set directly has none of its own).
  Byte keyModRing[256] = {}, charModRing[256] = {};
  Byte keyMods = 0, charMods = 0;
  Int keyTaken = 0;
  Char charTaken = 0;
  Int layout = 255;           // KEYBOARD_*, 255 before the first layout
  Int imeClauseStart = -1, imeClauseEnd = -1;
  Str imeComposition;
  _Memc<Str> imeCandidates;
  const Char* scanNames[256] = {};
  const Char* vkNames[256] = {};
  OS::InputDevice* device = nullptr;
  void* imeContext = nullptr;  // the window whose input method the keyboard switches

  Keyboard();
  ~Keyboard();
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  void setLayout(Int kind);
  void acquire();
  void del();
  void exclusive(Bool on);
  void ime(Bool on);
  void queueChar(Char c, Byte modifiers = 0);
  void queueKey(Int vk, Byte modifiers = 0);
  Char nextChar();
  Int nextKey();
  // The frame's character came before the frame's key, or before the first queued key when
  // the frame has none; false without a character.
  Bool characterFirst() const;
  // The frame's character came after the frame's key and before any other queued key: the
  // key typed it.
  Bool keyTypedCharacter() const;
  // The frame's key or character back to the front of its ring, for a later frame; then 0.
  void ungetKey();
  void ungetChar();
  void push(Byte scanCode);
  void update();
  void clear();
  void eat(Int scanCode);
  // Takes every press of the virtual key still queued behind the frame's key (a key that was
  // answered must not reach what the answer opens in a later read of the queue).
  void dropQueuedKey(Int vk);
  void clearStates();

  // The cooperative level of the device for the application's flags.
  static UInt deviceLevel();

 private:
  void creditStep(Byte scanCode);
};

extern Keyboard TheKeyboard;

// The layout kind for a keyboard layout's primary language.
Int KeyboardLayoutOfLanguage(Int language);

// Shift, Control or Alt, either or both of the pair.
Bool IsModifierKey(Int vk);

// While it lives, the keyboard's Ctrl, Shift and Alt read as they were held when the frame's key
// (or character) was pressed, not as anywhere in the frame: a frame's keys and characters are
// handled one after another in their order, each with its own. A key or character set directly
// keeps the frame's.
struct KeyModifiersScope {
  explicit KeyModifiersScope(Bool ofCharacter);
  ~KeyModifiersScope();
  KeyModifiersScope(const KeyModifiersScope&) = delete;
  KeyModifiersScope& operator=(const KeyModifiersScope&) = delete;

 private:
  Bool ctrl, shift, alt;
};

// Each of ctrl (1), shift (2), alt (4) and win (8) is held exactly when its bit is set.
Bool ModifiersHeld(Byte mask);
// For character shortcuts: ctrl matches bit 1, left Alt's on bit matches bit 4, win matches
// bit 8; Shift is not tested (characters carry their case, right Alt serves as AltGr).
Bool CharModifiersHeld(Byte mask);

enum : Int {
  SHORTCUT_CHARACTER = 0,
  SHORTCUT_VIRTUAL_KEY = 1,
  SHORTCUT_SCAN_CODE = 2,
};

// A keyboard shortcut: modifiers (1 Ctrl, 2 Shift, 4 Alt, 8 Win) and a character, a virtual
// key or a scan code; key 0 is no shortcut.
struct KeyShortcut {
  Byte modifiers = 0;
  Int kind = SHORTCUT_CHARACTER;
  UShort key = 0;

  Bool pushed() const;
  void eat() const;
  Str asText() const;
};

}  // namespace OE
