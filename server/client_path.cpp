#include "server/client_path.h"

namespace OE {

namespace {

Bool Forbidden(Char c) {
  return c < 32 || c == 127 || c == u':' || c == u'<' || c == u'>' || c == u'"' || c == u'|' || c == u'?' ||
         c == u'*';
}

Bool IsHighSurrogate(Char c) { return c >= 0xD800 && c < 0xDC00; }
Bool IsLowSurrogate(Char c) { return c >= 0xDC00 && c < 0xE000; }

// Bytes of a component in UTF-8 (its surrogates are paired).
Int Utf8Bytes(const std::u16string& part) {
  Int n = 0;
  for (char16_t c : part) n += c < 0x80 ? 1 : c < 0x800 ? 2 : IsHighSurrogate(c) || IsLowSurrogate(c) ? 2 : 3;
  return n;
}

}  // namespace

Bool SplitClientPath(const Str& path, Bool allowEmpty, PathParts& parts, Bool* tooLong) {
  parts.clear();
  if (tooLong) *tooLong = false;
  const Char* t = path.data;
  Int n = path.length;
  if (n > 0 && (t[0] == u'/' || t[0] == u'\\')) return false;
  std::u16string part;
  auto finish = [&]() {
    if (part.empty() || part == u".") {
      part.clear();
      return true;
    }
    if (part == u"..") return false;
    if (Int(part.size()) > CLIENT_PATH_MAX_PART || Utf8Bytes(part) > CLIENT_PATH_MAX_PART_BYTES ||
        Int(parts.size()) >= CLIENT_PATH_MAX_PARTS) {
      if (tooLong) *tooLong = true;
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
  if (!finish()) return false;
  return allowEmpty || !parts.empty();
}

std::string LogText(const Str& text) {
  std::string r;
  for (Int i = 0; i < text.length && i < 200; i++) {
    Char c = text.data[i];
    r += (c >= 32 && c < 127) ? char(c) : '?';
  }
  if (text.length > 200) r += "...";
  return r;
}

}  // namespace OE
