#include "engine/core/memory.h"
#include "engine/core/map.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/str.h"
#include "text_helpers.h"

using namespace OE;

namespace {

// A create callback driven by a small record: counts its calls, fails for keys it is told to.
struct Maker {
  Int calls = 0;
  Int failFrom = 1 << 30;  // keys at or above this fail
  Map<Int, Str>* map = nullptr;
  Int askOwnKey = 0;       // when set, the callback asks the map for its own key ...
  Bool askOther = false;   // ... or for another key first
  Int otherKey = 0;
  void* ownKeyAnswer = reinterpret_cast<void*>(1);
  Bool lockHeld = false;
};

Bool MakeText(void* value, const void* key, void* user) {
  Maker& m = *static_cast<Maker*>(user);
  Int k = *static_cast<const Int*>(key);
  m.calls++;
  if (m.map) {
    m.lockHeld = m.map->section.ownedByCaller();
    if (m.askOwnKey) m.ownKeyAnswer = m.map->get(k);
    if (m.askOther) m.map->get(m.otherKey);
  }
  if (k >= m.failFrom) return false;
  *static_cast<Str*>(value) = Str(u"v") + k;
  return true;
}

std::vector<Int> OrderedKeys(Map<Int, Str>& map) {
  std::vector<Int> keys;
  for (Int i = 0; i < map.count; i++) keys.push_back(*static_cast<const Int*>(map.keyOf(map.order[i])));
  return keys;
}

}  // namespace

TEST(Map, FailedCreationInEachMode) {
  struct Case {
    Int mode;
    Bool gotValue;   // first get of a failing key
    Int countAfter;
    Int createCalls;  // after two gets of that key
  } cases[] = {
      {MAP_NULL_OR_EXIT, false, 0, 2},
      {MAP_NULL, false, 0, 2},
      {MAP_DUMMY, true, 1, 1},
      {MAP_FIND_ONLY, false, 0, 0},
      {MAP_NO_CREATE, true, 1, 0},
  };
  for (const Case& c : cases) {
    Maker maker;
    maker.failFrom = 0;
    Map<Int, Str> map(8, MakeText, MapCompareKeys<Int>, &maker);
    map.mode = c.mode;
    Str* first = map.get(5);
    EXPECT_EQ(first != nullptr, c.gotValue) << c.mode;
    EXPECT_EQ(map.count, c.countAfter) << c.mode;
    EXPECT_EQ(map.elements.count(), c.countAfter) << c.mode;
    Str* second = map.get(5);
    EXPECT_EQ(second, first) << c.mode;
    EXPECT_EQ(map.find(5), first) << c.mode;
    EXPECT_EQ(maker.calls, c.createCalls) << c.mode;
    if (first) {
      EXPECT_EQ(map.flags(map.order[0]), UInt(MAP_ELM_DUMMY));
      EXPECT_EQ(first->length, 0);  // a dummy holds a constructed, empty value
    }
  }
}

TEST(Map, CreatesOnceAndKeepsAddresses) {
  Maker maker;
  Map<Int, Str> map(4, MakeText, MapCompareKeys<Int>, &maker);
  Str* c = map.get(30);
  Str* a = map.get(10);
  Str* b = map.get(20);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(U(*a), u"v10");
  EXPECT_EQ(OrderedKeys(map), (std::vector<Int>{10, 20, 30}));
  // Many more keys: the pool grows in blocks, but values never move.
  for (Int k = 100; k > 40; k--) map.get(k);
  EXPECT_EQ(map.get(10), a);
  EXPECT_EQ(map.find(30), c);
  EXPECT_EQ(maker.calls, 63);
  EXPECT_EQ(map.count, 63);
  std::vector<Int> keys = OrderedKeys(map);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Mode 3 finds what exists and creates nothing.
  map.mode = MAP_FIND_ONLY;
  EXPECT_EQ(map.get(20), b);
  EXPECT_EQ(map.get(25), nullptr);
  EXPECT_EQ(maker.calls, 63);
  EXPECT_EQ(map.find(25), nullptr);
  EXPECT_EQ(map.Map<>::get(nullptr), nullptr);
  EXPECT_EQ(map.Map<>::operator()(nullptr), nullptr);  // null key: null even in mode 0
}

