#include "engine/app/text_edit.h"

#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/clipboard.h"
#include "engine/math/scalar.h"
#include "platform/os/key_codes.h"

namespace OE {

namespace {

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

namespace {

// Pastes the clipboard over the selection. True when the text changed (replacing a selection
// by an empty clipboard changes it too).
Bool Paste(Str& text, TextEdit& e) {
  Bool changed = false;
  if (e.selStart >= 0) changed = e.deleteSelection(text);
  Str paste = GetClipboardText();
  if (paste.length) {
    text.insert(e.cursor, paste);
    e.cursor += paste.length;
    changed = true;
  }
  return changed;
}

// Keys a text field never handles but its window reads from the key states in the same frame.
Bool PassedOn(Int scanCode) {
  return scanCode == OS::DIK_RETURN || scanCode == OS::DIK_NUMPADENTER || scanCode == OS::DIK_ESCAPE;
}

// Applies one key. True when it is an editing key (handled, also when nothing moved); changed
// is set when the text changed.
Bool EditKey(Int k, Str& text, TextEdit& e, Bool& changed) {
  const Keyboard& kb = TheKeyboard;
  const Bool ctrl = kb.ctrl, shift = kb.shift;
  switch (k) {
    case OS::VK_BACK:
      if (e.selStart >= 0) {
        changed |= e.deleteSelection(text);
      } else if (e.cursor > 0) {
        if (ctrl) {
          e.selStart = e.cursor;
          e.cursor--;
          const Int type = TypeAt(text, e.cursor);
          while (e.cursor > 0 && TypeAt(text, e.cursor - 1) == type) e.cursor--;
          changed |= e.deleteSelection(text);
        } else {
          text.remove(--e.cursor, 1);
          changed = true;
        }
      }
      return true;

    case OS::VK_DELETE:
      if (shift) {  // cut
        if (!e.protect) {
          e.copySelection(text);
          const Int before = text.length;
          e.deleteSelection(text);
          if (text.length != before) changed = true;
        }
        return true;
      }
      if (e.selStart >= 0) {
        changed |= e.deleteSelection(text);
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
          changed |= e.deleteSelection(text);
        } else {
          text.remove(e.cursor, 1);
          changed = true;
        }
      }
      return true;

    case OS::VK_HOME:
    case OS::VK_END:
      if (!shift) e.selStart = -1;
      ShiftSelect(e, shift);
      e.cursor = k == OS::VK_HOME ? 0 : text.length;
      return true;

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
      return true;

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
      return true;

    case OS::VK_INSERT:
      if (ctrl) {
        if (!e.protect) e.copySelection(text);
      } else if (shift) {
        changed |= Paste(text, e);
      } else {
        e.overwrite = !e.overwrite;
      }
      return true;

    default:
      return false;
  }
}

// Applies one typed character: with Ctrl the copy, paste, cut and select-all letters (true),
// any other one is not typed (false); without Ctrl it is typed.
Bool EditChar(Char c, Str& text, TextEdit& e, Bool& changed) {
  if (TheKeyboard.ctrl) {
    switch (c) {
      case u'c':
        if (!e.protect) e.copySelection(text);
        return true;
      case u'v':
        changed |= Paste(text, e);
        return true;
      case u'x':
        if (!e.protect) {
          e.copySelection(text);
          const Int before = text.length;
          e.deleteSelection(text);
          if (text.length != before) changed = true;
        }
        return true;
      case u'a':
        if (text.length) {
          e.selStart = 0;
          e.cursor = text.length;
        }
        return true;
      default:
        return false;
    }
  }
  changed = true;
  if (e.selStart >= 0) e.deleteSelection(text);
  if (e.overwrite && e.cursor < text.length) text.data[e.cursor] = c;
  else text.insert(e.cursor, Str(c));
  e.cursor++;
  return true;
}

}  // namespace

// The frame's keys and characters are taken in the order they came, the queued ones behind
// them too, up to the first key (or, with Ctrl, character) that is not the text field's: that
// one stays for the window around it, and what came after it waits for the next frame.
Bool EditTextByKeys(Str& text, TextEdit& e) {
  Keyboard& kb = TheKeyboard;
  const Bool mouseBack = (TheMouse.buttons[4] & KEY_PUSHED) != 0;
  if (!mouseBack && !kb.key && !kb.character) return false;

  Bool changed = false, handled = false;
  const Int length = text.length;
  if (e.cursor > length || e.cursor < 0) e.cursor = length;
  if (e.selStart > length) e.selStart = length;
  if (e.selStart < -1) e.selStart = -1;

  if (mouseBack) handled = EditKey(OS::VK_BACK, text, e, changed);
  Bool tookKey = false;  // the key now in the keyboard was taken from the queue here
  for (;;) {
    if (kb.characterFirst()) {
      Bool typed;
      {
        const KeyModifiersScope mods(true);
        typed = EditChar(kb.character, text, e, changed);
      }
      if (!typed) {
        if (tookKey) kb.ungetKey();
        break;
      }
      handled = true;
      kb.nextChar();
      continue;
    }
    if (!kb.key) {
      if (!kb.keyCount) break;
      kb.nextKey();
      tookKey = true;
      continue;
    }
    const Int k = kb.key;
    Bool edited;
    {
      const KeyModifiersScope mods(false);
      edited = EditKey(k, text, e, changed);
      // Ctrl with a letter taken behind the frame's first key: the letter as a character, as
      // the keyboard makes it for the frame's key.
      if (!edited && kb.ctrl && k >= 'A' && k <= 'Z' && !kb.keyTypedCharacter())
        edited = EditChar(Char(kb.shift ? k : k + 32), text, e, changed);
    }
    if (edited) {
      handled = true;
    } else if (!IsModifierKey(k) && !kb.keyTypedCharacter()) {
      // Not the field's: the window reads it now when it is the frame's own, else in the
      // next frame, with what came after it.
      if (kb.character && !kb.characterFirst()) kb.ungetChar();
      if (tookKey) kb.ungetKey();
      break;
    }
    kb.nextKey();
    tookKey = true;
  }

  if (handled)
    for (Int i = 0; i < 256; i++)
      if (!PassedOn(i)) kb.states[i] &= Byte(~(KEY_ON | KEY_PUSHED | KEY_RELEASED));
  if (e.selStart == e.cursor) e.selStart = -1;
  return changed;
}

}  // namespace OE
