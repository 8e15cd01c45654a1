#pragma once

// The trace of a run of the game: one line per game second of fields "name=value" separated by
// spaces, and the comparison of a trace with a committed one that names the first differing
// second and its fields.
//
// A line holds the frame, the second and the current screen; on the game screen also the task,
// its elapsed time, cash, task earnings and rating, per area its active flag and level, its
// animals by state (inside, walking out, outside, walking back) and its sick ones, plants by
// state (growing, wilting, withered) and pests' states (parrot, hyena), the tourists by state
// (0 to 12), the boat's stop, level and taken seats of its seats, the vet's state, the bar
// (built, a drink ready, a drink carried), and every ten seconds a hash of the bytes the save
// writer would write at that moment. On the map screen it holds the visit's fields instead
// (MapFields).

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/state.h"
#include "game/frame/save_file.h"
#include "game/frame/state_cut_scene.h"
#include "game/frame/state_game.h"
#include "game/frame/state_intro.h"
#include "game/frame/state_map.h"
#include "game/frame/state_menu.h"
#include "game/park/world.h"

namespace TestSupport {

inline const char* ScreenName() {
  using namespace SVGame;
  if (OE::CurrentState == &Intro.state) return "intro";
  if (OE::CurrentState == &Menu.state) return "menu";
  if (OE::CurrentState == &CutScene.state) return "cutscene";
  if (OE::CurrentState == &GameScreen.state) return "game";
  if (OE::CurrentState == &MapScreen.state) return "map";
  return "other";
}

// Counts joined with '/'.
template <size_t N>
std::string Counts(const int (&n)[N]) {
  std::string s;
  for (size_t i = 0; i < N; i++) s += (i ? "/" : "") + std::to_string(n[i]);
  return s;
}

// FNV-1a, 64 bits.
inline uint64_t TraceHash(const uint8_t* bytes, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; i++) h = (h ^ bytes[i]) * 1099511628211ull;
  return h;
}

inline bool OnGameScreen() { return OE::CurrentState == &SVGame::GameScreen.state; }
inline bool OnMapScreen() { return OE::CurrentState == &SVGame::MapScreen.state; }

// The map screen's fields: the task, the visit's cash, the page shown, a drop running, per area
// its active flag and level, the boat's level and the buildings bought (stall, bar, vet).
inline std::string MapFields() {
  const SVGame::StateMap& m = SVGame::MapScreen;
  const SVGame::Gplay::World& w = SVGame::GameScreen.world;
  std::ostringstream o;
  o << " task=" << SVGame::GameScreen.player.currentTask << " mapcash=" << m.cash << " page=" << m.currentPage
    << " drop=" << int(m.dropping);
  for (OE::Int i = 0; i < w.areas.count; i++)
    o << " a" << i << "=" << int(w.areas[i].active) << "," << w.areas[i].currentLevel;
  o << " boat=" << w.boat.level << " built=" << int(w.souvenirsBuilt) << "/" << int(w.bar.built) << "/"
    << int(w.vet.bought);
  return o.str();
}

