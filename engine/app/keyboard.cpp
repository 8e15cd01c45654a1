/*
 * Keeps the state of each scan code and hands out typed characters and virtual keys from two
 * rings. An update replays the device's buffered events into press and release bits, lets the
 * device's current state settle what is held, then derives the modifiers, handles the window
 * shortcuts and takes a key and a character from the rings. Both rings draw order numbers from one
 * counter, so a key can be matched with the character it typed. Clearing at the end of the frame
 * drops the one-frame bits but not what still waits in the rings.
 */
#include "engine/app/keyboard.h"

#include <cstring>
#include <utility>

#include "engine/app/app.h"
#include "engine/app/app_steps.h"
#include "engine/app/fatal.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "engine/math/vec.h"
#include "platform/os/input_device.h"
#include "platform/os/key_codes.h"
#include "platform/os/message_box.h"
#include "platform/os/messages.h"
#include "platform/os/video.h"

namespace OE {

Keyboard TheKeyboard;

namespace {

constexpr Byte ON_BITS = KEY_ON | KEY_PUSHED | KEY_RELEASED;

Bool Polish() { return TheApp.language == 21; }

// The hidden credit: eight letters, then three digits, typed while both the left and the right
// mouse button and Ctrl and Shift are held.
constexpr Byte CreditKeys[11] = {
    OS::DIK_O, OS::DIK_R, OS::DIK_V, OS::DIK_A, OS::DIK_N, OS::DIK_E, OS::DIK_O, OS::DIK_E,
    OS::DIK_2, OS::DIK_0, OS::DIK_7};
constexpr const Char* CreditText = u"Built on the Orvane engine.";
Int CreditPosition = 0;

// Associates the window's input-method context (on) or none (off). Switching composition off
// leaves ordinary typed text flowing.
void AssociateIme(void* context, Bool on) { OS::ImeEnable(on && context); }

}  // namespace

// A key whose KEY_ON was taken away gives no release. KEY_PUSHED stays, so a tap within one frame
// shows both bits.
void RecordRelease(Byte& state) {
  if (state & KEY_ON) state = Byte((state & ~KEY_ON) | KEY_RELEASED);
}

// A second press of the same index within DOUBLE_PRESS_TIME is a double and resets the candidate,
// so a third quick press starts a new pair instead of making another double.
void RecordPress(Byte& state, Int index, Int& lastPushed, Int& candidate, float& lastTime) {
  lastPushed = index;
  state |= KEY_ON | KEY_PUSHED;
  const float now = Clock.appTime;
  if (index == candidate && now - lastTime <= DOUBLE_PRESS_TIME) {
    state |= KEY_DOUBLE;
    candidate = -1;
  } else {
    candidate = index;
    lastTime = now;
  }
}

Int KeyboardLayoutOfLanguage(Int language) {
  switch (language) {
    case 7: case 14: case 26: case 36: case 110: return KEYBOARD_QWERTZ;
    case 12: return KEYBOARD_AZERTY;
    default: return KEYBOARD_QWERTY;
  }
}

// The layout cannot be asked of the system before video runs (globals are built first): the
// input layer sets the system's layout when it creates the devices.
Keyboard::Keyboard() {
  setLayout(OS::VideoReady() ? OS::KeyboardLayoutKind() : KEYBOARD_QWERTY);
  imeEnabled = true;
  lastPushed = -1;
  doubleCandidate = -1;
  if (blinkPeriod <= 3.5e-5f) blinkPeriod = 0.2f;

  vkNames[0x1B] = u"Escape";
  vkNames[0x0D] = u"Enter";
  vkNames[0x20] = Polish() ? u"Spacja" : u"Space";
  vkNames[0x08] = u"Backspace";
  vkNames[0x09] = u"Tab";
  vkNames[0x25] = u"Left";
  vkNames[0x27] = u"Right";
  vkNames[0x26] = u"Up";
  vkNames[0x28] = u"Down";
  vkNames[0x2D] = u"Insert";
  vkNames[0x2E] = u"Delete";
  vkNames[0x24] = u"Home";
  vkNames[0x23] = u"End";
  vkNames[0x21] = u"PageUp";
  vkNames[0x22] = u"PageDown";
  static const Char* const f[12] = {u"F1", u"F2", u"F3", u"F4",  u"F5",  u"F6",
                                    u"F7", u"F8", u"F9", u"F10", u"F11", u"F12"};
  for (Int i = 0; i < 12; i++) vkNames[0x70 + i] = f[i];
  static const Char* const pad[10] = {u"NumPad0", u"NumPad1", u"NumPad2", u"NumPad3",
                                      u"NumPad4", u"NumPad5", u"NumPad6", u"NumPad7",
                                      u"NumPad8", u"NumPad9"};
  for (Int i = 0; i < 10; i++) vkNames[0x60 + i] = pad[i];
}

Keyboard::~Keyboard() {
  imeCandidates.del();
  imeComposition.del();
}

// Writes the whole QWERTY table first and then replaces the names that differ. Kinds from 2 up
// count as AZERTY.
void Keyboard::setLayout(Int kind) {
  if (kind >= 2) kind = KEYBOARD_AZERTY;
  if (kind == layout) return;

  const Char** n = scanNames;
  // Without this, a name that only some layouts have, such as that of 0x56, would survive a change
  // back to QWERTY.
  for (Int i = 0; i < 256; i++) n[i] = nullptr;
  n[0x01] = u"Escape";
  static const Char* const digits[10] = {u"1", u"2", u"3", u"4", u"5",
                                         u"6", u"7", u"8", u"9", u"0"};
  for (Int i = 0; i < 10; i++) n[0x02 + i] = digits[i];
  n[0x0C] = u"-";
  n[0x0D] = u"=";
  n[0x0E] = u"Backspace";
  n[0x0F] = u"Tab";
  static const Char* const row1[10] = {u"Q", u"W", u"E", u"R", u"T",
                                       u"Y", u"U", u"I", u"O", u"P"};
  for (Int i = 0; i < 10; i++) n[0x10 + i] = row1[i];
  n[0x1A] = u"[";
  n[0x1B] = u"]";
  n[0x1C] = u"Enter";
  n[0x1D] = u"LeftControl";
  static const Char* const row2[9] = {u"A", u"S", u"D", u"F", u"G", u"H", u"J", u"K", u"L"};
  for (Int i = 0; i < 9; i++) n[0x1E + i] = row2[i];
  n[0x27] = u";";
  n[0x28] = u"'";
  n[0x29] = Polish() ? u"Tylda" : u"Tilde";
  n[0x2A] = u"LeftShift";
  n[0x2B] = u"\\";
  static const Char* const row3[7] = {u"Z", u"X", u"C", u"V", u"B", u"N", u"M"};
  for (Int i = 0; i < 7; i++) n[0x2C + i] = row3[i];
  n[0x33] = u",";
  n[0x34] = u".";
  n[0x35] = u"/";
  n[0x36] = u"RightShift";
  n[0x37] = u"NumPad*";
  n[0x38] = u"LeftAlt";
  n[0x39] = Polish() ? u"Spacja" : u"Space";
  n[0x3A] = u"CapsLock";
  static const Char* const f[10] = {u"F1", u"F2", u"F3", u"F4", u"F5",
                                    u"F6", u"F7", u"F8", u"F9", u"F10"};
  for (Int i = 0; i < 10; i++) n[0x3B + i] = f[i];
  n[0x45] = u"NumLock";
  n[0x46] = u"ScrollLock";
  n[0x47] = u"NumPad7";
  n[0x48] = u"NumPad8";
  n[0x49] = u"NumPad9";
  n[0x4A] = u"NumPad-";
  n[0x4B] = u"NumPad4";
  n[0x4C] = u"NumPad5";
  n[0x4D] = u"NumPad6";
  n[0x4E] = u"NumPad+";
  n[0x4F] = u"NumPad1";
  n[0x50] = u"NumPad2";
  n[0x51] = u"NumPad3";
  n[0x52] = u"NumPad0";
  n[0x53] = u"NumPadDel";
  n[0x57] = u"F11";
  n[0x58] = u"F12";
  // Codes with 0x80 set are the extended keys, such as 0x9C for the numeric pad's Enter beside
  // 0x1C for the main one.
  n[0x9C] = u"NumPadEnter";
  n[0x9D] = u"RightControl";
  n[0xB5] = u"NumPad/";
  n[0xB7] = u"PrintScreen";
  n[0xB8] = u"RightAlt";
  n[0xC7] = u"Home";
  n[0xC8] = u"Up";
  n[0xC9] = u"PageUp";
  n[0xCB] = u"Left";
  n[0xCD] = u"Right";
  n[0xCF] = u"End";
  n[0xD0] = u"Down";
  n[0xD1] = u"PageDown";
  n[0xD2] = u"Insert";
  n[0xD3] = u"Delete";
  n[0xDB] = u"LeftWin";
  n[0xDC] = u"RightWin";
  n[0xDD] = u"Menu";
  layout = kind;

  if (kind == KEYBOARD_QWERTZ) {
    n[0x0C] = u"ß";
    n[0x15] = u"Z";
    n[0x1A] = u"Ü";
    n[0x1B] = u"+";
    n[0x27] = u"Ö";
    n[0x28] = u"Ä";
    n[0x29] = u"^";
    n[0x2B] = u"#";
    n[0x2C] = u"Y";
    n[0x35] = u"-";
    n[0x56] = u"<";
  } else if (kind == KEYBOARD_AZERTY) {
    static const Char* const top[10] = {u"&", u"É", u"\"", u"'", u"(",
                                        u"-", u"È", u"_",  u"Ç", u"À"};
    for (Int i = 0; i < 10; i++) n[0x02 + i] = top[i];
    n[0x0C] = u"))";
    n[0x10] = u"A";
    n[0x11] = u"Z";
    n[0x1A] = u"^";
    n[0x1B] = u"$";
    n[0x1E] = u"Q";
    n[0x27] = u"M";
    n[0x28] = u"Ù";
    n[0x2B] = u"*";
    n[0x2C] = u"W";
    n[0x32] = u",";
    n[0x33] = u";";
    n[0x34] = u":";
    n[0x35] = u"!";
    n[0x56] = u"<";
  }
}

UInt Keyboard::deviceLevel() {
  return (TheApp.flags & APP_EXCLUSIVE_KEYBOARD)
             ? OS::INPUT_FOREGROUND | OS::INPUT_NONEXCLUSIVE | OS::INPUT_NOWINKEY
             : OS::INPUT_BACKGROUND | OS::INPUT_NONEXCLUSIVE;
}

void Keyboard::acquire() {
  if (!device) return;
  if (TheApp.active()) OS::InputDeviceAcquire(device);
  else OS::InputDeviceUnacquire(device);
}

void Keyboard::del() {
  if (!device) return;
  OS::InputDeviceUnacquire(device);
  OS::InputDeviceRelease(device);
  device = nullptr;
}

// Does nothing unless the mode changes, which is why flipping the flag with XOR is enough. The
// flag changes first because deviceLevel reads it. The level is set while the device is
// unacquired, and an inactive application does not take it back.
void Keyboard::exclusive(Bool on) {
  if (!device || on == ((TheApp.flags & APP_EXCLUSIVE_KEYBOARD) != 0)) return;
  TheApp.flags ^= APP_EXCLUSIVE_KEYBOARD;
  OS::InputDeviceUnacquire(device);
  OS::InputDeviceSetLevel(device, deviceLevel());
  if (states[OS::DIK_LCONTROL] & KEY_ON) controlLatch = true;
  if (TheApp.active()) OS::InputDeviceAcquire(device);
}

// Each update sets this again from the keyboard focus, so a choice that differs from the focus
// lasts only until the next one.
void Keyboard::ime(Bool on) {
  if (on == imeEnabled) return;
  imeEnabled = on;
  AssociateIme(imeContext, on);
}

// Swaps in the modifiers recorded when the key or character was queued, so a shortcut read some
// frames later still sees them. With recorded modifiers of 3, Ctrl and Shift read as held and Alt
// does not.
KeyModifiersScope::KeyModifiersScope(Bool ofCharacter) {
  Keyboard& k = TheKeyboard;
  ctrl = k.ctrl, shift = k.shift, alt = k.alt;
  // The recorded modifiers belong to the entry taken from the ring; when the current key or
  // character differs from it, the live ones stay.
  const Bool own = ofCharacter ? k.character && k.character == k.charTaken : k.key && k.key == k.keyTaken;
  if (!own) return;
  const Byte m = ofCharacter ? k.charMods : k.keyMods;
  k.ctrl = (m & 1) != 0;
  k.shift = (m & 2) != 0;
  k.alt = (m & 4) != 0;
}

KeyModifiersScope::~KeyModifiersScope() {
  Keyboard& k = TheKeyboard;
  k.ctrl = ctrl, k.shift = shift, k.alt = alt;
}

Bool IsModifierKey(Int vk) {
  return vk == OS::VK_SHIFT || vk == OS::VK_CONTROL || vk == OS::VK_MENU || (vk >= OS::VK_LSHIFT && vk <= OS::VK_RMENU);
}

// Numbers step by 2, so that a character made for a key can be put right behind it.
void Keyboard::queueChar(Char c, Byte modifiers) {
  if (c < 32 || charCount >= 255) return;
  // The cast wraps the index: head 250 and count 10 give slot 4.
  const Byte slot = Byte(charHead + charCount);
  charRing[slot] = c;
  charOrders[slot] = queued += 2;
  charModRing[slot] = modifiers;
  charCount++;
}

void Keyboard::queueKey(Int vk, Byte modifiers) {
  if (vk <= 0 || keyCount >= 255) return;
  const Byte slot = Byte(keyHead + keyCount);
  keyRing[slot] = Byte(vk);
  keyOrders[slot] = queued += 2;
  keyModRing[slot] = modifiers;
  keyCount++;
}

Char Keyboard::nextChar() {
  if (!charCount) return character = charTaken = 0;
  charOrder = charOrders[charHead];
  charMods = charModRing[charHead];
  // The copy in charTaken lets KeyModifiersScope tell whether the character is still the one from
  // the ring.
  character = charTaken = charRing[charHead++];
  charCount--;
  return character;
}

Int Keyboard::nextKey() {
  if (!keyCount) return key = keyTaken = 0;
  keyOrder = keyOrders[keyHead];
  keyMods = keyModRing[keyHead];
  key = keyTaken = keyRing[keyHead++];
  keyCount--;
  return key;
}

// Tells whether the character was queued before the key. Without a current key it is compared with
// the next one waiting; with neither, the character comes first.
Bool Keyboard::characterFirst() const {
  if (!character) return false;
  if (key) return charOrder < keyOrder;
  return !keyCount || charOrder < keyOrders[keyHead];
}

// The character must lie between this key and the next one: with key 10, character 12 and next key
// 14 the answer is true, with next key 12 and character 14 it is false.
Bool Keyboard::keyTypedCharacter() const {
  return key && character && charOrder > keyOrder && (!keyCount || charOrder < keyOrders[keyHead]);
}

// Puts the key back in front with its old order and modifiers, so that nextKey returns it again.
// The frame has no key afterwards, and with a full ring the key is lost.
void Keyboard::ungetKey() {
  if (!key) return;
  if (keyCount < 255) {
    keyHead--;
    keyRing[keyHead] = Byte(key);
    keyOrders[keyHead] = keyOrder;
    keyModRing[keyHead] = keyMods;
    keyCount++;
  }
  key = 0;
}

void Keyboard::ungetChar() {
  if (!character) return;
  if (charCount < 255) {
    charHead--;
    charRing[charHead] = character;
    charOrders[charHead] = charOrder;
    charModRing[charHead] = charMods;
    charCount++;
  }
  character = 0;
}

void Keyboard::creditStep(Byte scanCode) {
  const Bool held = (TheMouse.buttons[0] & KEY_ON) && (TheMouse.buttons[1] & KEY_ON) && ctrl &&
                    shift;
  // A wrong key starts over and is not itself tried as the first letter. Ctrl and Shift are still
  // those of the previous update, because update computes them after the events.
  if (!held || scanCode != CreditKeys[CreditPosition]) {
    CreditPosition = 0;
    return;
  }
  if (++CreditPosition < Int(sizeof CreditKeys)) return;
  CreditPosition = 0;
  OS::ShowErrorBox(ErrorBoxTitle(TheApp.language), CreditText);
}

// Changes only the state table; the rings are filled through queueChar and queueKey.
void Keyboard::push(Byte scanCode) {
  creditStep(scanCode);
  RecordPress(states[scanCode], scanCode, lastPushed, doubleCandidate, lastPressTime);
}

void Keyboard::update() {
  if (!device) return;

  // The input method follows the focus of a text line.
  const Bool wanted = IsType(TheGui.kbFocus, GO_TEXTLINE);
  if (wanted != imeEnabled) {
    imeEnabled = wanted;
    AssociateIme(imeContext, wanted);
  }

  OS::KeyEvent events[OS::InputBufferSize];
  Int count = 0;
  Bool overflow = false;
  const Bool buffered =
      OS::InputDeviceKeyEvents(device, events, OS::InputBufferSize, count, overflow);
  Byte now[256];
  // When the state cannot be read, no key of the device counts as held in this frame; acquiring
  // again is for a later one.
  if (!OS::InputDeviceKeyState(device, now)) {
    if (TheApp.active()) acquire();
    std::memset(now, 0, sizeof now);
  }
  if (buffered) {
    // Events are replayed in order, so a key pressed and let go between two updates still gets
    // KEY_PUSHED and KEY_RELEASED.
    for (Int i = 0; i < count; i++) {
      const Byte sc = events[i].scanCode;
      if (events[i].down) {
        push(sc);
      } else {
        RecordRelease(states[sc]);
      }
    }
  }
  // The current state has the last word on KEY_ON, so a missed release event cannot leave a key
  // held. The push and release bits are not touched.
  for (Int i = 0; i < 256; i++) {
    if (now[i] & 0x80) states[i] |= KEY_ON;
    else states[i] &= Byte(~KEY_ON);
  }
  if (controlLatch) states[OS::DIK_LCONTROL] |= KEY_ON;

  if (lastPushed >= 0 && !(states[lastPushed] & KEY_ON)) lastPushed = -1;
  if (lastPushed >= 0) {
    caretHidden = false;
    blinkTime = 0;
  } else {
    blinkTime += Clock.delta;
    if (blinkTime > blinkPeriod) {
      // With a period of 0.2, a time of 0.25 carries 0.05 into the next phase, while 0.45 spans
      // two periods and restarts at 0. The caret flips once either way.
      blinkTime = blinkTime >= 2 * blinkPeriod ? 0 : blinkTime - blinkPeriod;
      caretHidden = !caretHidden;
    }
  }

  auto held = [this](Int a, Int b) { return ((states[a] | states[b]) & (KEY_ON | KEY_PUSHED)) != 0; };
  ctrl = held(OS::DIK_LCONTROL, OS::DIK_RCONTROL);
  shift = held(OS::DIK_LSHIFT, OS::DIK_RSHIFT);
  alt = held(OS::DIK_LMENU, OS::DIK_RMENU);
  win = held(OS::DIK_LWIN, OS::DIK_RWIN);

  if (!ctrl) {
    Byte& leftAlt = states[OS::DIK_LMENU];
    Byte& f4 = states[OS::DIK_F4];
    // Left Alt on, or pushed in this frame: a quick Alt+F4 in a slow frame is let go before it.
    auto altDown = [&leftAlt] { return (leftAlt & (KEY_ON | KEY_PUSHED)) != 0; };
    if (altDown() && (f4 & KEY_PUSHED)) {
      TheApp.close();
      leftAlt &= Byte(~ON_BITS);
      f4 &= Byte(~ON_BITS);
      character = 0;
      key = 0;
    }
    Byte& enter = states[OS::DIK_RETURN];
    if ((TheApp.flags & APP_ALT_ENTER_SWITCH) && altDown() && (enter & KEY_PUSHED)) {
      DisplayToggle(shift);
      leftAlt &= Byte(~ON_BITS);
      enter &= Byte(~ON_BITS);
      character = 0;
      key = 0;
    }
  }

  // Apart from the modifiers skipped below, one key is taken per frame; later ones wait in the
  // ring for the following updates.
  nextKey();
  // A modifier's own press gives way to a key pressed after it: Ctrl, Shift and Alt are read
  // from their states, which hold them only in this frame when both came at once (a quick
  // Ctrl+A in a slow frame), so the key they go with is taken now.
  while (keyCount && IsModifierKey(key)) nextKey();
  // Ctrl with a letter gives no typed character from the window: the letter becomes one, in
  // the case Shift asks for. A digit stays the frame's key for this frame only.
  const Bool keyCtrl = key == keyTaken ? (keyMods & 1) != 0 : ctrl;  // held when the key went down
  // The count test makes sure that queueChar really adds an entry, as the sorting below takes the
  // last entry for the new one.
  if (!character && keyCtrl && key >= 'A' && key <= 'Z' && charCount < 255) {
    const Bool keyShift = key == keyTaken ? (keyMods & 2) != 0 : shift;
    queueChar(Char(keyShift ? key : key + 32), Byte((key == keyTaken ? keyMods : 0) | 1));
    // Right behind its key: in the ring before the characters typed after the key (Ctrl+A
    // and then a number in one slow frame selected all after typing the number).
    const UInt order = keyOrder + 1;
    Byte at = Byte(charCount - 1);
    // Say Ctrl+A has order 10 and a typed 5 has order 14: the new letter gets 11, which is free
    // because numbers step by 2, and the 5 moves one slot back with its order.
    while (at > 0 && charOrders[Byte(charHead + at - 1)] > order) {
      const Byte to = Byte(charHead + at), from = Byte(charHead + at - 1);
      std::swap(charRing[to], charRing[from]);
      std::swap(charModRing[to], charModRing[from]);
      charOrders[to] = charOrders[from];
      at--;
    }
    charOrders[Byte(charHead + at)] = order;
  }
  nextChar();
}

// KEY_ON survives because RecordRelease needs it to recognise a release; the push, release and
// double bits last one frame.
void Keyboard::clear() {
  character = 0;
  key = 0;
  for (Byte& s : states) s &= KEY_ON;
}

// A key still held gets KEY_ON back at the next update, but not KEY_PUSHED, so the press is not
// seen twice.
void Keyboard::eat(Int scanCode) {
  if (scanCode >= 0 && scanCode < 256) states[scanCode] &= Byte(~ON_BITS);
  character = 0;
  key = 0;
}

void Keyboard::dropQueuedKey(Int vk) {
  Byte kept = 0;
  for (Byte i = 0; i < keyCount; i++) {
    const Byte k = keyRing[Byte(keyHead + i)];
    if (k != vk) keyRing[Byte(keyHead + kept++)] = k;
  }
  keyCount = kept;
}

void Keyboard::clearStates() {
  for (Byte& s : states) s &= Byte(~ON_BITS);
  character = 0;
  key = 0;
}

// An exact match: mask 3 needs Ctrl and Shift and fails when Alt or Win is held too.
Bool ModifiersHeld(Byte mask) {
  const Keyboard& k = TheKeyboard;
  return k.ctrl == ((mask & 1) != 0) && k.shift == ((mask & 2) != 0) &&
         k.alt == ((mask & 4) != 0) && k.win == ((mask & 8) != 0);
}

// Shift is left out, as the character's case already shows it. Only left Alt counts, since right
// Alt serves as AltGr for typing characters on many layouts.
Bool CharModifiersHeld(Byte mask) {
  const Keyboard& k = TheKeyboard;
  return k.ctrl == ((mask & 1) != 0) &&
         ((k.states[OS::DIK_LMENU] & KEY_ON) != 0) == ((mask & 4) != 0) &&
         k.win == ((mask & 8) != 0);
}

// Characters and virtual keys are compared with the one taken in this frame; a scan code is looked
// up in the states, so several can be pushed at once. Key 0 is an unset shortcut and is never
// pushed.
Bool KeyShortcut::pushed() const {
  if (!key) return false;
  const Keyboard& k = TheKeyboard;
  switch (kind) {
    case SHORTCUT_CHARACTER: return k.character == key && CharModifiersHeld(modifiers);
    case SHORTCUT_VIRTUAL_KEY: return k.key == key && ModifiersHeld(modifiers);
    case SHORTCUT_SCAN_CODE:
      return key < 256 && (k.states[key] & KEY_PUSHED) && ModifiersHeld(modifiers);
    default: return false;
  }
}

void KeyShortcut::eat() const {
  if (!key) return;
  switch (kind) {
    // These kinds do not tell the scan code, so the states of all keys are cleared.
    case SHORTCUT_CHARACTER:
    case SHORTCUT_VIRTUAL_KEY: TheKeyboard.clearStates(); break;
    case SHORTCUT_SCAN_CODE: TheKeyboard.eat(key); break;
    default: break;
  }
}

Str KeyShortcut::asText() const {
  Str text;
  if (!key || kind < SHORTCUT_CHARACTER || kind > SHORTCUT_SCAN_CODE) return text;
  // A character carries Shift in its case: an upper-case letter gets the prefix whatever the Shift
  // bit of the modifiers says.
  const Bool shiftPrefix = kind == SHORTCUT_CHARACTER ? (CharFlag(Char(key)) & CHARF_UPPER) != 0
                                                      : (modifiers & 2) != 0;
  if (modifiers & 1) text += u"Ctrl+";
  if (shiftPrefix) text += u"Shift+";
  if (modifiers & 4) text += u"Alt+";
  if (modifiers & 8) text += u"Win+";
  const Char* name = nullptr;
  if (kind == SHORTCUT_CHARACTER) name = CharName(ToUpperCase(Char(key)));
  else if (key < 256) name = kind == SHORTCUT_VIRTUAL_KEY ? TheKeyboard.vkNames[key]
                                                          : TheKeyboard.scanNames[key];
  // A key without a name leaves just the prefixes.
  if (name) text += name;
  return text;
}

}  // namespace OE
