#pragma once

// A replay of the game: the seed, the frame step, the starting point (a new game, or a save
// file stored beside the replay) and the input events with the frames they are pushed in. Text,
// one item a line:
//
//   replay 1
//   seed 1
//   step 33
//   start new                      (or: start save <file name>)
//   frames 2400                    (frames the run lasts)
//   move <frame> <x> <y>           (pointer, screen units, y up)
//   button <frame> <button> down|up
//   key <frame> <scan code> down|up
//   text <frame> <typed text>      (printable ASCII)
//   draw <frame>                   (the frame is drawn whatever the run's drawEvery says)
//   end
//
// Event frames count from 1 (the first frame after create) and never go down. The reader
// takes only this form, within the limits below, and names the first line it refuses.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace TestSupport {

struct ReplayEvent {
  enum Kind { Move, Button, Key, Text, Draw };
  int frame = 1;
  Kind kind = Move;
  float x = 0, y = 0;  // Move
  int code = 0;        // Button: 0 left .. 4; Key: scan code
  bool down = false;   // Button, Key
  std::string text;    // Text
};

struct Replay {
  static constexpr int MAX_STEP_MS = 1000;
  static constexpr int MAX_FRAMES = 1000000;
  static constexpr size_t MAX_EVENTS = 200000;
  static constexpr size_t MAX_NAME = 64;
  static constexpr size_t MAX_TEXT = 64;
  static constexpr float MAX_COORD = 100;

  uint32_t seed = 1;
  int stepMs = 33;
  std::string save;  // empty: a new game; else the save file beside the replay
  int frames = 0;
  std::vector<ReplayEvent> events;
};

// A save's file name: letters, digits, '_', '-', '.', not starting with '.', no folders.
inline bool ReplayFileNameOk(const std::string& n) {
  if (n.empty() || n.size() > Replay::MAX_NAME || n[0] == '.') return false;
  for (char c : n)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
          c == '.'))
      return false;
  return true;
}

inline bool ReplayTextOk(const std::string& t) {
  if (t.empty() || t.size() > Replay::MAX_TEXT) return false;
  for (char c : t)
    if (c < 0x20 || c > 0x7e) return false;
  return true;
}

inline std::string WriteReplay(const Replay& r) {
  std::string out = "replay 1\nseed " + std::to_string(r.seed) + "\nstep " + std::to_string(r.stepMs) + "\nstart " +
                    (r.save.empty() ? std::string("new") : "save " + r.save) + "\nframes " +
                    std::to_string(r.frames) + "\n";
  char line[160];
  for (const ReplayEvent& e : r.events) {
    switch (e.kind) {
      case ReplayEvent::Move: std::snprintf(line, sizeof line, "move %d %.9g %.9g\n", e.frame, e.x, e.y); break;
      case ReplayEvent::Button:
        std::snprintf(line, sizeof line, "button %d %d %s\n", e.frame, e.code, e.down ? "down" : "up");
        break;
      case ReplayEvent::Key:
        std::snprintf(line, sizeof line, "key %d %d %s\n", e.frame, e.code, e.down ? "down" : "up");
        break;
      case ReplayEvent::Text: std::snprintf(line, sizeof line, "text %d ", e.frame); break;
      case ReplayEvent::Draw: std::snprintf(line, sizeof line, "draw %d\n", e.frame); break;
    }
    out += line;
    if (e.kind == ReplayEvent::Text) out += e.text + "\n";
  }
  return out + "end\n";
}

