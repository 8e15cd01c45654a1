/*
 * Tests how injected SDL-style events become Windows-style messages for the one main window. A
 * test injects events, pumps the queue, and compares what the window procedure received: message
 * numbers, order, and the values packed into wParam and lParam. The recording procedure appends to
 * one shared list and then calls the default procedure, so follow-up messages from default
 * handling are seen too. The fixture creates a window for every test and empties the queue and the
 * input feed first. The later tests also cover file drops, text composition, waiting and the
 * device-style input feed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/os/event_inject.h"
#include "platform/os/input_feed.h"
#include "platform/os/key_codes.h"
#include "platform/os/messages.h"
#include "platform/os/os_error.h"
#include "platform/os/win_constants.h"
#include "platform/os/window.h"

using namespace OS;

namespace {

// Filled by the window procedure and shared by all tests here; pump() clears it first, so anything
// recorded earlier must be read before calling it.
std::vector<Message> seen;

LResult recordingProc(WindowHandle w, UInt msg, WParam wp, LParam lp) {
  // Recorded before the default handling, so a message sent from inside that handling would come
  // after the one that caused it.
  seen.push_back(Message{w, msg, wp, lp});
  return DefWindowProc(w, msg, wp, lp);
}

// Messages other than the ones the window system sends by itself while it is shown.
std::vector<Message> pump() {
  seen.clear();
  PumpMessages();
  std::vector<Message> out;
  // The filtered types arrive at times the tests do not control and would upset the exact counts.
  // A test that needs them must read the list itself.
  for (const Message& m : seen)
    if (m.message != WM_PAINT && m.message != WM_SETCURSOR && m.message != WM_MOUSEMOVE)
      out.push_back(m);
  return out;
}

class WindowMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(VideoInit()) << LastError();
    WindowParams p;
    p.title = u"Okno próbne \U0001F600";
    p.style = WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
    p.exStyle = WS_EX_ACCEPTFILES;
    p.x = 10;
    p.y = 20;
    p.width = 640;
    p.height = 480;
    p.proc = recordingProc;
    ASSERT_NE(WindowCreate(p), nullptr) << LastError();
    // Creating and showing the window causes messages of its own. They are dropped along with any
    // input state, so each test sees only what it injects.
    FlushMessages();
    InputFeedReset();
    seen.clear();
  }
  void TearDown() override {
    // Destroying the window still calls its procedure, so the procedure is reset only afterwards.
    // This also runs when a test has already destroyed the window itself.
    WindowDestroy();
    SetWindowProc(nullptr);
    // Undoes the composition test, which switches the input method off.
    ImeEnable(true);
    VideoQuit();
  }
};

}  // namespace

TEST_F(WindowMessages, WindowFromStyleAndSize) {
  Rect m;
  FrameMargins(WS_CAPTION | WS_SYSMENU, m);
  Int w = 0, h = 0;
  ASSERT_TRUE(WindowClientSize(w, h));
  // The requested size is that of the whole window, so the client area is 640 less the left and
  // right frame. WindowSetRect below follows the same rule.
  EXPECT_EQ(w, 640 - m.left - m.right);
  EXPECT_EQ(h, 480 - m.top - m.bottom);
  EXPECT_FALSE(WindowIsBorderless());
  EXPECT_FALSE(WindowIsResizable());
  EXPECT_TRUE(WindowIsVisible());
  EXPECT_EQ(WindowTitle(), u"Okno próbne \U0001F600");

  ASSERT_TRUE(WindowSetTitle(u"Zażółć"));
  EXPECT_EQ(WindowTitle(), u"Zażółć");
  ASSERT_TRUE(WindowSetRect(0, 0, 320, 200));
  ASSERT_TRUE(WindowClientSize(w, h));
  EXPECT_EQ(w, 320 - m.left - m.right);
  EXPECT_EQ(h, 200 - m.top - m.bottom);

  // Styles become frames when the window is made.
  struct {
    UInt style;
    bool borderless, resizable;
  } cases[] = {
      {WS_CAPTION | WS_SYSMENU, false, false},
      {WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX, false, true},
      {WS_POPUP, true, false},
      {WS_POPUP | WS_THICKFRAME, false, true},
  };
  for (auto c : cases) {
    // The window from the fixture or the previous round must go first, because the frame is chosen
    // at creation.
    WindowDestroy();
    WindowParams p;
    p.style = c.style | WS_VISIBLE;
    p.width = 300;
    p.height = 200;
    ASSERT_NE(WindowCreate(p), nullptr) << LastError();
    // WS_POPUP alone means no border, but together with WS_THICKFRAME the window gets a resizable
    // frame.
    EXPECT_EQ(WindowIsBorderless(), c.borderless) << std::hex << c.style;
    EXPECT_EQ(WindowIsResizable(), c.resizable) << std::hex << c.style;
    EXPECT_TRUE(WindowIsVisible());
  }
  FrameMargins(WS_POPUP, m);
  EXPECT_EQ(m.left + m.top + m.right + m.bottom, 0);

  Int dw = 0, dh = 0;
  EXPECT_TRUE(DesktopSize(dw, dh));
  EXPECT_GT(dw, 0);
  EXPECT_GT(dh, 0);
  Rect area;
  EXPECT_TRUE(WorkArea(area));
  EXPECT_GT(area.width(), 0);
  std::vector<DisplayMode> modes;
  EXPECT_TRUE(DisplayModes(modes));
  EXPECT_FALSE(modes.empty());
}

TEST_F(WindowMessages, CloseQuitAndDestroy) {
  InjectWindowEvent(WindowEventKind::Close);
  InjectQuit();
  auto got = pump();
  // The default handling of WM_CLOSE leaves the window standing; if it destroyed the window,
  // WM_DESTROY would appear here as a third message.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_CLOSE);
  EXPECT_EQ(got[0].window, MainWindow());
  EXPECT_EQ(got[1].message, WM_QUIT);
  seen.clear();
  WindowDestroy();
  // WM_DESTROY reaches the procedure during the call itself, without a pump.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, WM_DESTROY);
  EXPECT_EQ(MainWindow(), nullptr);
}

TEST_F(WindowMessages, FocusActivation) {
  InjectWindowEvent(WindowEventKind::FocusGained);
  InjectWindowEvent(WindowEventKind::FocusLost);
  auto got = pump();
  // Each focus change yields three messages. On gain the application is activated before the
  // window; on loss the window is deactivated before the application.
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[0].wParam, 1u);
  EXPECT_EQ(got[1].message, WM_ACTIVATE);
  EXPECT_EQ(got[1].wParam, WA_ACTIVE);  // exactly 1: not minimised, not a click
  EXPECT_EQ(got[2].message, WM_SETFOCUS);
  EXPECT_EQ(got[3].message, WM_ACTIVATE);
  EXPECT_EQ(got[3].wParam, WA_INACTIVE);
  EXPECT_EQ(got[4].message, WM_ACTIVATEAPP);
  EXPECT_EQ(got[4].wParam, 0u);
  EXPECT_EQ(got[5].message, WM_KILLFOCUS);
}

TEST_F(WindowMessages, SizeMoveAndPaint) {
  InjectWindowEvent(WindowEventKind::SizeChanged, 1024, 700);
  InjectWindowEvent(WindowEventKind::Minimized);
  InjectWindowEvent(WindowEventKind::Moved, -5, 300);
  auto got = pump();
  // Three events give five messages: the size change and the move each put WM_WINDOWPOSCHANGED
  // first, while minimising sends only WM_SIZE.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, WM_WINDOWPOSCHANGED);
  EXPECT_EQ(got[1].message, WM_SIZE);
  EXPECT_EQ(got[1].wParam, SIZE_RESTORED);
  EXPECT_EQ(LoWord(got[1].lParam), 1024u);
  EXPECT_EQ(HiWord(got[1].lParam), 700u);
  EXPECT_EQ(got[2].message, WM_SIZE);
  EXPECT_EQ(got[2].wParam, SIZE_MINIMIZED);
  EXPECT_EQ(got[3].message, WM_WINDOWPOSCHANGED);
  EXPECT_EQ(got[4].message, WM_MOVE);
  // Coordinates take 16 bits each, so -5 is stored as 0xFFFB and has to be sign-extended when read
  // back. This happens on desktops with a monitor to the left.
  EXPECT_EQ(XFromLParam(got[4].lParam), -5);
  EXPECT_EQ(YFromLParam(got[4].lParam), 300);

  // Repaints are merged while one waits.
  InjectWindowEvent(WindowEventKind::Exposed);
  InjectWindowEvent(WindowEventKind::Exposed);
  // PumpMessages does not clear the list, and pump() would filter out the paints that are counted
  // here.
  seen.clear();
  PumpMessages();
  int paints = 0;
  for (const Message& m : seen) paints += m.message == WM_PAINT;
  EXPECT_EQ(paints, 1);
}

TEST_F(WindowMessages, KeysCarryVirtualKeyAndScanCode) {
  InjectKey(DIK_A, true);
  InjectKey(DIK_A, true, true);  // auto-repeat
  InjectKey(DIK_A, false);
  InjectKey(DIK_RCONTROL, true);
  InjectKey(DIK_RCONTROL, false);
  auto got = pump();
  // InjectKey makes key messages only; characters come from InjectText, so no WM_CHAR is counted.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, WM_KEYDOWN);
  EXPECT_EQ(got[0].wParam, static_cast<WParam>('A'));
  // The low word is the repeat count 1 and the scan code starts at bit 16, so the first press of A
  // is 0x001E0001.
  EXPECT_EQ(static_cast<UInt>(got[0].lParam), 1u | (0x1Eu << 16));
  EXPECT_EQ(got[1].message, WM_KEYDOWN);
  EXPECT_TRUE(got[1].lParam & KF_REPEAT_BIT);
  EXPECT_EQ(got[2].message, WM_KEYUP);
  // A release always has the "was down before" bit set together with the "going up" bit.
  EXPECT_EQ(static_cast<UInt>(got[2].lParam), 1u | (0x1Eu << 16) | KF_REPEAT_BIT | KF_UP_BIT);
  // Both Control keys give VK_CONTROL. The right one, DIK 0x9D, is told apart by the extended bit,
  // with 0x1D left as its scan code.
  EXPECT_EQ(got[3].wParam, static_cast<WParam>(VK_CONTROL));
  // Control's own press carries it held.
  EXPECT_EQ(static_cast<UInt>(got[3].lParam), 1u | (0x1Du << 16) | KF_EXTENDED_BIT | KF_CTRLDOWN_BIT);
  EXPECT_EQ(got[4].message, WM_KEYUP);
  EXPECT_EQ(got[4].wParam, static_cast<WParam>(VK_CONTROL));

  // Alt makes system keys, unless Control is held too (AltGr).
  InjectKey(DIK_LMENU, true);
  InjectKey(DIK_F4, true);
  InjectKey(DIK_F4, false);
  InjectKey(DIK_LCONTROL, true);
  InjectKey(DIK_E, true);
  InjectKey(DIK_E, false);
  InjectKey(DIK_LCONTROL, false);
  InjectKey(DIK_LMENU, false);
  got = pump();
  // Four keys go down and up. Alt and F4 are system keys; Control and E, pressed while both
  // modifiers count, are ordinary ones.
  ASSERT_EQ(got.size(), 8u);
  EXPECT_EQ(got[0].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[0].wParam, static_cast<WParam>(VK_MENU));
  EXPECT_EQ(got[1].message, WM_SYSKEYDOWN);
  EXPECT_EQ(got[1].wParam, static_cast<WParam>(VK_F1 + 3));
  EXPECT_TRUE(got[1].lParam & KF_ALTDOWN_BIT);
  EXPECT_EQ(got[2].message, WM_SYSKEYUP);
  EXPECT_EQ(got[3].message, WM_KEYDOWN);  // Control while Alt is held
  EXPECT_EQ(got[4].message, WM_KEYDOWN);
  EXPECT_EQ(got[4].wParam, static_cast<WParam>('E'));
  // Shift is part of the mask so that the test fails if it is reported without being held.
  EXPECT_EQ(UInt(got[4].lParam) & (KF_CTRLDOWN_BIT | KF_SHIFTDOWN_BIT | KF_ALTDOWN_BIT), KF_CTRLDOWN_BIT | KF_ALTDOWN_BIT)
      << "the modifiers held with it";
  EXPECT_EQ(got[5].message, WM_KEYUP);
  EXPECT_EQ(got[7].message, WM_SYSKEYUP);
  // With Control released first, Alt is alone again and its own release is a system key.
  EXPECT_EQ(got[7].wParam, static_cast<WParam>(VK_MENU));
}

TEST_F(WindowMessages, TypedTextAsUtf16Characters) {
  InjectText("a\xC5\xBC\xF0\x9F\x98\x80");  // a, ż, U+1F600
  auto got = pump();
  // Three characters give four messages, because U+1F600 lies outside 16 bits: 0xF600 above
  // 0x10000 splits into 0xD83D and 0xDE00.
  ASSERT_EQ(got.size(), 4u);
  const char16_t want[] = {u'a', u'ż', 0xD83D, 0xDE00};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(got[i].message, WM_CHAR);
    EXPECT_EQ(got[i].wParam, static_cast<WParam>(want[i]));
  }
  InjectKey(DIK_LMENU, true);
  InjectText("x");
  InjectKey(DIK_LMENU, false);
  got = pump();
  // Alt's press and release surround the character, which is therefore at index 1.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[1].message, WM_SYSCHAR);
  EXPECT_EQ(got[1].wParam, static_cast<WParam>('x'));
}

TEST_F(WindowMessages, MouseButtonsAndWheel) {
  // Button numbers here are 0 left, 1 right, 2 middle, then the two X buttons, which share their
  // messages and differ only in the high word of wParam.
  struct {
    int button;
    UInt down, up, mk, xbutton;
  } cases[] = {
      {0, WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON, 0},
      {1, WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON, 0},
      {2, WM_MBUTTONDOWN, WM_MBUTTONUP, MK_MBUTTON, 0},
      {3, WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON1, XBUTTON1},
      {4, WM_XBUTTONDOWN, WM_XBUTTONUP, MK_XBUTTON2, XBUTTON2},
  };
  for (auto c : cases) {
    InjectMouseButton(c.button, true, 12, 34);
    InjectMouseButton(c.button, false, 13, 35);
    auto got = pump();
    ASSERT_EQ(got.size(), 2u) << "button " << c.button;
    EXPECT_EQ(got[0].message, c.down);
    // The low word tells which buttons are held after the event, so a press includes its own
    // button and the release below leaves 0.
    EXPECT_EQ(LoWord(got[0].wParam), c.mk);
    EXPECT_EQ(HiWord(got[0].wParam), c.xbutton);
    EXPECT_EQ(XFromLParam(got[0].lParam), 12);
    EXPECT_EQ(YFromLParam(got[0].lParam), 34);
    EXPECT_EQ(got[1].message, c.up);
    EXPECT_EQ(LoWord(got[1].wParam), 0u);
    EXPECT_EQ(HiWord(got[1].wParam), c.xbutton);
  }
  InjectMouseWheel(-2, 5, 6);
  auto got = pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_MOUSEWHEEL);
  // One notch is 120, so two notches back are -240. The high word holds 0xFF10 and needs the
  // signed cast.
  EXPECT_EQ(static_cast<std::int16_t>(HiWord(got[0].wParam)), -240);
}

// Clicks queued during one slow frame: each pump stops before a button's second push, so
// every click reaches a frame of its own, in order, with the messages that came after it.
TEST_F(WindowMessages, OnePushOfEachButtonPerPump) {
  struct Event {
    int button;  // -1: the key A
    bool down;
  };
  struct {
    const char* name;
    std::vector<Event> events;
    // In the second case the first pump takes the left and right clicks and stops at the second
    // left press; the next pump takes that click and the key. The empty list at the end proves
    // that nothing was left over or repeated.
    std::vector<std::vector<UInt>> pumps;  // the messages each pump hands over
  } const cases[] = {
      {"three left clicks",
       {{0, true}, {0, false}, {0, true}, {0, false}, {0, true}, {0, false}},
       {{WM_LBUTTONDOWN, WM_LBUTTONUP}, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {WM_LBUTTONDOWN, WM_LBUTTONUP}, {}}},
      {"left, right, left, a key",
       {{0, true}, {0, false}, {1, true}, {1, false}, {0, true}, {0, false}, {-1, true}},
       {{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KEYDOWN}, {}}},
      {"X1 and X2 are two buttons",
       {{3, true}, {3, false}, {4, true}, {4, false}, {3, true}, {3, false}},
       {{WM_XBUTTONDOWN, WM_XBUTTONUP, WM_XBUTTONDOWN, WM_XBUTTONUP}, {WM_XBUTTONDOWN, WM_XBUTTONUP}, {}}},
      {"a held button pushed again after its release",
       {{0, true}, {1, true}, {0, false}, {0, true}, {1, false}},
       {{WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_LBUTTONUP}, {WM_LBUTTONDOWN, WM_RBUTTONUP}, {}}},
  };
  for (const auto& c : cases) {
    for (const Event& e : c.events) {
      if (e.button < 0) ASSERT_TRUE(InjectKey(DIK_A, e.down, false));
      else ASSERT_TRUE(InjectMouseButton(e.button, e.down, 12, 34));
    }
    // In the last case the right button's release waits behind the second left press, so it
    // arrives one pump after its own press: order is kept even across buttons.
    for (size_t i = 0; i < c.pumps.size(); i++) {
      seen.clear();
      PumpMessagesOnePushEach();
      std::vector<UInt> got;
      for (const Message& m : seen)
        if (m.message != WM_PAINT && m.message != WM_SETCURSOR && m.message != WM_MOUSEMOVE && m.message != WM_CHAR)
          got.push_back(m.message);
      EXPECT_EQ(got, c.pumps[i]) << c.name << ", pump " << i;
    }
    // Lets go of A for the case that pressed it and drains the queue, so the next case starts
    // empty.
    ASSERT_TRUE(InjectKey(DIK_A, false, false));
    pump();
  }
}

TEST_F(WindowMessages, DroppedFilesAreKept) {
  const char* files[] = {"/tmp/one file.txt", "/tmp/\xC5\xBC\xC3\xB3\xC5\x82w.png"};
  InjectDrop(files, 2);
  auto got = pump();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].message, WM_DROPFILES);
  // The recording procedure passed it to the default one, which released it.
  EXPECT_EQ(DropFileCount(static_cast<UInt>(got[0].wParam)), 0);

  // This procedure does not call the default one, so the drop stays alive until DropFinish and its
  // names can be read.
  SetWindowProc([](WindowHandle w, UInt msg, WParam wp, LParam lp) -> LResult {
    seen.push_back(Message{w, msg, wp, lp});
    return 0;
  });
  InjectDrop(files, 2);
  got = pump();
  ASSERT_EQ(got.size(), 1u);
  // wParam is only a handle; the names are fetched through it by index.
  UInt drop = static_cast<UInt>(got[0].wParam);
  ASSERT_EQ(DropFileCount(drop), 2);
  EXPECT_EQ(DropFileName(drop, 0), u"/tmp/one file.txt");
  EXPECT_EQ(DropFileName(drop, 1), u"/tmp/żółw.png");
  // An index past the last file gives an empty string.
  EXPECT_EQ(DropFileName(drop, 2), u"");
  DropFinish(drop);
  EXPECT_EQ(DropFileCount(drop), 0);

  AcceptDrops(false);  // a window without WS_EX_ACCEPTFILES
  InjectDrop(files, 2);
  EXPECT_TRUE(pump().empty());
}

TEST_F(WindowMessages, CompositionFromTextEditing) {
  InjectTextEditing("\xE3\x81\x8B\xE3\x81\xAA", 1);  // "かな", cursor after the first
  auto got = pump();
  // The first editing event both opens the composition and fills it, hence two messages; lParam
  // says which parts changed.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(got[1].message, WM_IME_COMPOSITION);
  EXPECT_EQ(static_cast<UInt>(got[1].lParam), GCS_COMPSTR | GCS_CURSORPOS);
  EXPECT_EQ(ImeComposition(), u"かな");
  // The cursor counts characters, not UTF-8 bytes: "か" alone takes three bytes.
  EXPECT_EQ(ImeCursor(), 1);

  InjectText("\xE4\xBB\xAE\xE5\x90\x8D");  // "仮名" ends the composition
  got = pump();
  // Text that arrives during a composition becomes its result and does not produce WM_CHAR. The
  // composition string is empty by then.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_IME_COMPOSITION);
  EXPECT_EQ(static_cast<UInt>(got[0].lParam), GCS_RESULTSTR);
  EXPECT_EQ(ImeResult(), u"仮名");
  EXPECT_EQ(ImeComposition(), u"");
  EXPECT_EQ(got[1].message, WM_IME_ENDCOMPOSITION);

  // With the input method off, typing still gives characters.
  ImeEnable(false);
  InjectTextEditing("\xE3\x81\x8B", 1);
  InjectText("k");
  got = pump();
  // The editing event is swallowed while the input method is off, so the one message is the typed
  // letter.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_CHAR);
  EXPECT_EQ(got[0].wParam, static_cast<WParam>('k'));
}

TEST_F(WindowMessages, PostedAndWaitedMessages) {
  PostMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  auto got = pump();
  // The default handling of the close command posts a close request.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].message, WM_SYSCOMMAND);
  EXPECT_EQ(got[1].message, WM_CLOSE);

  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(WaitMessage(30));
  // Slightly less than the 30 ms asked for, to allow for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    InjectWindowEvent(WindowEventKind::Close);
  });
  // The wait must end as soon as the event from the other thread arrives. A failed expectation
  // here does not leave the test, so the thread is still joined.
  EXPECT_TRUE(WaitMessage(60000));  // however late a busy machine runs the thread
  later.join();
  Message m;
  // WaitMessage only reports that something is there; the message stays queued until it is taken
  // here.
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.message, WM_CLOSE);
}

TEST_F(WindowMessages, InputFeedFromEvents) {
  InjectKey(DIK_W, true);
  InjectKey(DIK_W, true, true);  // repeats are no device events
  PumpMessages();
  Byte state[256];
  KeyboardState(state);
  // The state array is indexed by DIK code, and 0x80 marks a key that is down.
  EXPECT_EQ(state[DIK_W], 0x80);
  InjectKey(DIK_W, false);
  PumpMessages();
  KeyEvent events[8];
  // Starts as true so that the read has to write false for the check to pass.
  Bool overflow = true;
  // Press and release only: the repeat is left out, and reading the state above took nothing from
  // the buffer.
  ASSERT_EQ(KeyboardRead(events, 8, &overflow), 2);
  EXPECT_FALSE(overflow);
  EXPECT_EQ(events[0].scanCode, DIK_W);
  EXPECT_TRUE(events[0].down);
  EXPECT_FALSE(events[1].down);
  KeyboardState(state);
  EXPECT_EQ(state[DIK_W], 0);

  // The buffer keeps 256 events and reports the loss of the rest.
  for (int i = 0; i < 150; ++i) {
    InjectKey(DIK_S, true);
    InjectKey(DIK_S, false);
  }
  PumpMessages();
  std::vector<KeyEvent> many(400);
  // 150 presses and 150 releases make 300 events, of which 256 fit. Reading reports the loss once
  // and clears it, so the next read is empty with no overflow.
  EXPECT_EQ(KeyboardRead(many.data(), 400, &overflow), InputBufferSize);
  EXPECT_TRUE(overflow);
  EXPECT_EQ(KeyboardRead(many.data(), 400, &overflow), 0);
  EXPECT_FALSE(overflow);

  InjectMouseMotion(10, 10, 3, -2);
  InjectMouseMotion(13, 8, 4, 1);
  InjectMouseWheel(1);
  InjectMouseButton(1, true, 13, 8);
  PumpMessages();
  MouseMotion motion;
  MouseTake(motion);
  // Motion adds up between takes: 3 + 4 is 7 and -2 + 1 is -1. One wheel notch counts as 120.
  EXPECT_EQ(motion.dx, 7);
  EXPECT_EQ(motion.dy, -1);
  EXPECT_EQ(motion.dz, 120);
  EXPECT_EQ(motion.buttons[1], 0x80);
  MouseTake(motion);
  // Taking the motion resets it, so the second take finds no movement.
  EXPECT_EQ(motion.dx + motion.dy + motion.dz, 0);
  MouseButtonEvent buttons[4];
  // Button changes have a buffer of their own that MouseTake does not empty. The overflow pointer
  // may be null.
  ASSERT_EQ(MouseRead(buttons, 4, nullptr), 1);
  EXPECT_EQ(buttons[0].button, 1);
  EXPECT_TRUE(buttons[0].down);
  // Releases the right button so that the test does not end with it held.
  InjectMouseButton(1, false, 13, 8);
  PumpMessages();
}

TEST_F(WindowMessages, KeymapChangeReportsLanguage) {
  InjectKeymapChanged();
  auto got = pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, WM_INPUTLANGCHANGE);
  // The low byte is the same language number that LanguageOfLayoutKind gives for QWERTY.
  EXPECT_EQ(got[0].lParam & 0xFF, 9);  // SDL's default map is QWERTY
}
