#include "engine/core/memory.h"
#include "engine/core/xml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "engine/app/app.h"
#include "engine/core/chars.h"
#include "file_test_helpers.h"
#include "text_helpers.h"

using namespace OE;

namespace {

std::vector<Byte> Ascii(const std::string& s) { return std::vector<Byte>(s.begin(), s.end()); }

// An element tree as one line: name[attr=value ...]{words}(children).
std::u16string Dump(const XmlElement& e) {
  std::u16string s = U(e.name);
  if (e.attributes.count) {
    s += u"[";
    for (Int i = 0; i < e.attributes.count; i++) {
      if (i) s += u" ";
      s += U(e.attributes[i].name) + u"=" + U(e.attributes[i].value);
    }
    s += u"]";
  }
  if (e.data.count) {
    s += u"{";
    for (Int i = 0; i < e.data.count; i++) s += (i ? u" " : u"") + U(e.data[i]);
    s += u"}";
  }
  if (e.children.count) {
    s += u"(";
    for (Int i = 0; i < e.children.count; i++) s += (i ? u"," : u"") + Dump(e.children[i]);
    s += u")";
  }
  return s;
}

std::u16string Dump(const XmlDocument& d) {
  std::u16string s;
  for (Int i = 0; i < d.elements.count; i++) s += (i ? u" " : u"") + Dump(d.elements[i]);
  return s;
}

// Loads the text as a document; the dump, or "failed".
std::u16string LoadText(const TempFolder& dir, const std::string& text) {
  WriteBytes(dir / "d.xml", Ascii(text));
  XmlDocument d;
  if (!d.load(EngineName(dir / "d.xml"))) return u"failed";
  return Dump(d);
}

const char* const PARK =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<!-- a comment -- with dashes -->\r\n"
    "<Park name = \"x &amp; y\" size=\"3\">\n"
    "  1 2\n"
    "3 \n"
    "  <Animal kind=\"lion\" note=\"&lt;big&gt; &quot;cat&quot; &apos;s\"/>\n"
    "  <Animal kind=\"zebra\">striped &amp;lt; fast</Animal>\n"
    "  <!-- inside -->\n"
    "  <Empty></Empty>\n"
    "</Park>\n"
    "<Second/>\n";

const char16_t* const PARK_TREE =
    u"Park[name=x & y size=3]{1 2 3}(Animal[kind=lion note=<big> \"cat\" 's],"
    u"Animal[kind=zebra]{striped &lt; fast},Empty) Second";

}  // namespace

TEST(Xml, PullReaderItems) {
  TempFolder dir;
  WriteBytes(dir / "p.xml", Ascii("<a x=\"1\">hi <b/></a>"));
  XmlReader r;
  ASSERT_TRUE(r.open(EngineName(dir / "p.xml")));
  struct Item {
    Bool more;
    UInt kind;
    std::u16string text, value;
  } items[] = {
      {true, XML_ELEMENT, u"a", u""},     {true, XML_ATTRIBUTE, u"x", u"1"},
      {true, XML_START_TAG_END, u"", u""}, {true, XML_TEXT, u"hi", u""},
      {true, XML_ELEMENT, u"b", u""},     {true, XML_START_TAG_END, u"", u""},
      {false, 0, u"", u""},                // the end of b
      {false, 0, u"", u""},                // the closing tag of a
      {false, 0, u"", u""},                // the end of the file
  };
  for (const Item& it : items) {
    ASSERT_EQ(r.next(), it.more);
    if (!it.more) continue;
    EXPECT_EQ(r.kind, it.kind);
    EXPECT_EQ(U(r.file.text), it.text);
    if (it.kind == XML_ATTRIBUTE) {
      EXPECT_EQ(U(r.value), it.value);
    }
    if (it.kind == XML_ELEMENT) r.enterElement();
  }
  EXPECT_FALSE(r.open(EngineName(dir / "missing.xml")));
}

