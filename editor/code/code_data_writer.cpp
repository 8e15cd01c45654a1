// The writer of "Code Editor.dat", used by the data tool; the editor only reads the file.

#include "editor/code/code_data.h"
#include "editor/code/code_editor.h"
#include "engine/core/file.h"
#include "engine/core/str_table.h"

namespace OE {
namespace Edit {

namespace {

// A null symbol becomes the empty name, which Reader::symbol turns back into a cleared reference.
Str KeyOf(const Symbol* s) { return s ? s->full_name : Str(); }

// Runs the same body() twice. While f is null the output calls do nothing and text() only fills
// the table; with f set the same walk writes the bytes, with table texts as references.
struct Writer {
  StrTableWriter table;
  File* f = nullptr;  // null while the texts are collected
  Bool ok = true;

  void raw(const void* data, Int size) {
    if (f && !f->put(data, size)) ok = false;
  }

  void text(const Str& s) {
    if (f)
      table.putStr(*f, s);
    else
      table.add(s);
  }
  void key(const Symbol* s) { text(KeyOf(s)); }
  void u8(Int v) {
    const Byte b = Byte(v);
    raw(&b, 1);
  }
  void u32(UInt v) { raw(&v, 4); }
  void vuint(UInt v) {
    if (f) f->putVarUInt(v);
  }
  void vint(Int v) {
    if (f) f->putVarInt(v);
  }
  // Line texts, macro names and token texts of their own go out in full here and stay out of the
  // table, so the first pass skips them.
  void fstr(const Str& s) {
    if (f) f->putString(s);
  }
  void symbols(const _Memc<SymbolPtr>& list) {
    vuint(UInt(list.count));
    for (Int i = 0; i < list.count; i++) key(list[i]());
  }
  void type(const SymbolType& t) {
    key(t.symbol());
    vint(t.ptr);
    u32(t.modifiers);
    vuint(UInt(t.templates.count));
    for (Int i = 0; i < t.templates.count; i++) type(t.templates[i]);
    key(t.param());
  }
  // Mirrors Reader::fill field by field: dims have a fixed four-byte count where the lists use
  // variable-length ones, and a change here needs the same change there.
  void symbol(const Symbol& s) {
    u8(s.kind);
    u8(s.basic_type);
    for (Bool b : {s.upper, s.named, s.is_enum, s.specifier, s.available, s.is_type, s.body_parsed, s.stored_flag})
      u8(b);
    for (Int v : {s.level, s.child_counter, s.definitions, s.ptr, s.token, s.head_begin, s.head_end, s.decl_begin,
                  s.decl_end, s.init_begin, s.init_end})
      vint(v);
    u32(s.modifiers);
    u32(s.access);
    u32(UInt(s.dims.count));
    for (Int i = 0; i < s.dims.count; i++) u32(UInt(s.dims[i]));
    type(s.value);
    symbols(s.overloads);
    symbols(s.template_params);
    symbols(s.params);
    symbols(s.init_symbols);
    vuint(UInt(s.bases.count));
    for (Int i = 0; i < s.bases.count; i++) type(s.bases[i]);
    key(s.parent());
  }
  void token(const Token& t, const Line& l, Bool expanded) {
    // Decided by the pointer, not by comparing characters: a token is inside only if its whole
    // range lies within the line's buffer.
    const Bool inside = t.text && t.text >= l.data && t.text + t.length <= l.data + l.length;
    // Tested first, so an empty token gets the empty code wherever its pointer is.
    if (!t.length) {
      vuint(expanded ? 1 : 2);
    } else if (inside) {
      // Five characters at offset 4 go out as 7, 4 for a plain token and 6, 4 for an expanded one;
      // the smaller codes are the special cases tokenText tells apart.
      vuint(UInt(t.length) + (expanded ? 1 : 2));
      vuint(UInt(t.text - l.data));
    } else if (expanded) {
      vuint(0);
      Str s;
      fstr(t.copyText(s));
    } else {
      // Outside the line's text, a plain token is one of the template marks.
      vuint(t.is("T>") ? 1 : 0);
    }
    u8(t.declaration);
    u8(t.initializer);
    vuint(UInt(t.column));
    u8(t.kind);
    key(t.symbol());
    key(t.scope);
  }
  void line(const Line& l) {
    fstr(static_cast<const Str&>(l));
    u8(l.expanded);
    const LineMode& m = l;
    for (Bool b : {m.starts_in_comment, m.ends_in_comment, m.preprocessor, m.continued, m.ends_with_backslash,
                   m.expansion_continues})
      u8(b);
    vuint(UInt(m.kinds.count));
    for (Int i = 0; i < m.kinds.count; i++) u8(m.kinds[i]);
    vuint(UInt(m.tokens.count));
    for (Int i = 0; i < m.tokens.count; i++) token(m.tokens[i], l, false);
    // Reader::line expects this count only when the expanded flag written above is set.
    if (l.expanded) {
      vuint(UInt(l.expanded_tokens.count));
      for (Int i = 0; i < l.expanded_tokens.count; i++) token(l.expanded_tokens[i], l, true);
    }
  }
  void source(const Source& s) {
    for (Bool b : {s.in_project, s.was_in_project, s.builtin, s.foreign, s.read_only}) u8(b);
    text(s.path);
    if (f) s.edit_time.save(*f);
    vuint(UInt(s.symbols.count));
    for (Int i = 0; i < s.symbols.count; i++) {
      // The name goes first so the reader can define the symbol before filling it.
      key(s.symbols[i]());
      symbol(*s.symbols[i]);
    }
    vuint(UInt(s.lineCount()));
    for (Int i = 0; i < s.lineCount(); i++) line(s.line(i));
  }
  void item(const CodeEditorClass::Filter& i) {
    u8(i.builtin);
    u8(i.expanded);
    u8(i.type);
    text(i.path);
    text(i.name);
    // The icon follows from the type and is not taken from the item: type 4 gives the file
    // picture, and types other than 2 and 4 the folder.
    text(Str(i.type == 2 ? u"gui/project.gfx" : i.type == 4 ? u"gui/file.gfx" : u"gui/folder.gfx"));
    vuint(UInt(i.childCount()));
    for (Int k = 0; k < i.childCount(); k++) item(i.child(k));
  }
  void macro(const Macro& m) {
    u8(m.upper);
    u32(UInt(m.params));
    fstr(m.name);
    u32(UInt(m.body.count));
    for (Int i = 0; i < m.body.count; i++) {
      const MacroToken& t = m.body[i];
      u8(t.kind);
      u32(UInt(t.param));
      Str s;
      AppendChars(s, t.text, t.length);
      fstr(s);
    }
  }
  // The section order is the one LoadCodeData reads. Both passes must visit the same texts, or the
  // second would meet a text the table was not built with.
  void body(const CodeEditorClass& e) {
    u32(UInt(e.sourceCount()));
    for (Int i = 0; i < e.sourceCount(); i++) source(e.source(i));
    u32(UInt(e.default_usings.count));
    for (Int i = 0; i < e.default_usings.count; i++) key(e.default_usings[i]());
    u32(UInt(e.items.count()));
    for (Int i = 0; i < e.items.count(); i++) item(*static_cast<const CodeEditorClass::Filter*>(e.items[i]));
    u32(UInt(e.macros.count));
    for (Int i = 0; i < e.macros.count; i++) macro(e.macros[i]);
  }
};

}  // namespace

Bool SaveCodeData(File& f, const CodeEditorClass& e) {
  Writer w;
  w.body(e);  // the texts first, so the table is complete before any reference
  w.f = &f;
  // The header goes out in the order LoadCodeData tests it: signature, a version of 0, then the
  // table that the references in the body index.
  w.u32(CODE_DATA_SIGNATURE);
  f.putVarUInt(0);
  if (!w.table.save(f)) return false;
  w.body(e);
  return w.ok;
}

}  // namespace Edit
}  // namespace OE
