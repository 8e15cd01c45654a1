#include "engine/core/xml.h"

#include "engine/core/chars.h"

namespace OE {

namespace {

Bool Blank(Char c) { return c && c < 33; }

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
  t = Replace(t, u"&lt;", u"<");
  t = Replace(t, u"&gt;", u">");
  t = Replace(t, u"&apos;", u"'");
  t = Replace(t, u"&quot;", u"\"");
  t = Replace(t, u"&amp;", u"&");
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

Bool XmlElement::load(XmlReader& reader) {
  reader.skip = 0;
  // The open elements, this one first; nesting is walked without recursion.
  _Memc<XmlElement*> open;
  open.add(this);
  while (open.count) {
    XmlElement* e = open[open.count - 1];
    if (!reader.next()) {
      open.removeLast();
      continue;
    }
    switch (reader.kind) {
      case XML_TEXT:
        e->data.add(reader.file.text);
        break;
      case XML_ELEMENT: {
        if (open.count >= XML_MAX_DEPTH) return false;
        XmlElement* child = e->children.addNew();
        child->name = reader.file.text;
        reader.skip = 0;
        open.add(child);
        break;
      }
      case XML_ATTRIBUTE: {
        XmlAttribute* a = e->attributes.addNew();
        a->name = reader.file.text;
        a->value = reader.value;
        break;
      }
      default:
        break;
    }
  }
  return true;
}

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
  XmlReader reader;
  if (!reader.open(name)) return false;
  reader.skip = 0;
  while (reader.next()) {
    if (reader.kind != XML_ELEMENT) continue;
    XmlElement* e = elements.addNew();
    e->name = reader.file.text;
    if (!e->load(reader)) {
      elements.clear();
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
  for (Char c; (c = file.getChar()) && c != end;) {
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
        for (Char v; (v = file.getChar()) && v != u'"';) AppendChar(value, v);
        XmlDecode(value);
        kind = XML_ATTRIBUTE;
        return true;
      }
      AppendChar(t, c);
    }
  }
}

}  // namespace OE