TEST(Map, RemoveAndDelete) {
  Int before = LiveAllocations();
  {
    Maker maker;
    Map<Int, Str> map(4, MakeText, MapCompareKeys<Int>, &maker);
    for (Int k : {3, 1, 2}) map.get(k);
    map.remove(0);  // pool position 0: key 3
    EXPECT_EQ(OrderedKeys(map), (std::vector<Int>{1, 2}));
    EXPECT_EQ(map.find(3), nullptr);
    map.remove(2);
    map.remove(-1);
    EXPECT_EQ(map.count, 2);
    map.del();
    EXPECT_EQ(map.count, 0);
    EXPECT_EQ(map.order, nullptr);
    EXPECT_EQ(map.find(1), nullptr);
    EXPECT_NE(map.get(7), nullptr);  // usable again after del
    EXPECT_EQ(map.count, 1);
  }
  EXPECT_EQ(LiveAllocations(), before);  // keys, values and the order array are freed
}

TEST(Map, CreateRunsUnderTheLockAndMayUseTheMap) {
  Maker maker;
  Map<Int, Str> map(4, MakeText, MapCompareKeys<Int>, &maker);
  maker.map = &map;
  maker.askOwnKey = 1;
  EXPECT_NE(map.get(5), nullptr);
  EXPECT_TRUE(maker.lockHeld);
  EXPECT_EQ(maker.ownKeyAnswer, nullptr);  // its own key is being created
  EXPECT_FALSE(map.section.ownedByCaller());

  // A failing create that first creates a smaller key: the dummy left in mode 2 still lies
  // at its sorted place.
  maker.askOwnKey = 0;
  maker.failFrom = 50;
  maker.askOther = true;
  map.mode = MAP_DUMMY;
  maker.otherKey = 0;
  EXPECT_NE(map.get(60), nullptr);
  maker.otherKey = -1;
  EXPECT_NE(map.get(55), nullptr);
  std::vector<Int> keys = OrderedKeys(map);
  EXPECT_EQ(keys, (std::vector<Int>{-1, 0, 5, 55, 60}));
  for (Int k : keys) EXPECT_NE(map.find(k), nullptr) << k;
}

TEST(Map, ConcurrentRequestsCreateOnce) {
  struct Slow {
    std::atomic<Int> calls{0};
  } slow;
  Map<Int, Int> map(
      8,
      [](void* value, const void* key, void* user) -> Bool {
        static_cast<Slow*>(user)->calls++;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        *static_cast<Int*>(value) = *static_cast<const Int*>(key) * 2;
        return true;
      },
      MapCompareKeys<Int>, &slow);
  std::vector<Int*> got(4, nullptr);
  std::vector<std::thread> threads;
  for (Int t = 0; t < 4; t++) threads.emplace_back([&, t] { got[size_t(t)] = map.get(21); });
  for (auto& th : threads) th.join();
  EXPECT_EQ(slow.calls.load(), 1);
  for (Int* p : got) {
    ASSERT_EQ(p, got[0]);
  }
  EXPECT_EQ(*got[0], 42);
}

TEST(MapDeathTest, OperatorEndsTheProgramInModeZero) {
  Maker maker;
  maker.failFrom = 0;
  Map<Int, Str> map(4, MakeText, MapCompareKeys<Int>, &maker);
  EXPECT_EXIT(map(9), testing::ExitedWithCode(255), "Can't create object in 'Map' from key");
  map.mode = MAP_NULL;
  EXPECT_EQ(map(9), nullptr);
}
