#include "engine/app/text_edit.h"

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/clipboard.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

namespace {

void EatAll() { TheKeyboard.clearStates(); }

Int TypeAt(const Str& text, Int i) { return CharType(text[i]); }

// Starts a selection at the cursor when Shift is held and there is none.
void ShiftSelect(TextEdit& e, Bool shift) {
  if (shift && e.selStart < 0) e.selStart = e.cursor;
}

// Steps the cursor left over a run of one character type; a run of spaces so far takes the
// type of the character before it and goes on (so spaces and then a word are passed).
void WordLeft(const Str& text, Int& cursor) {
  Int type = TypeAt(text, --cursor);
  while (cursor > 0) {
    const Int before = TypeAt(text, cursor - 1);
    if (before != type) {
      if (type != CHAR_SPACE) break;
      type = before;
    }
    cursor--;
  }
}

}  // namespace

Bool TextEdit::deleteSelection(Str& text) {
  if (selStart >= 0) {
    const Int from = Min(selStart, cursor), to = Max(selStart, cursor);
    text.remove(from, to - from);
    cursor = from;
    selStart = -1;
  } else {
    text.clear();
    cursor = 0;
  }
  return true;
}

void TextEdit::copySelection(const Str& text) const {
  if (selStart < 0) {
    SetClipboardText(text);
    return;
  }
  const Int from = Min(selStart, cursor), to = Max(selStart, cursor);
  Str part(text);
  part.remove(to, part.length - to);
  part.remove(0, from);
  SetClipboardText(part);
}

Bool EditTextByKeys(Str& text, TextEdit& e) {
  Keyboard& kb = TheKeyboard;
  const Int k = (TheMouse.buttons[4] & KEY_PUSHED) ? OS::VK_BACK : kb.key;
  if (!k && !kb.character) return false;

  Bool changed = false;
  const Int length = text.length;
  if (e.cursor > length || e.cursor < 0) e.cursor = length;
  if (e.selStart > length) e.selStart = length;
  if (e.selStart < -1) e.selStart = -1;
  const Bool ctrl = kb.ctrl, shift = kb.shift;

  switch (k) {
    case OS::VK_BACK:
      if (e.selStart >= 0) {
        changed = e.deleteSelection(text);
      } else if (e.cursor > 0) {
        if (ctrl) {
          e.selStart = e.cursor;
          e.cursor--;
          const Int type = TypeAt(text, e.cursor);
          while (e.cursor > 0 && TypeAt(text, e.cursor - 1) == type) e.cursor--;
          changed = e.deleteSelection(text);
        } else {
          text.remove(--e.cursor, 1);
          changed = true;
        }
      }
      EatAll();
      break;

    case OS::VK_DELETE:
      if (shift) break;
      if (e.selStart >= 0) {
        changed = e.deleteSelection(text);
      } else if (e.cursor < text.length) {
        if (ctrl) {
          e.selStart = e.cursor;
          Int type = TypeAt(text, e.cursor++);
          while (e.cursor < text.length) {
            const Int next = TypeAt(text, e.cursor);
            if (next != type) {
              if (type != CHAR_SPACE) break;
              type = next;
            }
            e.cursor++;
          }
          while (e.cursor < text.length && text[e.cursor] == u' ') e.cursor++;
          changed = e.deleteSelection(text);
        } else {
          text.remove(e.cursor, 1);
          changed = true;
        }
      }
      EatAll();
      break;

    case OS::VK_HOME:
    case OS::VK_END:
      if (!shift) e.selStart = -1;
      ShiftSelect(e, shift);
      e.cursor = k == OS::VK_HOME ? 0 : text.length;
      EatAll();
      break;

    case OS::VK_LEFT:
      if (e.selStart >= 0 && !shift) {
        e.cursor = Min(e.selStart, e.cursor);
        e.selStart = -1;
      } else {
        ShiftSelect(e, shift);
        if (e.cursor > 0) {
          if (ctrl) WordLeft(text, e.cursor);
          else e.cursor--;
        }
      }
      EatAll();
      break;

    case OS::VK_RIGHT:
      if (e.selStart >= 0 && !shift) {
        e.cursor = Max(e.selStart, e.cursor);
        e.selStart = -1;
      } else {
        ShiftSelect(e, shift);
        if (e.cursor < text.length) {
          const Int type = TypeAt(text, e.cursor++);
          if (ctrl) {
            while (e.cursor < text.length && TypeAt(text, e.cursor) == type) e.cursor++;
            while (e.cursor < text.length && text[e.cursor] == u' ') e.cursor++;
          }
        }
      }
      EatAll();
      break;

    default:
      break;
  }

  const Char c = kb.character;
  if (ctrl && (k == OS::VK_INSERT || c == u'c')) {
    if (!e.protect) e.copySelection(text);
    EatAll();
  } else if ((shift && k == OS::VK_INSERT) || (ctrl && c == u'v')) {
    // Replacing a selection by an empty clipboard still changes the text.
    if (e.selStart >= 0) changed = e.deleteSelection(text);
    Str paste = GetClipboardText();
    if (paste.length) {
      text.insert(e.cursor, paste);
      e.cursor += paste.length;
      changed = true;
    }
    EatAll();
  } else if ((shift && k == OS::VK_DELETE) || (ctrl && c == u'x')) {
    if (!e.protect) {
      e.copySelection(text);
      const Int before = text.length;
      e.deleteSelection(text);
      if (text.length != before) changed = true;
    }
    EatAll();
  } else if (k == OS::VK_INSERT) {
    e.overwrite = !e.overwrite;
    EatAll();
  } else if (ctrl && c == u'a') {
    if (text.length) {
      e.selStart = 0;
      e.cursor = text.length;
    }
    EatAll();
  } else if (!ctrl) {
    while (kb.character) {
      changed = true;
      if (e.selStart >= 0) e.deleteSelection(text);
      if (e.overwrite && e.cursor < text.length) text.data[e.cursor] = kb.character;
      else text.insert(e.cursor, Str(kb.character));
      e.cursor++;
      EatAll();
      kb.nextChar();
    }
  }

  if (e.selStart == e.cursor) e.selStart = -1;
  return changed;
}

}  // namespace OE