TEST(Xml, PullReaderSkipsElementsNotEntered) {
  TempFolder dir;
  WriteBytes(dir / "s.xml", Ascii("<r><a x=\"1\"><c>deep<d/></c>t</a><b>u v</b>w</r><z/>"));
  XmlReader r;
  ASSERT_TRUE(r.open(EngineName(dir / "s.xml")));
  ASSERT_TRUE(r.next());
  EXPECT_EQ(U(r.file.text), u"r");
  r.enterElement();
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.kind, XML_START_TAG_END);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(U(r.file.text), u"a");  // not entered: the next call passes over all of it
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.kind, XML_ELEMENT);
  EXPECT_EQ(U(r.file.text), u"b");
  r.enterElement();
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.kind, XML_START_TAG_END);
  ASSERT_TRUE(r.next());
  EXPECT_EQ(U(r.file.text), u"u");
  r.skipElement();  // drops v and the closing tag of b
  ASSERT_TRUE(r.next());
  EXPECT_EQ(r.kind, XML_TEXT);
  EXPECT_EQ(U(r.file.text), u"w");
  EXPECT_FALSE(r.next());
  ASSERT_TRUE(r.next());
  EXPECT_EQ(U(r.file.text), u"z");

  // Just opened, nothing is skipped until the first enter: the items inside come flat.
  WriteBytes(dir / "f.xml", Ascii("<a><b>1</b></a>"));
  ASSERT_TRUE(r.open(EngineName(dir / "f.xml")));
  std::u16string flat;
  while (r.next()) flat += U(r.file.text) + u";";
  EXPECT_EQ(flat, u"a;;b;;1;");
}

TEST(Xml, DocumentLoadSaveLoad) {
  TempFolder dir;
  EXPECT_EQ(LoadText(dir, PARK), PARK_TREE);

  XmlDocument d;
  ASSERT_TRUE(d.load(EngineName(dir / "d.xml")));
  // Saved in UTF-16 without the flag, read back through the same loader.
  ASSERT_TRUE(d.save(EngineName(dir / "u16.xml"), false, TEXT_UTF16));
  TextFile t;
  ASSERT_TRUE(t.openRead(EngineName(dir / "u16.xml")));
  EXPECT_EQ(t.encoding, TEXT_UTF16);
  std::u16string saved;
  while (!t.atEnd()) saved += t.getChar();
  EXPECT_EQ(saved,
            u"<Park name=\"x &amp; y\" size=\"3\">1 2 3\r\n"
            u"   <Animal kind=\"lion\" note=\"&lt;big&gt; &quot;cat&quot; &apos;s\"/>\r\n"
            u"   <Animal kind=\"zebra\">striped &amp;lt; fast</Animal>\r\n"
            u"   <Empty/>\r\n"
            u"</Park>\r\n"
            u"<Second/>\r\n");
  XmlDocument again;
  ASSERT_TRUE(again.load(EngineName(dir / "u16.xml")));
  EXPECT_EQ(Dump(again), PARK_TREE);

  // Attributes on lines of their own, in UTF-8.
  ASSERT_TRUE(d.save(EngineName(dir / "u8.xml"), true, TEXT_UTF8));
  EXPECT_EQ(ReadBytes(dir / "u8.xml"),
            Ascii("\xEF\xBB\xBF<Park\r\n"
                  "   name=\"x &amp; y\"\r\n"
                  "   size=\"3\"\r\n"
                  ">1 2 3\r\n"
                  "   <Animal\r\n"
                  "      kind=\"lion\"\r\n"
                  "      note=\"&lt;big&gt; &quot;cat&quot; &apos;s\"\r\n"
                  "   />\r\n"
                  "   <Animal\r\n"
                  "      kind=\"zebra\"\r\n"
                  "   >striped &amp;lt; fast</Animal>\r\n"
                  "   <Empty/>\r\n"
                  "</Park>\r\n"
                  "<Second/>\r\n"));
  ASSERT_TRUE(again.load(EngineName(dir / "u8.xml")));
  EXPECT_EQ(Dump(again), PARK_TREE);

  EXPECT_FALSE(d.save(EngineName(dir / "no/such/folder.xml"), false, TEXT_UTF8));
  EXPECT_FALSE(d.load(EngineName(dir / "missing.xml")));
  EXPECT_EQ(d.elements.count, 0);
}

