// The code editor's parser against clang on one generated 10,000-line C++17 file (namespaces,
// classes with members, constructors with initializer lists, methods with bodies, templates,
// enums, macros used in bodies), and the one-line reparse after a number changed in a method
// body, on that file and on the same text as a project of 200 sources of 50 lines; then the
// completion after an object's "." in the middle of the file against clangd.

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/game_hooks.h"
#include "tests/editor/code/symbol_table_text.h"
#include "bench/code_complete.h"
#include "bench/code_headers.h"

// The benchmark starts no game: the engine's application object gets empty hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

using namespace OE;
using namespace OE::Edit;

namespace {

constexpr int UNITS = 200;
constexpr int FULL_ROUNDS = 5;
constexpr int REPARSES = 50;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// One unit of 50 lines; the line of the number that the reparse changes is marked by "local =".
std::vector<std::string> Unit(int i) {
  std::string n = std::to_string(i);
  return {
      "#define SCALE(x) ((x) * 3)",
      "#define CLAMP(v, lo, hi) ((v) < (lo) ? (lo) : ((v) > (hi) ? (hi) : (v)))",
      "namespace unit" + n + " {",
      "enum Kind" + n + " { K" + n + "_A, K" + n + "_B = 4, K" + n + "_C };",
      "template <typename T, int N>",
      "struct Buffer" + n + " {",
      "  T items[N];",
      "  int used = 0;",
      "  void push(const T& v) {",
      "    if (used < N) items[used++] = v;",
      "  }",
      "  T sum() const {",
      "    T s = T();",
      "    for (int k = 0; k < used; ++k) s += items[k];",
      "    return s;",
      "  }",
      "};",
      "class Shape" + n + " {",
      " public:",
      "  Shape" + n + "(int w, int h) : width(w), height(h), kind(K" + n + "_A) {}",
      "  virtual ~Shape" + n + "() {}",
      "  int area() const { return SCALE(width) * height; }",
      "  int clamped(int v) const { return CLAMP(v, 0, width); }",
      "  virtual double weight(double density) const {",
      "    double volume = area() * 1.0;",
      "    return volume * density;",
      "  }",
      " protected:",
      "  int width;",
      "  int height;",
      "  Kind" + n + " kind;",
      "};",
      "class Box" + n + " : public Shape" + n + " {",
      " public:",
      "  Box" + n + "(int w, int h, int d) : Shape" + n + "(w, h), depth(d) {}",
      "  double weight(double density) const override {",
      "    double base = Shape" + n + "::weight(density);",
      "    int local = 0;",
      "    for (int k = 0; k < depth; ++k) {",
      "      local += SCALE(k);",
      "    }",
      "    return base * depth + local;",
      "  }",
      "  Buffer" + n + "<int, 8> marks;",
      " private:",
      "  int depth;",
      "};",
      "inline int total" + n + "(const Box" + n + "& b) { return b.area() + CLAMP(b.area(), 1, 100); }",
      "}  // namespace unit" + n,
      "",
  };
}

void AddLines(Source& s, const std::vector<std::string>& lines) {
  for (const std::string& l : lines) s.addLine(Str(l.c_str()));
}

Source& NewSource() {
  Source& s = *static_cast<Source*>(CodeEditor.sources.addNew());
  s.in_project = s.foreign = true;
  return s;
}

void ClearPool() {
  while (CodeEditor.sources.count()) CodeEditor.sources.removeLast();
}

// The row of the number that the reparse changes in unit u's text.
int EditedRow(const std::vector<std::string>& unit) {
  for (size_t r = 0; r < unit.size(); r++)
    if (unit[r].find("int local = ") != std::string::npos) return int(r);
  return 0;
}

// Median time in ms of REPARSES one-line reparses of row in s, the number alternating.
double MedianReparse(Source& s, int row) {
  std::vector<double> times;
  std::string text = CodeTest::Narrow(s.line(row));
  size_t at = text.find("= ") + 2;
  for (int k = 0; k < REPARSES; k++) {
    text[at] = char('1' + k % 9);
    s.line(row).setText(Str(text.c_str()));
    auto a = Clock::now();
    s.reparse(row, 1);
    times.push_back(Ms(a, Clock::now()));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Whether the tables after the timed reparses equal a fresh parse of every source.
bool SameAsFreshParse() {
  std::vector<std::string> before;
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) before.push_back(CodeTest::TableText(CodeEditor.source(i)));
  CodeEditor.parseAll();
  for (Int i = 0; i < CodeEditor.sourceCount(); i++)
    if (before[size_t(i)] != CodeTest::TableText(CodeEditor.source(i))) return false;
  return true;
}

// The rows on real headers, each opened as the editor opens a file, in a child process.
void RealHeaderRows(const std::vector<std::string>& generated_file) {
  const double MB = 1024.0 * 1024.0;
  for (const char* path : {"/usr/include/SDL2/SDL_opengl_glext.h", "/usr/include/GL/glext.h"}) {
    const std::string name = std::string(path).substr(std::string(path).find("include/") + 8);
    if (!Bench::FileExists(path)) {
      std::printf("ROW | open %s | skipped: %s not found (install libsdl2-dev and libgl-dev) | | | | |\n",
                  name.c_str(), path);
      continue;
    }
    const Bench::Run editor = Bench::InChild([&](double& lines) {
      auto a = Clock::now();
      const double cpu = Bench::ProcessMs();
      Source& s = Bench::OpenInEditor(path);
      const double ms = Ms(a, Clock::now());
      Bench::WorkCpuMs = Bench::ProcessMs() - cpu;
      lines = double(s.lineCount());
      return ms;
    });
    const Bench::Run clang = Bench::ClangSyntaxOnly(path);
    const bool met = editor.ok && editor.ms <= 1000 && editor.peak_mb <= 200;
    std::printf("ROW | open %s (%.0f lines) | %.0f ms (%.0f ms of processor time), %.0f MB peak | clang -fsyntax-only "
                "%.0f ms (%.0f ms of processor time), %.0f MB peak%s | %.2f | <= 1000 ms, <= 200 MB | %s | %s\n",
                name.c_str(), editor.value, editor.ms, editor.cpu_ms, editor.peak_mb, clang.ms, clang.cpu_ms, clang.peak_mb,
                clang.status == 0 ? "" : " (rejects the header alone)", editor.ms > 0 ? clang.ms / editor.ms : 0.0,
                met ? "met" : "not met", editor.ok ? (editor.ms < clang.ms ? "faster than clang" : "slower than clang")
                                                   : "FAILED");
  }

  std::vector<std::string> headers;
  Bench::ListFiles("/usr/include/c++/12", headers);
  if (headers.empty()) {
    std::printf("ROW | open the libstdc++ 12 headers | skipped: /usr/include/c++/12 not found (install g++-12) | | | | |\n");
  } else {
    long bytes = 0;
    for (const std::string& h : headers) bytes += Bench::FileBytes(h);
    const Bench::Run open = Bench::InChild([&](double&) {
      auto a = Clock::now();
      const double cpu = Bench::ProcessMs();
      for (const std::string& h : headers) Bench::OpenInEditor(h);
      Bench::WorkCpuMs = Bench::ProcessMs() - cpu;
      return Ms(a, Clock::now());
    });
    const double rate = open.ok ? bytes / MB / (open.ms / 1000.0) : 0, goal = 3 * 3.8;
    std::printf("ROW | open the %zu libstdc++ 12 headers (%.1f MB) | %.0f ms (%.0f ms of processor time), %.1f MB/s, "
                "%.0f MB peak | 3 x 3.8 MB/s | %.2f | >= 1.00 | %s | %s\n",
                headers.size(), bytes / MB, open.ms, open.cpu_ms, rate, open.peak_mb, rate / goal, rate >= goal ? "met" : "not met",
                open.ok ? "opened" : "FAILED");
    // The same with the heap as the editor program has it (the rows above use a plain heap).
    const Bench::Run open_editor = Bench::InChild([&](double&) {
      Bench::HeapAsInTheEditor();
      auto a = Clock::now();
      const double cpu = Bench::ProcessMs();
      for (const std::string& h : headers) Bench::OpenInEditor(h);
      Bench::WorkCpuMs = Bench::ProcessMs() - cpu;
      return Ms(a, Clock::now());
    });
    const double rate_editor = open_editor.ok ? bytes / MB / (open_editor.ms / 1000.0) : 0;
    std::printf("ROW | open the %zu libstdc++ 12 headers, heap as in the editor program | %.0f ms (%.0f ms of processor "
                "time), %.1f MB/s, %.0f MB peak | 3 x 3.8 MB/s | %.2f | >= 1.00 | %s | %s\n",
                headers.size(), open_editor.ms, open_editor.cpu_ms, rate_editor, open_editor.peak_mb, rate_editor / goal,
                rate_editor >= goal ? "met" : "not met", open_editor.ok ? "opened" : "FAILED");
    // The expression pass runs twice, each time in a fresh child from the same state, so that
    // both runs do the same work; a call counts with the lesser of its two processor times. On
    // a busy virtual machine a single run's slowest call was a different one in every run (the
    // host's waits are counted as the thread's time) while each of those calls alone took
    // under 1 ms.
    std::vector<std::vector<float>> runs(2);
    std::vector<long> first_call;
    Bench::Run expr;
    for (int r = 0; r < 2; r++) {
      const std::string times = std::string(OE_BINARY_DIR) + "/code_expr_times.bin";
      expr = Bench::InChild([&](double& calls) {
        std::vector<Source*> sources;
        for (const std::string& h : headers) sources.push_back(&Bench::OpenInEditor(h));
        Bench::ExprTimes t;
        std::vector<float> each;
        std::vector<long> first;
        t.each = &each;
        for (size_t i = 0; i < sources.size(); i++) {
          first.push_back(t.calls);
          Bench::TimeExpressions(*sources[i], headers[i].substr(headers[i].find("c++/12/") + 7), t);
        }
        std::printf("expression run %d: slowest call %.2f ms of processor time at %s; longest wall time %.2f ms at %s\n",
                    r + 1, t.slowest_ms, t.where.c_str(), t.slowest_wall_ms, t.wall_where.c_str());
        FILE* f = std::fopen(times.c_str(), "wb");
        const long n = long(each.size());
        const bool written = f && std::fwrite(first.data(), sizeof(long), first.size(), f) == first.size() &&
                             std::fwrite(&n, sizeof n, 1, f) == 1 &&
                             std::fwrite(each.data(), sizeof(float), each.size(), f) == each.size();
        if (f) std::fclose(f);
        calls = double(t.calls);
        return written ? t.slowest_ms : -1.0;
      });
      FILE* f = std::fopen(times.c_str(), "rb");
      long n = 0;
      first_call.assign(headers.size(), 0);
      if (f && std::fread(first_call.data(), sizeof(long), first_call.size(), f) == first_call.size() &&
          std::fread(&n, sizeof n, 1, f) == 1 && n >= 0 && n < (1L << 30)) {
        runs[size_t(r)].resize(size_t(n));
        if (std::fread(runs[size_t(r)].data(), sizeof(float), size_t(n), f) != size_t(n)) runs[size_t(r)].clear();
      }
      if (f) std::fclose(f);
      std::remove(times.c_str());
    }
    double slowest = -1;
    size_t at = 0;
    const bool same = !runs[0].empty() && runs[0].size() == runs[1].size();
    for (size_t k = 0; same && k < runs[0].size(); k++) {
      const double ms = std::min(runs[0][k], runs[1][k]);
      if (ms > slowest) {
        slowest = ms;
        at = k;
      }
    }
    size_t file = 0;
    while (file + 1 < first_call.size() && size_t(first_call[file + 1]) <= at) file++;
    if (same)
      std::printf("slowest expression look-up: %s token %ld (%s)\n",
                  headers[file].substr(headers[file].find("c++/12/") + 7).c_str(), long(at - size_t(first_call[file])) / 2,
                  (at - size_t(first_call[file])) % 2 ? "symbol at the token" : "expression ending there");
    const bool expr_ok = expr.ok && same;
    std::printf("ROW | slowest expression look-up (processor time, the lesser of two runs), %.0f over the libstdc++ 12 "
                "headers | %.2f ms | 5 ms | %.2f | >= 1.00 | %s | %s\n",
                expr.value, slowest, slowest > 0 ? 5.0 / slowest : 0.0, expr_ok && slowest <= 5 ? "met" : "not met",
                expr_ok ? "done" : "FAILED");
  }

  // Closing a file of about 430,000 lines.
  const std::string big = std::string(OE_BINARY_DIR) + "/code_close_bench.cpp";
  size_t lines = 0;
  {
    std::ofstream out(big);
    while (lines < 430000)
      for (const std::string& l : generated_file) {
        out << l << "\n";
        lines++;
      }
  }
  for (const bool editor_heap : {false, true}) {
    const Bench::Run close = Bench::InChild([&](double& opened) {
      if (editor_heap) Bench::HeapAsInTheEditor();
      Source& s = Bench::OpenInEditor(big);
      opened = double(s.lineCount());
      auto a = Clock::now();
      const double cpu = Bench::ProcessMs();
      CodeEditor.closeSource(s);
      Bench::WorkCpuMs = Bench::ProcessMs() - cpu;
      return Ms(a, Clock::now());
    });
    std::printf("ROW | close a %.0f-line file%s | %.0f ms (%.0f ms of processor time) | 500 ms | %.2f | >= 1.00 | %s | "
                "%s\n",
                close.value, editor_heap ? ", heap as in the editor program" : "", close.ms, close.cpu_ms, close.ms > 0 ? 500 / close.ms : 0.0,
                close.ok && close.ms <= 500 ? "met" : "not met", close.ok ? "closed" : "FAILED");
  }
  std::remove(big.c_str());
}

// What opening gives, as text folded into a hash per file: every line's flags, kinds and both
// token records (the other one built here when opening did not need it), the expanded tokens,
// the symbols the source defines, and with expressions the expression look-ups at every token.
unsigned long long Fold(unsigned long long h, const std::string& s) {
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return (h ^ 0xFF) * 1099511628211ull;
}

std::string TokensText(const _Memc<Token>& list) {
  std::string r;
  for (Int k = 0; k < list.count; k++) {
    const Token& t = list[k];
    r += std::to_string(t.column) + ":" + CodeTest::Narrow(t.text, t.length) + ":" + std::to_string(t.kind) + ":" +
         std::to_string(t.depth) + (t.declaration ? "d" : "") + (t.initializer ? "i" : "") + ":" +
         CodeTest::CanonicalKey(t.symbol()) + ":" + CodeTest::CanonicalKey(t.scope) + ";";
  }
  return r;
}

std::string ModeText(const LineMode& m) {
  std::string r = std::to_string(m.starts_in_comment) + std::to_string(m.ends_in_comment) +
                  std::to_string(m.preprocessor) + std::to_string(m.continued) +
                  std::to_string(m.ends_with_backslash) + std::to_string(m.expansion_continues) + " ";
  for (Int i = 0; i < m.kinds.count; i++) r += char('0' + m.kinds[i]);
  return r + " " + TokensText(m.tokens);
}

unsigned long long SourceDigest(Source& s, bool expressions) {
  unsigned long long h = 1469598103934665603ull;
  for (Int i = 0; i < s.lineCount(); i++) {
    Line& l = s.line(i);
    h = Fold(h, CodeTest::Narrow(l) + "|" + ModeText(l) + "|" + ModeText(l.alternative()) + "|" +
                    std::to_string(l.expanded) + std::to_string(l.table_changed) + std::to_string(l.undefines) +
                    TokensText(l.expanded_tokens));
  }
  h = Fold(h, CodeTest::TableText(s));
  if (expressions)
    for (Int i = 0; i < s.tokens.count; i++) {
      Bool instance = false, found = false;
      Int ptr = 0;
      Symbol* e = s.expressionAt(i, instance, ptr, found, -1, false);
      Symbol* at = s.exprSymbolAt(i, false);
      h = Fold(h, CodeTest::CanonicalKey(e) + std::to_string(instance) + std::to_string(ptr) + std::to_string(found) +
                      CodeTest::CanonicalKey(at));
    }
  return h;
}

int RunClang(const std::string& path) {
  int status = std::system(("clang -fsyntax-only -std=c++17 -Wno-everything '" + path + "' 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  CodeTest::UseKeywordSymbols();
  // --digest [--expr] FILE...: each file opened in turn and what opening gave folded into a hash.
  if (argc > 2 && std::string(argv[1]) == "--digest") {
    SeedUniqueNames(1);
    const bool expressions = std::string(argv[2]) == "--expr";
    for (int i = expressions ? 3 : 2; i < argc; i++) {
      Source& s = Bench::OpenInEditor(argv[i]);
      std::printf("%016llx %s\n", SourceDigest(s, expressions), argv[i]);
    }
    return 0;
  }
  // --open PATH [--expr]: the files of PATH (a file or a folder) opened in this process, for a
  // profiler; with --expr the expression look-ups over them timed too.
  if (argc > 2 && std::string(argv[1]) == "--open") {
    std::vector<std::string> files;
    if (Bench::FileExists(argv[2]))
      files.push_back(argv[2]);
    else
      Bench::ListFiles(argv[2], files);
    if (std::getenv("BENCH_EDITOR_HEAP")) Bench::HeapAsInTheEditor();
    auto a = Clock::now();
    double cpu = Bench::ProcessMs();
    std::vector<Source*> sources;
    for (const std::string& f : files) sources.push_back(&Bench::OpenInEditor(f));
    std::printf("opened %zu files in %.0f ms, %.0f ms of processor time\n", files.size(), Ms(a, Clock::now()),
                Bench::ProcessMs() - cpu);
    if (argc > 3 && std::string(argv[3]) == "--expr") {
      Bench::ExprTimes t;
      for (size_t i = 0; i < sources.size(); i++) Bench::TimeExpressions(*sources[i], files[i], t);
      std::printf("%ld look-ups (%ld over 1 ms, %ld over 5 ms), slowest %.2f ms of processor time at %s; longest wall "
                  "time %.2f ms at %s\n",
                  t.calls, t.over_1ms, t.over_5ms, t.slowest_ms, t.where.c_str(), t.slowest_wall_ms,
                  t.wall_where.c_str());
      for (const std::string& w : t.slow) std::printf("  over 5 ms: %s\n", w.c_str());
    }
    if (argc > 3 && std::string(argv[3]) == "--close") {
      a = Clock::now();
      cpu = Bench::ProcessMs();
      for (Source* s : sources) CodeEditor.closeSource(*s);
      std::printf("closed in %.0f ms, %.0f ms of processor time\n", Ms(a, Clock::now()), Bench::ProcessMs() - cpu);
    }
    return 0;
  }
  std::vector<std::vector<std::string>> units;
  std::vector<std::string> file;
  for (int i = 0; i < UNITS; i++) {
    units.push_back(Unit(i));
    file.insert(file.end(), units.back().begin(), units.back().end());
  }
  // The real headers first, while this process is small (each child starts as a copy of it).
  RealHeaderRows(file);
  if (argc > 1 && std::string(argv[1]) == "--headers") return 0;
  const int middle = UNITS / 2;
  const int file_row = middle * int(units[0].size()) + EditedRow(units[middle]);
  std::string path = std::string(OE_BINARY_DIR) + "/code_parse_bench.cpp";
  {
    std::ofstream out(path);
    for (const std::string& l : file) out << l << "\n";
  }
  if (RunClang(path) != 0) {
    std::printf("clang does not accept %s\n", path.c_str());
    return 1;
  }

  // The full parse of the file: lines made from the text, then parseAll.
  double parse = 1e30;
  for (int round = 0; round < FULL_ROUNDS; round++) {
    ClearPool();
    auto a = Clock::now();
    Source& s = NewSource();
    AddLines(s, file);
    s.tokenizeLines();
    CodeEditor.parseAll();
    parse = std::min(parse, Ms(a, Clock::now()));
  }
  double clang = 1e30;
  for (int round = 0; round < FULL_ROUNDS; round++) {
    auto a = Clock::now();
    RunClang(path);
    clang = std::min(clang, Ms(a, Clock::now()));
  }
  double file_reparse = MedianReparse(CodeEditor.source(0), file_row);
  bool file_same = SameAsFreshParse();

  // Completion after "b." in the middle unit's free function, on the parsed file.
  int complete_row = middle * int(units[0].size());
  for (size_t r = 0; r < units[middle].size(); r++)
    if (units[middle][r].find("return b.") != std::string::npos) complete_row += int(r);
  const int complete_col = int(file[size_t(complete_row)].find("return b.") + 9);
  Bench::CompletionTimes completion;
  Bench::TimeEditor(CodeEditor.source(0), complete_row, complete_col, completion);
  const bool clangd_ok = Bench::TimeClangd(file, complete_row, complete_col, completion);

  // The project of 200 sources.
  ClearPool();
  for (const auto& u : units) {
    Source& s = NewSource();
    AddLines(s, u);
    s.tokenizeLines();
  }
  double project_parse = 1e30;
  for (int round = 0; round < FULL_ROUNDS; round++) {
    auto a = Clock::now();
    CodeEditor.parseAll();
    project_parse = std::min(project_parse, Ms(a, Clock::now()));
  }
  double project_reparse = MedianReparse(CodeEditor.source(middle), EditedRow(units[middle]));
  bool project_same = SameAsFreshParse();
  ClearPool();

  const double frame = 1000.0 / 60.0;
  double r1 = clang / parse, r2 = project_parse / project_reparse, r3 = frame / file_reparse;
  std::printf("Code parse of %zu lines (best of %d) and one-line reparse (median of %d), ms\n", file.size(),
              FULL_ROUNDS, REPARSES);
  std::printf("file parse %.1f, clang -fsyntax-only %.1f; file reparse %.2f; project parseAll %.1f, reparse %.3f\n",
              parse, clang, file_reparse, project_parse, project_reparse);
  std::printf("ROW | code parse, %zu-line file | %.1f ms | clang -fsyntax-only %.1f ms | %.2f | >= 1.00 | %s | %s\n",
              file.size(), parse, clang, r1, r1 >= 1.0 ? "met" : "not met", file_same ? "same table" : "TABLE DIFFERS");
  std::printf("ROW | one-line reparse, project of %d sources | %.3f ms | project parseAll %.1f ms | %.0f | >= 100 | %s | %s\n",
              UNITS, project_reparse, project_parse, r2, r2 >= 100 ? "met" : "not met",
              project_same ? "same table" : "TABLE DIFFERS");
  std::printf("ROW | one-line reparse, %zu-line file | %.2f ms | one 60 Hz frame %.1f ms | %.2f | >= 1.00 | %s | %s\n",
              file.size(), file_reparse, frame, r3, r3 >= 1.0 ? "met" : "not met",
              file_same ? "same table" : "TABLE DIFFERS");
  Bench::PrintCompletionRows(completion, clangd_ok, file.size());
  return file_same && project_same ? 0 : 1;
}
