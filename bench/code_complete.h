#pragma once

// Completion after an object's "." in the middle of the generated file: the code editor's
// suggestion list (asked for, and after one typed character: the reparse of the rows around
// it and the rebuilt list) against clangd driven over LSP on the same text and position.

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "editor/code/code_editor.h"
#include "tests/editor/code/code_fixture.h"
// After the engine's headers: the system's lock macros would shadow the image lock modes.
#include "bench/lsp_client.h"

namespace Bench {

constexpr int EDITOR_COMPLETIONS = 50;
constexpr int CLANGD_COMPLETIONS = 20;
constexpr double CLANGD_ANCHOR_MS = 67;  // the published figure of a typical clangd completion

inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double MsSince(std::chrono::steady_clock::time_point a) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - a).count();
}

// The "filterText" of every item of a completion reply whose kind is a method or field.
inline std::set<std::string> ClangdMembers(const std::string& reply) {
  std::set<std::string> out;
  for (size_t at = reply.find("\"filterText\":\""); at != std::string::npos;
       at = reply.find("\"filterText\":\"", at + 1)) {
    const size_t start = at + 14, end = reply.find('"', start);
    if (end == std::string::npos) break;
    // The item's kind: the nearest "kind" field before the next item starts.
    const size_t item_start = reply.rfind('{', at), next = reply.find("\"filterText\"", end);
    size_t kind_at = reply.find("\"kind\":", item_start);
    int kind = 0;
    if (kind_at != std::string::npos && (next == std::string::npos || kind_at < next))
      kind = std::atoi(reply.c_str() + kind_at + 7);
    const std::string name = reply.substr(start, end - start);
    if ((kind == 2 || kind == 5) && name.rfind("operator", 0) != 0 && name[0] != '~') out.insert(name);
  }
  return out;
}

struct CompletionTimes {
  double editor_complete = -1, editor_typed = -1, clangd_complete = -1, clangd_typed = -1;
  std::set<std::string> editor_members, clangd_members;
};

// The editor's figures on source s, already parsed, at row and col (just after the ".").
inline void TimeEditor(OE::Edit::Source& s, int row, int col, CompletionTimes& out) {
  using namespace OE;
  std::vector<double> times;
  for (int k = 0; k < EDITOR_COMPLETIONS; k++) {
    s.cursor = VecI2(col, row);
    const auto a = std::chrono::steady_clock::now();
    s.suggest(1);
    times.push_back(MsSince(a));
  }
  out.editor_complete = Median(times);
  // Declared members: constructor and destructor lists (named after their class) left out, as
  // clangd leaves them out after an object's ".".
  for (Int i = 0; i < s.suggestions.count; i++) {
    const Edit::Source::Suggestion& r = s.suggestions[i];
    const Edit::Symbol* parent = r.symbol ? r.symbol->parent() : nullptr;
    const std::string name = CodeTest::Narrow(r.text);
    if (name.empty() || name[0] == '~' || (parent && CodeTest::Narrow(parent->name) == name)) continue;
    out.editor_members.insert(name);
  }
  const Str original = s.line(row);
  Str typed = original;
  typed.insert(col, Str(u"a"));
  times.clear();
  for (int k = 0; k < EDITOR_COMPLETIONS; k++) {
    s.line(row).setText(typed);
    s.cursor = VecI2(col + 1, row);
    const auto a = std::chrono::steady_clock::now();
    s.reparse(row - 1, 3);
    s.suggest(0);
    times.push_back(MsSince(a));
    s.line(row).setText(original);
    s.reparse(row - 1, 3);
  }
  out.editor_typed = Median(times);
  s.closeSuggestions();
}

