/*
 * Turns path text from clients into checked components, folds letter case for comparing names, and
 * words the texts for limit refusals and the log. SplitClientPath walks the UTF-16 units once,
 * gathering one component that its local finish checks and stores at each separator and again at
 * the end. FoldNameCase and NameKey read one shared table, built on first use and constant
 * afterwards.
 */
#include "server/client_path.h"

namespace OE {

namespace {

struct FoldTable {
  char16_t to[65536];
  // Pairs of one range: the upper case at even (or odd) code points, the lower right after.
  void pairs(Int first, Int last) {
    // The second of each pair maps to the first: 0x101 to 0x100, or 0x13A to 0x139 where the range
    // starts odd.
    for (Int c = first; c + 1 <= last; c += 2) to[c + 1] = char16_t(c);
  }
  void shift(Int lowFirst, Int lowLast, Int upperFirst) {
    for (Int c = lowFirst; c <= lowLast; c++) to[c] = char16_t(upperFirst + c - lowFirst);
  }
  FoldTable() {
    // Every unit starts as itself, so those the ranges below skip, such as 0x130 and 0x131, stay
    // unchanged.
    for (Int c = 0; c < 65536; c++) to[c] = char16_t(c);
    shift(u'a', u'z', u'A');
    shift(0xE0, 0xFE, 0xC0);  // Latin-1, Ð/ð and Þ/þ included
    // The shift above sent it to 0xD7, the multiplication sign, so this must come after it.
    to[0xF7] = 0xF7;          // the division sign
    to[0xFF] = 0x178;         // ÿ
    to[0xDF] = 0x1E9E;        // ß
    pairs(0x100, 0x12F);      // Latin Extended-A
    pairs(0x132, 0x137);
    pairs(0x139, 0x148);
    pairs(0x14A, 0x177);
    pairs(0x179, 0x17E);
    shift(0x3B1, 0x3CB, 0x391);  // Greek, final sigma with sigma
    // The shift gave 0x3A2, which is no letter; 0x3C3 went to 0x3A3, so both sigmas now fold
    // alike.
    to[0x3C2] = 0x3A3;
    to[0x3AC] = 0x386;
    shift(0x3AD, 0x3AF, 0x388);
    to[0x3CC] = 0x38C;
    shift(0x3CD, 0x3CE, 0x38E);
    shift(0x430, 0x44F, 0x410);  // Cyrillic
    shift(0x450, 0x45F, 0x400);
    pairs(0x460, 0x481);
    pairs(0x48A, 0x4BF);
    pairs(0x4C1, 0x4CE);
    to[0x4CF] = 0x4C0;
    pairs(0x4D0, 0x52F);
  }
};

const FoldTable& Folds() {
  static const FoldTable table;
  return table;
}

Bool Forbidden(Char c) {
  return c < 32 || c == 127 || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}

Bool IsHighSurrogate(Char c) { return c >= 0xD800 && c < 0xDC00; }
Bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c < 0xE000; }

// Bytes of a component in UTF-8 (its surrogates are paired).
Int Utf8Bytes(const std::u16string& part) {
  Int n = 0;
  // Each surrogate half counts 2, so a pair gives the 4 bytes of its UTF-8 form.
  for (char16_t c : part) n += c < 0x80 ? 1 : c < 0x800 ? 2 : IsHighSurrogate(c) || IsLowSurrogate(c) ? 2 : 3;
  return n;
}

}  // namespace

Bool SplitClientPath(const Str& path, Bool allowEmpty, PathParts& parts, PathLimit* limit) {
  parts.clear();
  if (limit) *limit = PathLimit::NONE;
  const Char* t = path.data;
  Int n = path.length;
  // finish drops empty components, so without this test "/a" would pass as "a".
  if (n > 0 && (t[0] == u'/' || t[0] == u'\\')) return false;
  std::u16string part;
  auto finish = [&]() {
    if (part.empty() || part == u".") {
      part.clear();
      return true;
    }
    if (part == u"..") return false;
    // With 64 components already held, the next is refused. Bytes can run out before characters:
    // 85 units of 3 bytes make 255, over 253.
    const PathLimit over = Int(parts.size()) >= CLIENT_PATH_MAX_PARTS      ? PathLimit::PARTS
                           : Int(part.size()) > CLIENT_PATH_MAX_PART         ? PathLimit::CHARACTERS
                           : Utf8Bytes(part) > CLIENT_PATH_MAX_PART_BYTES    ? PathLimit::BYTES
                                                                              : PathLimit::NONE;
    if (over != PathLimit::NONE) {
      if (limit) *limit = over;
      return false;
    }
    parts.push_back(part);
    part.clear();
    return true;
  };
  for (Int i = 0; i < n; i++) {
    Char c = t[i];
    if (c == u'/' || c == u'\\') {
      if (!finish()) return false;
      continue;
    }
    if (Forbidden(c)) return false;
    if (IsHighSurrogate(c)) {
      if (i + 1 >= n || !IsLowSurrogate(t[i + 1])) return false;
      part += c;
      part += t[++i];
      continue;
    }
    if (IsLowSurrogate(c)) return false;
    part += c;
  }
  // The last component has no separator after it. After a refusal, parts may still hold earlier
  // components.
  if (!finish()) return false;
  return allowEmpty || !parts.empty();
}

char16_t FoldNameCase(char16_t c) { return Folds().to[c]; }

std::u16string NameKey(const std::u16string& name) {
  const FoldTable& t = Folds();
  std::u16string k(name);
  for (char16_t& c : k) c = t.to[c];
  return k;
}

std::string PathLimitText(PathLimit limit) {
  const std::string head = "its path is longer than the store allows (";
  switch (limit) {
    case PathLimit::PARTS: return head + "more than " + std::to_string(CLIENT_PATH_MAX_PARTS) + " names)";
    case PathLimit::CHARACTERS:
      return head + "a name of more than " + std::to_string(CLIENT_PATH_MAX_PART) + " characters)";
    case PathLimit::BYTES:
      return head + "a name of more than " + std::to_string(CLIENT_PATH_MAX_PART_BYTES) + " bytes in UTF-8)";
    case PathLimit::NONE: break;
  }
  return "its path is refused";
}

std::string LogText(const Str& text) {
  std::string r;
  for (Int i = 0; i < text.length && i < 200; i++) {
    Char c = text.data[i];
    // Line breaks become "?" too, so the text stays on one log line; a surrogate pair gives two.
    r += (c >= 32 && c < 127) ? char(c) : '?';
  }
  if (text.length > 200) r += "...";
  return r;
}

}  // namespace OE
