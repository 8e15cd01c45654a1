/*
 * Drives the engine's keyboard with injected key, text and mouse events and checks what the
 * devices report frame by frame. Events wait on the queue until Frame pumps them and updates the
 * devices; the checks then read TheKeyboard, TheApp or a shortcut, and EndFrame clears what lasts
 * for one frame. Checks of pushed, released or the frame's key and character therefore stand
 * between Frame and EndFrame, while FullFrame serves where only lasting state matters. The tests
 * work on global objects, so those that set the GUI focus or the error box hook put them back
 * before they end.
 */
#include <string>

#include "engine/app/app_steps.h"
#include "engine/gui/gui.h"
#include "input_fixture.h"
#include "platform/os/message_box.h"
#include "platform/os/win_constants.h"

using namespace OE;
using namespace OS;

namespace {

using KeyboardInput = InputTest;

// Gives the whole state byte, so an equality check also proves that no other bit is set.
Byte KeyState(Int dik) { return TheKeyboard.states[dik]; }

// A Str without data becomes an empty string, since std::u16string must not be built from a null
// pointer.
std::u16string Utf16(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

}  // namespace

TEST_F(KeyboardInput, StateBitsFollowPressHoldAndRelease) {
  Key(DIK_A, true);
  Frame(10);
  EXPECT_EQ(KeyState(DIK_A), KEY_ON | KEY_PUSHED);
  EXPECT_EQ(TheKeyboard.key, 'A');
  EXPECT_EQ(TheKeyboard.lastPushed, DIK_A);
  EndFrame();

  // Held: on only. An auto-repeat is no press but queues the virtual key again.
  Key(DIK_A, true, true);
  Frame(11);
  EXPECT_EQ(KeyState(DIK_A), KEY_ON);
  EXPECT_EQ(TheKeyboard.key, 'A');
  EndFrame();

  Key(DIK_A, false);
  Frame(12);
  EXPECT_EQ(KeyState(DIK_A), KEY_RELEASED);
  EXPECT_EQ(TheKeyboard.lastPushed, -1);
  EXPECT_EQ(TheKeyboard.key, 0);
  EndFrame();
  // The released bit was there until EndFrame; clearing the frame leaves nothing of the key.
  EXPECT_EQ(KeyState(DIK_A), 0);

  // A press and a release within one frame leave pushed and released, not on.
  Key(DIK_S, true);
  Key(DIK_S, false);
  Frame(13);
  EXPECT_EQ(KeyState(DIK_S), KEY_PUSHED | KEY_RELEASED);
  EndFrame();
}

// The limit itself still counts: presses at 20 and 20.25 make a double, presses at 30 and 30.26 do
// not. 20.25 is exact in a float, so rounding cannot tip the boundary case.
TEST_F(KeyboardInput, DoublePressWithinAQuarterSecond) {
  struct {
    float gap;
    Bool doubled;
  } const cases[] = {{0.25f, true}, {0.26f, false}};
  float t = 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    // Forgets the key left over from the case before, so that the first press here opens a new
    // pair.
    TheKeyboard.doubleCandidate = -1;
    Key(DIK_D, true);
    Key(DIK_D, false);
    FullFrame(t);
    Key(DIK_D, true);
    Key(DIK_D, false);
    Frame(t + c.gap);
    EXPECT_EQ((KeyState(DIK_D) & KEY_DOUBLE) != 0, c.doubled);
    EndFrame();
    EXPECT_EQ(KeyState(DIK_D) & KEY_DOUBLE, 0) << "double lasts one frame";
    t += 10;
  }
  // A third quick press starts a new pair.
  Key(DIK_D, true);
  Key(DIK_D, false);
  // t is 40 by now. The presses come at 40, 40.1 and 40.2: the second completes a pair, and the
  // third is not double although it follows by only 0.1, because the second was used up.
  FullFrame(t);
  Key(DIK_D, true);
  Key(DIK_D, false);
  Frame(t + 0.1f);
  EXPECT_TRUE(KeyState(DIK_D) & KEY_DOUBLE);
  EndFrame();
  Key(DIK_D, true);
  Key(DIK_D, false);
  Frame(t + 0.2f);
  EXPECT_FALSE(KeyState(DIK_D) & KEY_DOUBLE);
  EndFrame();
}

