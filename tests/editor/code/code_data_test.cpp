// "Code Editor.dat": the shipped file, write-then-read round trips of symbols and tokens, the
// text forms of tokens, a key defined by two sources, and damaged files.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "code_fixture.h"
#include "editor/code/code_data.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file.h"
#include "symbol_table_text.h"

using namespace OE;
using namespace OE::Edit;
using CodeTest::Narrow;

namespace {

using Bytes = std::vector<Byte>;

// The editor's sources, items, macros and usings emptied for a test and given back after it
// (the other tests of the program parse with the predefined macros and usings).
struct Pool {
  // Members are initialized before the constructor's body runs, so both copies are taken while the
  // editor still holds its own values; Clear() comes after them.
  MacroTable macros = DefaultMacros;
  _Memc<SymbolPtr> usings = CodeEditor.usings;
  Pool() { Clear(); }
  // Runs also when an ASSERT leaves a test early, so a failed test still hands the macros and
  // usings back to the tests that follow.
  ~Pool() {
    Clear();
    DefaultMacros = macros;
    CodeEditor.usings = usings;
    CodeTest::UseKeywordSymbols();
  }
  // Empties both sides of each pair: macros and default_usings, which the tests fill before a
  // save, and DefaultMacros and usings, which they check after a load.
  static void Clear() {
    CodeEditor.sources.clear();
    CodeEditor.items.clear();
    CodeEditor.macros.clear();
    CodeEditor.usings.clear();
    CodeEditor.default_usings.clear();
    DefaultMacros.clear();
  }
};

// Builds a source from text, without a file. getline drops the line ends, so "a\n" gives one line
// and "" gives none. The lines are only tokenized here; a test that needs their symbols calls
// CodeEditor.parseAll() afterwards.
Source& AddSource(const std::string& text) {
  CodeTest::UseKeywordSymbols();
  Source& s = *static_cast<Source*>(CodeEditor.sources.addNew());
  s.in_project = true;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) s.addLine(Str(l.c_str()));
  s.tokenizeLines();
  return s;
}

std::string Key(const Symbol* s) { return s ? CodeTest::CanonicalKey(s) : "-"; }

// Symbols are written by key, not by address, because a load makes new objects. A token x at
// column 6 of kind 1, with neither flag, no symbol and the scope NS reads "x@6k1d00s-cNS".
std::string TokenText(const Token& t) {
  return CodeTest::Text(t) + "@" + std::to_string(t.column) + "k" + std::to_string(t.kind) + "d" +
         std::to_string(t.declaration) + std::to_string(t.initializer) + "s" + Key(t.symbol()) + "c" + Key(t.scope);
}

// Every line of every source: text, flags, kinds, tokens and expanded tokens.
std::string LinesText() {
  std::string r;
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) {
    const Source& s = CodeEditor.source(i);
    r += "source " + Narrow(s.path) + " " + std::to_string(s.in_project) + std::to_string(s.builtin) +
         std::to_string(s.read_only) + " tokens " + std::to_string(s.tokens.count) + "\n";
    for (Int k = 0; k < s.lineCount(); k++) {
      const Line& l = s.line(k);
      r += Narrow(l) + " |" + std::to_string(l.index) + std::to_string(l.expanded) + std::to_string(l.ends_in_comment) +
           std::to_string(l.preprocessor) + " ";
      for (Int c = 0; c < l.kinds.count; c++) r += char('0' + l.kinds[c]);
      for (Int t = 0; t < l.tokens.count; t++) r += " " + TokenText(l.tokens[t]);
      if (l.expanded) {
        r += " =>";
        for (Int t = 0; t < l.expanded_tokens.count; t++) r += " " + TokenText(l.expanded_tokens[t]);
      }
      r += "\n";
    }
  }
  return r;
}

// The "--" closes each source's table, so a symbol that moved to the neighbouring source would
// change the text.
std::string TablesText() {
  std::string r;
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) r += CodeTest::TableText(CodeEditor.source(i)) + "--\n";
  return r;
}

Bytes Save() {
  File f;
  f.openGrowingMemory(1 << 16);
  // EXPECT and not ASSERT: a failing ASSERT returns without a value, which a function returning
  // Bytes cannot do.
  EXPECT_TRUE(SaveCodeData(f, CodeEditor));
  Bytes b(size_t(f.size));
  // Writing leaves the position at the end, so the copy has to start from 0 again.
  f.seek(0);
  f.get(b.data(), Int(b.size()));
  return b;
}

