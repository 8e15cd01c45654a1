// The reader of "Code Editor.dat". Every count is checked against the bytes left, every token
// text against its line and every reference against the string table.

#include "editor/code/code_data.h"

#include "editor/code/code_editor.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/str_table.h"
#include "engine/graphics/image_cache.h"

namespace OE {
namespace Edit {

const Char CODE_DATA_NAME[] = u"Code Editor.dat";

namespace {

const Char TEMPLATE_OPEN[] = u"<T";
const Char TEMPLATE_CLOSE[] = u"T>";

// Failure is sticky: once ok is false, need() refuses further reads, later numbers come back as 0
// and the record loops stop, so a run of fields can be read and ok tested afterwards.
struct Reader {
  File& f;
  StrTable table;
  Bool ok = true;

  explicit Reader(File& file) : f(file) {}

  Bool need(ULong bytes) {
    if (ok && f.left() < bytes) ok = false;
    return ok;
  }
  Byte u8() { return need(1) ? f.getByte() : Byte(0); }
  UInt u32() {
    UInt v = 0;
    if (need(4)) f >> v;
    return v;
  }
  // Seven bits per byte, lowest first, the top bit asking for another: 0x85 0x01 gives 5 + 128 =
  // 133. A fifth byte supplies bits 28 to 31 and ends the number whatever its top bit.
  UInt vuint() {
    UInt v = 0;
    for (Int i = 0; i < 5 && ok; i++) {
      const Byte b = u8();
      if (i == 4) return v | UInt(b) << 28;
      v |= UInt(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) break;
    }
    return v;
  }
  Int vint() {
    // The signed form's longest encoding is 5 bytes; each is checked before it is read.
    const Long at = Long(f.pos);
    Byte peek[5] = {};
    Int n = 0;
    while (n < 5 && ULong(n) < f.left()) {
      peek[n] = f.getByte();
      n++;
      if (n < 5 && !(peek[n - 1] & 0x80)) break;
    }
    f.seek(at);
    // Nothing left, or the last byte there still asks for another.
    if (n == 0 || !need(ULong(n)) || (n < 5 && (peek[n - 1] & 0x80))) {
      ok = false;
      return 0;
    }
    Int v = 0;
    f.getVarInt(v);
    return v;
  }
  // A count of records each taking at least min_bytes.
  Int count(UInt value, ULong min_bytes) {
    // Bounding the count by the bytes left keeps a damaged value from driving a long loop of
    // additions: 10 records of at least 7 bytes need 70 bytes left.
    if (!ok) return 0;
    if (value > 0x7FFFFFFFu || ULong(value) * min_bytes > f.left()) {
      ok = false;
      return 0;
    }
    return Int(value);
  }
  void fstr(Str& s) {
    s.clear();
    const UInt stored = u32();
    // The top bit marks two bytes a character: 0x80000003 asks for 6 bytes.
    const Bool wide = stored & 0x80000000u;
    const ULong n = stored & 0x7FFFFFFFu;
    if (!need(n * (wide ? 2 : 1))) return;
    // getString reads the length word itself, so the position goes back over it.
    f.seek(Long(f.pos) - 4);
    f.getString(s);
  }
  void strref(Str& s) {
    s.clear();
    // The width is the smallest whose range still holds a value past the table: 255 entries fit
    // one byte, with 255 left to announce an inline string, while 256 entries need two.
    const Int w = table.count < 256 ? 1 : table.count < 65536 ? 2 : table.count < 16777216 ? 3 : 4;
    if (!need(ULong(w))) return;
    // An index past the table: an inline string must fit too.
    const Long at = Long(f.pos);
    UInt index = 0;
    for (Int i = 0; i < w; i++) index |= UInt(f.getByte()) << (8 * i);
    f.seek(at);
    // With 300 entries the bytes 2C 01 make 300, one past the last index, so an inline string
    // follows them; a smaller index is left for getStr to read again.
    if (index >= UInt(table.count)) {
      f.skip(w);
      fstr(s);
      return;
    }
    table.getStr(f, s);
  }
  void symbol(SymbolPtr& p) {
    Str key;
    strref(key);
    // KeyOf writes an empty name for a null pointer, so an empty key clears the reference.
    if (key.length)
      p.require(key);
    else
      p.clear();
  }
  void symbols(_Memc<SymbolPtr>& list) {
    list.clear();
    const Int n = count(vuint(), 1);
    for (Int i = 0; i < n && ok; i++) symbol(*list.addNew());
  }
  void type(SymbolType& t, Int depth) {
    // Past 64 levels only ok changes: the reads below then yield nothing and count() gives 0,
    // which ends the recursion.
    if (depth > 64) ok = false;
    symbol(t.symbol);
    t.ptr = vint();
    t.modifiers = u32();
    t.templates.clear();
    const Int n = count(vuint(), 7);
    for (Int i = 0; i < n && ok; i++) type(*t.templates.addNew(), depth + 1);
    symbol(t.param);
  }
  // Reads the fields in the order and widths Writer::symbol writes them; the two must change
  // together, since nothing in the data marks where a field begins.
  void fill(Symbol& s, Source& src) {
    s.kind = u8();
    s.basic_type = u8();
    for (Bool* b : {&s.upper, &s.named, &s.is_enum, &s.specifier, &s.available, &s.is_type, &s.body_parsed,
                    &s.stored_flag})
      *b = u8() != 0;
    for (Int* v : {&s.level, &s.child_counter, &s.definitions, &s.ptr, &s.token, &s.head_begin, &s.head_end,
                   &s.decl_begin, &s.decl_end, &s.init_begin, &s.init_end})
      *v = vint();
    s.modifiers = u32();
    s.access = u32();
    s.dims.clear();
    const Int dims = count(u32(), 4);
    for (Int i = 0; i < dims && ok; i++) s.dims.add(Int(u32()));
    type(s.value, 0);
    symbols(s.overloads);
    symbols(s.template_params);
    symbols(s.params);
    symbols(s.init_symbols);
    s.bases.clear();
    const Int bases = count(vuint(), 7);
    for (Int i = 0; i < bases && ok; i++) type(*s.bases.addNew(), 0);
    symbol(s.parent);
    s.source = &src;
  }
  // A token's text: the plain form (into the line's text) or the expanded form (texts kept by
  // the line).
  void tokenText(Token& t, Line& l, Bool expanded) {
    const UInt c = vuint();
    if (!ok) return;
    // Plain codes are 0 and 1 for the template marks, 2 for empty and length + 2 otherwise;
    // expanded ones are 0 for a text of its own, 1 for empty and length + 1. Plain 7 with offset 4
    // is five characters from index 4 and needs a line of at least 9.
    if (!expanded && c < 2) {
      t.text = c == 0 ? TEMPLATE_OPEN : TEMPLATE_CLOSE;
      t.length = 2;
      return;
    }
    if (expanded && c == 0) {
      Str& kept = *l.texts.addNew();
      fstr(kept);
      t.text = kept.data;
      t.length = kept.length;
      return;
    }
    const UInt empty = expanded ? 1 : 2;
    if (c == empty) {
      t.text = nullptr;
      t.length = 0;
      return;
    }
    const UInt length = c - empty;
    const UInt offset = vuint();
    if (!ok || ULong(offset) + length > ULong(l.length)) {
      ok = false;
      return;
    }
    t.text = l.data + offset;
    t.length = Int(length);
  }
  void token(Token& t, Line& l, Bool expanded) {
    tokenText(t, l, expanded);
    t.declaration = u8() != 0;
    t.initializer = u8() != 0;
    t.column = Int(vuint());
    if (t.column < 0) ok = false;
    t.kind = TokenType(u8());
    symbol(t.symbol);
    SymbolPtr scope;
    symbol(scope);
    t.scope = scope();
    t.line = &l;
  }
  void mode(LineMode& m, Line& l) {
    for (Bool* b : {&m.starts_in_comment, &m.ends_in_comment, &m.preprocessor, &m.continued,
                    &m.ends_with_backslash, &m.expansion_continues})
      *b = u8() != 0;
    m.kinds.clear();
    const Int kinds = count(vuint(), 1);
    for (Int i = 0; i < kinds && ok; i++) m.kinds.add(Byte(u8()));
    m.tokens.clear();
    const Int tokens = count(vuint(), 6);
    for (Int i = 0; i < tokens && ok; i++) token(*m.tokens.addNew(), l, false);
  }
  void line(Line& l, Int index, Source& src) {
    l.expanded_tokens.clear();
    l.texts.clear();
    Str text;
    fstr(text);
    // The text goes in before the tokens are read, because tokenText checks offsets against
    // l.length and points into l.data; replacing the text later would leave those pointers behind.
    static_cast<Str&>(l) = text;
    l.index = index;
    l.source = &src;
    l.expanded = u8() != 0;
    mode(l, l);
    if (l.expanded) {
      const Int n = count(vuint(), 6);
      for (Int i = 0; i < n && ok; i++) token(*l.expanded_tokens.addNew(), l, true);
    }
  }
  void source(Source& s) {
    for (Bool* b : {&s.in_project, &s.was_in_project, &s.builtin, &s.foreign, &s.read_only}) *b = u8() != 0;
    strref(s.path);
    s.name = FileNamePart(s.path);
    if (need(9)) s.edit_time.load(f);
    const Int n = count(vuint(), 2);
    for (Int i = 0; i < n && ok; i++) {
      Str key;
      strref(key);
      // A symbol defined here needs a name, unlike a reference, where empty means none.
      if (!key.length) ok = false;
      if (!ok) break;
      SymbolPtr& p = *s.symbols.addNew();
      p.define(key);
      fill(*p, s);
    }
    const Int lines = count(vuint(), 11);
    for (Int i = 0; i < lines && ok; i++) line(s.addLine(Str()), i, s);
  }
  void item(CodeEditorClass::Filter& item, Int depth) {
    if (depth > 64) ok = false;
    item.builtin = u8() != 0;
    item.expanded = u8() != 0;
    item.type = u8();
    strref(item.path);
    strref(item.name);
    Str icon;
    strref(icon);
    item.icon = icon.length ? ImagePtr(icon) : ImagePtr();
    const Int n = count(vuint(), 6);
    for (Int i = 0; i < n && ok; i++) this->item(item.addChild(), depth + 1);
  }
  void macro(Macro& m) {
    m.upper = u8() != 0;
    m.params = Int(u32());
    fstr(m.name);
    m.body.clear();
    // The smallest token has an empty text and takes 9 bytes: one of kind, four of param and four
    // of string length.
    const Int n = count(u32(), 9);
    for (Int i = 0; i < n && ok; i++) {
      MacroToken& t = *m.body.addNew();
      t.kind = u8();
      t.param = Int(u32());
      Str text;
      fstr(text);
      t.setText(text.data, text.length);
    }
  }
};

}  // namespace

Bool LoadCodeData(File& f, CodeEditorClass& e) {
  Reader r(f);
  if (r.u32() != CODE_DATA_SIGNATURE || !r.ok) return false;
  if (r.vuint() != 0 || !r.ok) return false;
  if (!r.table.load(f)) return false;

  // Up to here a failure leaves the editor as it was. From here the old state is gone, and a later
  // failure returns false with the records read so far still in the lists.
  e.default_usings.clear();
  e.usings.clear();
  e.macros.clear();
  DefaultMacros.clear();
  e.sources.clear();
  e.items.clear();

  const Int sources = r.count(r.u32(), 18);
  for (Int i = 0; i < sources && r.ok; i++) {
    Source& s = *static_cast<Source*>(e.sources.addNew());
    r.source(s);
    if (!r.ok) break;
    // The steps below work on the finished lines and tokens, so they run only for a source that
    // was read whole.
    s.collectTokens();
    s.layoutLines();
    s.setVirtualSize();
    s.sug_region.toFront();
    s.hide();  // shown when it becomes current
  }
  const Int usings = r.count(r.u32(), 1);
  for (Int i = 0; i < usings && r.ok; i++) {
    Str key;
    r.strref(key);
    if (!key.length) r.ok = false;
    if (r.ok) e.default_usings.addNew()->require(key);
  }
  const Int items = r.count(r.u32(), 9);
  for (Int i = 0; i < items && r.ok; i++) r.item(*static_cast<CodeEditorClass::Filter*>(e.items.addNew()), 0);
  const Int macros = r.count(r.u32(), 12);
  for (Int i = 0; i < macros && r.ok; i++) r.macro(*e.macros.addNew());
  if (!r.ok) return false;

  // The working macros and usings start as copies of the defaults, made only once the whole file
  // has been read.
  DefaultMacros = e.macros;
  e.usings = e.default_usings;
  return true;
}

}  // namespace Edit
}  // namespace OE
