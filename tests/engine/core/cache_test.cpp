#include "engine/core/cache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/path_part.h"
#include "file_test_helpers.h"
#include "text_helpers.h"

using namespace OE;

namespace {

// A resource that counts its live objects and remembers the name it was loaded as.
struct Res {
  static inline std::atomic<int> live{0};
  Int value = 0;
  Str loadedAs;
  Res() { live++; }
  ~Res() { live--; }
};

// What the loader accepts and what it was asked for.
std::set<std::u16string> Loadable;
std::vector<std::u16string> Asked;

Bool LoadRes(void* r, Str name) {
  Asked.push_back(U(name));
  if (!Loadable.count(U(name))) return false;
  static_cast<Res*>(r)->loadedAs = name;
  static_cast<Res*>(r)->value = 7;
  return true;
}

struct CacheTest : testing::Test {
  TempFolder dir;
  Cache<Res> cache{8, LoadRes};
  std::u16string data;  // the data folder, ending with a slash

  void SetUp() override {
    Loadable.clear();
    Asked.clear();
    data = U(EngineName(dir.path + "/Data/"));
    SetDataFolder(Str(data.c_str()));
  }
  void TearDown() override { SetDataFolder(Str()); }

  std::u16string nameOf(const Res* r, const Char* path = nullptr) { return U(cache.name(r, path)); }
  Int refsOf(Int i) { return cache.elm(i).refs; }
};

}  // namespace