// Does not clear the pool first. A test that must rule out leftovers clears it itself, and the
// damage loops load repeatedly over whatever the previous attempt left.
Bool Load(const Bytes& b) {
  File f;
  f.openMemory(b.data(), Int(b.size()));
  return LoadCodeData(f, CodeEditor);
}

const char* const Interface =
    "#define TWICE(x) ((x)*2)\n"
    "namespace NS {\n"
    "template<typename T> struct Box { T value; int size()const; };\n"
    "struct Vec2 { float x, y; Vec2& set(float x, float y); };\n"
    "enum MODE { MODE_A, MODE_B };\n"
    "int Count(const Box<int> &b, int dims[4]);\n"
    "int twice = TWICE(3); /* a comment\n"
    "   going on */ float scale;\n"
    "}\n";

TEST(CodeData, WriteThenReadKeepsEverySymbolTableAndEveryLinesTokens) {
  Pool pool;
  // Only this source is builtin, so the round trip covers both values of the flag.
  AddSource(Interface).builtin = true;
  // Uses Vec2 and Box of the first source, so the saved tables hold references from one source to
  // another.
  AddSource("namespace NS { struct Other : Vec2 { Box<Vec2> boxes; }; }");
  CodeEditor.parseAll();
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) CodeEditor.source(i).collectTokens();
  // Filled in default_usings but checked in usings after the load; the macros likewise go from
  // CodeEditor.macros to DefaultMacros.
  CodeEditor.default_usings.addNew()->require(Str(u"NS"));
  CodeEditorClass::Filter& lib = *static_cast<CodeEditorClass::Filter*>(CodeEditor.items.addNew());
  lib.builtin = true;
  lib.type = 1;
  lib.name = u"Library";
  lib.addChild().setFile(Str(u"Engine\\A.h"), true);
  CodeEditor.macros = CodeEditor.source(0).macrosBefore(1);
  const std::string tables = TablesText(), lines = LinesText();
  // Guards the comparisons below, which would also hold for two texts that lack the interesting
  // cases.
  ASSERT_NE(tables.find("NS/Vec2/set"), std::string::npos);
  ASSERT_NE(lines.find("=>"), std::string::npos);  // an expanded line

  const Bytes data = Save();
  // With the old sources gone, the equal texts below can only come from the file.
  CodeEditor.sources.clear();
  CodeEditor.items.clear();
  ASSERT_TRUE(Load(data));
  EXPECT_EQ(TablesText(), tables);
  EXPECT_EQ(LinesText(), lines);
  ASSERT_EQ(CodeEditor.usings.count, 1);
  EXPECT_EQ(Narrow(CodeEditor.usings[0]->full_name), "NS");
  ASSERT_EQ(CodeEditor.items.count(), 1);
  const auto& item = *static_cast<CodeEditorClass::Filter*>(CodeEditor.items[0]);
  EXPECT_EQ(Narrow(item.name), "Library");
  ASSERT_EQ(item.childCount(), 1);
  EXPECT_EQ(Narrow(item.child(0).path), "Engine\\A.h");
  EXPECT_EQ(item.child(0).type, 4);
  EXPECT_EQ(item.child(0).childCount(), 0);
  ASSERT_EQ(DefaultMacros.count, 1);
  EXPECT_EQ(Narrow(DefaultMacros[0].name), "TWICE");
  EXPECT_EQ(DefaultMacros[0].params, 1);
  // The symbols name their new sources.
  Symbol* vec = CodeTest::Defined("NS/Vec2");
  ASSERT_TRUE(vec);
  EXPECT_EQ(vec->source, &CodeEditor.source(0));
  // Saved again, the same bytes.
  EXPECT_EQ(Save(), data);
}

