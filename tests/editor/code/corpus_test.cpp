// The tokenizer and the preprocessor over real headers: every file that a probe including the
// standard library and the build's libraries reads, as the compiler lists them.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "code_fixture.h"
#include "symbol_table_text.h"
#include "platform/os/utf.h"
#include "tests/support/tool_run.h"
#include "tests/support/cpu_time.h"

using namespace OE;
using namespace OE::Edit;

namespace {

struct Stats {
  long files = 0, lines = 0, tokens = 0, directives = 0, macros = 0, expanded = 0;
  bool operator==(const Stats& o) const {
    return files == o.files && lines == o.lines && tokens == o.tokens && directives == o.directives &&
           macros == o.macros && expanded == o.expanded;
  }
};

std::string Describe(const Stats& s) {
  std::ostringstream o;
  o << "{" << s.files << ", " << s.lines << ", " << s.tokens << ", " << s.directives << ", " << s.macros << ", "
    << s.expanded << "}";
  return o.str();
}

// Checked values per library and version (Debian 12): files, lines (a file's text after its
// last line break counts as a line), tokens after preprocessing, directive lines, macros in
// each file's last table, expanded lines that are not directives. GCC's own headers are keyed
// by the compiler's version, OpenAL's by a checksum of its two files.
struct Recorded {
  const char* library;
  const char* version;
  Stats stats;
};
const Recorded RecordedValues[] = {
    {"libstdc++", "20220819", {133, 87545, 319634, 6293, 513, 246}},
    {"gcc", "12.2.0", {92, 74287, 308897, 9550, 2179, 128}},
    {"glibc", "2.36", {114, 18015, 25424, 6761, 1264, 38}},
    {"zlib", "1.2.13", {2, 2484, 1929, 538, 40, 0}},
    {"SDL2", "2.26.5", {51, 26393, 22372, 2315, 784, 303}},
    {"Bullet", "324", {99, 25265, 106454, 1784, 274, 320}},
    {"OpenAL", "30b2f7e56c8cf366", {2, 895, 2821, 146, 110, 186}},  // a checksum of al.h and alc.h
};

// The sanitizers' allocator makes the table copies of a directive-heavy file many times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr double SlowerBuild = 10;
#else
constexpr double SlowerBuild = 1;
#endif

// The text of a file as the code editor loads it: UTF-8 decoded, lines split at "\n", a tab
// becomes three spaces and other characters below 32 are dropped.
std::vector<std::u16string> LoadLines(const std::string& bytes) {
  std::vector<std::u16string> lines(1);
  for (size_t i = 0; i < bytes.size();) {
    unsigned char b = bytes[i];
    char32_t c = b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    if (extra && i + extra < bytes.size()) {
      c = b & (0x3F >> extra);
      for (int k = 1; k <= extra; k++) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    }
    i += extra + 1;
    if (c == U'\n') {
      lines.emplace_back();
    } else if (c == U'\t') {
      lines.back() += u"   ";
    } else if (c >= 32) {
      lines.back() += c < 0x10000 ? char16_t(c) : u'?';
    }
  }
  return lines;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream o;
  o << f.rdbuf();
  return o.str();
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

// The replacement text of a macro in a table, its tokens joined by spaces ("" when absent).
std::string MacroText(const MacroTable& table, const char* name) {
  Str n(name);
  Token t;
  t.text = n.data;
  t.length = n.length;
  Int m = FindMacro(table, t);
  if (m < 0) return "";
  std::string r;
  for (Int i = 0; i < table[m].body.count; i++)
    r += (i ? " " : "") + CodeTest::Narrow(table[m].body[i].text, table[m].body[i].length);
  return r;
}

std::string Unquoted(const std::string& s) {
  return s.size() >= 2 && s.front() == '"' && s.back() == '"' ? s.substr(1, s.size() - 2) : s;
}

bool SameRecord(const LineMode& a, const LineMode& b) {
  if (a.ends_in_comment != b.ends_in_comment || a.preprocessor != b.preprocessor ||
      a.ends_with_backslash != b.ends_with_backslash || a.kinds.count != b.kinds.count ||
      a.tokens.count != b.tokens.count)
    return false;
  for (Int i = 0; i < a.kinds.count; i++)
    if (a.kinds[i] != b.kinds[i]) return false;
  for (Int i = 0; i < a.tokens.count; i++)
    if (a.tokens[i].column != b.tokens[i].column || a.tokens[i].length != b.tokens[i].length ||
        a.tokens[i].kind != b.tokens[i].kind)
      return false;
  return true;
}

// Where a file comes from, by the folders the compiler reports.
std::string LibraryOf(const std::string& path, const std::string& gccInclude, const std::string& bulletInclude) {
  if (path.find("/c++/") != std::string::npos) return "libstdc++";
  if (!gccInclude.empty() && path.rfind(gccInclude, 0) == 0) return "gcc";
  if (path.find("/SDL2/") != std::string::npos) return "SDL2";
  if (!bulletInclude.empty() && path.rfind(bulletInclude, 0) == 0) return "Bullet";
  if (path.find("/AL/") != std::string::npos) return "OpenAL";
  if (EndsWith(path, "/zlib.h") || EndsWith(path, "/zconf.h")) return "zlib";
  return "glibc";
}

// The version that a library's header names in its last macro table.
void NoteVersion(const std::string& path, const MacroTable& last, std::map<std::string, std::string>& versions) {
  if (EndsWith(path, "/bits/c++config.h")) versions["libstdc++"] = MacroText(last, "__GLIBCXX__");
  if (EndsWith(path, "/features.h"))
    versions["glibc"] = MacroText(last, "__GLIBC__") + "." + MacroText(last, "__GLIBC_MINOR__");
  if (EndsWith(path, "/zlib.h")) versions["zlib"] = Unquoted(MacroText(last, "ZLIB_VERSION"));
  if (EndsWith(path, "/SDL2/SDL_version.h"))
    versions["SDL2"] = MacroText(last, "SDL_MAJOR_VERSION") + "." + MacroText(last, "SDL_MINOR_VERSION") + "." +
                       MacroText(last, "SDL_PATCHLEVEL");
  if (EndsWith(path, "/LinearMath/btScalar.h")) versions["Bullet"] = MacroText(last, "BT_BULLET_VERSION");
}

// The headers that a probe including the standard library and the build's libraries reads, in
// the order the compiler lists them, with what tells their libraries apart.
struct Corpus {
  std::vector<std::string> files;
  std::string gccInclude, gccVersion, bulletInclude;
};

Corpus ListCorpus() {
  Corpus c;
  std::string dir = OE_BINARY_DIR;
  std::string probe = dir + "/code_corpus_probe.cpp";
  {
    std::ofstream f(probe);
    for (const char* h : {"vector", "map", "string", "memory", "algorithm", "functional", "zlib.h", "SDL2/SDL.h",
                          "AL/al.h", "AL/alc.h", "btBulletDynamicsCommon.h"})
      f << "#include <" << h << ">\n";
  }
  TestSupport::ToolRun deps =
      TestSupport::RunCommand("g++ -std=c++17 -M '" + probe + "' $(pkg-config --cflags bullet) 2>&1");
  EXPECT_EQ(deps.code, 0) << deps.out;
  c.gccInclude = Trimmed(TestSupport::RunCommand("g++ -print-file-name=include").out);
  c.gccVersion = Trimmed(TestSupport::RunCommand("g++ -dumpfullversion").out);
  std::string bulletFlags = Trimmed(TestSupport::RunCommand("pkg-config --cflags-only-I bullet").out);
  c.bulletInclude = bulletFlags.rfind("-I", 0) == 0 ? Trimmed(bulletFlags.substr(2)) + "/" : "";
  std::istringstream in(deps.out);
  std::string word;
  std::map<std::string, bool> seen;
  while (in >> word)
    if (word != "\\" && word.back() != ':' && word != probe && !seen[word]) {
      seen[word] = true;
      c.files.push_back(word);
    }
  return c;
}

}  // namespace

TEST(CodeCorpus, RealHeadersTokenizeAndPreprocess) {
  Corpus corpus = ListCorpus();
  const std::vector<std::string>& files = corpus.files;
  const std::string& gccInclude = corpus.gccInclude;
  const std::string& gccVersion = corpus.gccVersion;
  const std::string& bulletInclude = corpus.bulletInclude;
  ASSERT_GT(files.size(), 100u);

  std::map<std::string, Stats> stats;
  std::map<std::string, std::string> versions;
  std::string openal;
  uint64_t openalHash = 1469598103934665603ull;
  long badLines = 0;
  std::string firstBad;
  double preprocessSeconds = 0;
  for (const std::string& path : files) {
    std::string bytes = ReadFile(path);
    std::string library = LibraryOf(path, gccInclude, bulletInclude);
    if (library == "OpenAL")
      for (unsigned char c : bytes) openalHash = (openalHash ^ c) * 1099511628211ull;
    Source s;
    s.in_project = true;
    for (const std::u16string& l : LoadLines(bytes)) s.addLine(Str(reinterpret_cast<const Char*>(l.c_str())));
    s.tokenizeLines();
    Bool comment = false, continued = false;
    for (Int i = 0; i < s.lineCount(); i++) {
      const Line& l = s.line(i);
      bool good = l.kinds.count == l.length && l.starts_in_comment == comment && l.continued == continued;
      for (Int k = 0; good && k < l.kinds.count; k++) good = l.kinds[k] <= 9 && l.kinds[k] != 1;
      Int end = 0;
      for (Int k = 0; good && k < l.tokens.count; k++) {
        const Token& t = l.tokens[k];
        good = t.column >= end && t.length > 0 && t.column + t.length <= l.length && t.text == l.data + t.column &&
               t.line == &l;
        for (Int c = t.column; good && c < t.column + t.length; c++) good = l.kinds[c] == t.kind;
        end = t.column + t.length;
      }
      LineMode fresh;
      fresh.create(l, const_cast<Line&>(l), comment, continued);
      good = good && SameRecord(l, fresh);
      if (!good && !badLines++) firstBad = path + ":" + std::to_string(i + 1);
      comment = l.ends_in_comment;
      continued = l.ends_with_backslash;
    }
    const auto start = TestSupport::ThreadCpuTime();
    s.preprocess(0, -1);
    preprocessSeconds += std::chrono::duration<double>(TestSupport::ThreadCpuTime() - start).count();

    Stats& st = stats[library];
    st.files++;
    st.lines += s.lineCount();
    st.tokens += s.tokens.count;
    const MacroTable& last = s.macrosBefore(s.lineCount());
    st.macros += last.count;
    for (Int i = 0; i < s.lineCount(); i++) {
      if (s.line(i).preprocessor) {
        st.directives++;
      } else if (s.line(i).expanded) {
        st.expanded++;
      }
    }
    NoteVersion(path, last, versions);
  }
  versions["gcc"] = gccVersion;
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(openalHash));
  versions["OpenAL"] = hash;

