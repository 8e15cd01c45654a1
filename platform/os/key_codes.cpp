/*
 * Translates SDL scancodes and keycodes into the engine's scan codes and virtual-key codes, and
 * tells which kind of keyboard layout is in use. The list of scancode and scan code pairs is
 * unfolded once into lookup arrays that the functions index directly. A virtual key is sought
 * first from the keycode, which depends on the layout, and then from an array that holds the US
 * virtual key of each position. That array is filled by the same keycode function, so the function
 * must work before the arrays exist. Zero means "no such key" in every one of these lookups.
 */
#include "platform/os/key_codes.h"

#include <SDL2/SDL.h>

#include <array>

namespace OS {

namespace {

// One row of the list below. The scan code must not be 0, since 0 marks an absent key in the
// arrays built from these rows.
struct ScanPair {
  SDL_Scancode sc;
  // A byte covers the whole range, extended keys included: the right Ctrl key is the left one's
  // 0x1D plus 0x80, giving 0x9D.
  Byte dik;
};

// Every key that has a scan code. Where two SDL scancodes share a key position, the first
// entry is the one the reverse look-up returns.
constexpr ScanPair scanPairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03}, {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06}, {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09}, {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C}, {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F}, {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22}, {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25}, {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34}, {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36}, {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38}, {SDL_SCANCODE_SPACE, 0x39}, {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45}, {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48}, {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B}, {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57}, {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64}, {SDL_SCANCODE_F14, 0x65}, {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},  // katakana/hiragana
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},  // ro
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},  // henkan
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},  // muhenkan
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},  // yen
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_AUDIOPREV, 0x90},
    {SDL_SCANCODE_STOP, 0x95},
    {SDL_SCANCODE_AUDIONEXT, 0x99},
    {SDL_SCANCODE_KP_ENTER, 0x9C}, {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_AUDIOMUTE, 0xA0}, {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE}, {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7}, {SDL_SCANCODE_SYSREQ, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7}, {SDL_SCANCODE_UP, 0xC8}, {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB}, {SDL_SCANCODE_RIGHT, 0xCD}, {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0}, {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2}, {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB}, {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD}, {SDL_SCANCODE_MENU, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE}, {SDL_SCANCODE_SLEEP, 0xDF},
    {SDL_SCANCODE_AC_SEARCH, 0xE5}, {SDL_SCANCODE_AC_BOOKMARKS, 0xE6},
    {SDL_SCANCODE_AC_REFRESH, 0xE7}, {SDL_SCANCODE_AC_STOP, 0xE8},
    {SDL_SCANCODE_AC_FORWARD, 0xE9}, {SDL_SCANCODE_AC_BACK, 0xEA},
    {SDL_SCANCODE_COMPUTER, 0xEB}, {SDL_SCANCODE_MAIL, 0xEC},
    {SDL_SCANCODE_MEDIASELECT, 0xED},
};

