#include "engine/core/text_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "file_test_helpers.h"
#include "text_helpers.h"

using namespace OE;

namespace {

// Opens bytes written to a file of the folder as a text file.
void OpenBytes(TextFile& t, const TempFolder& dir, const std::vector<Byte>& bytes) {
  WriteBytes(dir / "t.txt", bytes);
  ASSERT_TRUE(t.openRead(EngineName(dir / "t.txt")));
}

std::vector<Byte> Ascii(const char* s) { return std::vector<Byte>(s, s + std::strlen(s)); }

}  // namespace

TEST(TextFile, EncodingIsToldByTheByteOrderPrefix) {
  TempFolder dir;
  struct Case {
    std::vector<Byte> bytes;
    UInt encoding;
    std::u16string chars;  // every character up to the end
  } cases[] = {
      {{0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9}, TEXT_UTF8, u"a\u00E9"},
      {{0xFF, 0xFE, 'a', 0, 0xAC, 0x20}, TEXT_UTF16, u"a\u20AC"},
      // FE FF is no prefix here: 8-bit, starting with those bytes (code page 1250).
      {{0xFE, 0xFF, 'b'}, TEXT_8BIT, u"\u0163\u02D9b"},
      {{0xEF, 0xBB, 'x', 0xB3}, TEXT_8BIT, u"\u010F\u00BBx\u0142"},
      {{'z'}, TEXT_8BIT, u"z"},
      {{}, TEXT_8BIT, u""},
  };
  for (const Case& c : cases) {
    TextFile t;
    OpenBytes(t, dir, c.bytes);
    EXPECT_EQ(t.encoding, c.encoding);
    std::u16string got;
    while (!t.atEnd()) got += t.getChar();
    EXPECT_EQ(got, c.chars);
    EXPECT_EQ(t.getChar(), 0) << "past the end";
  }
}

TEST(TextFile, Utf8Decoding) {
  TempFolder dir;
  TextFile t;
  // 2- and 3-byte forms, a 4-byte form (above U+FFFF: "?"), then a 3-byte form cut short.
  OpenBytes(t, dir, {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80, 'x', 0xE2, 0x82});
  EXPECT_EQ(t.getChar(), u'\u00E9');
  EXPECT_EQ(t.getChar(), u'\u20AC');
  EXPECT_EQ(t.getChar(), u'?');
  EXPECT_EQ(t.getChar(), u'x');
  EXPECT_EQ(t.getChar(), Char(0x2080)) << "missing bytes read as 0";
  EXPECT_TRUE(t.atEnd());
}

TEST(TextFile, LinesWordsTokensAndQuotes) {
  TempFolder dir;
  TextFile t;
  OpenBytes(t, dir, Ascii("abc\r\ndef\n   x\ty  \nWidth = 800\n\"a b\" = 3 x=5\nName \"The Park\" end\nno quotes\nnext\nlast"));
  EXPECT_EQ(U(t.getLine()), u"abc");
  EXPECT_EQ(U(t.getLine()), u"def");
  EXPECT_EQ(U(t.getLineTrimmed()), u"xy  ") << "tab dropped, leading spaces dropped, later kept";
  EXPECT_EQ(U(t.getToken()), u"Width");
  EXPECT_EQ(t.getInt(), 800);
  EXPECT_EQ(U(t.getToken()), u"\"a b\"");
  EXPECT_TRUE(t.tokenIs(Str(u"\"A B\"")));
  EXPECT_EQ(U(t.getToken()), u"3");
  EXPECT_EQ(U(t.getToken()), u"x");
  EXPECT_EQ(U(t.getToken()), u"5");
  EXPECT_EQ(U(t.getQuoted()), u"The Park");
  t.skipLine();
  EXPECT_EQ(U(t.getQuoted()), u"") << "a line without quotes";
  EXPECT_EQ(U(t.getWord()), u"next") << "getQuoted stopped after the LF";
  EXPECT_EQ(U(t.getLine()), u"last") << "a last line without LF";
  EXPECT_TRUE(t.atEnd());
  EXPECT_EQ(U(t.getWord()), u"");
  EXPECT_EQ(t.getInt(), 0);
  EXPECT_EQ(t.getReal(), 0.0f);
}