TEST(CodeData, TokenTextForms) {
  Pool pool;
  // The second word starts at column 4 and is 3 long; the hand-made tokens below point to it by
  // these numbers.
  Source& s = AddSource("abc def");
  Line& l = s.line(0);
  l.tokenize(false, false);
  // Plain: the template marks whatever the line holds, an empty token, a text in the line.
  static const Char open[] = u"<T", close[] = u"T>";
  // The tokenizer's own result is dropped, so the line holds exactly the forms under test.
  l.tokens.clear();
  l.tokens.addNew()->text = open;
  l.tokens.addNew()->text = close;
  l.tokens.addNew();
  Token& inside = *l.tokens.addNew();
  inside.text = l.data + 4;
  inside.length = 3;
  l.tokens[0].length = l.tokens[1].length = 2;
  // Expanded: a text of its own (kept by the line), an empty one, one in the line.
  static const Char own[] = u"pasted";
  l.expanded = true;
  l.expanded_tokens.addNew()->text = own;
  l.expanded_tokens[0].length = 6;
  l.expanded_tokens.addNew();
  Token& in_line = *l.expanded_tokens.addNew();
  in_line.text = l.data;
  in_line.length = 3;
  const Bytes data = Save();
  ASSERT_TRUE(Load(data));
  const Line& r = CodeEditor.source(0).line(0);
  ASSERT_EQ(r.tokens.count, 4);
  EXPECT_EQ(CodeTest::Text(r.tokens[0]), "<T");
  EXPECT_EQ(CodeTest::Text(r.tokens[1]), "T>");
  EXPECT_EQ(r.tokens[2].length, 0);
  // Compares addresses, not characters: the loaded token has to point into its own new line, at
  // the same offset 4.
  EXPECT_EQ(r.tokens[3].text, r.data + 4);
  ASSERT_EQ(r.expanded_tokens.count, 3);
  // Only "pasted" needs storage; the empty token and the one lying in the line add no text.
  ASSERT_EQ(r.texts.count, 1);
  EXPECT_EQ(r.expanded_tokens[0].text, r.texts[0].data);
  EXPECT_EQ(CodeTest::Text(r.expanded_tokens[0]), "pasted");
  EXPECT_EQ(r.expanded_tokens[1].length, 0);
  EXPECT_EQ(r.expanded_tokens[2].text, r.data);
  for (Int i = 0; i < 4; i++) EXPECT_EQ(r.tokens[i].line, &r);
}

TEST(CodeData, AKeyOfTwoSourcesTakesTheLast) {
  Pool pool;
  Source& a = AddSource("");
  Source& b = AddSource("");
  SymbolPtr& pa = *a.symbols.addNew();
  pa.define(Str(u"Shared/Key"));
  pa->kind = SYMBOL_CLASS;
  pa->definitions = 5;
  SymbolPtr& pb = *b.symbols.addNew();
  pb.define(Str(u"Shared/Key"));
  const Bytes first = Save();
  // The second source's record: a variable with 7 definitions.
  pa->kind = SYMBOL_VAR;
  pa->definitions = 7;
  pa->modifiers = MODIF_CONST;
  const Bytes both = Save();
  // Shows that the changed fields reach the file at all.
  ASSERT_NE(first, both);
  ASSERT_TRUE(Load(both));
  Symbol* s = CodeTest::Defined("Shared/Key");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->kind, SYMBOL_VAR);
  EXPECT_EQ(s->definitions, 7);
  EXPECT_EQ(s->modifiers, UInt(MODIF_CONST));
  // Both sources list the key, so the pointer to source 1 is what shows that the later record won.
  EXPECT_EQ(s->source, &CodeEditor.source(1));
}

TEST(CodeData, AnEmptyFileLoadsAndTheVersionMustBeZero) {
  Pool pool;
  Bytes empty = Save();
  ASSERT_TRUE(Load(empty));
  EXPECT_EQ(CodeEditor.sourceCount(), 0);
  EXPECT_EQ(CodeEditor.items.count(), 0);
  Bytes v1 = empty;
  // Byte 4 is the version, after the signature; the rest of the file stays valid, so this byte
  // alone causes the refusal.
  v1[4] = 1;
  EXPECT_FALSE(Load(v1));
  Bytes sig = empty;
  sig[0] = 'X';
  EXPECT_FALSE(Load(sig));
}

