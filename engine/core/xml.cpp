#include "engine/core/xml.h"

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/integer.h"

namespace OE {

namespace {

Bool Blank(Char c) { return c && c < 33; }

// Sets of the ASCII characters that end a run of plain characters in the tokenizer.
enum : Byte {
  STOP_CONTENT = 1,  // blanks, "<"
  STOP_NAME = 2,     // blanks, "?", "!", "/", ">"
  STOP_ATTRIBUTE = 4,  // blanks, "/", ">", "="
  STOP_QUOTE = 8,    // "\""
  STOP_GT = 16,      // ">"
};

constexpr struct StopTable {
  Byte flags[128] = {};
  constexpr StopTable() {
    for (Int c = 0; c < 33; c++) flags[c] = STOP_CONTENT | STOP_NAME | STOP_ATTRIBUTE;
    flags[0] |= STOP_QUOTE | STOP_GT;  // the end of the text ends every run
    flags[Int('<')] |= STOP_CONTENT;
    for (const Char* c = u"?!/>"; *c; c++) flags[*c] |= STOP_NAME;
    for (const Char* c = u"/>="; *c; c++) flags[*c] |= STOP_ATTRIBUTE;
    flags[Int('"')] |= STOP_QUOTE;
    flags[Int('>')] |= STOP_GT;
  }
} Stops;

// The length of the run of plain characters at the reading position of an 8-bit or UTF-8
// text: bytes below 0x80 (which are their characters) outside the stop set. Everything else
// goes through TextFile::getChar.
Int PlainRun(TextFile& f, Byte stops, const Byte*& p) {
  if (f.encoding == TEXT_UTF16) return 0;
  Int n;
  p = f.file.readable(n);
  Int i = 0;
  while (i < n && p[i] < 0x80 && !(Stops.flags[p[i]] & stops)) i++;
  return i;
}

// Appends the run of plain characters ahead to t, as AppendChar one by one would.
void TakeRun(TextFile& f, Str& t, Byte stops) {
  const Byte* p;
  Int n = PlainRun(f, stops, p);
  if (!n) return;
  if (t.length + n >= t.capacity) {
    Int c = t.capacity < 32 ? 32 : t.capacity * 2;
    while (c <= t.length + n) c *= 2;
    t.reserve(c);
  }
  for (Int i = 0; i < n; i++) t.data[t.length + i] = Char(p[i]);
  t.length += n;
  t.data[t.length] = 0;
  f.file.consume(n);
}

// Skips the run of plain characters ahead.
void SkipRun(TextFile& f, Byte stops) {
  const Byte* p;
  Int n = PlainRun(f, stops, p);
  if (n) f.file.consume(n);
}

Bool HasAny(const Str& t, const Char* chars) {
  for (Int i = 0; i < t.length; i++) {
    if (HasChar(chars, t.data[i])) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Entities

void XmlDecode(Str& t) {
  if (!HasChar(t.data, u'&')) return;
  // One pass in place. The entities are matched as Replace matches them (case-insensitive);
  // they cannot overlap, and only "&amp;" gives a character that starts one, so this equals
  // replacing them one after the other in the order of the table.
  static constexpr struct {
    const Char* name;
    Int length;
    Char c;
  } Entities[] = {{u"&lt;", 4, u'<'}, {u"&gt;", 4, u'>'}, {u"&apos;", 6, u'\''}, {u"&quot;", 6, u'"'}, {u"&amp;", 5, u'&'}};
  Int out = 0;
  for (Int i = 0; i < t.length;) {
    const Char* p = t.data + i;
    Int k = 5;
    if (!Compare(*p, u'&'))  // an entity starts with a character that compares equal to "&"
      for (k = 0; k < 5 && !Starts(p, Entities[k].name);) k++;
    if (k < 5) {
      t.data[out++] = Entities[k].c;
      i += Entities[k].length;
    } else {
      t.data[out++] = *p;
      i++;
    }
  }
  t.length = out;
  t.data[out] = 0;
}

Str XmlEncode(Str t) {
  if (!HasAny(t, u"&<>'\"")) return t;
  t = Replace(t, u"&", u"&amp;");
  t = Replace(t, u"<", u"&lt;");
  t = Replace(t, u">", u"&gt;");
  t = Replace(t, u"'", u"&apos;");
  t = Replace(t, u"\"", u"&quot;");
  return t;
}

// ---------------------------------------------------------------------------------------------
// Attributes and elements

void XmlAttribute::set(Str n, Str v) {
  name = n;
  value = v;
}

void XmlElement::setName(Str n) { name = n; }

XmlAttribute* XmlElement::findAttribute(Str n, Int i) {
  if (i < 0 || i >= attributes.count) return nullptr;
  for (Int k = 0; k < attributes.count; k++) {
    if (!Compare(attributes[k].name.data, n.data) && i-- == 0) return &attributes[k];
  }
  return nullptr;
}

namespace {

XmlElement* FindElement(_Memc<XmlElement>& list, const Str& n, Int i) {
  if (i < 0) return nullptr;
  for (Int k = 0; k < list.count; k++) {
    if (!Compare(list[k].name.data, n.data) && i-- == 0) return &list[k];
  }
  return nullptr;
}

}  // namespace

XmlElement* XmlElement::findElement(Str n, Int i) { return FindElement(children, n, i); }
XmlElement* XmlDocument::findElement(Str n, Int i) { return FindElement(elements, n, i); }

namespace {

// The items of one open element, gathered before the element's arrays get them at their final
// size. One per nesting level, used again by the next element at that level.
struct Level {
  XmlElement* e = nullptr;
  _Memc<XmlAttribute> attributes;
  _Memc<Str> data;
  _Memc<XmlElement> children;
};

// Moves the gathered items behind those of dest as raw bytes (which elements survive),
// growing dest once. The empty elements addCount makes own nothing, so they are overwritten.
// An empty dest of a document gets its buffer, of the capacity addCount would give, from the
// document's storage, or takes the gathering buffer when that is large.
constexpr Long HAND_OVER = 256 << 10;

template <typename T>
void MoveItems(_Memc<T>& dest, _Memc<T>& items, MemArena* storage) {
  if (!items.count) return;
  if (storage && !dest.data && Long(items.capacity) * Long(sizeof(T)) >= HAND_OVER) {
    // A long list keeps the buffer it was gathered in.
    dest.data = items.data;
    dest.capacity = items.capacity;
    dest.count = items.count;
    items.data = nullptr;
    items.capacity = items.count = 0;
    return;
  }
  if (storage && !dest.data) {
    Int capacity = Int(NextPowerOf2(UInt(items.count)));
    dest.data = static_cast<Byte*>(storage->alloc(UInt(ArrayBytes(capacity, Int(sizeof(T))))));
    dest.capacity = capacity;
    dest.count = items.count;
  } else {
    dest.addCount(items.count);
  }
  std::memcpy(static_cast<void*>(&dest[dest.count - items.count]), static_cast<const void*>(items.data),
              sizeof(T) * size_t(items.count));
  items.count = 0;  // moved: nothing left to destroy
}

// A new item at the end of a gathering list. A list about to grow past half the size that is
// handed over grows in the document's storage instead: it will be handed over, and its pages
// are then written once.
template <typename T>
T* AddItem(_Memc<T>& items, MemArena* storage) {
  if (storage && items.count == items.capacity && Long(items.capacity) * Long(sizeof(T)) * 2 >= HAND_OVER) {
    Int capacity = items.capacity * 2;
    Byte* fresh = static_cast<Byte*>(storage->alloc(UInt(ArrayBytes(capacity, Int(sizeof(T))))));
    std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(items.data), sizeof(T) * size_t(items.count));
    Free(items.data);
    items.data = fresh;
    items.capacity = capacity;
  }
  return items.addNew();
}

// s = t for an empty s: the same length and capacity, the buffer from the document's storage
// when there is one.
void SetText(Str& s, const Str& t, MemArena* storage) {
  if (!storage || !t.length) {
    s = t;
    return;
  }
  Int n = t.length + 1;
  s.data = static_cast<Char*>(storage->alloc(UInt(n) * sizeof(Char)));
  std::memcpy(s.data, t.data, size_t(n) * sizeof(Char));
  s.capacity = n;
  s.length = t.length;
}

// Reads the content of root (see XmlElement::load), the new arrays and strings in storage
// when it is not null.
Bool LoadContent(XmlElement& root, XmlReader& reader, MemArena* storage) {
  reader.skip = 0;
  // The open elements, this one first; nesting is walked without recursion.
  Memb<Level> levels(32);
  Int depth = 0;
  auto open = [&](XmlElement* e) {
    Level* l = depth < levels.count ? &levels[depth] : static_cast<Level*>(levels.addNew());
    l->e = e;
    depth++;
  };
  auto close = [&] {
    Level& l = levels[--depth];
    MoveItems(l.e->attributes, l.attributes, storage);
    MoveItems(l.e->data, l.data, storage);
    MoveItems(l.e->children, l.children, storage);
  };
  open(&root);
  while (depth) {
    Level& l = levels[depth - 1];
    if (!reader.next()) {
      close();
      continue;
    }
    switch (reader.kind) {
      case XML_TEXT:
        SetText(*AddItem(l.data, storage), reader.file.text, storage);
        break;
      case XML_ELEMENT: {
        if (depth >= XML_MAX_DEPTH) {
          while (depth) close();
          return false;
        }
        XmlElement* child = AddItem(l.children, storage);
        SetText(child->name, reader.file.text, storage);
        reader.skip = 0;
        open(child);
        break;
      }
      case XML_ATTRIBUTE: {
        XmlAttribute* a = AddItem(l.attributes, storage);
        SetText(a->name, reader.file.text, storage);
        SetText(a->value, reader.value, storage);
        break;
      }
      default:
        break;
    }
  }
  return true;
}

}  // namespace

Bool XmlElement::load(XmlReader& reader) { return LoadContent(*this, reader, nullptr); }

void XmlElement::save(TextFile& f, Bool attributesOnLines) const {
  Str line = Str(u"<") + name;
  if (!attributesOnLines) {
    for (Int i = 0; i < attributes.count; i++) {
      const XmlAttribute& a = attributes[i];
      line += u' ';
      line += a.name;
      line += u"=\"";
      line += XmlEncode(a.value);
      line += u'"';
    }
  } else if (attributes.count) {
    f.putLine(line);
    f.indent++;
    for (Int i = 0; i < attributes.count; i++) {
      const XmlAttribute& a = attributes[i];
      f.putLine(a.name + u"=\"" + XmlEncode(a.value) + u'"');
    }
    f.indent--;
    line.clear();
  }
  if (!data.count && !children.count) {
    line += u"/>";
    f.putLine(line);
    return;
  }
  line += u'>';
  for (Int i = 0; i < data.count; i++) {
    if (i) line += u' ';
    line += XmlEncode(data[i]);
  }
  Str close = Str(u"</") + name + u'>';
  if (!children.count) {
    line += close;
    f.putLine(line);
    return;
  }
  f.putLine(line);
  f.indent++;
  for (Int i = 0; i < children.count; i++) children[i].save(f, attributesOnLines);
  f.indent--;
  f.putLine(close);
}

// ---------------------------------------------------------------------------------------------
// Documents

Bool XmlDocument::load(Str name) {
  elements.clear();
  storage.del();
  XmlReader reader;
  if (!reader.open(name)) return false;
  reader.skip = 0;
  while (reader.next()) {
    if (reader.kind != XML_ELEMENT) continue;
    XmlElement* e = elements.addNew();
    SetText(e->name, reader.file.text, &storage);
    if (!LoadContent(*e, reader, &storage)) {
      elements.clear();
      storage.del();
      return false;
    }
  }
  return true;
}

Bool XmlDocument::save(Str name, Bool attributesOnLines, UInt encoding) {
  TextFile f;
  if (!f.openWrite(name, encoding)) return false;
  for (Int i = 0; i < elements.count; i++) elements[i].save(f, attributesOnLines);
  return f.file.close();
}

// ---------------------------------------------------------------------------------------------
// The pull reader

Bool XmlReader::open(Str name) {
  kind = XML_TEXT;
  state = 0;
  skip = 2;
  value.clear();
  return file.openRead(name);
}

Bool XmlReader::next() {
  if (skip == 1) {
    // Drop the element not entered, with everything nested in it.
    skip = 0;
    for (Int depth = 1; depth > 0;) {
      if (!step()) {
        depth--;
      } else if (kind == XML_ELEMENT) {
        skip = 0;
        depth++;
      }
    }
  }
  return step();
}

Bool XmlReader::nameIs(const Str& name) const { return Equal(file.text.data, name.data); }

void XmlReader::skipElement() {
  skip = 0;
  while (next()) {
  }
}

Bool XmlReader::elementStart() {
  kind = XML_ELEMENT;
  if (skip == 0) skip = 1;
  return true;
}

void XmlReader::dropTo(Char end) {
  Byte stops = end == u'>' ? STOP_GT : end == u'"' ? STOP_QUOTE : 0;
  for (;;) {
    if (stops) SkipRun(file, stops);
    Char c = file.getChar();
    if (!c || c == end) return;
  }
}

Bool XmlReader::step() {
  Str& t = file.text;
  t.clear();
  switch (state) {
    case 2:
      kind = XML_START_TAG_END;
      state = 3;
      return true;
    case 3:
      state = 0;
      return false;
    case 4:
      kind = XML_START_TAG_END;
      state = 0;
      return true;
    default:
      break;
  }
  for (;;) {
    if (state == 0) {
      for (;;) {
        TakeRun(file, t, STOP_CONTENT);
        Char c = file.getChar();
        if (!c || Blank(c) || c == u'<') {
          if (c == u'<') state = 1;
          if (t.length) {
            XmlDecode(t);
            kind = XML_TEXT;
            return true;
          }
          if (!c) return false;
          if (c == u'<') break;
          continue;
        }
        AppendChar(t, c);
      }
    }
    if (state == 1) {
      for (;;) {
        TakeRun(file, t, STOP_NAME);
        Char c = file.getChar();
        if (!c) return false;
        if (Blank(c)) {
          if (!t.length) continue;
          state = 5;
          return elementStart();
        }
        if (c == u'?') {
          dropTo(u'>');
          t.clear();
          state = 0;
          break;
        }
        if (c == u'!') {
          // A comment (or anything opened by "<!") ends at "-->".
          Int dashes = 0;
          for (Char d; (d = file.getChar());) {
            if (d == u'>' && dashes >= 2) break;
            dashes = d == u'-' ? dashes + 1 : 0;
          }
          t.clear();
          state = 0;
          break;
        }
        if (c == u'/') {
          dropTo(u'>');
          if (!t.length) {
            state = 0;
            return false;
          }
          state = 2;
          return elementStart();
        }
        if (c == u'>') {
          state = 4;
          return elementStart();
        }
        AppendChar(t, c);
      }
      continue;
    }
    // State 5: the attributes of a start tag.
    for (;;) {
      TakeRun(file, t, STOP_ATTRIBUTE);
      Char c = file.getChar();
      if (!c) return false;
      if (Blank(c)) continue;
      if (c == u'/') {
        dropTo(u'>');
        kind = XML_START_TAG_END;
        state = 3;
        return true;
      }
      if (c == u'>') {
        kind = XML_START_TAG_END;
        state = 0;
        return true;
      }
      if (c == u'=') {
        value.clear();
        dropTo(u'"');
        for (;;) {
          TakeRun(file, value, STOP_QUOTE);
          Char v = file.getChar();
          if (!v || v == u'"') break;
          AppendChar(value, v);
        }
        XmlDecode(value);
        kind = XML_ATTRIBUTE;
        return true;
      }
      AppendChar(t, c);
    }
  }
}

}  // namespace OE