TEST(TextFile, NumbersAndVectors) {
  TempFolder dir;
  TextFile t;
  OpenBytes(t, dir, Ascii("1 0x10 -2.5 1 2 3 4 5 6 7 8 9 0.5 1.5 2.5 3.5 10 20"));
  EXPECT_TRUE(t.getBool());
  EXPECT_EQ(t.getInt(), 16);
  EXPECT_EQ(t.getReal(), -2.5f);
  VecI vi;
  t.get(vi);
  EXPECT_EQ(vi.x, 1);
  EXPECT_EQ(vi.z, 3);
  Vec v = t.getVec();
  EXPECT_EQ(v.x, 4.0f);
  EXPECT_EQ(v.z, 6.0f);
  Vec2 v2 = t.getVec2();
  EXPECT_EQ(v2.y, 8.0f);
  Vec4 v4 = t.getVec4();
  EXPECT_EQ(v4.x, 9.0f);
  EXPECT_EQ(v4.w, 2.5f);
  Int i;
  float f;
  t.get(f);
  EXPECT_EQ(f, 3.5f);
  t.get(i);
  EXPECT_EQ(i, 10);
  Vec2 rest = t.getVec2();
  EXPECT_EQ(rest.x, 20.0f);
  EXPECT_EQ(rest.y, 0.0f) << "past the end";
}

TEST(TextFile, Blocks) {
  TempFolder dir;
  TextFile t;
  OpenBytes(t, dir, Ascii("Profile \"Low\" { Shadows 0 Sub { a { b } } Fog 1 }\nProfile \"High\" { Shadows 1 }"));
  std::vector<std::u16string> words;
  while (t.enterLevel()) {
    words.push_back(u"{");
    while (t.nextWord()) words.push_back(U(t.text));
  }
  EXPECT_EQ(words, (std::vector<std::u16string>{u"{", u"Shadows", u"0", u"Sub", u"Fog", u"1", u"{",
                                                u"Shadows", u"1"}));

  // A space left before the end: one empty word, then the end.
  OpenBytes(t, dir, Ascii("w  "));
  EXPECT_TRUE(t.nextWord());
  EXPECT_EQ(U(t.text), u"w");
  EXPECT_TRUE(t.nextWord());
  EXPECT_EQ(U(t.text), u"");
  EXPECT_FALSE(t.nextWord());
  EXPECT_FALSE(t.enterLevel());
}

TEST(TextFile, WritingInEachEncoding) {
  TempFolder dir;
  std::string path = dir / "w.txt";
  const Char* text = u"z\u0142\u20AC\u4E2D";  // z, l with stroke, euro, a character cp1250 lacks
  struct Case {
    UInt encoding;
    std::vector<Byte> bytes;
  } cases[] = {
      {TEXT_8BIT, {' ', ' ', ' ', ' ', ' ', ' ', 'z', 0xB3, 0x80, '?', 13, 10, 'k', '=', '"', 'v', '"', 13, 10}},
      {TEXT_UTF16, {0xFF, 0xFE, ' ', 0, ' ', 0, ' ', 0, ' ', 0, ' ', 0, ' ', 0, 'z', 0, 0x42, 0x01, 0xAC,
                    0x20, 0x2D, 0x4E, 13, 0, 10, 0, 'k', 0, '=', 0, '"', 0, 'v', 0, '"', 0, 13, 0, 10, 0}},
      {TEXT_UTF8, {0xEF, 0xBB, 0xBF, ' ', ' ', ' ', ' ', ' ', ' ', 'z', 0xC5, 0x82, 0xE2, 0x82, 0xAC,
                   0xE4, 0xB8, 0xAD, 13, 10, 'k', '=', '"', 'v', '"', 13, 10}},
  };
  for (const Case& c : cases) {
    WriteBytes(path, Ascii("old contents"));
    TextFile t;
    ASSERT_TRUE(t.openWrite(EngineName(path), c.encoding));
    t.indent = 2;
    t.putLine(Str(text));
    t.indent = 0;
    t.putLine(Str(u"k="), Str(u"v"));
    t.close();
    EXPECT_EQ(ReadBytes(path), c.bytes) << "encoding " << c.encoding;

    // Read back: the same text (8-bit loses what the code page lacks).
    ASSERT_TRUE(t.openRead(EngineName(path)));
    EXPECT_EQ(t.encoding, c.encoding);
    EXPECT_EQ(U(t.getLineTrimmed()), c.encoding == TEXT_8BIT ? u"z\u0142\u20AC?" : U(text));
  }
}

