// The replay file's writer and reader, and the trace comparison's report.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/park_trace.h"
#include "tests/support/replay.h"

using namespace TestSupport;

namespace {

// Tests the text form of replays and the trace comparison on data built in memory, without
// starting the game. A sample replay goes through WriteReplay and ReadReplay and is compared field
// by field with what comes back. A table of bad texts then checks that ReadReplay refuses each one
// at the expected line, and short hand-written traces check the wording of FirstTraceDifference.
// The tests share no state, so their order does not matter.
Replay Sample() {
  Replay r;
  // Above 2147483647, so a seed passed through a signed 32-bit number on the way would not come
  // back the same.
  r.seed = 4000000000u;
  r.stepMs = 33;
  r.save = "task5.sav";
  r.frames = 90;
  auto add = [&](int frame, ReplayEvent::Kind kind, float x, float y, int code, bool down, const char* text) {
    ReplayEvent e;
    e.frame = frame, e.kind = kind, e.x = x, e.y = y, e.code = code, e.down = down, e.text = text;
    r.events.push_back(e);
  };
  add(1, ReplayEvent::Key, 0, 0, 28, true, "");
  add(2, ReplayEvent::Key, 0, 0, 28, false, "");
  // One third has no finite decimal form, so this float survives only if the writer prints enough
  // digits. The event also shares frame 2 with the key before it, so equal frames must be accepted
  // and keep their order.
  add(2, ReplayEvent::Move, 0.1f, -1.0f / 3, 0, false, "");
  add(3, ReplayEvent::Button, 0, 0, 0, true, "");
  add(4, ReplayEvent::Button, 0, 0, 0, false, "");
  add(4, ReplayEvent::Draw, 0, 0, 0, false, "");
  add(40, ReplayEvent::Text, 0, 0, 0, false, "Tester  two  spaces");
  // The event's frame equals the replay's frame count: the last frame may still carry input.
  add(90, ReplayEvent::Move, -1.6f, 0.999999f, 0, false, "");
  return r;
}

// The floats are compared with != and no tolerance, since a replay must push exactly the recorded
// values. The event counts are compared first, which keeps b.events[i] in range.
bool Same(const Replay& a, const Replay& b) {
  if (a.seed != b.seed || a.stepMs != b.stepMs || a.save != b.save || a.frames != b.frames ||
      a.events.size() != b.events.size())
    return false;
  for (size_t i = 0; i < a.events.size(); i++) {
    const ReplayEvent &x = a.events[i], &y = b.events[i];
    if (x.frame != y.frame || x.kind != y.kind || x.x != y.x || x.y != y.y || x.code != y.code || x.down != y.down ||
        x.text != y.text)
      return false;
  }
  return true;
}

}  // namespace

// Written and read back: every value exact (the pointer's floats too), a new game and a save
// start, typed text with its spaces, a frame drawn.
TEST(ReplayFile, RoundTripIsExact) {
  for (const char* save : {"task5.sav", ""}) {
    Replay r = Sample();
    r.save = save;
    const std::string text = WriteReplay(r);
    Replay back;
    std::string why;
    ASSERT_TRUE(ReadReplay(text, back, &why)) << why << "\n" << text;
    EXPECT_TRUE(Same(r, back)) << text;
    EXPECT_EQ(WriteReplay(back), text);
  }
  // The round trip alone would pass with any wording the writer and reader agree on; this pins the
  // text itself.
  EXPECT_NE(WriteReplay(Sample()).find("start save task5.sav\n"), std::string::npos);
}