// The trace line after frame `frame`, game second `second`, with the park's fields or without.
inline std::string TraceLine(int frame, int second, bool parkFields) {
  using namespace SVGame::Gplay;
  std::ostringstream o;
  o << "f=" << frame << " s=" << second << " screen=" << ScreenName();
  if (!parkFields) return o.str();
  if (OnMapScreen()) return o.str() + MapFields();
  const SVGame::StateGame& g = SVGame::GameScreen;
  const Player& p = g.player;
  const Task* t = p.task();
  o << " task=" << p.currentTask << " elapsed=" << (t ? long(t->elapsed) : -1L) << " cash=" << p.cash
    << " earn=" << p.earnings << " rating=" << p.rating;
  const World& w = g.world;
  for (OE::Int i = 0; i < w.areas.count; i++) {
    const Area& a = w.areas[i];
    int animals[4] = {}, plants[3] = {}, sick = 0;
    if (const AreaSector* s = a.animalSector())
      for (OE::Int u = 0; u < s->animals.count; u++) {
        if (s->animals[u].state >= 0 && s->animals[u].state < 4) animals[s->animals[u].state]++;
        sick += s->animals[u].vetFlag ? 1 : 0;
      }
    if (const AreaSector* s = a.plantSector())
      for (OE::Int u = 0; u < s->plants.count; u++)
        if (s->plants[u].state >= 0 && s->plants[u].state < 3) plants[s->plants[u].state]++;
    o << " a" << i << "=" << int(a.active) << "," << a.currentLevel << " a" << i << ".animals=" << Counts(animals)
      << " a" << i << ".sick=" << sick << " a" << i << ".plants=" << Counts(plants) << " a" << i << ".pests=" << a.parrot.state << "/"
      << a.hyena.state;
  }
  int tourists[13] = {};
  for (OE::Int i = 0; i < w.tourists.count; i++)
    if (w.tourists[i].state >= 0 && w.tourists[i].state < 13) tourists[w.tourists[i].state]++;
  int taken = 0;
  for (OE::Int s = 0; s < BOAT_SEATS; s++) taken += w.boat.seatTaken[s];
  o << " tourists=" << Counts(tourists) << " boat=" << w.boat.stop << "," << w.boat.level << "," << taken << "/"
    << w.boat.seatCount << " vet=" << w.vet.state << " bar=" << int(w.bar.built) << "," << int(w.bar.ready) << ","
    << int(w.bar.carried);
  if (second % 10 == 0) {
    // The bytes the save writer would write now.
    SVGame::SaveData d;
    SVGame::CollectSave(g, d);
    OE::_Memc<OE::Byte> bytes;
    SVGame::EncodeSave(d, bytes);
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)TraceHash(bytes.data, size_t(bytes.count)));
    o << " save=" << hash;
  }
  return o.str();
}

// Writes a trace line whenever a frame crosses a whole game second.
class TraceWriter {
 public:
  std::string text;
  // Whether the park's fields are traced now: on the game screen by default, never when null.
  bool (*parkShown)() = OnGameScreen;
  explicit TraceWriter(int stepMs) : stepMs_(stepMs) {}
  void afterFrame(int frame) {
    const long long ms = (long long)frame * stepMs_;
    const int second = int(ms / 1000);
    if (second <= last_) return;
    last_ = second;
    text += TraceLine(frame, second, parkShown && (parkShown() || OnMapScreen())) + "\n";
  }

 private:
  int stepMs_;
  int last_ = 0;
};

namespace trace_detail {

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

inline std::map<std::string, std::string> Fields(const std::string& line, std::vector<std::string>& order) {
  std::map<std::string, std::string> f;
  std::istringstream in(line);
  for (std::string word; in >> word;) {
    const size_t eq = word.find('=');
    const std::string name = word.substr(0, eq), value = eq == std::string::npos ? "" : word.substr(eq + 1);
    if (!f.count(name)) order.push_back(name);
    f[name] = value;
  }
  return f;
}

}  // namespace trace_detail

// Empty when the traces are equal; else the first differing line's second and frame (as the
// committed trace has them) and every field that differs there, committed value first.
inline std::string FirstTraceDifference(const std::string& committed, const std::string& now) {
  using namespace trace_detail;
  const std::vector<std::string> a = Lines(committed), b = Lines(now);
  for (size_t i = 0; i < a.size() || i < b.size(); i++) {
    if (i < a.size() && i < b.size() && a[i] == b[i]) continue;
    std::ostringstream o;
    if (i >= b.size()) {
      o << "the run ended before line " << i + 1 << " of the committed trace: " << a[i];
      return o.str();
    }
    if (i >= a.size()) {
      o << "the run went on past the committed trace's " << a.size() << " lines: " << b[i];
      return o.str();
    }
    std::vector<std::string> order, more;
    auto fa = Fields(a[i], order), fb = Fields(b[i], more);
    for (const std::string& name : more)
      if (!fa.count(name)) order.push_back(name);
    o << "second " << fa["s"] << " (frame " << fa["f"] << ", line " << i + 1 << "):";
    for (const std::string& name : order) {
      const bool inA = fa.count(name) > 0, inB = fb.count(name) > 0;
      if (inA && inB && fa[name] == fb[name]) continue;
      o << " " << name << " " << (inA ? fa[name] : "(none)") << " -> " << (inB ? fb[name] : "(none)") << ";";
    }
    return o.str();
  }
  return "";
}

}  // namespace TestSupport