TEST(TextFile, Utf8WriterKeepsSurrogatePairsWhole) {
  TempFolder dir;
  std::string path = dir / "s.txt";
  TextFile t;
  ASSERT_TRUE(t.openWrite(EngineName(path), TEXT_UTF8));
  t.put(Str(u"\U0001F600"));  // one pair: one 4-byte sequence
  t.put(Str(u"\xD83D"));      // a lone half stays a 3-byte form
  t.putChar(u'\xDE00');
  t.close();
  EXPECT_EQ(ReadBytes(path), (std::vector<Byte>{0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80, 0xED, 0xA0,
                                                0xBD, 0xED, 0xB8, 0x80}));
}

TEST(TextFile, NumberLinesBomAndFailedOpens) {
  TempFolder dir;
  std::string path = dir / "n.txt";
  TextFile t;
  ASSERT_TRUE(t.openWrite(EngineName(path), TEXT_8BIT));
  t.putLine(Str(u"ScreenWidth = "), Int(-1024));
  t.putLine(Str(u"u"), UInt(4000000000u));
  t.putLine(Str(u"f"), 1.5f);
  WriteBOM(TEXT_UTF16, t.file);  // the file holds bytes already: nothing
  t.close();
  EXPECT_EQ(ReadBytes(path), Ascii("ScreenWidth = -1024\r\nu4000000000\r\nf1.500\r\n"));

  EXPECT_FALSE(t.openRead(EngineName(dir / "missing.txt")));
  EXPECT_EQ(t.getChar(), 0);
  EXPECT_EQ(U(t.getLine()), u"");
  EXPECT_FALSE(t.openWrite(EngineName(dir / "no/such/folder.txt"), TEXT_UTF8));
  t.putLine(Str(u"nothing"));  // writes to a file that failed to open do nothing
  t.putChar(u'x');
  EXPECT_TRUE(t.atEnd());
}

// The lines reach the file whole (UTF-16 with its prefix, CR LF after each) or not at all: a
// failed write leaves the old file as it was and no temporary beside it.
TEST(TextFile, WriteTextLinesReplacesTheFileWholeOrNotAtAll) {
  TempFolder dir;
  const std::string path = dir / "Lines.dat", temporary = path + ".tmp";
  _Memc<Str> lines;
  lines.add(Str(u"Name = \"\u0141\u00f3d\u017a\""));
  lines.add(Str());
  WriteBytes(path, Ascii("old"));
  ASSERT_TRUE(WriteTextLines(EngineName(path), lines));
  const std::vector<Byte> written = {0xFF, 0xFE, 'N', 0, 'a', 0, 'm', 0, 'e', 0, ' ', 0, '=', 0, ' ', 0, '"', 0,
                                     0x41, 0x01, 0xF3, 0x00, 'd', 0, 0x7A, 0x01, '"', 0, '\r', 0, '\n', 0, '\r', 0, '\n', 0};
  EXPECT_EQ(ReadBytes(path), written);
  EXPECT_NE(access(temporary.c_str(), F_OK), 0);
  _Memc<Str> none;
  ASSERT_TRUE(WriteTextLines(EngineName(dir / "Empty.dat"), none));
  EXPECT_EQ(ReadBytes(dir / "Empty.dat"), (std::vector<Byte>{0xFF, 0xFE}));

  // The temporary's name taken by a folder; the temporary on a full disk (the write fails at
  // the close); a folder that does not exist; no name.
  ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
  EXPECT_FALSE(WriteTextLines(EngineName(path), none));
  EXPECT_EQ(ReadBytes(path), written);
  ASSERT_EQ(rmdir(temporary.c_str()), 0);
  ASSERT_EQ(symlink("/dev/full", temporary.c_str()), 0);
  EXPECT_FALSE(WriteTextLines(EngineName(path), lines));
  EXPECT_EQ(ReadBytes(path), written);
  struct stat st;
  EXPECT_NE(lstat(temporary.c_str(), &st), 0) << "the temporary is left";
  EXPECT_FALSE(WriteTextLines(EngineName(dir / "no/Lines.dat"), lines));
  EXPECT_FALSE(WriteTextLines(Str(), lines));
}
