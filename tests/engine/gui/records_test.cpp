// Saved records byte for byte against fixtures built from the record tables, every version
// loaded, save-load-save identical, and cut records failing cleanly.

#include <cstring>
#include <string>
#include <vector>

#include "engine/gui/gui_objects.h"
#include "engine/gui/region.h"
#include "engine/gui/slide_bar.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "gui_fixture.h"

using namespace OE;

namespace {

// A record written field by field, as the tables give it.
struct Bytes {
  // The record so far. Each helper appends and returns the same object, so a chain reads in file
  // order; tests also patch single bytes here, mostly a version number.
  std::vector<Byte> v;
  Bytes& u8(int b) {
    v.push_back(Byte(b));
    return *this;
  }
  Bytes& i32(int32_t i) {
    // memcpy keeps the byte order of the machine: on a little-endian one, i32(7) appends 7, 0, 0,
    // 0.
    Byte b[4];
    std::memcpy(b, &i, 4);
    v.insert(v.end(), b, b + 4);
    return *this;
  }
  Bytes& f32(float f) {
    Byte b[4];
    std::memcpy(b, &f, 4);
    v.insert(v.end(), b, b + 4);
    return *this;
  }
  // Order is min x, min y, max x, max y.
  Bytes& rect(float a, float b, float c, float d) { return f32(a).f32(b).f32(c).f32(d); }
  // The string form with 8-bit characters.
  Bytes& str(const char* s) {
    // The length counts characters and no terminator follows, so str("Go") takes 4 + 2 = 6 bytes.
    i32(int32_t(std::strlen(s)));
    v.insert(v.end(), s, s + std::strlen(s));
    return *this;
  }
  // The older forms: length, then the characters and a terminator (UTF-16 or 8-bit).
  Bytes& strOld16(const char* s) {
    // The terminator is written but not counted: "tip" stores length 3, then four 16-bit
    // characters, 12 bytes in all. The high byte is a plain 0, so this suits ASCII text only.
    i32(int32_t(std::strlen(s)));
    for (const char* p = s;; p++) {
      u8(*p).u8(0);
      if (!*p) break;
    }
    return *this;
  }
  Bytes& strOld8(const char* s) {
    i32(int32_t(std::strlen(s)));
    // The + 1 copies the terminator too, so even an empty string takes five bytes here against
    // four in the newer form.
    v.insert(v.end(), s, s + std::strlen(s) + 1);
    return *this;
  }
  // Appends a record saved elsewhere, as windows, slide bars and regions contain the full records
  // of their parts.
  Bytes& raw(const std::vector<Byte>& b) {
    v.insert(v.end(), b.begin(), b.end());
    return *this;
  }
};

// The base record of an object with the description "tip" at (0.1, -0.2, 0.3, 0.4).
Bytes Base(int version, int hidden = 0) {
  // Version 0 has no description, version 1 has it as 16-bit text and version 2 in the short form.
  // Base(2) is 3 + 16 + 7 = 26 bytes long, so index 26 is where a derived record keeps its own
  // version byte.
  Bytes b;
  b.u8(version).u8(hidden).u8(0).rect(0.1f, -0.2f, 0.3f, 0.4f);
  if (version == 1) b.strOld16("tip");
  if (version == 2) b.str("tip");
  return b;
}

// Gives the bytes that the object's save() writes, ready to compare with a fixture.
template <class T>
std::vector<Byte> Save(T& obj) {
  return Saved([&](File& f) { obj.save(f); });
}

template <class T>
bool Load(T& obj, const std::vector<Byte>& bytes) {
  // Each load reads from the start of a fresh file and passes on the object's own success or
  // failure.
  File f;
  OpenBytes(f, bytes);
  return obj.load(f);
}

// Every proper prefix of a record fails to load.
template <class T>
void ExpectPrefixesFail(const std::vector<Byte>& bytes) {
  // Runs from the empty file to one byte short of the whole. A new object is used for each length,
  // so nothing from an earlier attempt can hide a failure, and it must end as GO_NONE rather than
  // half loaded.
  for (size_t n = 0; n < bytes.size(); n++) {
    T obj;
    EXPECT_FALSE(Load(obj, std::vector<Byte>(bytes.begin(), bytes.begin() + long(n)))) << n << " bytes";
    EXPECT_EQ(obj.type, GO_NONE) << n << " bytes";
  }
}

std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

}  // namespace

