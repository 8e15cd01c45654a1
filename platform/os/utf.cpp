/*
 * Converts between UTF-8 and UTF-16 without any shared state. Utf8ToUtf16 validates each sequence
 * while it gathers the bits and passes finished code points to appendUtf16. The other direction
 * pairs decodeUtf16, which advances the index, with encodeUtf8, which fills a four-byte buffer.
 */
#include "platform/os/utf.h"

namespace OS {

namespace {

// U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D and lower ten bits 0x200 give the pair
// D83D DE00.
void appendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Writes one code point as UTF-8 into b; returns the byte count (1 to 4).
int encodeUtf8(char32_t cp, char* b) {
  // The length follows from the size of the code point: U+20AC is below 0x10000 and becomes the
  // three bytes E2 82 AC.
  if (cp < 0x80) {
    b[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    b[0] = static_cast<char>(0xC0 | (cp >> 6));
    b[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    b[0] = static_cast<char>(0xE0 | (cp >> 12));
    b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    b[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  b[0] = static_cast<char>(0xF0 | (cp >> 18));
  b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  b[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

// The code point at text[i] (a surrogate pair is one, an unpaired surrogate
// U+FFFD); i moves past it.
char32_t decodeUtf16(std::u16string_view text, size_t& i) {
  char32_t c = text[i++];
  if (c >= 0xD800 && c <= 0xDBFF) {
    // When no low surrogate follows, i stays on the next unit, which is then decoded on its own.
    if (i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF) return 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return ReplacementChar;
  }
  if (c >= 0xDC00 && c <= 0xDFFF) return ReplacementChar;
  return c;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence gives more UTF-16 units than it has bytes.
  out.reserve(text.size());
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // C0 and C1 could only begin overlong forms of ASCII, so they fall through to the last branch,
    // as do stray continuation bytes and F5 upwards.
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;       // no overlong forms
      else if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      else if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(ReplacementChar);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n) { ok = false; break; }
      unsigned char c = static_cast<unsigned char>(text[j]);
      // Only the byte right after the lead has the narrowed range.
      unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
      if (c < min || c > max) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    // In E2 82 41 the third byte fails: E2 82 becomes one U+FFFD and j stays on 41, which is read
    // next as "A".
    if (!ok) {
      out.push_back(ReplacementChar);
      i = j;  // skip the lead byte and the valid continuation bytes before the fault
      continue;
    }
    appendUtf16(out, cp);
    i = j;
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  char b[4];
  for (size_t i = 0; i < text.size();) out.append(b, encodeUtf8(decodeUtf16(text, i), b));
  return out;
}

int Utf16ToUtf8(const OE::Char* text, char* dest, int destSize) {
  if (!dest || destSize < 1) return 0;
  int n = 0;
  if (text) {
    std::u16string_view view(text);
    char b[4];
    for (size_t i = 0; i < view.size();) {
      int len = encodeUtf8(decodeUtf16(view, i), b);
      // One byte is kept for the terminator: with destSize 4 a three-byte character fits, but
      // nothing after it.
      if (n + len > destSize - 1) break;
      for (int k = 0; k < len; ++k) dest[n++] = b[k];
    }
  }
  dest[n] = 0;
  return n;
}

std::string Utf16ToUtf8(const OE::Char* text) {
  if (!text) return {};
  return Utf16ToUtf8(std::u16string_view(text));
}

}  // namespace OS