TEST_F(KeyboardInput, RingsKeepOrderAndHoldAtMost255) {
  // Typed text in UTF-16, one character per frame; a character outside the basic plane
  // gives its two surrogates.
  ASSERT_TRUE(InjectText("a\xC5\xBC\xF0\x9F\x98\x80"));
  // The closing 0 checks that the ring is empty once the four UTF-16 units are out.
  const Char expected[] = {u'a', u'ż', 0xD83D, 0xDE00, 0};
  for (Char c : expected) {
    Frame(now += 1);
    EXPECT_EQ(TheKeyboard.character, c);
    EndFrame();
  }

  // Three keys in one frame come out one per frame.
  Key(DIK_Q, true);
  Key(DIK_W, true);
  Key(DIK_E, true);
  for (Int vk : {Int('Q'), Int('W'), Int('E'), 0}) {
    Frame(now += 1);
    EXPECT_EQ(TheKeyboard.key, vk);
    EndFrame();
  }

  // From here the rings are filled and read directly, with no frames between, so the counts are
  // exactly those of the calls below.
  Keyboard& k = TheKeyboard;
  k.queueChar(u'\t');
  k.queueKey(0);
  EXPECT_EQ(k.charCount, 0) << "characters below 32 are dropped";
  EXPECT_EQ(k.keyCount, 0);
  // 300 entries go in and 255 stay. The loop below finds values 0 to 254 in order, so a full ring
  // drops the newest 45 and does not overwrite the oldest.
  for (Int i = 0; i < 300; i++) {
    k.queueChar(Char(u'0' + i % 10));
    k.queueKey(0x41 + i % 26);
  }
  EXPECT_EQ(k.charCount, 255);
  EXPECT_EQ(k.keyCount, 255);
  for (Int i = 0; i < 255; i++) {
    ASSERT_EQ(k.nextChar(), Char(u'0' + i % 10)) << i;
    ASSERT_EQ(k.nextKey(), 0x41 + i % 26) << i;
  }
  // Reading an empty ring gives 0, which cannot be mistaken for an entry because neither ring
  // accepts 0.
  EXPECT_EQ(k.nextChar(), 0);
  EXPECT_EQ(k.nextKey(), 0);
  EXPECT_EQ(k.key, 0);
}

TEST_F(KeyboardInput, CtrlWithLetterTypesItsCaseAndADigitIsReportedOnce) {
  Hold({DIK_LCONTROL});
  EXPECT_TRUE(TheKeyboard.ctrl);
  // Only a key event is injected, no text, so the character has to come from the key press
  // together with Ctrl.
  Key(DIK_C, true);
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.character, u'c');
  EndFrame();
  Release({DIK_C});

  Hold({DIK_LSHIFT});
  Key(DIK_C, true);
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.character, u'C');
  EndFrame();
  Release({DIK_C, DIK_LSHIFT});

  // Ctrl pressed, A pressed and both released in one frame (a quick Ctrl+A in a slow frame):
  // A is the frame's key with Ctrl, not Ctrl's own press.
  Release({DIK_LCONTROL});
  Key(DIK_LCONTROL, true);
  Key(DIK_A, true);
  Key(DIK_A, false);
  Key(DIK_LCONTROL, false);
  Frame(now += 1);
  // Ctrl is already up again when the frame ends, yet it counts for the whole frame; otherwise the
  // quick Ctrl+A would be seen as a plain A.
  EXPECT_TRUE(TheKeyboard.ctrl);
  EXPECT_EQ(TheKeyboard.key, 'A');
  EXPECT_EQ(TheKeyboard.character, u'a');
  EndFrame();
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.key, 0) << "nothing left over";
  EXPECT_EQ(TheKeyboard.character, 0);
  EndFrame();
  // Shift alone is still the frame's key.
  Key(DIK_LSHIFT, true);
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.key, VK_SHIFT);
  EndFrame();
  Key(DIK_LSHIFT, false);
  Frame(now += 1);
  EndFrame();
  // Ctrl was let go for the checks above and has to be down again for the digit.
  Hold({DIK_LCONTROL});

  // A digit is the frame's key, no character, and is not reported again while Ctrl is held.
  Key(DIK_1, true);
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.key, '1');
  EXPECT_EQ(TheKeyboard.character, 0);
  EndFrame();
  // The digit stays down without repeat events, so a key reported here could only be the first
  // press given again.
  for (Int i = 0; i < 2; i++) {
    Frame(now += 1);
    EXPECT_EQ(TheKeyboard.key, 0);
    EndFrame();
  }
}