TEST_F(GuiTest, BaseRecordVersions) {
  GuiObj o;
  o.rect = Rect(0.1f, -0.2f, 0.3f, 0.4f);
  o.desc = u"tip";
  EXPECT_EQ(Save(o), Base(2).v);
  for (int v = 0; v <= 2; v++) {
    SCOPED_TRACE(v);
    GuiObj in;
    in.desc = u"before";
    in.desc.clear();
    // Written with hidden set to 1, so the check below cannot pass on an object that was simply
    // left at 0.
    ASSERT_TRUE(Load(in, Base(v, 1).v));
    EXPECT_EQ(in.hidden, 1);
    EXPECT_FLOAT_EQ(in.rect.max.y, 0.4f);
    EXPECT_EQ(U(in.desc), v == 0 ? u"" : u"tip");
  }
  GuiObj three;
  Bytes b3 = Base(2);
  // The first byte is the base version; 3 is one above the newest known, and such a record has to
  // be refused.
  b3.v[0] = 3;
  EXPECT_FALSE(Load(three, b3.v));
}

TEST_F(GuiTest, ButtonRecordVersions) {
  Button b;
  b.create(Rect(0.1f, -0.2f, 0.3f, 0.4f), u"Go");
  b.setDesc(u"tip");
  b.mode = BUTTON_TOGGLE;
  b.imageMode = 1;
  b.shadow = 40;
  b.color = Color(1, 2, 3, 4);
  b.textAlign = -1;
  b.on = 1;
  // The fixture is spelled out instead of taken from save(), so a change in field order or width
  // shows up as a difference. The members set above have mostly different values for the same
  // reason.
  const Bytes v2 = Base(2).u8(2).u8(2).u8(1).u8(1).u8(40).u8(1).u8(2).u8(3).u8(4).f32(-1).f32(0.03f).u8(1).str("Go").str("");
  EXPECT_EQ(Save(b), v2.v);

  // Same fields as version 2, but the colour is stored as 3, 2, 1, 4 and the strings are 16-bit
  // with a terminator.
  const Bytes v1 = Base(1).u8(1).u8(2).u8(1).u8(1).u8(40).u8(3).u8(2).u8(1).u8(4).f32(-1).f32(0.03f).u8(1)
                       .strOld16("Go").strOld16("");
  // Version 0 keeps the caption in a fixed block of 32 bytes, padded with zeros and placed before
  // the other fields instead of near the end.
  std::vector<Byte> old0(32, 0);
  old0[0] = 'G';
  old0[1] = 'o';
  const Bytes v0 = Base(0).u8(0).raw(old0).u8(2).u8(1).u8(1).u8(40).u8(3).u8(2).u8(1).u8(4).f32(-1).f32(0.03f)
                       .u8(1).strOld8("");
  for (const Bytes* rec : {&v2, &v1, &v0}) {
    SCOPED_TRACE(int(rec->v[0]));
    Button in;
    ASSERT_TRUE(Load(in, rec->v));
    EXPECT_EQ(in.type, GO_BUTTON);
    EXPECT_EQ(in.mode, BUTTON_TOGGLE);
    EXPECT_EQ(in.imageMode, 1);
    EXPECT_EQ(in.shadow, 40);
    EXPECT_EQ(in.color.r, 1) << "older records store blue first";
    EXPECT_EQ(in.color.b, 3);
    EXPECT_EQ(in.on, 1);
    EXPECT_EQ(U(in.text), u"Go");
    EXPECT_EQ(in.image, TheGui.images[GUI_IMAGE_BUTTON]);
    // Saving writes the newest version, so the round trip can only be compared byte for byte with
    // v2.
    if (rec == &v2) {
      EXPECT_EQ(Save(in), v2.v) << "save-load-save";
    }
  }
  ExpectPrefixesFail<Button>(v2.v);
  Bytes v3 = v2;
  // Base(2).v.size() is the index just behind the base record, where the button's own version byte
  // lies; 3 is above the newest.
  v3.v[Base(2).v.size()] = 3;
  Button bad;
  EXPECT_FALSE(Load(bad, v3.v));
}

