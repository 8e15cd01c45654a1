#include <gtest/gtest.h>

#include "platform/os/utf.h"

using namespace OS;

TEST(Utf, Utf8ToUtf16Cases) {
  struct Case {
    const char* in;
    std::u16string out;
  } cases[] = {
      {"", u""},
      {"Zażółć", u"Zażółć"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},             // U+1F600 as a surrogate pair
      {"\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},             // U+10FFFF
      {"a\x80" "b", u"a\xFFFD" "b"},                     // lone continuation byte
      {"\xC0\xAF", u"\xFFFD\xFFFD"},                     // overlong form
      {"\xE0\x80\xAF", u"\xFFFD\xFFFD\xFFFD"},           // overlong three-byte form
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},           // encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"}, // above U+10FFFF
      {"\xE2\x82", u"\xFFFD"},                           // cut at the end
      {"\xE2\x82x", u"\xFFFDx"},                         // cut before an ASCII byte
      {"\xFF", u"\xFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(Utf, Utf16ToUtf8Cases) {
  EXPECT_EQ(Utf16ToUtf8(u"Zażółć"), "Zażółć");
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(u"a\xD83D" "b"), "a\xEF\xBF\xBD" "b");  // unpaired high surrogate
  EXPECT_EQ(Utf16ToUtf8(u"\xDE00"), "\xEF\xBF\xBD");             // unpaired low surrogate
  EXPECT_EQ(Utf16ToUtf8(u"\xD83D"), "\xEF\xBF\xBD");             // high surrogate at the end
  EXPECT_EQ(Utf16ToUtf8(static_cast<const OE::Char*>(nullptr)), "");
  const std::u16string all = u"x\u00FF\u07FF\u0800\uFFFD\xD800\xDC00\xDBFF\xDFFF";
  EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(all)), all);
}

TEST(Utf, Utf16ToUtf8IntoABufferCutsAtWholeCharacters) {
  char b[8];
  EXPECT_EQ(Utf16ToUtf8(u"a\xD83D\xDE00ż", b, sizeof(b)), 7);
  EXPECT_STREQ(b, "a\xF0\x9F\x98\x80\xC5\xBC");
  EXPECT_EQ(Utf16ToUtf8(u"abcdeż", b, 7), 5);  // "ż" needs two bytes, one place is left
  EXPECT_STREQ(b, "abcde");
  EXPECT_EQ(Utf16ToUtf8(nullptr, b, 8), 0);
  EXPECT_STREQ(b, "");
}
