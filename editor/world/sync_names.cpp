// Names a synchronisation server sends, checked before any path is made from them.

#include "editor/world/sync_client.h"

#include "engine/core/number_text.h"

namespace OE {
namespace Edit {

namespace {

// An optional minus and 1 to 10 digits within the 32-bit range; t moves past them.
Bool ReadInt(const Char*& t, Int& out) {
  Long sign = 1;
  if (*t == u'-') {
    sign = -1;
    t++;
  }
  if (*t < u'0' || *t > u'9') return false;
  Long n = 0;
  for (Int digits = 0; *t >= u'0' && *t <= u'9'; t++) {
    if (++digits > 10) return false;
    n = n * 10 + (*t - u'0');
  }
  n *= sign;
  if (n < -0x7FFFFFFFLL - 1 || n > 0x7FFFFFFF) return false;
  out = Int(n);
  return true;
}

}  // namespace

Bool SyncAreaName(const Str& name, VecI2& xy, Str& canonical) {
  if (!name.length) return false;
  const Char* t = name.data;
  while (*t == u' ') t++;
  if (!ReadInt(t, xy.x)) return false;
  while (*t == u' ') t++;
  if (*t++ != u',') return false;
  while (*t == u' ') t++;
  if (!ReadInt(t, xy.y)) return false;
  while (*t == u' ') t++;
  // Nothing may follow, and the name must not hide characters behind a 0.
  if (*t || Int(t - name.data) != name.length) return false;
  canonical = Str();
  canonical += xy.x;
  canonical += u", ";
  canonical += xy.y;
  return true;
}

Bool SyncSafeName(const Str& name) {
  if (!name.length) return false;
  for (Int i = 0; i < name.length; i++) {
    const Char c = name.data[i];
    if (c == 0 || c == u'/' || c == u'\\' || c == u':') return false;
  }
  if (name.length <= 2 && name.data[0] == u'.' && (name.length == 1 || name.data[1] == u'.')) return false;
  for (Int i = 0; i + 1 < name.length; i++)
    if (name.data[i] == u'.' && name.data[i + 1] == u'.') return false;
  return true;
}

Bool SyncHexName(const Str& name) {
  if (name.length != 32) return false;
  for (Int i = 0; i < 32; i++) {
    const Char c = name.data[i];
    if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) return false;
  }
  return true;
}

}  // namespace Edit
}  // namespace OE