  EXPECT_EQ(badLines, 0) << "first at " << firstBad;
  EXPECT_LT(preprocessSeconds, 20.0 * SlowerBuild);
  for (const char* library : {"libstdc++", "gcc", "glibc", "zlib", "SDL2", "Bullet", "OpenAL"}) {
    EXPECT_FALSE(versions[library].empty()) << library;
    EXPECT_GT(stats[library].files, 0) << library;
    const Recorded* recorded = nullptr;
    for (const Recorded& r : RecordedValues)
      if (library == std::string(r.library) && versions[library] == r.version) recorded = &r;
    std::printf("%s %s: %s%s\n", library, versions[library].c_str(), Describe(stats[library]).c_str(),
                recorded ? "" : " (no recorded values for this version: not compared)");
    if (recorded) {
      EXPECT_EQ(Describe(stats[library]), Describe(recorded->stats)) << library;
    }
  }
  std::printf("%zu files, preprocessing %.2f s of CPU\n", files.size(), preprocessSeconds);
}

namespace {

// Symbols defined per kind (enums, enum elements, typedefs, namespaces, classes, template type
// parameters, function lists, functions, variables), per library and version (Debian 12), by
// parseAll over every header loaded as a C++ project source.
struct RecordedParse {
  const char* library;
  const char* version;
  std::vector<long> kinds;  // SYMBOL_ENUM .. SYMBOL_VAR
};
const RecordedParse RecordedParses[] = {
    {"libstdc++", "20220819", {18, 51, 745, 229, 2139, 1289, 3743, 3625, 7406}},
    {"gcc", "12.2.0", {5, 272, 6354, 0, 2, 0, 4, 4, 16913}},
    {"glibc", "2.36", {16, 356, 222, 0, 178, 0, 797, 800, 1855}},
    {"zlib", "1.2.13", {0, 0, 25, 0, 0, 0, 0, 0, 174}},
    {"SDL2", "2.26.5", {4, 510, 15, 0, 11, 0, 108, 19, 1347}},
    {"Bullet", "324", {24, 165, 60, 0, 318, 8, 1930, 1911, 3856}},
    {"OpenAL", "30b2f7e56c8cf366", {0, 0, 0, 0, 0, 0, 0, 0, 70}},
};

std::string Kinds(const std::vector<long>& k) {
  std::string r = "{";
  for (size_t i = 0; i < k.size(); i++) r += (i ? ", " : "") + std::to_string(k[i]);
  return r + "}";
}

struct EditorPool {
  ~EditorPool() {
    while (CodeEditor.sources.count()) CodeEditor.sources.removeLast();
  }
};

// The class named name directly in std that the source of the file defines.
Symbol* StdClassOf(const std::vector<std::string>& files, const std::string& file, const char* name) {
  for (size_t f = 0; f < files.size(); f++) {
    if (!EndsWith(files[f], file)) continue;
    const Source& s = CodeEditor.source(Int(f));
    for (Int i = 0; i < s.symbols.count; i++) {
      Symbol* c = s.symbols[i]();
      if (c && c->kind == SYMBOL_CLASS && CodeTest::Narrow(c->name).rfind(name, 0) == 0 && c->parent &&
          CodeTest::Narrow(c->parent->full_name) == "std" && c->definitions)
        return c;
    }
  }
  return nullptr;
}

}  // namespace