TEST(Xml, NonAsciiTextSurvivesEachEncoding) {
  TempFolder dir;
  XmlDocument d;
  XmlElement* e = d.elements.addNew();
  e->setName(Str(u"Gra"));
  e->attributes.addNew()->set(Str(u"nazwa"), Str(u"\u017Bubr \u0142\u0105ka"));
  *e->data.addNew() = Str(u"\u20AC5");
  for (UInt enc : {TEXT_8BIT, TEXT_UTF16, TEXT_UTF8}) {
    ASSERT_TRUE(d.save(EngineName(dir / "n.xml"), false, enc));
    XmlDocument back;
    ASSERT_TRUE(back.load(EngineName(dir / "n.xml")));
    EXPECT_EQ(Dump(back), u"Gra[nazwa=\u017Bubr \u0142\u0105ka]{\u20AC5}") << "encoding " << enc;
  }
}

TEST(Xml, Entities) {
  struct Case {
    const char16_t* in;
    const char16_t* decoded;
  } cases[] = {
      {u"&amp;lt;", u"&lt;"},  // decoded once, not twice
      {u"&LT;&Gt;", u"<>"},    // any case
      {u"a&quot;b&apos;c", u"a\"b'c"},
      {u"&amp;amp;", u"&amp;"},
      {u"&unknown; &", u"&unknown; &"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    Str s(c.in);
    XmlDecode(s);
    EXPECT_EQ(U(s), c.decoded) << S(c.in);
  }
  EXPECT_EQ(U(XmlEncode(Str(u"<a & 'b'>\""))), u"&lt;a &amp; &apos;b&apos;&gt;&quot;");
  EXPECT_EQ(U(XmlEncode(Str(u"plain"))), u"plain");
}

TEST(Xml, OnePassDecodingEqualsTheReplacementsInTurn) {
  // The entities one after the other, as the decoding was first written.
  auto inTurn = [](Str t) {
    if (!HasChar(t.data, u'&')) return t;
    t = Replace(t, u"&lt;", u"<");
    t = Replace(t, u"&gt;", u">");
    t = Replace(t, u"&apos;", u"'");
    t = Replace(t, u"&quot;", u"\"");
    t = Replace(t, u"&amp;", u"&");
    return t;
  };
  const char16_t* pieces[] = {u"&", u"amp;", u"lt;", u"GT;", u"&Apos;", u"quot", u";", u"a", u" ", u"\u0104", u"&amp", u"&l"};
  std::mt19937 gen(9);
  for (Int k = 0; k < 3000; k++) {
    Str s;
    for (Int n = Int(gen() % 8); n >= 0; n--) s += pieces[gen() % (sizeof(pieces) / sizeof(pieces[0]))];
    Str fast = s;
    XmlDecode(fast);
    EXPECT_EQ(U(fast), U(inTurn(s))) << S(U(s).c_str());
  }
}

namespace {

// The items of a pull reader to the end, entering elements by a seeded choice; every item as
// one line.
std::u16string Items(XmlReader& r, UInt seed) {
  std::mt19937 pick(seed);
  std::u16string out;
  Int depth = 0;
  for (Int steps = 0; steps < 100000; steps++) {
    if (!r.next()) {
      out += u"end\n";
      if (--depth < 0) break;
      continue;
    }
    out += char16_t(u'0' + r.kind) + U(r.file.text) + u"=" + U(r.value) + u"\n";
    if (r.kind == XML_ELEMENT && pick() % 4) {
      r.enterElement();
      depth++;
    }
  }
  return out;
}

// A reader over the bytes kept in growing memory, which the reader takes character by
// character through the stream's reads.
void OpenByteByByte(XmlReader& r, const std::vector<Byte>& bytes) {
  r.kind = XML_TEXT;
  r.state = 0;
  r.skip = 2;
  r.value.clear();
  r.file.close();
  r.file.file.openGrowingMemory(64);
  r.file.file.put(bytes.data(), Int(bytes.size()));
  r.file.file.seek(0);
  r.file.detectEncoding();
}

}  // namespace

TEST(Xml, ReadingFromTheBufferEqualsReadingByCharacter) {
  // Runs of plain characters are taken straight from the stream's buffer; every other byte
  // (UTF-8 sequences, damaged ones, 8-bit characters, zeros) goes through getChar as before.
  TempFolder dir;
  const char* pieces[] = {"<a",   " b=\"x &amp; y\"", ">",   "</a>", "<e/>", " word", "&lt;", "&Quot;",
                          "\t\r\n", "<!-- c -- d -->", "<?pi x?>", "=",   "/",    "\"",    "\xC3\xA9", "\xC3>",
                          "\xE2\x82\xAC", "\x01", std::string(1, '\0').c_str(), "<b k=\"\xC5\x82\">", "?", "!", ">x<"};
  std::mt19937 gen(21);
  for (Int k = 0; k < 400; k++) {
    std::string text = k % 3 == 0 ? "\xEF\xBB\xBF" : "";  // UTF-8, else 8-bit
    for (Int n = Int(gen() % 40); n >= 0; n--) {
      UInt i = gen() % (sizeof(pieces) / sizeof(pieces[0]));
      text += i == 18 ? std::string(1, '\0') : std::string(pieces[i]);
    }
    std::vector<Byte> bytes(text.begin(), text.end());
    WriteBytes(dir / "r.xml", bytes);
    XmlReader fast, slow;
    ASSERT_TRUE(fast.open(EngineName(dir / "r.xml")));
    OpenByteByByte(slow, bytes);
    ASSERT_EQ(Items(fast, UInt(k)), Items(slow, UInt(k))) << text;

    // The document gathers each element's items before giving them to it: the same tree as
    // adding them as they come.
    XmlDocument doc;
    doc.load(EngineName(dir / "r.xml"));
    XmlDocument expect;
    XmlReader r;
    OpenByteByByte(r, bytes);
    r.skip = 0;
    Bool deep = false;
    while (r.next()) {
      if (r.kind != XML_ELEMENT) continue;
      XmlElement* top = expect.elements.addNew();
      top->name = r.file.text;
      std::vector<XmlElement*> open = {top};
      r.skip = 0;
      while (!open.empty()) {
        XmlElement* e = open.back();
        if (!r.next()) {
          open.pop_back();
        } else if (r.kind == XML_TEXT) {
          e->data.add(r.file.text);
        } else if (r.kind == XML_ATTRIBUTE) {
          XmlAttribute* a = e->attributes.addNew();
          a->name = r.file.text;
          a->value = r.value;
        } else if (r.kind == XML_ELEMENT) {
          deep = deep || open.size() >= size_t(XML_MAX_DEPTH);
          XmlElement* c = e->children.addNew();
          c->name = r.file.text;
          r.skip = 0;
          open.push_back(c);
        }
      }
    }
    ASSERT_FALSE(deep);
    EXPECT_EQ(Dump(doc), Dump(expect)) << text;
  }
}

TEST(Xml, DocumentStorageEqualsElementsLoadedOneByOne) {
  // A document keeps its tree in storage of its own; elements loaded on their own use the
  // heap. Lists long enough to be handed over whole are in the file too.
  TempFolder dir;
  std::string text = std::string(PARK) + "<Long>";
  for (Int i = 0; i < 9000; i++) text += "<i n=\"" + std::to_string(i) + "\">w" + std::to_string(i % 7) + " x</i> " + std::to_string(i);
  text += "</Long>";
  WriteBytes(dir / "s.xml", Ascii(text));
  Int before = LiveAllocations();
  {
    XmlDocument doc;
    ASSERT_TRUE(doc.load(EngineName(dir / "s.xml")));
    XmlDocument expect;
    XmlReader r;
    ASSERT_TRUE(r.open(EngineName(dir / "s.xml")));
    r.skip = 0;
    while (r.next()) {
      if (r.kind != XML_ELEMENT) continue;
      XmlElement* e = expect.elements.addNew();
      e->name = r.file.text;
      ASSERT_TRUE(e->load(r));
    }
    ASSERT_EQ(doc.elements.count, 3);
    EXPECT_EQ(doc.elements[2].children.count, 9000);
    EXPECT_EQ(Dump(doc), Dump(expect));

    // The loaded tree is edited and copied as any other; the copy outlives the document.
    XmlElement& park = doc.elements[0];
    park.name += u"land";
    park.data[0] = Str(u"one more than one");
    park.children[0].attributes.addNew()->set(Str(u"k"), Str(u"v"));
    park.children.remove(1, true);
    doc.elements[2].children[8999].data.add(Str(u"end"));
    XmlDocument copy(doc);
    XmlDocument moved(static_cast<XmlDocument&&>(doc));
    moved.elements.remove(2, true);
    std::u16string edited = Dump(moved);
    EXPECT_EQ(edited, u"Parkland[name=x & y size=3]{one more than one 2 3}(Animal[kind=lion note=<big> \"cat\" 's k=v],Empty) Second");
    moved = XmlDocument();
    EXPECT_EQ(Dump(copy).substr(0, edited.size() + 1), edited + u" ");
    EXPECT_EQ(U(copy.elements[2].children[8999].data[2]), u"end");

    // Loading again replaces the tree and its storage.
    ASSERT_TRUE(copy.load(EngineName(dir / "s.xml")));
    EXPECT_EQ(Dump(copy), Dump(expect));
  }
  EXPECT_EQ(LiveAllocations(), before);
}

TEST(Xml, FindByNameAndIndex) {
  TempFolder dir;
  WriteBytes(dir / "f.xml", Ascii("<r a=\"1\" b=\"2\" A=\"3\"><k>x</k><K>y</K></r><R/>"));
  XmlDocument d;
  ASSERT_TRUE(d.load(EngineName(dir / "f.xml")));
  XmlElement* r = d.findElement(Str(u"R"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(U(r->findAttribute(Str(u"a"))->value), u"1");
  EXPECT_EQ(U(r->findAttribute(Str(u"a"), 1)->value), u"3");
  EXPECT_EQ(r->findAttribute(Str(u"a"), 2), nullptr);
  EXPECT_EQ(r->findAttribute(Str(u"a"), 3), nullptr);
  EXPECT_EQ(r->findAttribute(Str(u"c")), nullptr);
  EXPECT_EQ(U(r->findElement(Str(u"k"), 1)->data[0]), u"y");
  EXPECT_EQ(r->findElement(Str(u"k"), 2), nullptr);
  EXPECT_EQ(d.findElement(Str(u"r"), 1), &d.elements[1]);
}

TEST(Xml, DamagedDocumentsAreAbsorbed) {
  TempFolder dir;
  struct Case {
    std::string text;
    const char16_t* tree;
  } cases[] = {
      {"<a x=\"abc", u"a[x=abc]"},                    // unclosed value: to the end of the file
      {"<a>t<!-- x </a>", u"a{t}"},                    // unclosed comment
      {"<a><b>t", u"a(b{t})"},                         // missing closing tags
      {"<a><b></a></b><c/>", u"a(b) c"},               // closing tags are not compared
      {"<a x=1 y=\"2\" z=\"3\">", u"a[x=2 z=3]"},      // unquoted value: the next quoted text
      {"<!DOCTYPE r><r>1</r><!-- c --><s/>", u"s"},     // a declaration reads as a comment
      {"</x><a/>", u""},                               // a stray closing tag ends the document
      {"<a", u""},
      {"<", u""},
      {"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(LoadText(dir, c.text), c.tree) << c.text;

  // Every truncation of a real document loads.
  std::string park = PARK;
  for (size_t n = 0; n <= park.size(); n++) EXPECT_NE(LoadText(dir, park.substr(0, n)), u"failed");

  // Random markup soup ends, whatever it holds.
  std::mt19937 rng(5);
  const char alphabet[] = "<>/=\"!?-ab &;\n";
  for (int k = 0; k < 300; k++) {
    std::string s;
    for (int i = 0; i < 120; i++) s += alphabet[rng() % (sizeof(alphabet) - 1)];
    EXPECT_NE(LoadText(dir, s), u"failed") << s;
  }
}

TEST(Xml, NestingDepthIsBounded) {
  TempFolder dir;
  auto nested = [](int depth) {
    std::string s;
    for (int i = 0; i < depth; i++) s += "<e>";
    return s + "x";
  };
  std::u16string ok = LoadText(dir, nested(XML_MAX_DEPTH));
  EXPECT_EQ(ok.size(), size_t(XML_MAX_DEPTH) * 3 + 1);  // "e(" and ")" per level, "e{x}" inside
  EXPECT_EQ(LoadText(dir, nested(XML_MAX_DEPTH + 1)), u"failed");

  // The pull reader passes over far deeper elements without recursion.
  WriteBytes(dir / "deep.xml", Ascii("<r>" + nested(200000) + "</r><after/>"));
  XmlReader r;
  ASSERT_TRUE(r.open(EngineName(dir / "deep.xml")));
  r.skip = 0;
  ASSERT_TRUE(r.next());
  EXPECT_EQ(U(r.file.text), u"r");
  EXPECT_FALSE(r.next()) << "r is skipped to the end of the file (its tags never close)";
}

TEST(Xml, PlainWordsEqualTheWordsOfNext) {
  // Content read with plainWords where it gives words and next() elsewhere: the same words
  // (up to the blank or "<" after each), elements and end as next() alone, also for words
  // that cross the end of the file's buffer (the second file passes 512 KiB).
  TempFolder dir;
  const char* pieces[] = {"12", "-3.5e-2", " ", "\n\t", "7<", "<c>4 5</c>", "<d/>", "&amp;", "x&lt;1",
                          "\xC3\xA9", "0x1F", "\x01", "<!-- 9 -->", " 1.25 ", "<", ">", "\"", "="};
  std::mt19937 gen(8);
  for (Int k = 0; k < 500; k++) {
    std::string text = k % 4 == 0 ? "\xEF\xBB\xBF<r a=\"1 2\">" : "<r>";
    Int count = k == 499 ? 200000 : Int(gen() % 30);
    for (Int n = 0; n < count; n++) {
      UInt i = k == 499 ? gen() % 3 : gen() % (sizeof(pieces) / sizeof(pieces[0]) + 1);
      text += i == sizeof(pieces) / sizeof(pieces[0]) ? std::string(1, '\0') : std::string(pieces[i]);
    }
    text += "</r><after>z</after>";
    WriteBytes(dir / "w.xml", Ascii(text));
    auto items = [&](Bool plain) {
      XmlReader r;
      std::u16string out;
      if (!r.open(EngineName(dir / "w.xml"))) return std::u16string(u"failed");
      r.skip = 0;
      if (!r.next()) return out;
      r.enterElement();
      for (;;) {
        const Char8* words[5];
        if (Int got = plain ? r.plainWords(words, 1 + k % 5) : 0) {
          EXPECT_EQ(r.kind, XML_TEXT);
          for (Int w = 0; w < got; w++) {
            out += u"w:";
            for (const Char8* c = words[w]; *c > 32 && *c != '<'; c++) out += char16_t(*c);
            out += u"|";
          }
          continue;
        }
        if (!r.next()) break;
        out += (r.kind == XML_TEXT ? u"w:" : r.kind == XML_ELEMENT ? u"e:" : u"o:") + U(r.file.text) + u"|";
      }
      out += u"end|";
      while (r.next()) out += U(r.file.text) + u"|";
      return out;
    };
    ASSERT_EQ(items(true), items(false)) << text.substr(0, 200);
  }
}