TEST_F(CacheTest, NamesAreKeptRelativeToTheDataFolder) {
  Loadable = {u"Img/a.gfx"};
  Res* a = cache.get(Str(u"Img/a.gfx"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cache.get(Str((data + u"Img/a.gfx").c_str())), a);
  EXPECT_EQ(cache.get(Str(u"IMG\\A.GFX")), a) << "paths compare without case, either slash";
  EXPECT_EQ(cache.elms(), 1);
  EXPECT_EQ(cache.count, 1);
  EXPECT_EQ(nameOf(a), u"Img/a.gfx");
  EXPECT_EQ(U(a->loadedAs), u"Img/a.gfx");

  // An absolute name inside the data folder is loaded by its relative name.
  Loadable = {u"Img/b.gfx"};
  Res* b = cache.get(Str((data + u"Img/b.gfx").c_str()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(nameOf(b), u"Img/b.gfx");
  EXPECT_EQ(cache.get(Str(u"img/b.gfx")), b);
  EXPECT_EQ(cache.get(Str()), nullptr);
}

TEST_F(CacheTest, AdditionalPathIsTriedFirst) {
  // The path's form fails to load, the name alone loads.
  Loadable = {u"a"};
  Res* a = cache.get(Str(u"a"), u"Sub");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Asked, (std::vector<std::u16string>{u"Sub\\a", u"a"}));
  EXPECT_EQ(nameOf(a), u"a");

  // The path's form loads; the path may be absolute inside the data folder.
  Loadable = {u"Sub\\b"};
  Asked.clear();
  Res* b = cache.get(Str(u"b"), (data + u"Sub").c_str());
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Asked, (std::vector<std::u16string>{u"Sub\\b"}));
  EXPECT_EQ(nameOf(b), u"Sub\\b");
  EXPECT_EQ(nameOf(b, u"Sub"), u"b");
  EXPECT_EQ(cache.get(Str(u"b"), u"Sub"), b);
  EXPECT_EQ(cache.get(Str(u"Sub/b")), b);
  EXPECT_EQ(cache.find(Str(u"b")), nullptr) << "the name alone is another resource";
  EXPECT_EQ(Asked.size(), 1u);

  // Neither loads: nothing is left behind.
  EXPECT_EQ(cache.get(Str(u"c"), u"Sub"), nullptr);
  EXPECT_EQ(cache.elms(), 2);
  EXPECT_EQ(cache.count, 2);
}

TEST_F(CacheTest, CountedAndPermanentReferences) {
  Loadable = {u"a", u"b", u"c"};
  int before = Res::live;
  Res* a = cache.get(Str(u"a"), nullptr, true);
  EXPECT_EQ(cache.get(Str(u"a"), nullptr, true), a);
  EXPECT_EQ(refsOf(0), 2);
  cache.decRef(a);
  EXPECT_EQ(Res::live, before + 1);
  cache.decRef(a);
  EXPECT_EQ(Res::live, before) << "destroyed by the second release";
  EXPECT_EQ(cache.elms(), 0);
  EXPECT_EQ(cache.count, 0);

  // Fetched once without counting: permanent, whatever follows.
  Res* b = cache.get(Str(u"b"), nullptr, true);
  EXPECT_EQ(cache.get(Str(u"b"), nullptr, false), b);
  for (int i = 0; i < 4; i++) cache.decRef(b);
  EXPECT_EQ(cache.find(Str(u"b"), nullptr, true), b);
  EXPECT_EQ(refsOf(0), CACHE_PERMANENT);
  cache.incRef(b);
  EXPECT_EQ(refsOf(0), CACHE_PERMANENT);

  // incRef and find with counting add references; addresses outside the cache change nothing.
  Res* c = cache.get(Str(u"c"), nullptr, true);
  cache.incRef(c);
  EXPECT_EQ(cache.find(Str(u"c"), nullptr, true), c);
  Res outside;
  cache.decRef(&outside);
  cache.decRef(nullptr);
  cache.incRef(&outside);
  EXPECT_EQ(refsOf(1), 3);
  EXPECT_EQ(cache.name(&outside), nullptr);
  for (int i = 0; i < 3; i++) cache.decRef(c);
  EXPECT_EQ(cache.elms(), 1);
  cache.decRef(c);  // a stale address: its slot is free now
  EXPECT_EQ(cache.elms(), 1);

  cache.del();
  EXPECT_EQ(Res::live, before + 1) << "only the local one is left";
  EXPECT_EQ(cache.count, 0);
}

TEST_F(CacheTest, CanDeleteMayKeepAnElementAtZero) {
  static Bool allow = false;
  cache.canDelete = [](void*) { return allow; };
  Loadable = {u"m"};
  Res* m = cache.get(Str(u"m"), nullptr, true);
  cache.decRef(m);
  EXPECT_EQ(cache.elms(), 1);
  EXPECT_EQ(refsOf(0), 0);
  cache.decRef(m);
  EXPECT_EQ(refsOf(0), 0) << "never wraps to the permanent value";
  EXPECT_EQ(cache.get(Str(u"m"), nullptr, true), m);
  EXPECT_EQ(refsOf(0), 1) << "counts from 1 again";
  EXPECT_EQ(Asked.size(), 1u);
  allow = true;
  cache.decRef(m);
  EXPECT_EQ(cache.elms(), 0);
}

TEST_F(CacheTest, BatchKeepsReleasedElementsUntilItsEnd) {
  Loadable = {u"a", u"b", u"B", u"c", u"d"};
  int before = Res::live;
  Res* a = cache.get(Str(u"a"), nullptr, true);
  Res* b = cache.get(Str(u"b"), nullptr, true);
  Res* c = cache.get(Str(u"c"), nullptr, true);
  a->value = 42;
  size_t asked = Asked.size();

  cache.beginBatch();
  cache.decRef(a);
  cache.decRef(b);
  EXPECT_EQ(cache.elms(), 3) << "released elements stay until the batch ends";
  EXPECT_EQ(cache.find(Str(u"a")), nullptr);
  EXPECT_EQ(cache.name(b), nullptr);
  cache.incRef(b);  // gone for everyone but get
  EXPECT_EQ(cache.find(Str(u"b")), nullptr);

  // The same name again: the element as it was, not loaded anew.
  EXPECT_EQ(cache.get(Str(u"a"), nullptr, true), a);
  EXPECT_EQ(a->value, 42);
  EXPECT_EQ(Asked.size(), asked);
  // Another letter case would be stored differently: a new element beside the released one.
  Res* big = cache.get(Str(u"B"), nullptr, true);
  ASSERT_NE(big, nullptr);
  EXPECT_NE(big, b);
  EXPECT_EQ(cache.find(Str(u"b")), big);
  EXPECT_EQ(cache.count, 4);

  cache.beginBatch();
  cache.endBatch();
  EXPECT_EQ(cache.elms(), 4) << "only the outermost end removes";
  cache.endBatch();
  EXPECT_EQ(cache.elms(), 3);
  EXPECT_EQ(cache.count, 3);
  EXPECT_EQ(Res::live, before + 3);
  EXPECT_EQ(cache.find(Str(u"A")), a);
  EXPECT_EQ(cache.find(Str(u"b")), big);
  EXPECT_EQ(cache.find(Str(u"C")), c);
  EXPECT_EQ(nameOf(big), u"B");

  // Outside a batch the last release destroys at once again.
  Res* d = cache.get(Str(u"d"), nullptr, true);
  cache.decRef(d);
  EXPECT_EQ(cache.elms(), 3);
  cache.endBatch();  // unmatched: nothing
  EXPECT_EQ(cache.elms(), 3);
}

namespace {

// A resource that holds a counted reference to another element of its cache.
struct Link {
  static inline Cache<Link>* table = nullptr;
  Link* next = nullptr;
  ~Link() {
    if (next) table->decRef(next);
  }
};

Bool LoadLink(void*, Str) { return true; }

}  // namespace

TEST(Cache, BatchEndRemovesWhatDestroyedElementsRelease) {
  Cache<Link> links(4, LoadLink);
  Link::table = &links;
  // A chain x -> y -> z, each held only by the one before it (and x by us).
  Link* x = links.get(Str(u"x"), nullptr, true);
  Link* y = links.get(Str(u"y"), nullptr, true);
  Link* z = links.get(Str(u"z"), nullptr, true);
  Link* w = links.get(Str(u"w"), nullptr, true);
  x->next = y;
  y->next = z;
  links.beginBatch();
  links.decRef(x);
  EXPECT_EQ(links.elms(), 4);
  links.endBatch();
  EXPECT_EQ(links.elms(), 1) << "the chain went in rounds";
  EXPECT_EQ(links.count, 1);
  EXPECT_EQ(links.find(Str(u"w")), w);
  Link::table = nullptr;
}

namespace {

// The names of the name order, first to last.
std::vector<std::u16string> OrderNames(const Cache<Res>& c) {
  std::vector<std::u16string> r;
  for (Int i = 0; i < c.count; i++) r.push_back(U(c.order[i]->name.data));
  return r;
}

// The same random gets, releases and finds on a hashed and a plain cache: names of a few
// letters in both cases, either separator (never two in a row), some ending with one. Every
// other step asks the hashed cache with a hash made by the caller, continued from a prefix of
// the name. With batches, both caches run the same batches of random length, and the name
// orders must be equal whenever no batch is open.
void CompareHashedWithPlain(bool batches) {
  Cache<Res> plain(8, [](void*, Str) { return true; });
  Cache<Res> hashed(8, [](void*, Str) { return true; });
  hashed.useHash();
  std::mt19937 random(5);
  const char16_t parts[] = u"aAbB/\\";
  std::vector<std::pair<Res*, Res*>> held;
  int batchLeft = 0;
  for (int step = 0; step < 4000; step++) {
    if (batches && !batchLeft) {
      if (step) {
        plain.endBatch();
        hashed.endBatch();
        ASSERT_EQ(OrderNames(plain), OrderNames(hashed)) << "after the batch ending at step " << step;
      }
      batchLeft = 1 + int(random() % 200);
      plain.beginBatch();
      hashed.beginBatch();
    }
    if (batches) batchLeft--;
    std::u16string name;
    for (int k = 0, n = 1 + int(random() % 5); k < n; k++) {
      char16_t c = parts[random() % 6];
      if (!(IsSeparator(c) && !name.empty() && IsSeparator(name.back()))) name += c;
    }
    Str key(name.c_str());
    const bool given = step % 2;
    const Int split = key.length / 2;
    const UInt hash = HashPathMore(HashPathMore(HASH_PATH_START, key.data, split), key.data + split, key.length - split);
    switch (random() % 4) {
      case 0:
      case 1: {
        Res* p = plain.get(key, nullptr, true);
        Res* h = given ? static_cast<Res*>(hashed.getHashed(key, hash, true)) : hashed.get(key, nullptr, true);
        ASSERT_EQ(U(plain.name(p)), U(hashed.name(h)));
        held.push_back({p, h});
        break;
      }
      case 2:
        if (!held.empty()) {
          size_t i = random() % held.size();
          plain.decRef(held[i].first);
          hashed.decRef(held[i].second);
          held.erase(held.begin() + long(i));
        }
        break;
      default: {
        Res* p = plain.find(key);
        Res* h = given ? static_cast<Res*>(hashed.findHashed(key, hash, false)) : hashed.find(key);
        ASSERT_EQ(p == nullptr, h == nullptr);
        if (p) {
          ASSERT_EQ(U(plain.name(p)), U(hashed.name(h)));
        }
      }
    }
    if (!batches) {
      ASSERT_EQ(plain.count, hashed.count);
    }
  }
  if (batches) {
    plain.endBatch();
    hashed.endBatch();
  }
  ASSERT_EQ(OrderNames(plain), OrderNames(hashed));
}

}  // namespace

TEST(Cache, HashedLookUpsFindWhatTheNameOrderFinds) { CompareHashedWithPlain(false); }

// A hashed batch keeps its new elements out of the name order until an order search or its
// end: the order must come out as the plain cache's, released elements gone.
TEST(Cache, HashedBatchesLeaveTheNameOrderOfAPlainCache) { CompareHashedWithPlain(true); }

TEST_F(CacheTest, FailureModes) {
  // Mode 1 (and 0 for get): null, nothing kept.
  cache.mode = CACHE_NULL;
  EXPECT_EQ(cache.get(Str(u"x")), nullptr);
  EXPECT_EQ(cache.elms(), 0);

  // Mode 2: a dummy, named after the path's form when that file exists.
  mkdir((dir.path + "/Data").c_str(), 0755);
  mkdir((dir.path + "/Data/Sub").c_str(), 0755);
  WriteBytes(dir.path + "/Data/Sub/y", {});
  cache.mode = CACHE_DUMMY;
  Res* x = cache.get(Str(u"x"), u"Sub");
  Res* y = cache.get(Str(u"y"), u"Sub");
  ASSERT_NE(x, nullptr);
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(nameOf(x), u"x");
  EXPECT_EQ(nameOf(y), u"Sub\\y");
  EXPECT_EQ(cache.elm(0).flags, CACHE_ELM_DUMMY);
  EXPECT_EQ(x->value, 0) << "default-constructed";
  EXPECT_EQ(cache.find(Str(u"x")), x) << "find returns dummies too";

  // Mode 3: only finds.
  cache.mode = CACHE_FIND;
  Loadable = {u"z"};
  Asked.clear();
  EXPECT_EQ(cache.get(Str(u"z")), nullptr);
  EXPECT_EQ(cache.get(Str(u"x")), x);
  EXPECT_TRUE(Asked.empty());

  // Mode 4: creates without loading.
  cache.mode = CACHE_NO_LOAD;
  Res* z = cache.get(Str(u"z"));
  ASSERT_NE(z, nullptr);
  EXPECT_TRUE(Asked.empty());
  EXPECT_EQ(z->value, 0);
  EXPECT_EQ(cache.elm(2).flags, CACHE_ELM_DUMMY);

  // find never loads.
  cache.mode = CACHE_EXIT;
  Loadable = {u"w"};
  EXPECT_EQ(cache.find(Str(u"w")), nullptr);
  EXPECT_TRUE(Asked.empty());
}

namespace {

Cache<Res>* Nested = nullptr;
Res* SeenSelf = reinterpret_cast<Res*>(1);
Res* SeenInner = nullptr;

Bool LoadNested(void* r, Str name) {
  if (U(name) == u"outer") {
    SeenSelf = Nested->get(Str(u"outer"));
    EXPECT_EQ(Nested->find(Str(u"outer")), nullptr);
    SeenInner = Nested->get(Str(u"inner"), nullptr, true);
  }
  static_cast<Res*>(r)->loadedAs = name;
  return true;
}

Bool LoadWithUser(void* r, Str name, void* user) {
  static_cast<Res*>(r)->value = *static_cast<Int*>(user);
  static_cast<Res*>(r)->loadedAs = name;
  return true;
}

}  // namespace

TEST(Cache, LoaderAskingItsOwnCache) {
  Cache<Res> cache(4, LoadNested);
  Nested = &cache;
  Res* outer = cache.get(Str(u"outer"));
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(SeenSelf, nullptr) << "the name being loaded gives null";
  ASSERT_NE(SeenInner, nullptr);
  EXPECT_EQ(U(SeenInner->loadedAs), u"inner");
  EXPECT_EQ(cache.find(Str(u"inner")), SeenInner);
  EXPECT_EQ(cache.count, 2);

  Int user = 42;
  cache.setLoadUser(LoadWithUser, &user);
  EXPECT_EQ(cache.load, nullptr);
  Res* u = cache.get(Str(u"u"));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(u->value, 42);
}

TEST(CacheDeathTest, RequireOfAMissingResourceEndsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    Int language;
    const Char* path;
    const char* text;
  } cases[] = {
      {9, nullptr, "Can't load \"Img/none.gfx\"\n"},
      {9, u"Gui", "Can't load \"Img/none.gfx\"\nAdditional path \"Gui\"\n"},
      {21, nullptr, "Nie można wczytać \"Img/none.gfx\"\n"},
      {21, u"Gui", "Nie można wczytać \"Img/none.gfx\"\nDodatkowa ścieżka \"Gui\"\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          TheApp.language = c.language;
          Cache<Res> cache(4, LoadRes);
          cache.require(Str(u"Img/none.gfx"), c.path);
        },
        testing::ExitedWithCode(255), c.text);
  }
  // Other modes, and empty names, give null.
  Cache<Res> cache(4, LoadRes);
  EXPECT_EQ(cache.require(Str()), nullptr);
  cache.mode = CACHE_NULL;
  EXPECT_EQ(cache.require(Str(u"Img/none.gfx")), nullptr);
}