TEST(CodeCorpus, RealHeadersParseIntoTheSymbolTable) {
  CodeTest::UseKeywordSymbols();
  Corpus corpus = ListCorpus();
  const std::vector<std::string>& files = corpus.files;
  ASSERT_GT(files.size(), 100u);
  EditorPool pool;
  std::vector<std::string> libraries;
  for (const std::string& path : files) {
    Source& s = *static_cast<Source*>(CodeEditor.sources.addNew());
    s.in_project = s.foreign = true;
    for (const std::u16string& l : LoadLines(ReadFile(path))) s.addLine(Str(reinterpret_cast<const Char*>(l.c_str())));
    s.tokenizeLines();
    libraries.push_back(LibraryOf(path, corpus.gccInclude, corpus.bulletInclude));
  }
  const auto start = TestSupport::ThreadCpuTime();
  CodeEditor.parseAll();
  double seconds = std::chrono::duration<double>(TestSupport::ThreadCpuTime() - start).count();
  std::printf("%zu files, parseAll %.2f s of CPU\n", files.size(), seconds);
  EXPECT_LT(seconds, 30.0 * SlowerBuild);

  // Counts per kind and library.
  std::map<std::string, std::vector<long>> kinds;
  std::map<std::string, std::string> versions;
  uint64_t openalHash = 1469598103934665603ull;
  for (size_t f = 0; f < files.size(); f++) {
    const Source& s = CodeEditor.source(Int(f));
    NoteVersion(files[f], s.macrosBefore(s.lineCount()), versions);
    if (libraries[f] == "OpenAL")
      for (unsigned char c : ReadFile(files[f])) openalHash = (openalHash ^ c) * 1099511628211ull;
    std::vector<long>& k = kinds[libraries[f]];
    k.resize(SYMBOL_VAR - SYMBOL_ENUM + 1);
    for (Int i = 0; i < s.symbols.count; i++) {
      const Symbol* sym = s.symbols[i]();
      if (sym->definitions && sym->kind >= SYMBOL_ENUM && sym->kind <= SYMBOL_VAR) k[sym->kind - SYMBOL_ENUM]++;
    }
  }
  versions["gcc"] = corpus.gccVersion;
  char hash[32];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(openalHash));
  versions["OpenAL"] = hash;
  for (const RecordedParse& r : RecordedParses) {
    const std::vector<long>& k = kinds[r.library];
    bool same_version = versions[r.library] == r.version;
    std::printf("%s %s: %s%s\n", r.library, versions[r.library].c_str(), Kinds(k).c_str(),
                same_version ? "" : " (no recorded values for this version: not compared)");
    if (same_version) {
      EXPECT_EQ(Kinds(k), Kinds(r.kinds)) << r.library;
    }
  }

  // std::pair: its members typed by its template parameters.
  Symbol* pair = CodeTest::Defined("std/pair");
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->kind, SYMBOL_CLASS);
  ASSERT_EQ(pair->template_params.count, 2);
  EXPECT_EQ(CodeTest::Narrow(pair->template_params[0]->name), "_T1");
  EXPECT_EQ(CodeTest::Narrow(pair->template_params[1]->name), "_T2");
  ASSERT_TRUE(CodeTest::Defined("std/pair/first"));
  EXPECT_EQ(CodeTest::Defined("std/pair/first")->value.symbol(), pair->template_params[0]());
  EXPECT_EQ(CodeTest::Defined("std/pair/second")->value.symbol(), pair->template_params[1]());

  // std::vector and its vector<bool>: two "class vector" in std. The pool is parsed from its
  // last source, so stl_bvector.h, listed after stl_vector.h, takes the plain key and the
  // primary template the "_" suffix.
  Symbol* vector = StdClassOf(files, "/bits/stl_vector.h", "vector");
  Symbol* bvector = StdClassOf(files, "/bits/stl_bvector.h", "vector");
  ASSERT_TRUE(vector && bvector);
  EXPECT_EQ(bvector, CodeTest::Defined("std/vector"));
  EXPECT_FALSE(vector->named);
  EXPECT_EQ(CodeTest::Narrow(vector->name).size(), std::string("vector_").size() + 8);
  for (const char* method : {"push_back", "size"}) {
    SymbolPtr list = FindChild(Str(method), vector, false, true, UID().generate());
    ASSERT_TRUE(list) << method;
    EXPECT_EQ(list->kind, SYMBOL_FUNC_LIST) << method;
    EXPECT_GE(list->overloads.count, 1) << method;
  }

  // btDynamicsWorld: a public base and stepSimulation with defaults on its last two parameters.
  Symbol* world = CodeTest::Defined("btDynamicsWorld");
  ASSERT_TRUE(world);
  EXPECT_EQ(world->kind, SYMBOL_CLASS);
  ASSERT_EQ(world->bases.count, 1);
  EXPECT_EQ(world->bases[0].symbol(), CodeTest::Defined("btCollisionWorld"));
  EXPECT_EQ(world->bases[0].modifiers, 0u);
  Symbol* step = CodeTest::Defined("btDynamicsWorld/stepSimulation");
  ASSERT_TRUE(step);
  ASSERT_EQ(step->overloads.count, 1);
  Symbol* overload = step->overloads[0]();
  ASSERT_EQ(overload->params.count, 3);
  EXPECT_FALSE(overload->params[0]->modifiers & MODIF_INIT);
  EXPECT_TRUE(overload->params[1]->modifiers & MODIF_INIT);
  EXPECT_TRUE(overload->params[2]->modifiers & MODIF_INIT);

  // Where the rules give what a compiler would not: btVector3's "class" stands inside the macro
  // call ATTRIBUTE_ALIGNED16(class), which no header of its own defines for it, so btVector3 is
  // no class; zlib.h's deflate is written with ZEXTERN, ZEXPORT and OF, macros of zconf.h that do
  // not cross into zlib.h, so no function deflate is declared.
  Symbol* v3 = CodeTest::Defined("btVector3");
  EXPECT_TRUE(!v3 || v3->kind != SYMBOL_CLASS);
  Symbol* deflate = CodeTest::Defined("deflate");
  EXPECT_TRUE(!deflate || (deflate->kind != SYMBOL_FUNC_LIST && deflate->kind != SYMBOL_FUNC));

  // Random lines edited (fixed seed), each source once: the reparse leaves the table that a
  // full parse gives.
  std::mt19937 random(79);
  std::map<Int, std::string> edited;
  for (int e = 0; e < 12; e++) {
    Int f = Int(random() % files.size());
    if (edited.count(f)) continue;
    Source& s = CodeEditor.source(f);
    if (!s.lineCount()) continue;
    Int line = Int(random() % s.lineCount());
    s.line(line).setText(s.line(line) + Str((" int corpus_edit_" + std::to_string(e) + ";").c_str()));
    s.reparse(line, 1);
    edited[f] = CodeTest::TableText(s);
  }
  CodeEditor.parseAll();
  for (const auto& [f, table] : edited) EXPECT_EQ(table, CodeTest::TableText(CodeEditor.source(f))) << files[f];
}