TEST_F(GuiTest, TextRecordVersions) {
  Text t;
  t.create(Rect(0.1f, -0.2f, 0.3f, 0.4f), u"");
  t.setDesc(u"tip");
  // The bracketed part is taken out of the text: "ab" remains, with one colour code in front of
  // the character at index 1.
  t.setCode(u"a[col=f00]b");
  t.splitMode = 2;
  // After the strings comes the number of codes, then the codes themselves. Each code ends with
  // its position as an index into the text, here 1.
  const Bytes v3 = Base(2).u8(3).u8(2).str("ab").str("").str("").i32(1).i32(3).i32(1).u8(255).u8(255).u8(0).u8(0)
                       .u8(255).i32(1);
  EXPECT_EQ(Save(t), v3.v);
  Text in;
  ASSERT_TRUE(Load(in, v3.v));
  ASSERT_EQ(in.codeCount, 1);
  // The stored index has to become a pointer into the loaded object's own text, not into that of
  // the object that was saved.
  EXPECT_EQ(in.codes[0].position, in.text.data + 1);
  EXPECT_EQ(in.codes[0].color.r, 255);
  EXPECT_EQ(in.style, &TheGui.textStyles[GUI_TS_TEXT]);
  EXPECT_EQ(Save(in), v3.v) << "save-load-save";

  // Versions 0 to 2 hold no codes, and the split mode first appears in version 2, so the two
  // oldest must load with split mode 0.
  const Bytes v2 = Base(2).u8(2).u8(1).str("ab").str("").str("");
  const Bytes v1 = Base(1).u8(1).strOld16("ab").strOld16("").strOld16("");
  const Bytes v0 = Base(0).u8(0).strOld8("ab").strOld8("").strOld8("");
  const struct {
    const Bytes* rec;
    UInt split;
  } olds[] = {{&v2, 1}, {&v1, 0}, {&v0, 0}};
  for (const auto& o : olds) {
    Text x;
    ASSERT_TRUE(Load(x, o.rec->v));
    EXPECT_EQ(U(x.text), u"ab");
    EXPECT_EQ(x.splitMode, o.split);
    EXPECT_EQ(x.codeCount, 0);
  }
  // A code pointing past the text is dropped; a count beyond the stream fails.
  Bytes past = Base(2).u8(3).u8(0).str("ab").str("").str("").i32(2).i32(3).i32(1).u8(255).u8(255).u8(0).u8(0)
                   .u8(255).i32(1).i32(3).i32(1).u8(255).u8(0).u8(255).u8(0).u8(255).i32(9);
  Text p;
  // The second code has position 9 in a text of two characters. The load still succeeds and keeps
  // the first code, so a bad position is not treated as a broken record.
  ASSERT_TRUE(Load(p, past.v));
  EXPECT_EQ(p.codeCount, 1);
  // The count promises far more codes than the stream holds, since nothing follows it; the load
  // must report failure.
  Bytes huge = Base(2).u8(3).u8(0).str("ab").str("").str("").i32(0x7FFFFFFF);
  EXPECT_FALSE(Load(p, huge.v));
  ExpectPrefixesFail<Text>(v3.v);
}

