/*
 * Supplies text styles with their starting values and reads them from versioned files. A new style
 * copies the global default, which stays all zero until SetDefaultTextStyle fills it, so styles
 * made earlier keep zeros and a null font that fontUsed resolves when asked. Loading checks the
 * fixed record and the font name's extent before it changes a field, then gets the font through
 * the font cache.
 */
#include "engine/graphics/text_style.h"

#include "engine/core/file.h"
#include "engine/core/chars.h"
#include "engine/core/registry_order.h"
#include "engine/graphics/font.h"

namespace OE {

namespace {

Bool LoadTextStyleByName(void* style, Str name) { return static_cast<TextStyle*>(style)->load(name); }

// True when the stored string at the position (string form, or the old 8-bit form) lies whole
// inside the stream; the position is kept.
Bool StringFits(File& f, Bool oldForm) {
  ULong at = f.pos;
  UInt stored = 0;
  if (!f.get(&stored, 4)) return false;
  // The top bit marks two bytes per character and the rest is the count: 0x80000005 needs 10
  // bytes, 5 needs 5, and the old form of 5 needs 6.
  ULong need = oldForm ? ULong(stored) + 1 : ULong(stored & 0x7FFFFFFFu) * (stored & 0x80000000u ? 2 : 1);
  Bool fits = need <= f.left();
  f.seek(Long(at));
  return fits;
}

// Copies the bytes because a version 3 record puts its floats at offset 7, which is not aligned.
float FloatAt(const Byte* b) {
  float v;
  CopyMem(&v, b, 4);
  return v;
}

}  // namespace

constinit TextStyle DefaultTextStyle(nullptr);
OE_REGISTRY(2) Cache<TextStyle> TextStyles(64, LoadTextStyleByName);

TextStyle::TextStyle() { *this = DefaultTextStyle; }

Font& TextStyle::fontUsed() const { return font ? *font : DefaultFont; }

void SetDefaultTextStyle() {
  TextStyle& s = DefaultTextStyle;
  s.mode = TEXT_KERNED;
  s.shadow = 255;
  s.shade = 230;
  s.color = Color(255, 255, 255, 255);
  s.align = Vec2(0, 0);
  s.size = Vec2(0.08f, 0.08f);
  s.space = Vec2(0.06f, 1.0f);
  s.font = &DefaultFont;
  s.edit = nullptr;
}

Bool TextStyle::load(const Str& name) {
  File f;
  UInt tag = 0, version = 0;
  Byte r[32];
  Bool ok = f.openRead(name) && f.get(&tag, 4) && tag == TXDS_TAG && !f.atEnd();
  if (ok) {
    f.getVarUInt(version);
    ok = version <= TXDS_VERSION && f.get(r, version == 3 ? 31 : 32) && StringFits(f, version == 0);
  }
  if (!ok) {
    *this = DefaultTextStyle;
    return false;
  }
  mode = r[0];
  shadow = r[1];
  shade = version >= 1 ? r[2] : 230;
  // Before version 2 the colour lies as blue, green, red, alpha from byte 4.
  if (version >= 2)
    color = Color(r[3], r[4], r[5], r[6]);
  else
    color = Color(r[6], r[5], r[4], r[7]);
  // Six floats end the record: 7 + 24 = 31 bytes in version 3, 8 + 24 = 32 in the others.
  const Byte* v = r + (version == 3 ? 7 : 8);
  align = Vec2(FloatAt(v), FloatAt(v + 4));
  size = Vec2(FloatAt(v + 8), FloatAt(v + 12));
  space = Vec2(FloatAt(v + 16), FloatAt(v + 20));

  Str fontName = version >= 1 ? f.getString() : Str(f.getStringOldNarrow());
  Char folder[260];
  // The style file's own folder goes along with the font name to the font cache.
  GetPath(name.data, folder);
  Font* cached = Fonts.require(fontName, folder);
  font = cached ? cached : &DefaultFont;
  edit = nullptr;
  return true;
}

}  // namespace OE