// clangd's figures on the same text; false when clangd does not answer.
inline bool TimeClangd(const std::vector<std::string>& lines, int row, int col, CompletionTimes& out) {
  char folder[] = "/tmp/oe-complete-XXXXXX";
  if (!mkdtemp(folder)) return false;
  const std::string dir = folder, path = dir + "/complete.cpp", uri = "file://" + path;
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  std::ofstream(path) << text;
  std::ofstream(dir + "/compile_flags.txt") << "-std=c++17\n";
  bool ok = false;
  {
    LspClient c;
    if (c.start({"clangd", "--log=error", "--background-index=false", "--pch-storage=memory"})) {
      const std::string init = c.request(
          "initialize", R"({"processId":null,"rootUri":)" + LspClient::Quote("file://" + dir) + R"(,"capabilities":{}})");
      if (!init.empty()) {
        c.notify("initialized", "{}");
        c.notify("textDocument/didOpen", R"({"textDocument":{"uri":)" + LspClient::Quote(uri) +
                                             R"(,"languageId":"cpp","version":1,"text":)" + LspClient::Quote(text) + "}}");
        auto complete = [&](int at_col) {
          return c.request("textDocument/completion", R"({"textDocument":{"uri":)" + LspClient::Quote(uri) +
                                                          R"(},"position":{"line":)" + std::to_string(row) +
                                                          R"(,"character":)" + std::to_string(at_col) + "}}");
        };
        const std::string first = complete(col);  // builds the preamble: not counted
        std::vector<double> times;
        for (int k = 0; k < CLANGD_COMPLETIONS && !first.empty(); k++) {
          const auto a = std::chrono::steady_clock::now();
          const std::string r = complete(col);
          times.push_back(MsSince(a));
          if (r.empty()) break;
          // The first answers may come from the words of the file while the preamble builds.
          out.clangd_members = ClangdMembers(r);
        }
        out.clangd_complete = Median(times);
        std::string typed_text;
        for (int r = 0; r < int(lines.size()); r++) {
          std::string l = lines[size_t(r)];
          if (r == row) l.insert(size_t(col), 1, 'a');
          typed_text += l + "\n";
        }
        times.clear();
        int version = 1;
        auto change = [&](const std::string& t) {
          c.notify("textDocument/didChange", R"({"textDocument":{"uri":)" + LspClient::Quote(uri) + R"(,"version":)" +
                                                 std::to_string(++version) + R"(},"contentChanges":[{"text":)" +
                                                 LspClient::Quote(t) + "}]}");
        };
        for (int k = 0; k < CLANGD_COMPLETIONS && !first.empty(); k++) {
          const auto a = std::chrono::steady_clock::now();
          change(typed_text);
          const std::string r = complete(col + 1);
          times.push_back(MsSince(a));
          if (r.empty()) break;
          change(text);
        }
        out.clangd_typed = Median(times);
        ok = !first.empty() && out.clangd_complete >= 0 && out.clangd_typed >= 0;
      }
    }
  }
  std::remove((dir + "/compile_flags.txt").c_str());
  std::remove(path.c_str());
  rmdir(dir.c_str());
  return ok;
}

// The two rows: the editor's medians beside clangd's and the anchor.
inline bool PrintCompletionRows(const CompletionTimes& t, bool clangd_ok, size_t lines) {
  const bool same = t.editor_members == t.clangd_members;
  std::printf("Completion after an object's \".\" in the %zu-line file, ms: editor %.2f (median of %d), "
              "typed character %.2f; clangd %.1f, change and completion %.1f (median of %d); anchor %.0f\n",
              lines, t.editor_complete, EDITOR_COMPLETIONS, t.editor_typed, t.clangd_complete, t.clangd_typed,
              CLANGD_COMPLETIONS, CLANGD_ANCHOR_MS);
  if (!same) {
    std::string e, c;
    for (const auto& s : t.editor_members) e += " " + s;
    for (const auto& s : t.clangd_members) c += " " + s;
    std::printf("editor members:%s\nclangd members:%s\n", e.c_str(), c.c_str());
  }
  const char* members = same ? "same members" : "MEMBERS DIFFER";
  auto row = [&](const char* what, double editor, double clangd) {
    const double ratio = editor > 0 && clangd > 0 ? clangd / editor : 0;
    const bool met = clangd_ok && editor < clangd && editor < CLANGD_ANCHOR_MS;
    std::printf("ROW | %s | %.2f ms | clangd %.1f ms (anchor %.0f ms) | %.1f | editor below both | %s | %s\n", what,
                editor, clangd, CLANGD_ANCHOR_MS, ratio, met ? "met" : "not met", members);
  };
  row("completion after \".\"", t.editor_complete, t.clangd_complete);
  row("typed character and completion", t.editor_typed, t.clangd_typed);
  return clangd_ok;
}

}  // namespace Bench