TEST_F(GuiTest, WindowRecordVersions) {
  Window w;
  w.create(Rect(0.1f, -0.2f, 0.3f, 0.4f), u"T");
  w.setDesc(u"tip");
  w.setLevel(7);
  w.flags = 3;
  const std::vector<Byte> close = Save(w.buttons[2]);
  // Used for the first two buttons in the fixtures, so buttons[0] and buttons[1] are expected to
  // save the same bytes.
  const std::vector<Byte> other = Save(w.buttons[0]);
  // The client area loses the 0.055 title bar at the top. The comparison is bit for bit, so the
  // edge is computed by a float subtraction rather than typed as 0.345.
  const Bytes v2 = Base(2).u8(2).u8(3).i32(7).rect(0.1f, -0.2f, 0.3f, 0.4f - 0.055f).u8(0).u8(0).f32(0.055f)
                       .f32(1).f32(0).str("T").str("").raw(other).raw(other).raw(close);
  EXPECT_EQ(Save(w), v2.v);
  Window in;
  ASSERT_TRUE(Load(in, v2.v));
  EXPECT_EQ(in.level, 7);
  EXPECT_EQ(in.style, &TheGui.windowStyle);
  // A record holds no pointers; loading has to attach the buttons to the window they were read
  // into.
  EXPECT_EQ(in.buttons[2].parent, &in);
  EXPECT_EQ(in.buttons[2].image, TheGui.images[GUI_IMAGE_WIN_CLOSE]);
  EXPECT_EQ(Save(in), v2.v) << "save-load-save";

  // The older records carry a client rectangle that does not fit the window's own, which shows
  // that it is taken as stored and not worked out again.
  const Bytes v1 = Base(1).u8(1).u8(3).i32(7).rect(0, 0, 1, 1).u8(1).u8(0).f32(0.055f).f32(1).f32(0)
                       .strOld16("T").strOld16("").raw(other).raw(other).raw(close);
  const Bytes v0 = Base(0).u8(0).u8(3).i32(7).rect(0, 0, 1, 1).u8(1).u8(0).f32(0.055f).f32(1).f32(0)
                       .strOld8("T").strOld8("").raw(other).raw(other).raw(close);
  for (const Bytes* rec : {&v1, &v0}) {
    Window x;
    ASSERT_TRUE(Load(x, rec->v));
    EXPECT_EQ(U(x.title), u"T");
    EXPECT_EQ(x.barVisible, 0);
    EXPECT_FLOAT_EQ(x.client.max.y, 1);
  }
  ExpectPrefixesFail<Window>(v2.v);
}

TEST_F(GuiTest, TextLineRecordVersions) {
  TextLine t;
  t.create(Rect(0.1f, -0.2f, 0.3f, 0.4f), u"pw");
  t.setDesc(u"tip");
  t.background = Color(1, 2, 3, 4);
  t.border = Color(5, 6, 7, 8);
  t.edit.protect = true;
  t.maxLength(9);
  // After the version come highlight, background, border, the password flag, the length limit and
  // the text.
  const Bytes v4 = Base(2).u8(4).u8(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(1).i32(9).str("pw");
  EXPECT_EQ(Save(t), v4.v);
  // Going back in versions, 3 differs by blue-first colours and 2 also lacks the length limit.
  // Versions 1 and 0 lack the password flag as well, but store a scroll position before the text.
  const Bytes v3 = Base(2).u8(3).u8(1).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).u8(1).i32(9).str("pw");
  const Bytes v2 = Base(2).u8(2).u8(1).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).u8(1).str("pw");
  const Bytes v1 = Base(1).u8(1).u8(1).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).f32(-0.25f).strOld16("pw");
  const Bytes v0 = Base(0).u8(0).u8(1).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).f32(-0.25f).strOld8("pw");
  // What each version must give; a field its record lacks loads as a default: no password, limit
  // -1 for none, scroll 0.
  const struct {
    const Bytes* rec;
    bool password;
    Int maxLen;
    float scroll;
  } cases[] = {{&v4, true, 9, 0}, {&v3, true, 9, 0}, {&v2, true, -1, 0}, {&v1, false, -1, -0.25f}, {&v0, false, -1, -0.25f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.rec - &v4));
    TextLine in;
    ASSERT_TRUE(Load(in, c.rec->v));
    EXPECT_EQ(in.type, GO_TEXTLINE);
    EXPECT_EQ(in.highlight, 1);
    EXPECT_EQ(in.background.r, 1) << "older records store blue first";
    EXPECT_EQ(in.background.b, 3);
    EXPECT_EQ(in.border.r, 5);
    EXPECT_EQ(in.edit.protect, c.password);
    EXPECT_EQ(in.maxLen, c.maxLen);
    EXPECT_EQ(in.scroll, c.scroll);
    EXPECT_EQ(U(in.text), u"pw");
    EXPECT_EQ(in.kbFocus, 1);
    EXPECT_EQ(in.edit.selStart, -1);
    if (c.rec == &v4) {
      EXPECT_EQ(Save(in), v4.v) << "save-load-save";
    }
  }
  // The text is taken as read, even past the limit.
  const Bytes longer = Base(2).u8(4).u8(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(0).i32(1).str("abc");
  TextLine l;
  ASSERT_TRUE(Load(l, longer.v));
  EXPECT_EQ(U(l.text), u"abc");
  ExpectPrefixesFail<TextLine>(v4.v);
  // Version 1 is cut as well, because its scroll value and terminated text are read along another
  // path than version 4.
  ExpectPrefixesFail<TextLine>(v1.v);
  Bytes v5 = v4;
  v5.v[Base(2).v.size()] = 5;
  EXPECT_FALSE(Load(l, v5.v));
  // l held a good record before, so a refused version must also reset an object already in use.
  EXPECT_EQ(l.type, GO_NONE);
}