// Lookup arrays filled by the constructor and only read afterwards. They start zeroed, so a slot
// that no row or key fills keeps reading as "none".
struct Tables {
  std::array<Byte, SDL_NUM_SCANCODES> dikOf{};
  // Indexed by scan code; 256 entries cover each value a Byte can hold. Zero is
  // SDL_SCANCODE_UNKNOWN.
  std::array<Int, 256> scancodeOf{};
  // Virtual key by position, consulted by VkFromKey when the keycode alone gives nothing.
  std::array<Byte, SDL_NUM_SCANCODES> vkOfScancode{};
  Tables() {
    for (const ScanPair& p : scanPairs) {
      dikOf[p.sc] = p.dik;
      // Writing only into an empty slot lets the first row win. For 0x2B the slot gets
      // SDL_SCANCODE_BACKSLASH, and the later SDL_SCANCODE_NONUSHASH leaves it alone, so
      // reordering such rows changes what ScancodeFromDik returns.
      if (!scancodeOf[p.dik]) scancodeOf[p.dik] = p.sc;
    }
    // The US layout's virtual key of each key position.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      // For keys that produce no character, SDL's keycode is the scancode with a marker bit set,
      // so this start value is already right for them: scancode 58 becomes SDLK_F1. The branches
      // below replace it for character keys.
      SDL_Keycode usKey = SDL_SCANCODE_TO_KEYCODE(sc);
      // SDL numbers the letter positions in alphabetical order, so Q (20) minus A (4) gives 'a' +
      // 16 = 'q'. The digits run 1 to 9 with 0 after them, which is why 0 needs a branch of its
      // own.
      if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) usKey = 'a' + (sc - SDL_SCANCODE_A);
      else if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) usKey = '1' + (sc - SDL_SCANCODE_1);
      else if (sc == SDL_SCANCODE_0) usKey = '0';
      else {
        // The keycodes of these keys are character values, not marked scancodes. Without a case
        // here VkFromKeycode would not recognise the start value, and the position would have no
        // virtual key.
        switch (sc) {
          case SDL_SCANCODE_RETURN: usKey = SDLK_RETURN; break;
          case SDL_SCANCODE_ESCAPE: usKey = SDLK_ESCAPE; break;
          case SDL_SCANCODE_BACKSPACE: usKey = SDLK_BACKSPACE; break;
          case SDL_SCANCODE_TAB: usKey = SDLK_TAB; break;
          case SDL_SCANCODE_SPACE: usKey = SDLK_SPACE; break;
          case SDL_SCANCODE_MINUS: usKey = '-'; break;
          case SDL_SCANCODE_EQUALS: usKey = '='; break;
          case SDL_SCANCODE_LEFTBRACKET: usKey = '['; break;
          case SDL_SCANCODE_RIGHTBRACKET: usKey = ']'; break;
          case SDL_SCANCODE_BACKSLASH: usKey = '\\'; break;
          // Gets the same virtual key as the backslash position, just as the two share scan code
          // 0x2B.
          case SDL_SCANCODE_NONUSHASH: usKey = '\\'; break;
          case SDL_SCANCODE_SEMICOLON: usKey = ';'; break;
          case SDL_SCANCODE_APOSTROPHE: usKey = '\''; break;
          case SDL_SCANCODE_GRAVE: usKey = '`'; break;
          case SDL_SCANCODE_COMMA: usKey = ','; break;
          case SDL_SCANCODE_PERIOD: usKey = '.'; break;
          case SDL_SCANCODE_SLASH: usKey = '/'; break;
          // Delete belongs here although it prints nothing, because its SDL keycode is the
          // character code 127.
          case SDL_SCANCODE_DELETE: usKey = SDLK_DELETE; break;
          default: break;
        }
      }
      // Runs while the static object in tables() is still being constructed, so VkFromKeycode must
      // not call tables(): re-entering that initialisation is undefined behaviour.
      Int vk = VkFromKeycode(usKey);
      // SDL has no named keycode for this extra key, so the call above yields 0 and the code is
      // set by hand.
      if (sc == SDL_SCANCODE_NONUSBACKSLASH) vk = VK_OEM_102;
      // The cast loses nothing: the highest code stored is VK_OEM_102, 0xE2.
      vkOfScancode[sc] = static_cast<Byte>(vk);
    }
  }
};

// Built on the first call, so it can also be used during static initialisation elsewhere. C++
// guarantees that concurrent first calls construct it once.
const Tables& tables() {
  static const Tables t;
  return t;
}

}  // namespace

