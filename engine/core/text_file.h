#pragma once

#include "engine/core/array.h"
#include "engine/core/file.h"
#include "engine/core/str.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"

namespace OE {

// Encodings of a text file.
enum : UInt {
  TEXT_8BIT = 0,   // the code page of the character tables
  TEXT_UTF16 = 1,  // little-endian, begins with FF FE
  TEXT_UTF8 = 2,   // begins with EF BB BF
};

// Appends one character, doubling the buffer when it is full (long texts read one
// character at a time stay linear).
inline void AppendChar(Str& s, Char c) {
  if (s.length + 1 >= s.capacity) s.reserve(s.capacity < 32 ? 32 : s.capacity * 2);
  s.data[s.length++] = c;
  s.data[s.length] = 0;
}

// Text read from and written to a file stream in one of three encodings. Reading ends a
// line at LF and drops CR; writing ends lines with CR LF.
struct TextFile {
  UInt indent = 0;  // levels of three spaces that putLine writes first
  Str text;         // the result of the last line, word, token or quoted read
  UInt encoding = TEXT_8BIT;
  File file;

  TextFile() = default;
  ~TextFile() { close(); }
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  void close();
  // Paks first, then the disk; the encoding is told by the byte order prefix.
  Bool openRead(Str name);
  // Creates (truncates) the file and writes the encoding's byte order prefix.
  Bool openWrite(Str name, UInt encoding);
  void detectEncoding();
  Bool atEnd() const { return file.atEnd(); }

  // Reading; past the end: 0 characters, empty texts and numbers 0.
  Char getChar() {
    // Plain ASCII of the 8-bit and UTF-8 forms straight from the stream's buffer.
    if (encoding != TEXT_UTF16) {
      Int n;
      const Byte* p = file.readable(n);
      if (n > 0 && *p < 0x80) {
        file.consume(1);
        return Char(*p);
      }
    }
    return readChar();
  }
  void skipLine();
  Str& getLine();
  Str& getLineTrimmed();
  Str& getWord();
  Str& getToken();
  Str& getQuoted();
  Bool tokenIs(const Str& t) const;
  Bool getBool();
  Int getInt();
  float getReal();
  Vec2 getVec2();
  Vec getVec();
  Vec4 getVec4();
  void get(Int& i) { i = getInt(); }
  void get(float& f) { f = getReal(); }
  void get(Vec2& v) { v = getVec2(); }
  void get(Vec& v) { v = getVec(); }
  void get(VecI& v);

  // Blocks delimited by words beginning with "{" and "}".
  Bool enterLevel();
  void skipLevel();
  Bool nextWord();

  // Writing.
  void putChar(Char c);
  void put(const Str& t);
  void endLine();
  void putLine(const Str& t);
  void putLine(const Str& t, const Str& value);  // value in double quotes
  void putLine(const Str& t, Int value);
  void putLine(const Str& t, UInt value);
  void putLine(const Str& t, float value);

 private:
  Char readChar();             // one character of any form, through the stream's reads
  Str& readWord(Bool token);  // a word, or a token with "=" and double quotes
  void put(const Char* t, Int length);
};

// Writes the byte order prefix of the encoding, only into an empty file.
void WriteBOM(UInt encoding, File& f);

// Writes the lines as UTF-16 little-endian text (FF FE first, CR LF after each line) into a
// temporary file beside path (path + ".tmp"), checks every write and the close, then moves it
// over path. False when any step failed; path is then untouched and the temporary removed.
Bool WriteTextLines(const Str& path, const _Memc<Str>& lines);

}  // namespace OE