TEST_F(GuiTest, SlideBarAndRegionRecordVersions) {
  SlideBar b;
  b.create();
  b.setRect(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  b.setRange(2, 10);
  b.setOffset(1.5f, true);
  b.setDesc(u"tip");
  b.color = Color(1, 2, 3, 4);
  b.scrollOptions(0.5f, 0.25f, true);
  // The thumb and both buttons are stored as complete records behind the bar's own fields, so
  // their bytes are taken from the parts themselves.
  const std::vector<Byte> thumb = Save(b.thumb), back = Save(b.back), fwd = Save(b.forward);
  const float thick = b.thickness;
  // Builds the part that the three versions share. The record is taken by value, so the caller's
  // start is copied and then extended; swapped puts blue first, as versions 0 and 1 do.
  auto fields = [thick](Bytes r, bool swapped) {
    if (swapped)
      r.u8(1).u8(3).u8(2).u8(1).u8(4);
    else
      r.u8(1).u8(1).u8(2).u8(3).u8(4);
    // The floats are the offset 1.5, the range 2 and 10, the scroll options 0.5 and 0.25, and the
    // thickness as read from the bar.
    return r.u8(1).u8(1).u8(1).f32(1.5f).f32(2).f32(10).f32(0.5f).f32(0.25f).f32(thick);
  };
  const Bytes v2 = fields(Base(2).u8(2), false).str("").raw(thumb).raw(back).raw(fwd);
  EXPECT_EQ(Save(b), v2.v);
  const Bytes v1 = fields(Base(2).u8(1), true).str("").raw(thumb).raw(back).raw(fwd);
  // Version 0 also lacks the string between the bar's fields and the parts, so a reader expecting
  // one would take the thumb's first bytes for a length.
  const Bytes v0 = fields(Base(2).u8(0), true).raw(thumb).raw(back).raw(fwd);
  for (const Bytes* rec : {&v2, &v1, &v0}) {
    SCOPED_TRACE(int(rec - &v2));
    SlideBar in;
    ASSERT_TRUE(Load(in, rec->v));
    EXPECT_EQ(in.type, GO_SLIDEBAR);
    EXPECT_EQ(in.color.r, 1);
    EXPECT_EQ(in.color.b, 3);
    EXPECT_TRUE(in.vertical && in.scrollable && in.immediate);
    EXPECT_FLOAT_EQ(in.offset, 1.5f);
    EXPECT_FLOAT_EQ(in.stepAdd, 0.25f);
    EXPECT_EQ(in.thumb.parent, &in);
    EXPECT_TRUE(in.forward.transposed);
    EXPECT_EQ(in.trackImage, TheGui.images[GUI_IMAGE_SLIDEBAR]);
    if (rec == &v2) {
      EXPECT_EQ(Save(in), v2.v) << "save-load-save";
    }
  }
  ExpectPrefixesFail<SlideBar>(v2.v);
  Bytes v3 = v2;
  v3.v[Base(2).v.size()] = 3;
  SlideBar bad;
  EXPECT_FALSE(Load(bad, v3.v));

  Region r;
  r.create(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  r.setDesc(u"tip");
  const Vec2 size(1, 2);
  r.virtualSize(&size);
  // Read back from the region instead of worked out here, as the record must hold the exact floats
  // that virtualSize() produced.
  const Rect c = r.content;
  const std::vector<Byte> corner = Save(r.corner), h = Save(r.hBar), v = Save(r.vBar);
  const Bytes r1 = Base(2).u8(1).u8(1).f32(0.05f).rect(c.min.x, c.min.y, c.max.x, c.max.y).raw(corner).raw(h).raw(v).str("");
  EXPECT_EQ(Save(r), r1.v);
  const Bytes r0 = Base(2).u8(0).u8(1).f32(0.05f).rect(0, 0, 0.5f, 0.5f).raw(corner).raw(h).raw(v).strOld8("");
  for (const Bytes* rec : {&r1, &r0}) {
    Region in;
    ASSERT_TRUE(Load(in, rec->v));
    EXPECT_EQ(in.type, GO_REGION);
    EXPECT_EQ(in.style, &TheGui.regionStyle);
    EXPECT_EQ(in.vBar.parent, &in);
    EXPECT_EQ(in.corner.parent, &in);
    // The bars are full nested records, so the length 2, from the virtual height, comes back in
    // both versions, even though r0 stores a smaller content area.
    EXPECT_FLOAT_EQ(in.vBar.length, 2);
    if (rec == &r1) {
      EXPECT_EQ(Save(in), r1.v) << "save-load-save";
    }
  }
  Region kept;
  ASSERT_TRUE(Load(kept, r0.v));
  EXPECT_FLOAT_EQ(kept.content.max.x, 0.5f) << "the content stands as loaded";
  ExpectPrefixesFail<Region>(r1.v);
  Bytes r2 = r1;
  r2.v[Base(2).v.size()] = 2;
  EXPECT_FALSE(Load(kept, r2.v));
}

TEST_F(GuiTest, CheckBoxProgressAndSliderRecordVersions) {
  CheckBox c;
  c.create(true);
  c.setRect(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  c.setDesc(u"tip");
  c.kbFocus = 1;
  // Version 0 is the newest here: the version byte, then one byte each for on and kbFocus. Version
  // 1 must therefore already fail.
  const Bytes c0 = Base(2).u8(0).u8(1).u8(1);
  EXPECT_EQ(Save(c), c0.v);
  CheckBox cin;
  ASSERT_TRUE(Load(cin, c0.v));
  EXPECT_EQ(cin.type, GO_CHECKBOX);
  EXPECT_TRUE(cin.on && cin.kbFocus);
  EXPECT_EQ(Save(cin), c0.v);
  ExpectPrefixesFail<CheckBox>(c0.v);
  Bytes c1 = c0;
  c1.v[Base(2).v.size()] = 1;
  EXPECT_FALSE(Load(cin, c1.v));

  Progress p;
  p.create(2);
  p.setRect(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  p.setDesc(u"tip");
  p.drawStyle = 1;
  p.backColor = Color(1, 2, 3, 4);
  p.barColor = Color(5, 6, 7, 8);
  p.outlineColor = Color(9, 10, 11, 12);
  p.set(0.5f);
  // Text mode, draw style, the back, bar and outline colours, the value and two strings.
  const Bytes p3 = Base(2).u8(3).u8(2).u8(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(10).u8(11)
                       .u8(12).f32(0.5f).str("").str("");
  EXPECT_EQ(Save(p), p3.v);
  const Bytes p2 = Base(2).u8(2).u8(2).u8(1).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).u8(11).u8(10).u8(9)
                       .u8(12).f32(0.5f).str("").str("");
  // Version 1 has no draw style byte, so 0 is expected after loading; its strings are in the old
  // terminated form.
  const Bytes p1 = Base(2).u8(1).u8(2).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).u8(11).u8(10).u8(9).u8(12)
                       .f32(0.5f).strOld8("").strOld8("");
  // Version 0 also lacks the bar colour and has one string instead of two. The bar then loads
  // white and with the stock progress image, while the later versions leave barImage null.
  const Bytes p0 = Base(2).u8(0).u8(2).u8(3).u8(2).u8(1).u8(4).u8(11).u8(10).u8(9).u8(12).f32(0.5f).strOld8("");
  const struct {
    const Bytes* rec;
    Int style;
    Color bar;
  } progs[] = {{&p3, 1, Color(5, 6, 7, 8)}, {&p2, 1, Color(5, 6, 7, 8)}, {&p1, 0, Color(5, 6, 7, 8)},
               {&p0, 0, Color(255, 255, 255, 255)}};
  for (const auto& pr : progs) {
    SCOPED_TRACE(int(pr.rec->v[Base(2).v.size()]));
    Progress in;
    ASSERT_TRUE(Load(in, pr.rec->v));
    EXPECT_EQ(in.type, GO_PROGRESS);
    EXPECT_EQ(in.textMode, 2);
    EXPECT_EQ(in.drawStyle, pr.style);
    EXPECT_EQ(in.backColor.r, 1) << "older records store blue first";
    EXPECT_EQ(in.outlineColor.r, 9);
    EXPECT_EQ(in.barColor.r, pr.bar.r);
    EXPECT_EQ(in.barColor.b, pr.bar.b);
    EXPECT_FLOAT_EQ(in.value, 0.5f);
    EXPECT_EQ(in.barImage, pr.rec == &p0 ? TheGui.images[GUI_IMAGE_PROGRESS1] : nullptr);
    if (pr.rec == &p3) {
      EXPECT_EQ(Save(in), p3.v) << "save-load-save";
    }
  }
  ExpectPrefixesFail<Progress>(p3.v);
  // The oldest layout is cut too, since it has fewer fields and ends with a terminator that also
  // has to be present.
  ExpectPrefixesFail<Progress>(p0.v);
  Bytes p4 = p3;
  p4.v[Base(2).v.size()] = 4;
  Progress bad;
  EXPECT_FALSE(Load(bad, p4.v));

  Slider s;
  s.create();
  s.setRect(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  s.setDesc(u"tip");
  s.kbFocus = 1;
  s.value = 0.25f;
  s.lit = 0.5f;
  const Bytes s1 = Base(2).u8(1).u8(1).f32(0.25f).f32(0.5f).str("").str("");
  EXPECT_EQ(Save(s), s1.v);
  // Version 0 has an extra integer before the value. The loader must step over it, or value and
  // lit would be read four bytes too early.
  const Bytes s0 = Base(2).u8(0).u8(1).i32(-1).f32(0.25f).f32(0.5f).strOld8("");
  for (const Bytes* rec : {&s1, &s0}) {
    Slider in;
    ASSERT_TRUE(Load(in, rec->v));
    EXPECT_EQ(in.type, GO_SLIDER);
    EXPECT_EQ(in.kbFocus, 1);
    EXPECT_FLOAT_EQ(in.value, 0.25f);
    EXPECT_FLOAT_EQ(in.lit, 0.5f);
    EXPECT_EQ(in.knobImage, TheGui.images[GUI_IMAGE_SLIDER1]);
    if (rec == &s1) {
      EXPECT_EQ(Save(in), s1.v);
    }
  }
  ExpectPrefixesFail<Slider>(s1.v);
  ExpectPrefixesFail<Slider>(s0.v);
}

TEST_F(GuiTest, CustomImageAndViewportRecordVersions) {
  GuiCustom c;
  c.create(nullptr);
  c.setRect(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  c.setDesc(u"tip");
  c.kbFocus = 1;
  // The draw callback cannot be stored, so the record is just the base, the version and kbFocus.
  const Bytes c0 = Base(2).u8(0).u8(1);
  EXPECT_EQ(Save(c), c0.v);
  GuiCustom cin;
  ASSERT_TRUE(Load(cin, c0.v));
  EXPECT_EQ(cin.type, GO_CUSTOM);
  EXPECT_EQ(Save(cin), c0.v);
  ExpectPrefixesFail<GuiCustom>(c0.v);

  GuiImage i;
  i.create(ImagePtr(), Rect(0.1f, -0.2f, 0.3f, 0.4f));
  i.setDesc(u"tip");
  i.alphaMode = 3;
  i.outline = Color(1, 2, 3, 4);
  i.color = Color(5, 6, 7, 8);
  i.add = Color(9, 10, 11, 12);
  // Alpha mode, then the outline, main and additive colours, then the picture's name.
  const Bytes i3 = Base(2).u8(3).u8(3).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(10).u8(11).u8(12)
                       .str("");
  EXPECT_EQ(Save(i), i3.v);
  const Bytes i2 = Base(2).u8(2).u8(3).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).u8(11).u8(10).u8(9).u8(12)
                       .str("");
  const Bytes i1 = Base(2).u8(1).u8(3).u8(3).u8(2).u8(1).u8(4).u8(7).u8(6).u8(5).u8(8).u8(11).u8(10).u8(9).u8(12)
                       .strOld8("");
  // Version 0 has the outline as its one colour; the main colour must then load as 255 and the
  // additive one as 0, which leave a picture unchanged.
  const Bytes i0 = Base(2).u8(0).u8(3).u8(3).u8(2).u8(1).u8(4).strOld8("");
  for (const Bytes* rec : {&i3, &i2, &i1, &i0}) {
    SCOPED_TRACE(int(rec->v[Base(2).v.size()]));
    GuiImage in;
    ASSERT_TRUE(Load(in, rec->v));
    EXPECT_EQ(in.type, GO_IMAGE);
    EXPECT_EQ(in.alphaMode, 3);
    EXPECT_EQ(in.outline.r, 1);
    EXPECT_EQ(in.outline.b, 3);
    EXPECT_EQ(in.color.r, rec == &i0 ? 255 : 5);
    EXPECT_EQ(in.add.b, rec == &i0 ? 0 : 11);
    EXPECT_EQ(in.image.image, nullptr);
    if (rec == &i3) {
      EXPECT_EQ(Save(in), i3.v) << "save-load-save";
    }
  }
  // A picture that is not there leaves the object empty.
  const Bytes missing = Base(2).u8(3).u8(1).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8).u8(9).u8(10).u8(11)
                            .u8(12).str("Gui/not there.gfx");
  GuiImage m;
  // A missing picture is not an error in the record, so the load itself must still succeed.
  ASSERT_TRUE(Load(m, missing.v));
  EXPECT_EQ(m.image.image, nullptr);
  ExpectPrefixesFail<GuiImage>(i3.v);
  ExpectPrefixesFail<GuiImage>(i0.v);

  // Set before any viewport is created or loaded: the record holds no view settings, so the field
  // of view and far distance checked below come from D.
  D.view(RectI(0, 0, 800, 600), 0.2f, 30, Vec2(0.7f, 0.9f), 2);
  Viewport v;
  v.create(nullptr);
  v.setRect(Rect(0.1f, -0.2f, 0.3f, 0.4f));
  v.setDesc(u"tip");
  v.frameColor = Color(1, 2, 3, 4);
  // Beyond the base and version, the frame colour is the whole record.
  const Bytes v1 = Base(2).u8(1).u8(1).u8(2).u8(3).u8(4);
  EXPECT_EQ(Save(v), v1.v);
  const Bytes v0 = Base(2).u8(0).u8(3).u8(2).u8(1).u8(4);
  for (const Bytes* rec : {&v1, &v0}) {
    Viewport in;
    ASSERT_TRUE(Load(in, rec->v));
    EXPECT_EQ(in.type, GO_VIEWPORT);
    EXPECT_EQ(in.frameColor.r, 1);
    EXPECT_EQ(in.frameColor.b, 3);
    EXPECT_EQ(in.fovMode, 2);
    EXPECT_FLOAT_EQ(in.fov, 0.9f) << "the second value outside mode 1";
    EXPECT_FLOAT_EQ(in.farZ, 30);
    // The callback is not part of the record and stays null after loading, so the owner has to set
    // it again.
    EXPECT_EQ(in.drawFunc, nullptr);
    if (rec == &v1) {
      EXPECT_EQ(Save(in), v1.v);
    }
  }
  ExpectPrefixesFail<Viewport>(v1.v);
  Bytes v2 = v1;
  // Version 2 is one above the newest viewport record and must be refused, even by an object
  // already set up.
  v2.v[Base(2).v.size()] = 2;
  EXPECT_FALSE(Load(v, v2.v));
}