TEST_F(KeyboardInput, AltF4ClosesUnlessCtrlIsHeldAndAltEnterSwitchesWithItsFlag) {
  Hold({DIK_LMENU});
  Key(DIK_F4, true);
  Frame(now += 1);
  EXPECT_TRUE(TheApp.closed);
  // Both keys are still physically down here; the zero state keeps other code in this frame from
  // acting on them as well.
  EXPECT_EQ(KeyState(DIK_LMENU), 0) << "the keys are eaten";
  EXPECT_EQ(KeyState(DIK_F4), 0);
  EndFrame();
  Release({DIK_F4, DIK_LMENU});

  // Alt and F4 pressed and let go within one slow frame.
  TheApp.closed = false;
  Key(DIK_LMENU, true);
  Key(DIK_F4, true);
  Key(DIK_F4, false);
  Key(DIK_LMENU, false);
  Frame(now += 1);
  EXPECT_TRUE(TheApp.closed) << "a quick Alt+F4";
  EndFrame();
  TheApp.closed = false;

  // Either Ctrl blocks the closing. It is pressed before Alt and F4, so it is already held when
  // the combination is complete.
  for (Int control : {DIK_LCONTROL, DIK_RCONTROL}) {
    TheApp.closed = false;
    Hold({control, DIK_LMENU});
    Key(DIK_F4, true);
    FullFrame(now += 1);
    EXPECT_FALSE(TheApp.closed) << control;
    Release({DIK_F4, DIK_LMENU, control});
  }

  // Left Alt+Enter: only with the switch flag; with Shift the window size is kept.
  Hold({DIK_LMENU});
  Key(DIK_RETURN, true);
  FullFrame(now += 1);
  EXPECT_FALSE(DisplayFullScreen());
  Release({DIK_RETURN});
  // Alt is still held from above, while Enter was released, so the next Enter is a new press and
  // differs from the first only by the flag.
  TheApp.flags |= APP_ALT_ENTER_SWITCH;
  Key(DIK_RETURN, true);
  Frame(now += 1);
  EXPECT_TRUE(DisplayFullScreen());
  EXPECT_EQ(KeyState(DIK_RETURN), 0);
  EndFrame();
  Release({DIK_RETURN, DIK_LMENU});
}