namespace {

Bool LoadWithoutDisplayLock(void* r, Str name) {
  // The display lock is free here: another thread can take it while this one loads.
  EXPECT_FALSE(D.lock.ownedByCaller());
  std::thread other([] { DisplayLocker hold; });
  other.join();
  static_cast<Res*>(r)->loadedAs = name;
  return true;
}

}  // namespace

TEST(Cache, DisplayLockIsGivenUpAndTakenBackToTheSameDepth) {
  Cache<Res> cache(4, LoadWithoutDisplayLock);
  D.lock.enter();
  D.lock.enter();
  Res* r = cache.get(Str(u"r"), nullptr, true);
  ASSERT_NE(r, nullptr);
  cache.decRef(r);

  // A walk between lock and unlock, nested.
  cache.lock();
  EXPECT_FALSE(D.lock.ownedByCaller());
  EXPECT_EQ(cache.relockDisplay, 2);
  cache.lock();
  EXPECT_NE(cache.get(Str(u"s")), nullptr);
  cache.unlock();
  EXPECT_FALSE(D.lock.ownedByCaller()) << "the inner unlock keeps the record";
  EXPECT_EQ(cache.relockDisplay, 2);
  cache.unlock();
  EXPECT_EQ(cache.relockDisplay, 0);
  ASSERT_TRUE(D.lock.ownedByCaller());
  D.lock.leave();
  ASSERT_TRUE(D.lock.ownedByCaller());
  D.lock.leave();
  EXPECT_FALSE(D.lock.ownedByCaller());

  // Without the display lock nothing is taken back.
  cache.lock();
  cache.unlock();
  EXPECT_FALSE(D.lock.ownedByCaller());
}

