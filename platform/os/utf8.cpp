/*
 * Encodes zero-terminated UTF-16 as UTF-8 into a caller's buffer, in one loop and without the
 * heap. Each character is built whole in b before its length is checked against the room left, so
 * the cut falls between characters. A null source gives an empty string.
 */
#include "platform/os/utf8.h"

namespace OE {

Int Utf16ToUtf8(const Char* src, char* dest, Int destSize) {
  if (!dest || destSize < 1) return 0;
  Int n = 0;
  if (src) {
    for (Int i = 0; src[i]; i++) {
      UInt c = src[i];
      // src[i + 1] is at worst the terminator, which fails the range test, so the read stays
      // inside the text.
      if (c >= 0xD800 && c <= 0xDBFF && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (UInt(src[i + 1]) - 0xDC00);
        i++;
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;
      }
      char b[4];
      Int len;
      if (c < 0x80) {
        b[0] = char(c);
        len = 1;
      } else if (c < 0x800) {
        b[0] = char(0xC0 | c >> 6);
        b[1] = char(0x80 | (c & 0x3F));
        len = 2;
      } else if (c < 0x10000) {
        b[0] = char(0xE0 | c >> 12);
        b[1] = char(0x80 | (c >> 6 & 0x3F));
        b[2] = char(0x80 | (c & 0x3F));
        len = 3;
      } else {
        b[0] = char(0xF0 | c >> 18);
        b[1] = char(0x80 | (c >> 12 & 0x3F));
        b[2] = char(0x80 | (c >> 6 & 0x3F));
        b[3] = char(0x80 | (c & 0x3F));
        len = 4;
      }
      if (n + len > destSize - 1) break;
      for (Int k = 0; k < len; k++) dest[n++] = b[k];
    }
  }
  dest[n] = 0;
  return n;
}

}  // namespace OE
