#pragma once

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/text_file.h"
#include "engine/core/types.h"

namespace OE {

// Deepest element nesting that a document loads; a deeper file fails to load.
constexpr Int XML_MAX_DEPTH = 1024;

// Kinds of the items of the pull reader.
enum : UInt {
  XML_TEXT = 0,          // one whitespace-separated word of content
  XML_ELEMENT = 1,       // an element start
  XML_ATTRIBUTE = 2,     // an attribute of the start tag
  XML_START_TAG_END = 3  // the end of a start tag
};

struct XmlReader;

struct XmlAttribute {
  Str name;
  Str value;  // entities decoded

  void set(Str name, Str value);
};

struct XmlElement {
  Str name;
  _Memc<XmlAttribute> attributes;  // in file order
  _Memc<Str> data;                 // the words of the content, entities decoded
  _Memc<XmlElement> children;

  void setName(Str name);
  // The i-th attribute or child of that name (case-insensitive), or null.
  XmlAttribute* findAttribute(Str name, Int i = 0);
  XmlElement* findElement(Str name, Int i = 0);

  // Reads the content of the element whose start the reader has just returned; false
  // when the nesting goes deeper than XML_MAX_DEPTH (what was read so far is kept).
  Bool load(XmlReader& reader);
  // Indented lines of three spaces per level; attributes on lines of their own with
  // attributesOnLines.
  void save(TextFile& f, Bool attributesOnLines) const;
};

// A loaded document keeps the names, words and element arrays of its tree in storage of its
// own, released with the document or its next load. Its elements and strings are edited,
// grown and copied as any others; one moved out of the document (rather than copied) is
// valid only as long as the document and until its next load.
struct XmlDocument {
 private:
  MemArena storage;  // declared first: destroyed after the elements held in it

 public:
  _Memc<XmlElement> elements;  // the top-level elements

  XmlElement* findElement(Str name, Int i = 0);
  // False when the file cannot be opened or nests deeper than XML_MAX_DEPTH (the
  // document is then empty).
  Bool load(Str name);
  // False when the file cannot be created or written.
  Bool save(Str name, Bool attributesOnLines, UInt encoding);
};

// Returns one item at a time: element starts, attributes, ends of start tags and words of
// text. An element start that the caller does not enter is skipped whole by the next call.
struct XmlReader {
  Byte state = 0;  // tokenizer state: 0 content, 1 after "<", 2 empty element returned,
                   // 3 end of an empty element, 4 start tag closed by ">", 5 attributes
  Byte skip = 0;   // 0 entered, 1 the last element start is skipped by the next call,
                   // 2 just opened (nothing is skipped until the first enter)
  UInt kind = XML_TEXT;
  Str value;      // the attribute value
  TextFile file;  // its text holds the element name, the attribute name or the word

  Bool open(Str name);
  // The next item; false at the end of the current element or of the file.
  Bool next();
  void enterElement() { skip = 0; }
  // The current item's name (element or attribute) equals name, regardless of case.
  Bool nameIs(const Str& name) const;
  // Drops everything to the end of the current element.
  void skipElement();
  // A shortcut of next() for words of content made of plain ASCII characters (no entity, no
  // byte of 0x80 or above) that lie whole in the file's buffer: up to most of those that
  // follow one another are taken from the file and put in words in place, each ended by the
  // blank or "<" after it (they stay there until the file's buffer is read again), and the
  // text is left empty. Returns their count; 0 (blanks before a word may be taken) where
  // next() must be called instead: at anything else, such as an element or the end of the
  // current one.
  Int plainWords(const Char8** words, Int most);

 private:
  Bool step();
  Bool elementStart();
  void dropTo(Char end);
};

// The five entities, in place.
void XmlDecode(Str& t);
Str XmlEncode(Str t);

}  // namespace OE
