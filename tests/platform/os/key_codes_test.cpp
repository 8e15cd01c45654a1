/*
 * Checks the translation between three numberings of keys: SDL scancodes (position on the
 * keyboard), DIK scan codes, and virtual keys (meaning of the key). Fixed tables of input and
 * expected output drive most cases, and one loop runs every DIK code through both directions to
 * prove that the two scancode tables agree. The last test derives the keyboard layout from the
 * characters on two keys and the language number from the layout. No window or event queue is
 * needed.
 */
#include <gtest/gtest.h>

#include "platform/os/key_codes.h"

using namespace OS;

// SDL scancode numbers are fixed by the USB usage tables.
namespace {
constexpr int SC_A = 4, SC_Q = 20, SC_1 = 30, SC_2 = 31, SC_0 = 39, SC_RETURN = 40, SC_LEFTBRACKET = 47,
              SC_F1 = 58, SC_F12 = 69, SC_RIGHT = 79, SC_LEFT = 80, SC_DOWN = 81, SC_UP = 82,
              SC_KP_ENTER = 88, SC_KP_7 = 95, SC_NONUSBACKSLASH = 100, SC_LCTRL = 224,
              SC_LSHIFT = 225, SC_LALT = 226, SC_LGUI = 227, SC_RCTRL = 228, SC_RALT = 230;
}

// Keys that share a base code differ by 0x80: left Control is 0x1D and right Control 0x9D. The
// last row checks that zero, negative and far too large scancodes give 0 instead of reading
// outside the table.
TEST(KeyCodes, ScanCodeTable) {
  struct { int sc, dik; } cases[] = {
      {SC_A, DIK_A},           {SC_Q, DIK_Q},         {SC_1, DIK_1},
      {SC_0, DIK_0},           {SC_RETURN, DIK_RETURN}, {SC_F1, DIK_F1},
      {SC_F12, DIK_F12},       {SC_LCTRL, 0x1D},      {SC_RCTRL, 0x9D},
      {SC_LSHIFT, DIK_LSHIFT}, {SC_LALT, DIK_LMENU},  {SC_RALT, DIK_RMENU},
      {SC_UP, 0xC8},           {SC_LEFT, 0xCB},       {SC_RIGHT, 0xCD},
      {SC_DOWN, 0xD0},         {SC_KP_ENTER, 0x9C},   {SC_KP_7, DIK_NUMPAD7},
      {SC_LGUI, 0xDB},         {SC_NONUSBACKSLASH, DIK_OEM_102},
      {0, 0},                  {-1, 0},               {100000, 0},
  };
  for (auto c : cases) EXPECT_EQ(DikFromScancode(c.sc), c.dik) << "scancode " << c.sc;
}

TEST(KeyCodes, EveryScanCodeHasItsKeyBack) {
  int mapped = 0;
  for (int dik = 1; dik < 256; ++dik) {
    int sc = ScancodeFromDik(dik);
    // Zero means that no SDL key has this code, so gaps in the range are skipped.
    if (!sc) continue;
    ++mapped;
    EXPECT_EQ(DikFromScancode(sc), dik) << "scan code " << dik;
  }
  // Without this floor an empty reverse table would skip every code and the loop would pass.
  EXPECT_GE(mapped, 120);
  EXPECT_EQ(ScancodeFromDik(0), 0);
  EXPECT_EQ(ScancodeFromDik(300), 0);
}

TEST(KeyCodes, VirtualKeyTable) {
  constexpr int SDLK_SCANCODE_MASK = 1 << 30;
  // SDL gives keys without a character their scancode with bit 30 set as keycode, so F1 is 58 | 1
  // << 30.
  auto key = [](int sc) { return sc | SDLK_SCANCODE_MASK; };
  struct { int keycode, vk; } cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'0', '0'}, {'9', '9'}, {'\r', VK_RETURN}, {27, VK_ESCAPE},
      {' ', VK_SPACE}, {'\b', VK_BACK}, {'\t', VK_TAB}, {127, VK_DELETE},
      {';', VK_OEM_1}, {'=', VK_OEM_PLUS}, {',', VK_OEM_COMMA}, {'-', VK_OEM_MINUS},
      {'.', VK_OEM_PERIOD}, {'/', VK_OEM_2}, {'`', VK_OEM_3}, {'[', VK_OEM_4},
      {'\\', VK_OEM_5}, {']', VK_OEM_6}, {'\'', VK_OEM_7},
      {key(SC_LSHIFT), VK_SHIFT}, {key(SC_LCTRL), VK_CONTROL}, {key(SC_RCTRL), VK_CONTROL},
      {key(SC_LALT), VK_MENU}, {key(SC_RALT), VK_MENU}, {key(SC_LGUI), VK_LWIN},
      {key(SC_F1), 0x70}, {key(SC_F12), 0x7B}, {key(SC_KP_7), 0x67},
      {key(SC_KP_ENTER), VK_RETURN}, {key(SC_LEFT), 0x25}, {key(SC_UP), 0x26},
      {key(SC_RIGHT), 0x27}, {key(SC_DOWN), 0x28},
      {0xFC, 0},  // a non-ASCII character has no virtual key of its own
  };
  for (auto c : cases) EXPECT_EQ(VkFromKeycode(c.keycode), c.vk) << "keycode " << c.keycode;
  // Keys producing other characters fall back to their position's US key.
  EXPECT_EQ(VkFromKey(0xFC, SC_LEFTBRACKET), VK_OEM_4);
  // 0xE9 is "é", which has no virtual key, so the position decides: the key labelled 2 on a US
  // keyboard.
  EXPECT_EQ(VkFromKey(0xE9, SC_2), '2');
  EXPECT_EQ(VkFromKey(0xE9, SC_NONUSBACKSLASH), VK_OEM_102);
  // By keycode first: an AZERTY 'a' at the Q position is the virtual key 'A'.
  EXPECT_EQ(VkFromKey('a', SC_Q), 'A');
}

TEST(KeyCodes, LayoutKinds) {
  // The arguments are the characters at the US Y and Q positions, so 'z' in the first marks QWERTZ
  // and 'a' in the second AZERTY.
  EXPECT_EQ(LayoutKindFromKeys('y', 'q'), LAYOUT_QWERTY);
  EXPECT_EQ(LayoutKindFromKeys('z', 'q'), LAYOUT_QWERTZ);
  EXPECT_EQ(LayoutKindFromKeys('y', 'a'), LAYOUT_AZERTY);
  EXPECT_EQ(KeyboardLayoutKind(), LAYOUT_QWERTY);  // SDL's default key map
  EXPECT_EQ(LanguageOfLayoutKind(LAYOUT_QWERTZ), 7);
  EXPECT_EQ(LanguageOfLayoutKind(LAYOUT_AZERTY), 12);
  EXPECT_EQ(LanguageOfLayoutKind(LAYOUT_QWERTY), 9);
}