TEST_F(KeyboardInput, KeyNamesFollowTheLayout) {
  struct {
    Int kind;
    Int scanCode;
    const char16_t* name;
  } const cases[] = {
      {KEYBOARD_QWERTY, 0x15, u"Y"},  {KEYBOARD_QWERTY, 0x2C, u"Z"},
      {KEYBOARD_QWERTY, 0x56, nullptr}, {KEYBOARD_QWERTY, 0x29, u"Tilde"},
      {KEYBOARD_QWERTZ, 0x15, u"Z"},  {KEYBOARD_QWERTZ, 0x2C, u"Y"},
      {KEYBOARD_QWERTZ, 0x0C, u"ß"},  {KEYBOARD_QWERTZ, 0x56, u"<"},
      {KEYBOARD_QWERTZ, 0x29, u"^"},  {KEYBOARD_AZERTY, 0x10, u"A"},
      {KEYBOARD_AZERTY, 0x1E, u"Q"},  {KEYBOARD_AZERTY, 0x03, u"É"},
      {KEYBOARD_AZERTY, 0x0B, u"À"},  {KEYBOARD_AZERTY, 0x32, u","},
      {KEYBOARD_AZERTY, 0x56, u"<"},  {7, 0x02, u"&"},
      {KEYBOARD_QWERTY, 0xDD, u"Menu"}, {KEYBOARD_QWERTY, 0x54, nullptr},
  };
  // Each case refills the same name table, so a name may vanish or change with the layout: 0x56
  // has none in QWERTY and is "<" in QWERTZ. A kind outside the three, 7 here, still gives names.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << std::hex << c.scanCode);
    TheKeyboard.setLayout(c.kind);
    const Char* name = TheKeyboard.scanNames[c.scanCode];
    // A code without a name holds a null pointer, which must not reach the string constructor
    // below.
    if (!c.name) {
      EXPECT_EQ(name, nullptr);
      continue;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), c.name);
  }
  // Holds because the last row of the table sets QWERTY; rows added after it have to keep that.
  EXPECT_EQ(TheKeyboard.layout, KEYBOARD_QWERTY);
  // These arguments are language numbers, not layout kinds, so 7 means something else here than in
  // the table above.
  EXPECT_EQ(KeyboardLayoutOfLanguage(7), KEYBOARD_QWERTZ);
  EXPECT_EQ(KeyboardLayoutOfLanguage(110), KEYBOARD_QWERTZ);
  EXPECT_EQ(KeyboardLayoutOfLanguage(12), KEYBOARD_AZERTY);
  EXPECT_EQ(KeyboardLayoutOfLanguage(21), KEYBOARD_QWERTY);

  // The Polish names come with the layout set while the language is Polish.
  TheApp.language = 21;
  // QWERTY is already set, so going by way of QWERTZ makes the next call a real change of layout.
  TheKeyboard.setLayout(KEYBOARD_QWERTZ);
  TheKeyboard.setLayout(KEYBOARD_QWERTY);
  // The language changes before the names are read, and they stay Polish: setLayout chooses them
  // when it is called. Only the next round of layouts brings "Space" back.
  TheApp.language = 9;
  EXPECT_EQ(std::u16string(TheKeyboard.scanNames[0x39]), u"Spacja");
  EXPECT_EQ(std::u16string(TheKeyboard.scanNames[0x29]), u"Tylda");
  TheKeyboard.setLayout(KEYBOARD_QWERTZ);
  TheKeyboard.setLayout(KEYBOARD_QWERTY);
  EXPECT_EQ(std::u16string(TheKeyboard.scanNames[0x39]), u"Space");

  // The window's input-language message switches the layout.
  SendMessage(WM_INPUTLANGCHANGE, 0, 12);
  EXPECT_EQ(TheKeyboard.layout, KEYBOARD_AZERTY);
}

