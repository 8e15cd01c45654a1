/*
 * Reads and writes text in 8-bit, UTF-8 or UTF-16 form over a File, as lines, words, quoted
 * strings, numbers and blocks in braces. Opening for reading picks the encoding from the byte
 * order mark; opening for writing sets it and writes the mark. The line and word readers collect
 * characters in the shared member text and return a reference to it, so the next read overwrites
 * the result. Number readers build on getToken, block methods on getWord.
 */
#include "engine/core/text_file.h"

#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"

namespace OE {

namespace {

constexpr Char TAB = u'\t', LF = u'\n', CR = u'\r', SPACE = u' ', QUOTE = u'"';

// Encodes one UTF-16 unit as UTF-8 (1 to 3 bytes); returns the byte count.
Int Utf8Unit(Char c, Byte* out) {
  if (c < 0x80) {
    out[0] = Byte(c);
    return 1;
  }
  if (c <= 0x7FF) {
    out[0] = Byte(0xC0 | (c >> 6));
    out[1] = Byte(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = Byte(0xE0 | (c >> 12));
  out[1] = Byte(0x80 | ((c >> 6) & 0x3F));
  out[2] = Byte(0x80 | (c & 0x3F));
  return 3;
}

// A surrogate pair as the one 4-byte sequence of its code point.
void Utf8Pair(Char high, Char low, Byte* out) {
  // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, stored as F0 9F 98 80.
  UInt cp = 0x10000 + ((UInt(high) - 0xD800) << 10) + (UInt(low) - 0xDC00);
  out[0] = Byte(0xF0 | (cp >> 18));
  out[1] = Byte(0x80 | ((cp >> 12) & 0x3F));
  out[2] = Byte(0x80 | ((cp >> 6) & 0x3F));
  out[3] = Byte(0x80 | (cp & 0x3F));
}

Bool IsHigh(Char c) { return c >= 0xD800 && c <= 0xDBFF; }
Bool IsLow(Char c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

void WriteBOM(UInt encoding, File& f) {
  // The mark belongs at the very start, so a file that already has content gets none.
  if (f.size != 0) return;
  if (encoding == TEXT_UTF16) {
    const Byte bom[2] = {0xFF, 0xFE};
    f.put(bom, 2);
  } else if (encoding == TEXT_UTF8) {
    const Byte bom[3] = {0xEF, 0xBB, 0xBF};
    f.put(bom, 3);
  }
}

// ---------------------------------------------------------------------------------------------
// Opening

void TextFile::close() {
  file.close();
  text.del();
  indent = 0;
  encoding = TEXT_8BIT;
}

// name is a copy, so it outlives close even when the caller passes this object's own text, which
// close frees.
Bool TextFile::openRead(Str name) {
  close();
  if (!file.openRead(name)) return false;
  detectEncoding();
  return true;
}

Bool TextFile::openWrite(Str name, UInt enc) {
  close();
  if (!file.openWrite(name)) return false;
  encoding = enc;
  WriteBOM(enc, file);
  return true;
}

void TextFile::detectEncoding() {
  encoding = TEXT_8BIT;
  if (file.size < 2) return;
  file.seek(0);
  Byte a = file.getByte(), b = file.getByte();
  if (a == 0xFF && b == 0xFE) {
    encoding = TEXT_UTF16;
    return;
  }
  if (a == 0xEF && b == 0xBB && file.getByte() == 0xBF) {
    encoding = TEXT_UTF8;
    return;
  }
  // No mark: go back, as the bytes read are already text.
  file.seek(0);
}

// ---------------------------------------------------------------------------------------------
// Reading

Char TextFile::readChar() {
  switch (encoding) {
    case TEXT_UTF16: {
      Byte lo = file.getByte(), hi = file.getByte();
      return Char(lo | (hi << 8));
    }
    case TEXT_UTF8: {
      UInt a = file.getByte();
      if (a < 0x80) return Char(a);
      UInt b = file.getByte();
      // A lead byte 110xxxxx has bit 0x20 clear and takes one more byte; bit 0x10 then tells three
      // bytes from four.
      if ((a & 0x60) != 0x60) return Char(((a & 0x1F) << 6) | (b & 0x3F));
      UInt c = file.getByte();
      if (!(a & 0x10)) return Char(((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (c & 0x3F));
      UInt d = file.getByte();
      UInt v = ((a & 7) << 18) | ((b & 0x3F) << 12) | ((c & 0x3F) << 6) | (d & 0x3F);
      // One Char cannot hold a code point above 0xFFFF.
      return v > 0xFFFF ? u'?' : Char(v);
    }
    default:
      return NarrowToWideChar(Char8(file.getByte()));
  }
}

void TextFile::skipLine() {
  while (!atEnd() && getChar() != LF) {
  }
}

Str& TextFile::getLine() {
  text.clear();
  while (!atEnd()) {
    Char c = getChar();
    if (c == LF) break;
    // Drops the CR before a line end, and tabs and other control characters too.
    if (c >= 32) AppendChar(text, c);
  }
  return text;
}

Str& TextFile::getLineTrimmed() {
  text.clear();
  while (!atEnd()) {
    Char c = getChar();
    if (c == LF) break;
    // Only spaces at the start are left out; those at the end stay.
    if (c < 32 || (c == SPACE && !text.length)) continue;
    AppendChar(text, c);
  }
  return text;
}

Str& TextFile::getWord() { return readWord(false); }
Str& TextFile::getToken() { return readWord(true); }

// Skips leading separators, then collects up to the next one, which is consumed. With token set, =
// separates too and a quoted text is one token that keeps its quotes: size = "a b" gives size,
// then "a b" in quotes.
Str& TextFile::readWord(Bool token) {
  text.clear();
  for (;;) {
    Char c = getChar();
    if (!c) break;
    if (c == TAB || c == LF || c == SPACE || (token && c == u'=')) {
      if (text.length) break;
      continue;
    }
    if (token && c == QUOTE) {
      if (text.length) break;
      AppendChar(text, QUOTE);
      for (;;) {
        c = getChar();
        if (!c || c == QUOTE || c == TAB || c == LF) break;
        if (c >= 32) AppendChar(text, c);
      }
      // Added even when a tab, a line end or the end of the text closed the token, so a quoted
      // token has both quotes.
      AppendChar(text, QUOTE);
      break;
    }
    if (c < 33) continue;
    AppendChar(text, c);
  }
  return text;
}

Str& TextFile::getQuoted() {
  text.clear();
  for (;;) {
    Char c = getChar();
    // Without an opening quote before the next tab or line end the result is empty.
    if (!c || c == TAB || c == LF) return text;
    if (c == QUOTE) break;
  }
  for (;;) {
    Char c = getChar();
    if (!c || c == QUOTE || c == TAB || c == LF) break;
    if (c >= 32) AppendChar(text, c);
  }
  return text;
}

Bool TextFile::tokenIs(const Str& t) const { return Equal(text.data, t.data); }

Bool TextFile::getBool() { return TextToBool(getToken().data); }
Int TextFile::getInt() { return TextToInt(getToken().data); }
float TextFile::getReal() { return TextToReal(getToken().data); }

Vec2 TextFile::getVec2() {
  Vec2 v;
  v.x = getReal();
  v.y = getReal();
  return v;
}

Vec TextFile::getVec() {
  Vec v;
  v.x = getReal();
  v.y = getReal();
  v.z = getReal();
  return v;
}

Vec4 TextFile::getVec4() {
  Vec4 v;
  v.x = getReal();
  v.y = getReal();
  v.z = getReal();
  v.w = getReal();
  return v;
}

void TextFile::get(VecI& v) {
  v.x = getInt();
  v.y = getInt();
  v.z = getInt();
}

// ---------------------------------------------------------------------------------------------
// Blocks

Bool TextFile::enterLevel() {
  if (atEnd()) return false;
  // Other words before the brace are skipped; a closing brace means that the surrounding block
  // ended first.
  for (;;) {
    getWord();
    if (text.length && text.data[0] == u'{') return true;
    if (text.length && text.data[0] == u'}') return false;
    if (atEnd()) return false;
  }
}

// Called inside a block, stops just behind its closing brace. With a { b } c } ahead, depth goes
// 1, 0, -1 and the last brace ends the loop.
void TextFile::skipLevel() {
  Int depth = 0;
  while (!atEnd()) {
    getWord();
    if (!text.length) continue;
    if (text.data[0] == u'{') {
      depth++;
    } else if (text.data[0] == u'}' && --depth < 0) {
      break;
    }
  }
}

Bool TextFile::nextWord() {
  for (;;) {
    if (atEnd()) return false;
    getWord();
    // An empty word, as when only blanks are left, still counts as success, so the caller may find
    // text empty.
    if (!text.length) return true;
    if (text.data[0] == u'}') return false;
    if (text.data[0] != u'{') return true;
    skipLevel();
  }
}

// ---------------------------------------------------------------------------------------------
// Writing

void TextFile::putChar(Char c) {
  // 3 is the most Utf8Unit writes. Each half of a surrogate pair is encoded on its own here; put
  // joins them.
  Byte out[3];
  Int n;
  switch (encoding) {
    case TEXT_UTF16:
      out[0] = Byte(c);
      out[1] = Byte(c >> 8);
      n = 2;
      break;
    case TEXT_UTF8:
      n = Utf8Unit(c, out);
      break;
    default:
      out[0] = Byte(WideToNarrowChar(c));
      n = 1;
      break;
  }
  file.put(out, n);
}

void TextFile::put(const Char* t, Int length) {
  if (length <= 0 || file.kind == FILE_NONE) return;
  // Encoded through a small buffer, one write per 1 KiB.
  Byte out[1024 + 8];
  // n is at most 1023 before a character, and one step adds up to 4 bytes, so the 8 spare bytes
  // suffice.
  Int n = 0;
  for (Int i = 0; i < length; i++) {
    Char c = t[i];
    switch (encoding) {
      case TEXT_UTF16:
        out[n++] = Byte(c);
        out[n++] = Byte(c >> 8);
        break;
      case TEXT_UTF8:
        if (IsHigh(c) && i + 1 < length && IsLow(t[i + 1])) {
          Utf8Pair(c, t[i + 1], out + n);
          n += 4;
          i++;
        } else {
          n += Utf8Unit(c, out + n);
        }
        break;
      default:
        out[n++] = Byte(WideToNarrowChar(c));
        break;
    }
    if (n >= 1024) {
      file.put(out, n);
      n = 0;
    }
  }
  if (n) file.put(out, n);
}

void TextFile::put(const Str& t) { put(t.data, t.length); }

void TextFile::endLine() {
  putChar(CR);
  putChar(LF);
}

void TextFile::putLine(const Str& t) {
  static constexpr Char SPACES[] = u"   ";
  for (UInt i = 0; i < indent; i++) put(SPACES, 3);
  put(t);
  endLine();
}

void TextFile::putLine(const Str& t, const Str& value) { putLine(t + QUOTE + value + QUOTE); }
// Nothing is put between t and value, so t must bring its own separator.
void TextFile::putLine(const Str& t, Int value) { putLine(t + value); }
void TextFile::putLine(const Str& t, UInt value) { putLine(t + value); }
void TextFile::putLine(const Str& t, float value) { putLine(t + value); }

Bool WriteTextLines(const Str& path, const _Memc<Str>& lines) {
  // The text is made in memory first, so that the file sees one checked copy.
  TextFile text;
  text.file.openGrowingMemory(4096);
  text.encoding = TEXT_UTF16;
  WriteBOM(TEXT_UTF16, text.file);
  for (Int i = 0; i < lines.count; i++) text.putLine(lines[i]);

  // path itself is not touched until the whole text has been written and closed under the
  // temporary name.
  const Str temporary = path + u".tmp";
  File out;
  if (!path.length || !out.openWrite(temporary)) return false;
  text.file.seek(0);
  Bool ok = text.file.copyTo(out);
  // Closed before the rename even after a failed copy, and checked, because a write error may show
  // only on closing.
  if (!out.close()) ok = false;
  if (ok) ok = FileRename(temporary, path);
  if (!ok) FileDelete(temporary);
  return ok;
}

}  // namespace OE