namespace {

Bool LoadUnderDisplayLock(void* r, Str name) {
  DisplayLocker hold;  // as a texture is created
  static_cast<Res*>(r)->loadedAs = name;
  return true;
}

}  // namespace

TEST(Cache, ThreadsHoldingTheDisplayLockShareACache) {
  Cache<Res> cache(4, LoadUnderDisplayLock);
  int before = Res::live;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([&cache, t] {
      const Char* names[] = {u"a", u"b", u"c", u"d", u"e"};
      for (int i = 0; i < 1500; i++) {
        Bool display = (i + t) % 2 == 0;
        if (display) D.lock.enter();
        Res* r = cache.get(Str(names[(i * 7 + t) % 5]), nullptr, true);
        EXPECT_NE(r, nullptr);
        cache.decRef(r);
        if (display) {
          EXPECT_TRUE(D.lock.ownedByCaller());
          D.lock.leave();
        }
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(cache.elms(), 0);
  EXPECT_EQ(Res::live, before);
}

// A thread between lock and unlock counts references without taking the lock again, and
// finds elements by address across many blocks; other threads wait for the unlock.
TEST(Cache, ReferencesCountedUnderAHeldLockAcrossManyBlocks) {
  Cache<Res> cache(4, [](void* r, Str name) {
    static_cast<Res*>(r)->loadedAs = name;
    return true;
  });
  cache.useHash();
  int before = Res::live;
  std::vector<Res*> all;
  for (int i = 0; i < 600; i++) all.push_back(cache.get(Str(std::to_string(i).c_str()), nullptr, true));
  std::mt19937 random(3);
  std::vector<Res*> order = all;
  std::shuffle(order.begin(), order.end(), random);

  std::atomic<bool> otherDone{false};
  cache.lock();
  std::thread other([&cache, &otherDone] {
    cache.find(Str(u"0"));
    otherDone = true;
  });
  // Every other one counted as an element known to be the cache's own.
  for (size_t i = 0; i < order.size(); i++) i % 2 ? cache.incRefElement(order[i]) : cache.incRef(order[i]);
  Res outside;
  cache.incRef(&outside);
  cache.decRef(&outside);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(otherDone) << "the other thread waits for the unlock";
  for (Int i = 0; i < cache.elms(); i++) ASSERT_EQ(cache.elm(i).refs, 2) << i;
  std::shuffle(order.begin(), order.end(), random);
  for (size_t i = 0; i < order.size(); i++) i % 2 ? cache.decRefElement(order[i]) : cache.decRef(order[i]);
  for (Res* r : all) EXPECT_EQ(U(cache.name(r)), U(r->loadedAs));
  for (Res* r : order) cache.decRefElement(r);
  EXPECT_EQ(cache.elms(), 0);
  cache.unlock();
  other.join();
  EXPECT_TRUE(otherDone);
  EXPECT_EQ(Res::live, before + 1) << "only the local one is left";
}