TEST_F(KeyboardInput, ShortcutsTextsPushesAndEating) {
  struct {
    KeyShortcut s;
    const char16_t* text;
  } const texts[] = {
      {{1, SHORTCUT_SCAN_CODE, 0x1F}, u"Ctrl+S"},
      {{1, SHORTCUT_CHARACTER, u'a'}, u"Ctrl+A"},
      {{0, SHORTCUT_CHARACTER, u'A'}, u"Shift+A"},
      {{2, SHORTCUT_CHARACTER, u'a'}, u"A"},
      {{0, SHORTCUT_CHARACTER, u' '}, u"Space"},
      {{0, SHORTCUT_CHARACTER, u'`'}, u"Tilde"},
      {{15, SHORTCUT_VIRTUAL_KEY, 0x70}, u"Ctrl+Shift+Alt+Win+F1"},
      {{4, SHORTCUT_VIRTUAL_KEY, 0x41}, u"Alt+"},
      {{1, SHORTCUT_SCAN_CODE, 0}, u""},
      {{1, 3, 0x1F}, u""},
  };
  // For a character, its case decides whether Shift is written, not the modifier bits: 'A' with 0
  // gives "Shift+A", 'a' with 2 gives only "A". Scan code 0 and the unknown kind 3 give an empty
  // text.
  for (const auto& t : texts) EXPECT_EQ(Utf16(t.s.asText()), t.text);

  Hold({DIK_LCONTROL});
  Key(DIK_S, true);
  Frame(now += 1);
  // One press of S with Ctrl is looked at by scan code, character and virtual key. The modifiers
  // must match exactly, so the shortcut without any fails while Ctrl is down.
  const KeyShortcut save{1, SHORTCUT_SCAN_CODE, DIK_S}, plain{0, SHORTCUT_SCAN_CODE, DIK_S};
  const KeyShortcut bySign{1, SHORTCUT_CHARACTER, u's'}, byKey{1, SHORTCUT_VIRTUAL_KEY, 'S'};
  EXPECT_TRUE(save.pushed());
  EXPECT_FALSE(plain.pushed());
  EXPECT_TRUE(bySign.pushed());
  EXPECT_TRUE(byKey.pushed());
  save.eat();
  EXPECT_FALSE(save.pushed());
  EXPECT_FALSE(bySign.pushed()) << "eating clears the frame's character";
  EXPECT_FALSE(byKey.pushed());
  EXPECT_TRUE(KeyState(DIK_LCONTROL) & KEY_ON) << "a scan-code shortcut eats only its key";
  EndFrame();
  Release({DIK_S, DIK_LCONTROL});

  // A character shortcut tests left Alt, not Shift: right Alt serves as AltGr.
  TheKeyboard.character = u'@';
  TheKeyboard.states[DIK_RMENU] = KEY_ON;
  TheKeyboard.alt = true;
  EXPECT_TRUE((KeyShortcut{0, SHORTCUT_CHARACTER, u'@'}).pushed());
  TheKeyboard.states[DIK_LMENU] = KEY_ON;
  EXPECT_FALSE((KeyShortcut{0, SHORTCUT_CHARACTER, u'@'}).pushed());
  EXPECT_TRUE((KeyShortcut{4, SHORTCUT_CHARACTER, u'@'}).pushed());
  (KeyShortcut{4, SHORTCUT_CHARACTER, u'@'}).eat();
  EXPECT_EQ(TheKeyboard.character, 0);
  EXPECT_EQ(KeyState(DIK_LMENU), 0) << "other shortcuts eat every key";
}

TEST_F(KeyboardInput, HiddenCreditIsShownAndTheProgramGoesOn) {
  // Static, so that the lambda can write to it without a capture; it outlives the test and is
  // therefore cleared first.
  static std::u16string Shown;
  Shown.clear();
  ErrorBoxCapture = [](const Char*, const Char* text) { Shown = text; };
  const Int keys[11] = {DIK_O, DIK_R, DIK_V, DIK_A, DIK_N, DIK_E,
                        DIK_O, DIK_E, DIK_2, DIK_0, DIK_7};
  // Types keys[from] up to but not including keys[to], each pressed and released in a frame of its
  // own.
  auto type = [&](Int from, Int to) {
    for (Int i = from; i < to; i++) {
      Key(keys[i], true);
      Key(keys[i], false);
      FullFrame(now += 1);
    }
  };
  // Without the mouse buttons held nothing happens.
  Hold({DIK_LCONTROL, DIK_LSHIFT});
  type(0, 11);
  EXPECT_TRUE(Shown.empty());

  ASSERT_TRUE(InjectMouseButton(0, true, 5, 5));
  ASSERT_TRUE(InjectMouseButton(1, true, 5, 5));
  FullFrame(now += 1);
  // A wrong key starts again.
  type(0, 5);
  Key(DIK_X, true);
  Key(DIK_X, false);
  FullFrame(now += 1);
  // The last six keys would complete the word if the five before the X still counted. Nothing is
  // shown, so the X threw that progress away and all eleven are needed again.
  type(5, 11);
  EXPECT_TRUE(Shown.empty());
  type(0, 11);
  EXPECT_EQ(Shown, u"Built on the Orvane engine.");
  ErrorBoxCapture = nullptr;
  EXPECT_FALSE(TheApp.closed);
}