// The source loader reads the corpus as the tokenizer tests took it: the same lines (a line
// with bytes above 127 is 8-bit text here, one character a byte, since the files have no
// signature).
TEST(CodeCorpus, SourceLoaderGivesTheSameLines) {
  Corpus corpus = ListCorpus();
  ASSERT_GT(corpus.files.size(), 100u);
  long compared = 0;
  for (const std::string& path : corpus.files) {
    const std::string bytes = ReadFile(path);
    std::vector<std::string> raw(1);
    for (char c : bytes) {
      if (c == '\n')
        raw.emplace_back();
      else
        raw.back() += c;
    }
    const std::vector<std::u16string> expected = LoadLines(bytes);
    Source s;
    ASSERT_TRUE(s.load(Str(reinterpret_cast<const Char*>(OS::Utf8ToUtf16(path).c_str())))) << path;
    ASSERT_EQ(size_t(s.lineCount()), expected.size()) << path;
    for (size_t i = 0; i < expected.size(); i++) {
      const Str& got = s.line(Int(i));
      bool ascii = true;
      for (unsigned char c : raw[i]) ascii = ascii && c < 128;
      if (ascii) {
        ASSERT_EQ(std::u16string(got.data ? got.data : u"", size_t(got.length)), expected[i]) << path << ":" << i + 1;
        compared++;
      }
    }
  }
  EXPECT_GT(compared, 100000);
}