// Damaged or hostile replays are refused with the line named, and leave an empty replay.
TEST(ReplayFile, DamagedTextIsRefusedWithItsLine) {
  const std::string head = "replay 1\nseed 1\nstep 33\nstart new\nframes 10\n";
  const struct {
    std::string text;
    const char* line;  // the start of the reason
  } cases[] = {
      {"", "line 0"},
      {head, "line 5: no \"end\""},
      {head + "end", "line 6: no line end"},
      {"replay 2\n", "line 1"},
      {"seed 1\n", "line 1"},
      {"replay 1\nseed 4294967296\n", "line 2"},
      {"replay 1\nseed -1\n", "line 2"},
      {"replay 1\nseed 1\nstep 0\n", "line 3"},
      {"replay 1\nseed 1\nstep 33\nstart save ../Profiles.dat\n", "line 4"},
      {"replay 1\nseed 1\nstep 33\nstart save /tmp/x.sav\n", "line 4"},
      {"replay 1\nseed 1\nstep 33\nstart save .hidden\n", "line 4"},
      {"replay 1\nseed 1\nstep 33\nstart new\nframes 1000001\n", "line 5"},
      {head + "move 11 0 0\nend\n", "line 6"},
      {head + "move 0 0 0\nend\n", "line 6"},
      {head + "move 5 nan 0\nend\n", "line 6"},
      {head + "move 5 1e30 0\nend\n", "line 6"},
      {head + "move 5 0x10 0\nend\n", "line 6"},
      {head + "key 5 28 down\nkey 4 28 up\nend\n", "line 7"},
      {head + "key 5 512 down\nend\n", "line 6"},
      {head + "button 5 5 down\nend\n", "line 6"},
      {head + "button 5 0 pressed\nend\n", "line 6"},
      {head + "text 5 \x01\nend\n", "line 6"},
      {head + "text 5 " + std::string(65, 'a') + "\nend\n", "line 6"},
      {head + "move 5  0 0\nend\n", "line 6"},
      {head + "jump 5\nend\n", "line 6"},
      {head + "draw 5 1\nend\n", "line 6"},
      {head + "draw 11\nend\n", "line 6"},
      {head + "end\nmove 5 0 0\n", "line 7"},
      {head + "end extra\n", "line 6"},
  };
  for (const auto& c : cases) {
    Replay r;
    std::string why;
    EXPECT_FALSE(ReadReplay(c.text, r, &why)) << c.text;
    // rfind with position 0 matches only at the start of the reason, so the line number must come
    // first.
    EXPECT_EQ(why.rfind(c.line, 0), 0u) << why << " for:\n" << c.text;
    // Many cases fail after valid lines: with frames 10 already read, frames must still be 0 here.
    EXPECT_TRUE(r.events.empty() && r.frames == 0 && r.save.empty());
  }
}

// The comparison names the first differing second with each field that differs, and a run
// shorter or longer than the committed trace.
TEST(TraceCompare, NamesTheFirstDifferingSecondAndItsFields) {
  const std::string committed =
      "f=31 s=1 screen=game cash=500 earn=0 boat=5,1,0/2\n"
      "f=61 s=2 screen=game cash=520 earn=20 boat=0,1,2/2\n"
      "f=91 s=3 screen=game cash=540 earn=40 boat=0,1,2/2\n";
  EXPECT_EQ(FirstTraceDifference(committed, committed), "");
  std::string now = committed;
  // Both strings are 23 characters long, so only the boat's first number changes and its ",1,2/2"
  // stays.
  now.replace(now.find("cash=520 earn=20 boat=0"), 23, "cash=521 earn=21 boat=4");
  // Second 3 differs too, but the expected report stops at second 2.
  now.replace(now.find("cash=540"), 8, "cash=541");
  EXPECT_EQ(FirstTraceDifference(committed, now),
            "second 2 (frame 61, line 2): cash 520 -> 521; earn 20 -> 21; boat 0,1,2/2 -> 4,1,2/2;");
  EXPECT_EQ(FirstTraceDifference("f=1 s=1 a=1\n", "f=1 s=1 a=1 b=2\n"), "second 1 (frame 1, line 1): b (none) -> 2;");
  // Cutting at the last "f=91" drops the whole third line and keeps the newline before it.
  EXPECT_EQ(FirstTraceDifference(committed, committed.substr(0, committed.rfind("f=91"))).rfind("the run ended", 0), 0u);
  EXPECT_EQ(FirstTraceDifference(committed.substr(0, committed.rfind("f=91")), committed).rfind("the run went on", 0),
            0u);
}