TEST_F(KeyboardInput, InputMethodFollowsTextLineFocusAndTextFlowsEitherWay) {
  // The keyboard's own flag and the platform's state are checked separately, as both have to
  // follow the focus.
  EXPECT_FALSE(TheKeyboard.imeEnabled) << "the window switches it off";
  EXPECT_FALSE(ImeEnabled());
  ASSERT_TRUE(InjectText("x"));
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.character, u'x');
  EndFrame();

  GuiObj line;
  line.type = GO_TEXTLINE;
  TheGui.kbFocus = &line;
  FullFrame(now += 1);
  EXPECT_TRUE(TheKeyboard.imeEnabled);
  EXPECT_TRUE(ImeEnabled());
  ASSERT_TRUE(InjectTextEditing("ni", 1));
  FullFrame(now += 1);
  EXPECT_EQ(Utf16(TheKeyboard.imeComposition), u"ni");
  EXPECT_EQ(TheKeyboard.imeCursor, 1);
  EXPECT_EQ(TheKeyboard.imeClauseStart, -1);
  // Committed text arrives as an ordinary character, by the same way as the "x" typed with the
  // input method off.
  ASSERT_TRUE(InjectText("你"));
  Frame(now += 1);
  EXPECT_EQ(TheKeyboard.character, u'你');
  EndFrame();

  // The focus must leave the line before the test returns, or TheGui would keep a pointer to a
  // dead local object. The next frame then switches the input method off.
  TheGui.kbFocus = nullptr;
  FullFrame(now += 1);
  EXPECT_FALSE(ImeEnabled());
  line.type = GO_NONE;
}

TEST_F(KeyboardInput, ExclusiveModeLatchesAHeldControl) {
  Hold({DIK_LCONTROL});
  // Control has to be held before this call, since the latch records a key that is down at the
  // switch.
  TheKeyboard.exclusive(true);
  EXPECT_TRUE(TheApp.flags & APP_EXCLUSIVE_KEYBOARD);
  EXPECT_TRUE(TheKeyboard.controlLatch);
  // The device was set anew: left Control stays reported until its key-up message.
  InputFeedReset();
  // The feed no longer knows the key, so only the latch can keep ctrl true through this frame.
  FullFrame(now += 1);
  EXPECT_TRUE(TheKeyboard.ctrl);
  Key(DIK_LCONTROL, false);
  FullFrame(now += 1);
  EXPECT_FALSE(TheKeyboard.controlLatch);
  EXPECT_FALSE(TheKeyboard.ctrl);
  TheKeyboard.exclusive(false);
  EXPECT_FALSE(TheApp.flags & APP_EXCLUSIVE_KEYBOARD);
}

TEST_F(KeyboardInput, InactiveApplicationReadsNoKeys) {
  TheApp.setActive(false);
  Key(DIK_A, true);
  FullFrame(now += 1);
  EXPECT_EQ(KeyState(DIK_A), 0);
  // Activation acquires again; what was typed meanwhile is not delivered as a press.
  TheApp.setActive(true);
  // This frame takes in whatever waited during the inactive time, so that the press of B is
  // checked on its own.
  FullFrame(now += 1);
  Key(DIK_B, true);
  Frame(now += 1);
  EXPECT_EQ(KeyState(DIK_B), KEY_ON | KEY_PUSHED);
  // A was never released and may rightly read as on, so only the pushed bit is tested.
  EXPECT_EQ(KeyState(DIK_A) & KEY_PUSHED, 0);
  EndFrame();
}