namespace replay_detail {

// Splits at single spaces; false on an empty word (two spaces, a leading or trailing one).
inline bool Words(const std::string& line, std::vector<std::string>& w, size_t maxWords) {
  w.clear();
  size_t at = 0;
  while (true) {
    const size_t sp = line.find(' ', at);
    const std::string word = line.substr(at, sp == std::string::npos ? std::string::npos : sp - at);
    if (word.empty() || w.size() == maxWords) return false;
    w.push_back(word);
    if (sp == std::string::npos) return true;
    at = sp + 1;
  }
}

// A decimal integer within [lo, hi]: optional '-', at most ten digits, nothing else.
inline bool Int(const std::string& s, long long lo, long long hi, long long& v) {
  size_t i = s[0] == '-' ? 1 : 0;
  if (i == s.size() || s.size() - i > 10) return false;
  long long x = 0;
  for (; i < s.size(); i++) {
    if (s[i] < '0' || s[i] > '9') return false;
    x = x * 10 + (s[i] - '0');
  }
  v = s[0] == '-' ? -x : x;
  return v >= lo && v <= hi;
}

inline bool Float(const std::string& s, float& v) {
  if (s.size() > 32) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E')) return false;
  char* end = nullptr;
  v = std::strtof(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(v) && std::fabs(v) <= Replay::MAX_COORD;
}

inline bool UpDown(const std::string& s, bool& down) {
  if (s != "down" && s != "up") return false;
  down = s == "down";
  return true;
}

}  // namespace replay_detail

// Reads a replay; false with the reason (and the line) when the text is not one.
inline bool ReadReplay(const std::string& text, Replay& r, std::string* why = nullptr) {
  using namespace replay_detail;
  r = Replay();
  size_t at = 0;
  int lineNo = 0;
  std::vector<std::string> w;
  bool ended = false;
  auto fail = [&](const std::string& what) {
    if (why) *why = "line " + std::to_string(lineNo) + ": " + what;
    r = Replay();
    return false;
  };
  const char* header[] = {"replay", "seed", "step", "start", "frames"};
  while (at < text.size()) {
    const size_t nl = text.find('\n', at);
    if (nl == std::string::npos) return lineNo++, fail("no line end");
    const std::string line = text.substr(at, nl - at);
    at = nl + 1;
    lineNo++;
    if (ended) return fail("text after the end");
    // Typed text keeps its spaces: only its first two words are split off.
    const bool typed = lineNo > 5 && line.compare(0, 5, "text ") == 0;
    const size_t textAt = typed ? line.find(' ', 5) : std::string::npos;
    if (typed && textAt == std::string::npos) return fail("bad text");
    if (!Words(typed ? line.substr(0, textAt) : line, w, 4)) return fail("not words separated by single spaces");
    long long v = 0;
    if (lineNo <= 5) {
      if (w[0] != header[lineNo - 1]) return fail(std::string("expected \"") + header[lineNo - 1] + "\"");
      switch (lineNo) {
        case 1:
          if (w.size() != 2 || w[1] != "1") return fail("not version 1");
          break;
        case 2:
          if (w.size() != 2 || !Int(w[1], 0, 0xFFFFFFFFll, v)) return fail("bad seed");
          r.seed = uint32_t(v);
          break;
        case 3:
          if (w.size() != 2 || !Int(w[1], 1, Replay::MAX_STEP_MS, v)) return fail("bad frame step");
          r.stepMs = int(v);
          break;
        case 4:
          if (w.size() == 2 && w[1] == "new") break;
          if (w.size() != 3 || w[1] != "save" || !ReplayFileNameOk(w[2])) return fail("bad starting point");
          r.save = w[2];
          break;
        default:
          if (w.size() != 2 || !Int(w[1], 0, Replay::MAX_FRAMES, v)) return fail("bad frame count");
          r.frames = int(v);
          break;
      }
      continue;
    }
    if (w[0] == "end") {
      if (w.size() != 1) return fail("words after end");
      ended = true;
      continue;
    }
    ReplayEvent e;
    if (w.size() < 2 || !Int(w[1], 1, r.frames, v)) return fail("bad event frame");
    e.frame = int(v);
    if (!r.events.empty() && e.frame < r.events.back().frame) return fail("event frames go down");
    if (r.events.size() == Replay::MAX_EVENTS) return fail("too many events");
    if (w[0] == "move") {
      e.kind = ReplayEvent::Move;
      if (w.size() != 4 || !Float(w[2], e.x) || !Float(w[3], e.y)) return fail("bad move");
    } else if (w[0] == "button" || w[0] == "key") {
      e.kind = w[0] == "key" ? ReplayEvent::Key : ReplayEvent::Button;
      if (w.size() != 4 || !Int(w[2], 0, e.kind == ReplayEvent::Key ? 511 : 4, v) || !UpDown(w[3], e.down))
        return fail("bad " + w[0]);
      e.code = int(v);
    } else if (w[0] == "draw") {
      e.kind = ReplayEvent::Draw;
      if (w.size() != 2) return fail("bad draw");
    } else if (w[0] == "text") {
      e.kind = ReplayEvent::Text;
      e.text = line.substr(textAt + 1);
      if (!ReplayTextOk(e.text)) return fail("bad text");
    } else {
      return fail("unknown item \"" + w[0].substr(0, 16) + "\"");
    }
    r.events.push_back(e);
  }
  if (lineNo < 5) return fail("the header is incomplete");
  if (!ended) return fail("no \"end\"");
  return true;
}

}  // namespace TestSupport