Int DikFromScancode(Int sdlScancode) {
  // The array access is unchecked, so the range test has to come first. Scancode 0 passes it and
  // reads the empty slot 0.
  if (sdlScancode < 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return tables().dikOf[sdlScancode];
}

// Not a full inverse of DikFromScancode: SDL_SCANCODE_SYSREQ maps to 0xB7, but 0xB7 comes back as
// SDL_SCANCODE_PRINTSCREEN.
Int ScancodeFromDik(Int dik) {
  if (dik < 0 || dik > 255) return SDL_SCANCODE_UNKNOWN;
  return tables().scancodeOf[dik];
}

// Works from its argument alone, without the tables, because their constructor depends on it.
// Letters are expected in lower case, as SDL reports them; 'A' to 'Z' give 0.
Int VkFromKeycode(Int key) {
  if (key >= 'a' && key <= 'z') return key - 'a' + 'A';
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_CLEAR: return VK_CLEAR;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_RETURN2: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_DELETE: return VK_DELETE;
    // Punctuation by the US layout's key that carries it.
    case ';': case ':': return VK_OEM_1;
    // Both characters of a US key are listed because another layout may give the second one a key
    // without Shift.
    case '=': case '+': return VK_OEM_PLUS;
    case ',': case '<': return VK_OEM_COMMA;
    case '-': case '_': return VK_OEM_MINUS;
    case '.': case '>': return VK_OEM_PERIOD;
    case '/': case '?': return VK_OEM_2;
    case '`': case '~': return VK_OEM_3;
    case '[': case '{': return VK_OEM_4;
    case '\\': case '|': return VK_OEM_5;
    case ']': case '}': return VK_OEM_6;
    case '\'': case '"': return VK_OEM_7;
    // Left and right modifiers merge into the general code here; the sides stay distinct in the
    // scan codes, such as 0x2A and 0x36 for Shift.
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_LGUI: return VK_LWIN;
    case SDLK_RGUI: return VK_RWIN;
    case SDLK_APPLICATION: case SDLK_MENU: return VK_APPS;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    case SDLK_PRINTSCREEN: case SDLK_SYSREQ: return VK_SNAPSHOT;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_SELECT: return VK_SELECT;
    case SDLK_EXECUTE: return VK_EXECUTE;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_HELP: return VK_HELP;
    case SDLK_SLEEP: return VK_SLEEP;
    // The state of Num Lock plays no part: a keypad digit gives its VK_NUMPAD code either way.
    case SDLK_KP_0: return VK_NUMPAD0;
    case SDLK_KP_1: return VK_NUMPAD0 + 1;
    case SDLK_KP_2: return VK_NUMPAD0 + 2;
    case SDLK_KP_3: return VK_NUMPAD0 + 3;
    case SDLK_KP_4: return VK_NUMPAD0 + 4;
    case SDLK_KP_5: return VK_NUMPAD0 + 5;
    case SDLK_KP_6: return VK_NUMPAD0 + 6;
    case SDLK_KP_7: return VK_NUMPAD0 + 7;
    case SDLK_KP_8: return VK_NUMPAD0 + 8;
    case SDLK_KP_9: return VK_NUMPAD0 + 9;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_COMMA: return VK_SEPARATOR;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: case SDLK_KP_DECIMAL: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    // Same virtual key as the main Return key; only the scan codes, 0x9C and 0x1C, tell them
    // apart.
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_AC_BACK: return VK_BROWSER_BACK;
    case SDLK_AC_FORWARD: return VK_BROWSER_FORWARD;
    case SDLK_AC_REFRESH: return VK_BROWSER_REFRESH;
    case SDLK_AC_STOP: return VK_BROWSER_STOP;
    case SDLK_AC_SEARCH: return VK_BROWSER_SEARCH;
    case SDLK_AC_BOOKMARKS: return VK_BROWSER_FAVORITES;
    case SDLK_AC_HOME: return VK_BROWSER_HOME;
    case SDLK_AUDIOMUTE: case SDLK_MUTE: return VK_VOLUME_MUTE;
    case SDLK_VOLUMEDOWN: return VK_VOLUME_DOWN;
    case SDLK_VOLUMEUP: return VK_VOLUME_UP;
    case SDLK_AUDIONEXT: return VK_MEDIA_NEXT_TRACK;
    case SDLK_AUDIOPREV: return VK_MEDIA_PREV_TRACK;
    case SDLK_AUDIOSTOP: return VK_MEDIA_STOP;
    case SDLK_AUDIOPLAY: return VK_MEDIA_PLAY_PAUSE;
    case SDLK_MAIL: return VK_LAUNCH_MAIL;
    case SDLK_MEDIASELECT: return VK_LAUNCH_MEDIA_SELECT;
    case SDLK_COMPUTER: return VK_LAUNCH_APP1;
    case SDLK_CALCULATOR: return VK_LAUNCH_APP2;
    default: break;
  }
  // SDL's keycodes for F1 to F12 and F13 to F24 are two separate runs, while the virtual keys form
  // one. Hence the 12 added below: F13 gives 0x70 + 12 = 0x7C, and F24 gives 0x87.
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  if (key >= SDLK_F13 && key <= SDLK_F24) return VK_F1 + 12 + (key - SDLK_F13);
  return 0;
}

// On a French layout the key at the 1 position reports '&', which VkFromKeycode does not know; its
// position then gives '1', 0x31. A German 'ö' likewise falls back to the semicolon position and
// becomes VK_OEM_1.
Int VkFromKey(Int sdlKeycode, Int sdlScancode) {
  Int vk = VkFromKeycode(sdlKeycode);
  if (vk) return vk;
  // Scancode 0 means the position is unknown as well, so nothing is left to look up.
  if (sdlScancode <= 0 || sdlScancode >= SDL_NUM_SCANCODES) return 0;
  return tables().vkOfScancode[sdlScancode];
}

// The Q position is tested first, so a layout matching both tests counts as AZERTY. A layout
// matching neither, such as Dvorak, is reported as QWERTY.
Int LayoutKindFromKeys(Int keycodeAtY, Int keycodeAtQ) {
  if (keycodeAtQ == 'a') return LAYOUT_AZERTY;
  if (keycodeAtY == 'z') return LAYOUT_QWERTZ;
  return LAYOUT_QWERTY;
}

// Asks SDL on each call and keeps no copy, so the answer follows SDL's current key map.
Int KeyboardLayoutKind() {
  return LayoutKindFromKeys(SDL_GetKeyFromScancode(SDL_SCANCODE_Y),
                            SDL_GetKeyFromScancode(SDL_SCANCODE_Q));
}

Int LanguageOfLayoutKind(Int kind) {
  switch (kind) {
    case LAYOUT_QWERTZ: return 7;
    case LAYOUT_AZERTY: return 12;
    // Takes in LAYOUT_QWERTY and also values outside the known kinds.
    default: return 9;
  }
}

}  // namespace OS