TEST(CodeData, DamagedFilesFailWithoutReadingPastTheirBytes) {
  Pool pool;
  AddSource(Interface).builtin = true;
  CodeEditor.parseAll();
  CodeEditor.source(0).collectTokens();
  CodeEditor.macros = CodeEditor.source(0).macrosBefore(1);
  const Bytes data = Save();
  // The whole file must load, or the failures of the cuts would prove nothing.
  ASSERT_TRUE(Load(data));
  // Every cut: a failure (the reads are checked, so a shorter copy on the heap is never
  // read past its end).
  for (size_t n = 0; n < data.size(); n += 1 + n / 64) {
    // Each length below 64 is tried, then the step grows with n: 2 from 64, 3 from 128. This keeps
    // the number of loads small for a long file.
    Bytes cut(data.begin(), data.begin() + long(n));
    EXPECT_FALSE(Load(cut)) << n;
  }
  // Counts far beyond the bytes: the source count after the table, then every u32 turned huge.
  for (size_t at = 5; at + 4 <= data.size(); at++) {
    Bytes big = data;
    // The bytes FF FF FF 7F, read as a little-endian number, are 2147483647, the largest positive
    // 32-bit count. Each offset is tried, since the fields need not be aligned.
    big[at] = big[at + 1] = big[at + 2] = 0xFF;
    big[at + 3] = 0x7F;
    Load(big);  // a clear answer either way, no crash
  }
  // Single bytes changed everywhere: answers, never a crash or a hang.
  for (size_t at = 0; at < data.size(); at++) {
    Bytes flip = data;
    // XOR with a non-zero value changes the byte whatever it was, 00 to A5 or 01 to A4. The result
    // is not checked, as a changed character of a text can still load.
    flip[at] ^= 0xA5;
    Load(flip);
  }
}

TEST(CodeDataDeathTest, ADamagedFileEndsTheProgramWithTheMessage) {
  Pool pool;
  const Bytes data = Save();
  const Bytes cut(data.begin(), data.end() - 1);
  // The statement runs in a child process, so the exit does not end the tests. The message is a
  // regular expression matched against the error output, hence the escaped dots.
  EXPECT_EXIT(
      {
        File f;
        f.openMemory(cut.data(), Int(cut.size()));
        CodeEditor.requireData(f);
      },
      testing::ExitedWithCode(255), "Error loading \"Code Editor.dat\"\\.");
}

TEST(CodeData, TheShippedFileLoads) {
  Pool pool;
  File f;
  ASSERT_TRUE(f.openReadOS(Str(OE_BINARY_DIR "/data/engine/Code Editor.dat")));
  ASSERT_TRUE(LoadCodeData(f, CodeEditor));
  // The keyword source, then the three headers of the script interface.
  ASSERT_EQ(CodeEditor.sourceCount(), 4);
  // Lower bounds, here and below, let the shipped data grow without breaking the test.
  EXPECT_GE(CodeEditor.source(0).symbols.count, 70);
  EXPECT_EQ(CodeEditor.source(0).lineCount(), 0);
  // Counts the three headers only; the keyword source at index 0 is left out.
  Int symbols = 0;
  for (Int i = 1; i < 4; i++) {
    const Source& s = CodeEditor.source(i);
    EXPECT_TRUE(s.builtin && s.read_only);
    EXPECT_GT(s.lineCount(), 10);
    EXPECT_GT(s.tokens.count, 50);
    symbols += s.symbols.count;
  }
  EXPECT_GT(symbols, 60);
  for (const char* key : {"OE/Str", "OE/Str/length", "OE/Vec2/x", "OE/Matrix/pos", "OE/Matrix3", "OE/Game/Obj/pos", "OE/KB_ESC"})
    EXPECT_TRUE(CodeTest::Defined(key)) << key;
  EXPECT_EQ(CodeTest::Defined("OE/Matrix")->bases.count, 1);
  // Pool emptied the usings and the macros, so this one and the five macros below come from the
  // file.
  ASSERT_EQ(CodeEditor.usings.count, 1);
  EXPECT_EQ(Narrow(CodeEditor.usings[0]->full_name), "OE");
  ASSERT_EQ(CodeEditor.items.count(), 1);
  const auto& lib = *static_cast<CodeEditorClass::Filter*>(CodeEditor.items[0]);
  EXPECT_EQ(Narrow(lib.name), "Library");
  EXPECT_EQ(lib.type, 1);
  EXPECT_EQ(lib.childCount(), 3);
  EXPECT_EQ(DefaultMacros.count, 5);
}

}  // namespace
