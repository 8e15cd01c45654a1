#include "engine/core/xml.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether an ASCII character ends a run of the stop set.
template <Byte STOPS>
Bool EndsRun(Byte c) {
  return c >= 0x80 || (Stops.flags[c] & STOPS);
}

#if defined(__SSE2__)
// Bit k set where byte k of v ends a run of the stop set (bytes of 0x80 and above always do).
template <Byte STOPS>
UInt StopBits(__m128i v) {
  auto is = [v](char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
  // Signed: below 33 (or 1) also takes the bytes of 0x80 and above.
  __m128i m = _mm_cmplt_epi8(v, _mm_set1_epi8(STOPS & (STOP_CONTENT | STOP_NAME | STOP_ATTRIBUTE) ? 33 : 1));
  if (STOPS & STOP_CONTENT) m = _mm_or_si128(m, is('<'));
  if (STOPS & STOP_NAME) m = _mm_or_si128(_mm_or_si128(m, is('?')), _mm_or_si128(is('!'), is('/')));
  if (STOPS & (STOP_NAME | STOP_GT)) m = _mm_or_si128(m, is('>'));
  if (STOPS & STOP_ATTRIBUTE) m = _mm_or_si128(_mm_or_si128(m, is('/')), _mm_or_si128(is('>'), is('=')));
  if (STOPS & STOP_QUOTE) m = _mm_or_si128(m, is('"'));
  return UInt(_mm_movemask_epi8(m));
}
#endif

// Appends the run of plain characters at the reading position of an 8-bit or UTF-8 text to t,
// as AppendChar one by one would: bytes below 0x80 (which are their characters) outside the
// stop set. Everything else goes through TextFile::getChar. amp is set when the run holds "&".
// Returns the next character after the run, read as getChar reads it.
template <Byte STOPS>
Char TakeRun(TextFile& f, Str& t, Bool& amp) {
  if (f.encoding == TEXT_UTF16) return f.getChar();
  Int n;
  const Byte* p = f.file.readable(n);
  if (n <= 0) return f.getChar();
  Int i = 0;
  Bool a = false, ended = false;
  auto room = [&t](Int need) {
    if (t.length + need >= t.capacity) {
      Int c = t.capacity < 32 ? 32 : t.capacity * 2;
      while (c <= t.length + need) c *= 2;
      t.reserve(c);
    }
  };
#if defined(__SSE2__)
  // Sixteen bytes at a time, widened into the text whole; the length takes only the run.
  const __m128i zero = _mm_setzero_si128();
  for (; !ended && i + 16 <= n;) {
    room(i + 16);
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    __m128i* out = reinterpret_cast<__m128i*>(t.data + t.length + i);
    _mm_storeu_si128(out, _mm_unpacklo_epi8(v, zero));
    _mm_storeu_si128(out + 1, _mm_unpackhi_epi8(v, zero));
    UInt stop = StopBits<STOPS>(v);
    UInt ampBits = UInt(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
    Int k = stop ? __builtin_ctz(stop) : 16;
    a = a || (ampBits & ((1u << k) - 1));
    i += k;
    ended = stop != 0;
  }
#endif
  for (; !ended && i < n && !EndsRun<STOPS>(p[i]); i++) {
    room(i + 1);
    t.data[t.length + i] = Char(p[i]);
    a = a || p[i] == '&';
  }
  if (i) {
    t.length += i;
    amp = amp || a;
  }
  if (t.data) t.data[t.length] = 0;  // the widened bytes may have covered the terminator
  if (i < n && p[i] < 0x80) {  // the character that ends the run, taken here
    f.file.consume(i + 1);
    return Char(p[i]);
  }
  f.file.consume(i);
  return f.getChar();
}

// Skips the run of plain characters ahead.
template <Byte STOPS>
void SkipRun(TextFile& f) {
  if (f.encoding == TEXT_UTF16) return;
  Int n;
  const Byte* p = f.file.readable(n);
  Int i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    UInt stop = StopBits<STOPS>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    if (stop) {
      f.file.consume(i + Int(__builtin_ctz(stop)));
      return;
    }
  }
#endif
  while (i < n && !EndsRun<STOPS>(p[i])) i++;
  if (i) f.file.consume(i);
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

namespace {

// The entity name after "&" at p, matched as the text comparison matches it (only ASCII
// letters have another case among these characters); its length with "&", or 0.
Int EntityAt(const Char* p, Char& c) {
  auto is = [](Char a, Char lower) { return (a | 0x20) == lower; };
  if (is(p[1], u'l') && is(p[2], u't') && p[3] == u';') return c = u'<', 4;
  if (is(p[1], u'g') && is(p[2], u't') && p[3] == u';') return c = u'>', 4;
  if (is(p[1], u'a')) {
    if (is(p[2], u'p') && is(p[3], u'o') && is(p[4], u's') && p[5] == u';') return c = u'\'', 6;
    if (is(p[2], u'm') && is(p[3], u'p') && p[4] == u';') return c = u'&', 5;
  }
  if (is(p[1], u'q') && is(p[2], u'u') && is(p[3], u'o') && is(p[4], u't') && p[5] == u';') return c = u'"', 6;
  return 0;
}

}  // namespace

void XmlDecode(Str& t) {
  // One pass in place. The entities are matched as Replace matches them (case-insensitive);
  // they cannot overlap, and only "&amp;" gives a character that starts one, so this equals
  // replacing them one after the other in the order "&lt;", "&gt;", "&apos;", "&quot;", "&amp;".
  Int i = 0;
  while (i < t.length && t.data[i] != u'&') i++;
  Int out = i;
  while (i < t.length) {
    Char c = t.data[i];
    Int n = c == u'&' ? EntityAt(t.data + i, c) : 0;
    t.data[out++] = c;
    i += n ? n : 1;
  }
  if (out == t.length) return;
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

Int XmlReader::plainWords(const Char8** words, Int most) {
  if (skip == 1 || state != 0 || file.encoding == TEXT_UTF16) return 0;
  Int n;
  const Byte* p = file.file.readable(n);
  Int at = 0, got = 0;  // at: bytes taken
  while (got < most) {
    Int i = at;
    while (i < n && p[i] && p[i] < 33) i++;  // blanks
    // The word: up to a blank or "<"; anything else that next() reads otherwise leaves it.
    Int k = i;
#if defined(__SSE2__)
    for (; k + 16 <= n; k += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
      UInt stop = StopBits<STOP_CONTENT>(v) | UInt(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('&'))));
      if (stop) {
        k += Int(__builtin_ctz(stop));
        break;
      }
    }
#endif
    while (k < n && p[k] > 32 && p[k] < 0x80 && p[k] != '<' && p[k] != '&') k++;
    if (k == i || k == n || (p[k] >= 33 && p[k] != '<') || !p[k]) {
      at = i;  // the blanks are taken
      break;
    }
    words[got++] = reinterpret_cast<const Char8*>(p + i);
    at = k;
  }
  if (at) file.file.consume(at);
  if (got) {
    file.text.length = 0;
    if (file.text.data) file.text.data[0] = 0;
    kind = XML_TEXT;
  }
  return got;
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
  for (;;) {
    Int n;
    const Byte* p = file.encoding != TEXT_UTF16 ? file.file.readable(n) : nullptr;
    if (p && n > 0 && *p == end) {  // most often the very next character
      file.file.consume(1);
      return;
    }
    if (end == u'>')
      SkipRun<STOP_GT>(file);
    else if (end == u'"')
      SkipRun<STOP_QUOTE>(file);
    Char c = file.getChar();
    if (!c || c == end) return;
  }
}

Bool XmlReader::step() {
  Str& t = file.text;
  t.length = 0;
  if (t.data) t.data[0] = 0;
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
      Bool amp = false;  // the word may hold entities
      for (;;) {
        Char c = TakeRun<STOP_CONTENT>(file, t, amp);
        if (!c || Blank(c) || c == u'<') {
          if (c == u'<') state = 1;
          if (t.length) {
            if (amp) XmlDecode(t);
            kind = XML_TEXT;
            return true;
          }
          if (!c) return false;
          if (c == u'<') break;
          continue;
        }
        amp = amp || c == u'&';
        AppendChar(t, c);
      }
    }
    if (state == 1) {
      Bool amp = false;  // names keep their entities
      for (;;) {
        Char c = TakeRun<STOP_NAME>(file, t, amp);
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
    Bool amp = false;
    for (;;) {
      Char c = TakeRun<STOP_ATTRIBUTE>(file, t, amp);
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
        value.length = 0;
        if (value.data) value.data[0] = 0;
        dropTo(u'"');
        amp = false;
        for (;;) {
          Char v = TakeRun<STOP_QUOTE>(file, value, amp);
          if (!v || v == u'"') break;
          amp = amp || v == u'&';
          AppendChar(value, v);
        }
        if (amp) XmlDecode(value);
        kind = XML_ATTRIBUTE;
        return true;
      }
      AppendChar(t, c);
    }
  }
}

}  // namespace OE
