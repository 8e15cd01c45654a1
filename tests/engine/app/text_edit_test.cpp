#include <string>
#include <vector>

#include "engine/app/text_edit.h"
#include "engine/core/clipboard.h"
#include "input_fixture.h"

using namespace OE;
using namespace OS;

namespace {

std::u16string Text(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

class TextEditing : public InputTest {
 protected:
  Str text;
  TextEdit edit;

  void Set(const char16_t* t, Int cursor, Int selStart = -1) {
    text = t;
    edit.cursor = cursor;
    edit.selStart = selStart;
  }
  // One frame in which the key goes down and the text box edits; the key is let go after.
  Bool Stroke(Int dik) {
    Key(dik, true);
    Frame(now += 1);
    const Bool changed = EditTextByKeys(text, edit);
    EndFrame();
    Key(dik, false);
    FullFrame(now += 1);
    return changed;
  }
  Bool Type(const char* utf8) {
    EXPECT_TRUE(InjectText(utf8));
    Frame(now += 1);
    const Bool changed = EditTextByKeys(text, edit);
    EndFrame();
    return changed;
  }
  // A key pressed and let go as a person types it, with the text it gives (if any), in the
  // frame to come.
  void Press(Int dik, const char* typed = nullptr) {
    Key(dik, true);
    if (typed) {
      EXPECT_TRUE(InjectText(typed));
    }
    Key(dik, false);
  }
  Bool EditFrame() {
    Frame(now += 1);
    const Bool changed = EditTextByKeys(text, edit);
    EndFrame();
    return changed;
  }
  void Expect(const char16_t* t, Int cursor, Int selStart = -1) {
    EXPECT_EQ(Text(text), t);
    EXPECT_EQ(edit.cursor, cursor);
    EXPECT_EQ(edit.selStart, selStart);
  }
};

}  // namespace

TEST_F(TextEditing, WordSteps) {
  Hold({DIK_LCONTROL});
  struct {
    const char16_t* text;
    Int cursor;
    Int key;
    const char16_t* after;
    Int cursorAfter;
    Bool changed;
  } const cases[] = {
      {u"ab cd", 5, DIK_LEFT, u"ab cd", 3, false},
      {u"ab cd", 3, DIK_LEFT, u"ab cd", 0, false},
      {u"ab cd", 0, DIK_RIGHT, u"ab cd", 3, false},
      {u"ab cd", 3, DIK_RIGHT, u"ab cd", 5, false},
      {u"a.,b", 4, DIK_LEFT, u"a.,b", 3, false},
      {u"a.,b", 3, DIK_LEFT, u"a.,b", 1, false},
      {u"ab cd", 5, DIK_BACK, u"ab ", 3, true},
      {u"ab  ", 4, DIK_BACK, u"ab", 2, true},
      {u"ab cd", 0, DIK_DELETE, u"cd", 0, true},
      {u"  ab cd", 0, DIK_DELETE, u"cd", 0, true},
      {u"ab", 2, DIK_DELETE, u"ab", 2, false},
      {u"ab", 0, DIK_BACK, u"ab", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Set(c.text, c.cursor);
    EXPECT_EQ(Stroke(c.key), c.changed);
    Expect(c.after, c.cursorAfter);
  }
}

TEST_F(TextEditing, CharacterStepsSelectionAndDeletion) {
  Set(u"hello", 3);
  EXPECT_FALSE(Stroke(DIK_LEFT));
  Expect(u"hello", 2);
  Stroke(DIK_RIGHT);
  Stroke(DIK_RIGHT);
  Stroke(DIK_RIGHT);
  Stroke(DIK_RIGHT);
  Expect(u"hello", 5);

  // Shift+Home from the middle selects back to the start; Left alone collapses to the left end.
  edit.cursor = 3;
  Hold({DIK_LSHIFT});
  Stroke(DIK_HOME);
  Expect(u"hello", 0, 3);
  Release({DIK_LSHIFT});
  Stroke(DIK_LEFT);
  Expect(u"hello", 0);

  // Shift+Right grows a selection; Right alone goes to its right end.
  Hold({DIK_LSHIFT});
  Stroke(DIK_RIGHT);
  Stroke(DIK_RIGHT);
  Expect(u"hello", 2, 0);
  Release({DIK_LSHIFT});
  Stroke(DIK_RIGHT);
  Expect(u"hello", 2);

  // Backspace and Delete take the selection, else one character.
  Set(u"hello", 4, 1);
  EXPECT_TRUE(Stroke(DIK_BACK));
  Expect(u"ho", 1);
  EXPECT_TRUE(Stroke(DIK_DELETE));
  Expect(u"h", 1);
  EXPECT_TRUE(Stroke(DIK_BACK));
  Expect(u"", 0);

  // The fifth mouse button is a Backspace.
  Set(u"abc", 3);
  ASSERT_TRUE(InjectMouseButton(4, true, 1, 1));
  Frame(now += 1);
  EXPECT_TRUE(EditTextByKeys(text, edit));
  EndFrame();
  ASSERT_TRUE(InjectMouseButton(4, false, 1, 1));
  FullFrame(now += 1);
  Expect(u"ab", 2);

  // End with Shift from 0, then typing replaces the selection.
  Set(u"abc", 0);
  Hold({DIK_LSHIFT});
  Stroke(DIK_END);
  Release({DIK_LSHIFT});
  Expect(u"abc", 3, 0);
  EXPECT_TRUE(Type("X"));
  Expect(u"X", 1);
}

TEST_F(TextEditing, TypingInsertsEverythingOfTheFrameAndOverwrites) {
  Set(u"ad", 1);
  EXPECT_TRUE(Type("bc"));
  Expect(u"abcd", 3);

  EXPECT_FALSE(Stroke(DIK_INSERT));
  EXPECT_TRUE(edit.overwrite);
  EXPECT_TRUE(Type("X"));
  Expect(u"abcX", 4);
  EXPECT_TRUE(Type("YZ"));
  Expect(u"abcXYZ", 6);  // overwrite at the end appends
  Stroke(DIK_INSERT);
  EXPECT_FALSE(edit.overwrite);

  // A cursor beyond the text, left by a change elsewhere, goes to the end first.
  Set(u"ab", 9, 7);
  EXPECT_TRUE(Type("c"));
  Expect(u"abc", 3);

  // No key and no character: nothing happens.
  Set(u"ab", 9);
  Frame(now += 1);
  EXPECT_FALSE(EditTextByKeys(text, edit));
  EndFrame();
  EXPECT_EQ(edit.cursor, 9);

  // With Ctrl a character is not typed.
  Set(u"ab", 2);
  Hold({DIK_LCONTROL});
  EXPECT_FALSE(Stroke(DIK_Q));
  Expect(u"ab", 2);
}

TEST_F(TextEditing, ClipboardSelectAllAndProtection) {
  Hold({DIK_LCONTROL});

  // Ctrl+A: nothing on an empty text, the whole text otherwise.
  Set(u"", 0);
  EXPECT_FALSE(Stroke(DIK_A));
  Expect(u"", 0);
  Set(u"hello", 2);
  EXPECT_FALSE(Stroke(DIK_A));
  Expect(u"hello", 5, 0);

  // Ctrl+C copies the selection, or without one the whole text.
  Set(u"hello", 4, 1);
  EXPECT_FALSE(Stroke(DIK_C));
  EXPECT_EQ(Text(GetClipboardText()), u"ell");
  Set(u"whole", 2);
  Stroke(DIK_C);
  EXPECT_EQ(Text(GetClipboardText()), u"whole");

  // Ctrl+V inserts at the cursor, after taking the selection.
  Set(u"ab", 1);
  EXPECT_TRUE(Stroke(DIK_V));
  Expect(u"awholeb", 6);
  Set(u"abcd", 1, 3);
  EXPECT_TRUE(Stroke(DIK_V));
  Expect(u"awholed", 6);

  // Ctrl+X without a selection copies and empties the whole text.
  Set(u"cut me", 2);
  EXPECT_TRUE(Stroke(DIK_X));
  Expect(u"", 0);
  EXPECT_EQ(Text(GetClipboardText()), u"cut me");

  // Protected text is neither copied nor cut.
  edit.protect = true;
  Set(u"secret", 6);
  Stroke(DIK_C);
  EXPECT_FALSE(Stroke(DIK_X));
  Expect(u"secret", 6);
  EXPECT_EQ(Text(GetClipboardText()), u"cut me");
  edit.protect = false;
  Release({DIK_LCONTROL});

  // Shift+Delete cuts the selection; Shift+Insert pastes.
  Hold({DIK_LSHIFT});
  Set(u"abcdef", 1, 3);
  EXPECT_TRUE(Stroke(DIK_DELETE));
  Expect(u"adef", 1);
  EXPECT_EQ(Text(GetClipboardText()), u"bc");
  edit.cursor = 4;
  EXPECT_TRUE(Stroke(DIK_INSERT));
  Expect(u"adefbc", 6);

  // Pasting an empty clipboard over a selection still changes the text.
  ASSERT_TRUE(SetClipboardText(Str()));
  Set(u"abc", 0, 2);
  EXPECT_TRUE(Stroke(DIK_INSERT));
  Expect(u"c", 0);
  Release({DIK_LSHIFT});
}

// Keys and characters pressed within one frame (a slow frame, or quick typing) are applied in
// the order they came.
TEST_F(TextEditing, KeysAndCharactersOfOneFrameInTheirOrder) {
  struct Step {
    Int dik;
    const char* typed;
  };
  struct {
    const char16_t* text;
    Int cursor;
    std::vector<Step> steps;
    const char16_t* after;
    Int cursorAfter;
  } const cases[] = {
      {u"12", 0, {{DIK_END}, {DIK_0, "0"}}, u"120", 3},
      {u"12", 2, {{DIK_LEFT}, {DIK_9, "9"}}, u"192", 2},
      {u"ab", 2, {{DIK_X, "x"}, {DIK_HOME}, {DIK_Y, "y"}}, u"yabx", 1},
      {u"abc", 3, {{DIK_BACK}, {DIK_Z, "z"}, {DIK_LEFT}, {DIK_LEFT}, {DIK_DELETE}}, u"az", 1},
      {u"", 0, {{DIK_1, "1"}, {DIK_2, "2"}, {DIK_LEFT}, {DIK_PERIOD, "."}, {DIK_END}, {DIK_3, "3"}}, u"1.23", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Set(c.text, c.cursor);
    for (const Step& step : c.steps) Press(step.dik, step.typed);
    EXPECT_TRUE(EditFrame());
    Expect(c.after, c.cursorAfter);
    EXPECT_EQ(TheKeyboard.keyCount + TheKeyboard.charCount, 0) << "nothing left for a later frame";
  }
}

// A key the field does not handle stops it: the window reads Enter from its state in the same
// frame and as the frame's key in the next; what came after it is typed in the frame after.
TEST_F(TextEditing, EnterAmongTypedKeysWaitsWithWhatFollows) {
  Set(u"", 0);
  Press(DIK_A, "a");
  Press(DIK_B, "b");
  Press(DIK_RETURN);
  Press(DIK_C, "c");
  Frame(now += 1);
  EXPECT_TRUE(EditTextByKeys(text, edit));
  Expect(u"ab", 2);
  EXPECT_TRUE(TheKeyboard.states[DIK_RETURN] & KEY_PUSHED) << "Enter's push is not eaten";
  EXPECT_FALSE(TheKeyboard.states[DIK_A] & KEY_PUSHED) << "the typed keys are";
  EXPECT_EQ(TheKeyboard.key, 0);
  EndFrame();

  Frame(now += 1);
  EXPECT_FALSE(EditTextByKeys(text, edit));
  EXPECT_EQ(TheKeyboard.key, VK_RETURN) << "the next frame's key, for the window";
  Expect(u"ab", 2);
  EndFrame();

  EXPECT_TRUE(EditFrame());
  Expect(u"abc", 3);
}

// Shift and Ctrl count for the keys pressed with them, not for the whole frame: a capital
// letter and then End moves without selecting; a letter typed and then Ctrl+A types it and
// selects all.
TEST_F(TextEditing, ModifiersOfOneFrameGoWithTheirKeys) {
  Set(u"ab", 0);
  Key(DIK_LSHIFT, true);
  Press(DIK_A, "A");
  Key(DIK_LSHIFT, false);
  Press(DIK_END);
  Press(DIK_B, "b");
  EXPECT_TRUE(EditFrame());
  Expect(u"Aabb", 4);

  Set(u"xy", 2);
  Press(DIK_Z, "z");
  Key(DIK_LCONTROL, true);
  Press(DIK_A);
  Key(DIK_LCONTROL, false);
  EXPECT_TRUE(EditFrame());
  Expect(u"xyz", 3, 0);
}

// Ctrl+A and then a number typed over the selection, all in one slow frame: the number
// replaces the whole text.
TEST_F(TextEditing, NumberTypedAfterSelectAllInOneFrame) {
  Set(u"35.000", 6);
  Key(DIK_LCONTROL, true);
  Press(DIK_A);
  Key(DIK_LCONTROL, false);
  Press(DIK_2, "2");
  Press(DIK_4, "4");
  Press(DIK_PERIOD, ".");
  Press(DIK_5, "5");
  EXPECT_TRUE(EditFrame());
  Expect(u"24.5", 4);
}
