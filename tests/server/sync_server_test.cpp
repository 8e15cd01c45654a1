#include "server/sync_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/compress.h"
#include "server/sync_session.h"
#include "server/sync_store.h"
#include "server_process.h"
#include "tests/support/cpu_time.h"

using namespace OE;
using namespace OE::Edit;
using Bytes = std::vector<Byte>;

namespace {

std::u16string U(const Str& s) { return s.data ? std::u16string(s.data) : std::u16string(); }

DateTime Date(Int y, Byte mo, Byte d, Byte h, Byte mi, Byte s) {
  DateTime t;
  t.year = y;
  t.month = mo;
  t.day = d;
  t.hour = h;
  t.minute = mi;
  t.second = s;
  return t;
}

struct Memory {
  File f;
  explicit Memory(const std::string& text) {
    f.openGrowingMemory(4096, nullptr);
    f.put(text.data(), Int(text.size()));
    f.seek(0);
  }
};

std::string Rest(File& f) {
  std::string s(size_t(f.left()), '\0');
  f.get(s.data(), Int(s.size()));
  return s;
}

// Opens count editors on the server and runs each one's work on a thread of its own, all let
// go at once; the count of works that succeeded (-1 when an editor could not open).
int AtOnce(const ServerProcess& server, int count, const std::function<bool(SyncClient&, int)>& work) {
  std::vector<std::unique_ptr<SyncClient>> editors;
  for (int i = 0; i < count; i++) {
    editors.push_back(std::make_unique<SyncClient>());
    if (!editors.back()->open(server)) return -1;
  }
  std::atomic<int> waiting{count}, done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < count; i++)
    threads.emplace_back([&, i] {
      waiting--;
      while (waiting.load() > 0) std::this_thread::yield();
      if (work(*editors[size_t(i)], i)) done++;
    });
  for (std::thread& t : threads) t.join();
  return done;
}

struct Server : testing::Test {
  TempFolder dir;
  std::string store = dir / "store";
  ServerProcess server;
  SyncClient client;

  void start(std::vector<std::string> args = {}) {
    ASSERT_TRUE(server.start(store, dir / "server.log", args)) << server.log();
    ASSERT_TRUE(client.open(server));
  }

  void sendFile(const char16_t* path, const std::string& data, const DateTime& modified, UInt method = 0) {
    Memory m(data);
    ASSERT_TRUE(SyncSendFileCompressed(client.c, path, &m.f, 1, 0, modified, method, 1));
  }

  // The reply to a get (14) or get version (15): present, and the unpacked data.
  bool get(const char16_t* path, std::string& data, DateTime* modified = nullptr, const DateTime* version = nullptr) {
    data.clear();
    EXPECT_TRUE(version ? SyncRequestFileVersion(client.c, path, *version) : SyncRequestFile(client.c, path));
    EXPECT_EQ(client.reply(), SYNC_FILE);
    Str got;
    Byte present = 0, compressed = 0;
    DateTime t;
    EXPECT_TRUE(SyncReadFile(client.c.message, got, present, compressed, t));
    EXPECT_EQ(U(got), std::u16string(path));
    if (modified) *modified = t;
    if (compressed) {
      File raw;
      raw.openGrowingMemory(4096, nullptr);
      EXPECT_TRUE(Decompress(client.c.message, raw));
      raw.seek(0);
      data = Rest(raw);
    } else {
      data = Rest(client.c.message);
    }
    return present;
  }

  Byte list(const char16_t* folder, _Memc<SyncListEntry>& entries) {
    EXPECT_TRUE(SyncRequestList(client.c, folder));
    EXPECT_EQ(client.reply(), SYNC_LIST);
    Str echoed;
    Byte present = 9;
    EXPECT_TRUE(SyncReadList(client.c.message, echoed, present, entries));
    EXPECT_EQ(U(echoed), std::u16string(folder));
    return present;
  }

  Byte check(const char16_t* folder) {
    EXPECT_TRUE(SyncRequestFolderCheck(client.c, folder));
    EXPECT_EQ(client.reply(), SYNC_CHECK_RESULT);
    Str echoed;
    Byte exists = 9;
    EXPECT_TRUE(SyncReadCheckResult(client.c.message, echoed, exists));
    EXPECT_EQ(U(echoed), std::u16string(folder));
    return exists;
  }
};

}  // namespace

TEST_F(Server, KeepsEveryVersionAndAnswersEachRequest) {
  start();
  DateTime m1 = Date(2026, 1, 2, 3, 4, 5), m2 = Date(2026, 1, 2, 3, 4, 9);
  EXPECT_EQ(check(u"W\\Edit"), 0);
  std::string data;
  EXPECT_FALSE(get(u"W\\Edit\\Settings", data));
  _Memc<SyncListEntry> entries;
  EXPECT_EQ(list(u"W\\Edit\\Area", entries), 0);
  EXPECT_EQ(entries.count, 0);

  // Two versions within the same second, one raw and one LZMA-packed (kept as sent).
  sendFile(u"W\\Edit\\Area\\0,0", "first", m1);
  std::string second(3000, 'z');
  sendFile(u"W/Edit/Area/0,0", second, m2, COMPRESS_LZMA);
  sendFile(u"W\\Edit\\Area\\1,-2", "other", m1);
  sendFile(u"W\\Edit\\Settings", "settings", m1);

  EXPECT_EQ(check(u"W\\Edit"), 1);
  EXPECT_EQ(check(u"w\\EDIT\\area"), 1);  // names match without case
  EXPECT_EQ(check(u""), 1);               // the top folder
  EXPECT_EQ(check(u"W\\Edit\\Settings"), 0);  // a file is no folder
  DateTime t;
  ASSERT_TRUE(get(u"W\\Edit\\Area\\0,0", data, &t));
  EXPECT_EQ(data, second);
  EXPECT_EQ(Compare(t, m2), 0);

  // The list: one entry per file with its newest version, one per sub-folder.
  ASSERT_EQ(list(u"W\\Edit\\Area", entries), 1);
  ASSERT_EQ(entries.count, 2);
  EXPECT_EQ(U(entries[0].name), u"0,0");
  EXPECT_EQ(entries[0].kind, SYNC_KIND_FILE);
  EXPECT_EQ(Compare(entries[0].version.modified, m2), 0);
  EXPECT_EQ(entries[0].version.flag, 0);
  EXPECT_EQ(Bytes(entries[0].version.data, entries[0].version.data + 40), Bytes(40, 0));
  EXPECT_EQ(U(entries[1].name), u"1,-2");
  ASSERT_EQ(list(u"W\\Edit", entries), 1);
  ASSERT_EQ(entries.count, 2);
  EXPECT_EQ(U(entries[0].name), u"Area");
  EXPECT_EQ(entries[0].kind, SYNC_KIND_FOLDER);
  EXPECT_EQ(U(entries[1].name), u"Settings");

  // The history: every version, newest first per name; a version time is never ahead of the
  // clock, so two versions of one second share it.
  ASSERT_EQ(list(u"W\\Edit\\Area|versions", entries), 1);
  ASSERT_EQ(entries.count, 3);
  EXPECT_EQ(U(entries[0].name), u"0,0");
  EXPECT_EQ(U(entries[1].name), u"0,0");
  EXPECT_EQ(Compare(entries[0].version.modified, m2), 0);
  EXPECT_EQ(Compare(entries[1].version.modified, m1), 0);
  DateTime newer = entries[0].version.versionTime, older = entries[1].version.versionTime;
  EXPECT_GE(newer.toUnixTime(), older.toUnixTime());
  DateTime now;
  now.setNowUTC();
  EXPECT_LE(std::llabs(older.toUnixTime() - now.toUnixTime()), 60);
  EXPECT_LE(newer.toUnixTime(), now.toUnixTime());

  // Get version: the newest not later than the time asked for; none before the first.
  ASSERT_TRUE(get(u"W\\Edit\\Area\\0,0", data, &t, &older));
  EXPECT_EQ(data, Compare(newer, older) == 0 ? second : std::string("first"));
  ASSERT_TRUE(get(u"W\\Edit\\Area\\0,0", data, &t, &newer));
  EXPECT_EQ(data, second);
  DateTime later = newer;
  later.addDay();
  ASSERT_TRUE(get(u"W\\Edit\\Area\\0,0", data, &t, &later));
  EXPECT_EQ(data, second);
  DateTime before = older;
  before.year -= 1;
  EXPECT_FALSE(get(u"W\\Edit\\Area\\0,0", data, &t, &before));
  DateTime zero;
  EXPECT_FALSE(get(u"W\\Edit\\Area\\0,0", data, &t, &zero));

  // The versions lie in the store as documented.
  EXPECT_TRUE(std::filesystem::is_regular_file(store + "/d_W/d_Edit/d_Area/f_0,0/0000000002.ver"));
}

// Names match without case in Latin, Greek and Cyrillic, each stored under the spelling first
// sent: an upload in another case is a new version of the same file, found in any case; other
// scripts' letters match only as sent.
TEST_F(Server, NamesMatchWithoutCaseInLatinGreekAndCyrillic) {
  start();
  struct Case {
    const char16_t* sent;
    const char16_t* other;
    bool same;
  };
  const Case cases[] = {
      {u"W\\\u041a\u0430\u0440\u0442\u0430", u"w\\\u043a\u0410\u0420\u0422\u0410", true},  // Карта, кАРТА
      {u"W\\\u0401\u0436", u"w\\\u0451\u0416", true},                                   // Ёж, ёЖ
      {u"W\\\u03c7\u03ac\u03c1\u03c4\u03b7\u03c2", u"W\\\u03a7\u0386\u03a1\u03a4\u0397\u03a3", true},  // χάρτης, ΧΆΡΤΗΣ
      {u"W\\\u00d0\u00fe\u00df", u"W\\\u00f0\u00de\u1e9e", true},                       // Ðþß, ðÞẞ
      {u"W\\\u0141\u00f3d\u017a", u"W\\\u0142\u00d3D\u0179", true},                      // Łódź, łÓDŹ
      {u"W\\\u0531", u"W\\\u0561", false},                                                // Armenian Ա, ա
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(NarrowStr(k.other).data);
    sendFile(k.sent, "first", Date(2026, 1, 1, 0, 0, 1));
    std::string data;
    EXPECT_EQ(get(k.other, data), k.same);
    if (k.same) {
      EXPECT_EQ(data, "first");
    }
    sendFile(k.other, "second", Date(2026, 1, 1, 0, 0, 2));
    ASSERT_TRUE(get(k.sent, data));
    EXPECT_EQ(data, k.same ? "second" : "first");
  }
  // One file each (two for the Armenian letters), listed under the name first sent, readable in
  // the store as sent.
  _Memc<SyncListEntry> entries;
  ASSERT_EQ(list(u"W", entries), 1);
  std::set<std::u16string> names;
  for (Int i = 0; i < entries.count; i++) names.insert(U(entries[i].name));
  std::set<std::u16string> expected;
  for (const Case& k : cases) {
    expected.insert(std::u16string(k.sent).substr(2));
    if (!k.same) expected.insert(std::u16string(k.other).substr(2));
  }
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(std::filesystem::is_directory(store + "/d_W/f_\u041a\u0430\u0440\u0442\u0430"));
  ASSERT_EQ(list(u"W|versions", entries), 1);
  EXPECT_EQ(entries.count, 12);
}

TEST_F(Server, MergesFileSetsByUidAndTime) {
  start();
  const char16_t* set = u"W\\Edit\\Global\\Waypoint.pak";
  const char16_t* A = u"0000000000000000000000000000000A";
  const char16_t* B = u"0000000000000000000000000000000B";
  const char16_t* C = u"0000000000000000000000000000000C";
  DateTime t1 = Date(2026, 3, 1, 0, 0, 1), t2 = Date(2026, 3, 2, 0, 0, 1), t3 = Date(2026, 3, 3, 0, 0, 1);

  // A client pak, sent whole as a file set.
  auto sendSet = [&](std::vector<std::tuple<const char16_t*, std::string, DateTime>> items) {
    Memb<PakFileUpdate> records(8);
    _Memc<Str> names;
    for (auto& [name, data, time] : items) {
      PakFileUpdate& r = *records.addNew();
      r.name = name;
      r.modified = time;
      r.data.openGrowingMemory(64, nullptr);
      r.data.put(data.data(), Int(data.size()));
      names.add(Str(name));
    }
    Pak pak;
    Bool written = false;
    pak.create(records, Str((dir / "client.pak").c_str()), 0, nullptr, &written);
    ASSERT_TRUE(written);
    ASSERT_TRUE(SyncSendFileSet(names, client.c, set, 1, pak));
  };
  auto info = [&](Pak& header, DateTime& changed) {
    EXPECT_TRUE(SyncRequestSetInfo(client.c, set));
    EXPECT_EQ(client.reply(), SYNC_SET_INFO);
    Str name;
    Byte present = 9;
    EXPECT_TRUE(SyncReadSetInfo(client.c.message, name, present, changed, header));
    EXPECT_EQ(U(name), std::u16string(set));
    return present;
  };
  auto fetch = [&](_Memc<Str> names, Memb<PakFileUpdate>& records) {
    EXPECT_TRUE(SyncRequestFileSet(client.c, set, names));
    EXPECT_EQ(client.reply(), SYNC_FILE_SET);
    Str name;
    Byte present = 9;
    EXPECT_TRUE(SyncReadFileSet(client.c.message, name, records, present));
    return present;
  };

  Pak header;
  DateTime changed;
  EXPECT_EQ(info(header, changed), 0);
  Memb<PakFileUpdate> records(8);
  _Memc<Str> all;
  all.add(Str(A));
  EXPECT_EQ(fetch(all, records), 0);

  sendSet({{A, "lion", t2}, {B, "", t1}, {u"not-a-uid", "x", t3}});  // B: a removal
  ASSERT_EQ(info(header, changed), 1);
  EXPECT_EQ(header.files.count, 2);  // the other name is not merged
  EXPECT_NE(header.find(A), nullptr);
  EXPECT_NE(header.find(B), nullptr);
  DateTime now;
  now.setNowUTC();
  EXPECT_LE(std::llabs(changed.toUnixTime() - now.toUnixTime()), 60);

  // The header is the stored pak's own, byte for byte, without the entries' data.
  ASSERT_TRUE(SyncRequestSetInfo(client.c, set));
  ASSERT_EQ(client.reply(), SYNC_SET_INFO);
  Str echoed;
  ASSERT_TRUE(SyncReadStr(client.c.message, echoed));
  client.c.message.skip(1 + 9);
  std::string head = Rest(client.c.message);
  std::ifstream disk(store + "/d_W/d_Edit/d_Global/s_Waypoint.pak", std::ios::binary);
  std::string whole((std::istreambuf_iterator<char>(disk)), std::istreambuf_iterator<char>());
  EXPECT_EQ(whole.substr(0, head.size()), head);
  EXPECT_EQ(whole.size(), head.size() + 4);  // "lion"

  // An older A loses, a newer B replaces the removal, C is added; names match without case.
  sendSet({{u"0000000000000000000000000000000a", "old lion", t1}, {B, "zebra", t3}, {C, "", t3}});
  all.add(Str(B));
  all.add(Str(C));
  all.add(Str(u"0000000000000000000000000000000D"));
  ASSERT_EQ(fetch(all, records), 1);
  ASSERT_EQ(records.count, 4);
  EXPECT_EQ(records[0].mode, 1);
  EXPECT_EQ(Rest(records[0].data), "lion");
  EXPECT_EQ(Compare(records[0].modified, t2), 0);
  EXPECT_EQ(Rest(records[1].data), "zebra");
  EXPECT_EQ(records[2].mode, 1);  // the removal is kept and passed on
  EXPECT_EQ(records[2].data.size, 0u);
  EXPECT_EQ(Compare(records[2].modified, t3), 0);
  EXPECT_EQ(records[3].mode, 0);  // no such entry

  // A newer removal of A wins over its data.
  sendSet({{A, "", t3}});
  _Memc<Str> justA;
  justA.add(Str(A));
  ASSERT_EQ(fetch(justA, records), 1);
  EXPECT_EQ(records[0].data.size, 0u);
  EXPECT_EQ(Compare(records[0].modified, t3), 0);
  ASSERT_EQ(info(header, changed), 1);
  EXPECT_EQ(header.files.count, 3);
}

// Merging takes time in proportion to the records, not to their square: two file sets of 80,000
// records each (the second over half of the first's names) are merged within a few seconds
// each, and the set then holds each name's winner: the latest time, the first of equal times,
// an older record never over a newer stored one.
TEST_F(Server, LargeFileSetsMergeInTimeAndKeepEachNamesWinner) {
  start({"--max-message", "16777216"});
  const int N = 80000;
  auto name = [](int k, bool lower = false) {
    char hex[40];
    std::snprintf(hex, sizeof hex, lower ? "%016llx%016llx" : "%016llX%016llX",
                  static_cast<unsigned long long>(0x9E3779B97F4A7C15ull * unsigned(k + 1)),
                  static_cast<unsigned long long>(k));
    return std::string(hex);
  };
  using Winners = std::map<std::string, std::pair<DateTime, std::string>>;  // by the upper-case name
  Winners stored;
  // One file set of count names from first; even names at evenDay, odd ones at oddDay. Every
  // tenth name comes three times: at its time, an hour later in lower case, and at that later
  // time again (which loses to the first of that time). The server's CPU time until the merge
  // was done (a busy machine stretches the wall time, not the work).
  auto send = [&](int first, int count, Byte evenDay, Byte oddDay, const std::string& tag) {
    Bytes m = {SYNC_FILE_SET, 1, 0, 0, 0, 'G', 1};
    auto put = [&](const Bytes& b) { m.insert(m.end(), b.begin(), b.end()); };
    const int items = count + count / 10 * 2;
    put({Byte(items), Byte(items >> 8), Byte(items >> 16), 0});
    Winners sent;
    auto item = [&](const std::string& n, const DateTime& t, const std::string& data) {
      put({Byte(n.size()), 0, 0, 0});
      put(Bytes(n.begin(), n.end()));
      put({1, Byte(data.size()), 0, 0, 0});
      put({t.second, t.minute, t.hour, t.day, t.month, Byte(t.year), Byte(t.year >> 8), 0, 0});
      put(Bytes(data.begin(), data.end()));
      std::string key = n;
      for (char& c : key) c = char(std::toupper(c));
      auto at = sent.find(key);
      if (at == sent.end() || Compare(t, at->second.first) > 0) sent[key] = {t, data};
    };
    for (int k = first; k < first + count; k++) {
      const DateTime t = Date(2026, 3, k % 2 ? oddDay : evenDay, 1, 0, 0);
      item(name(k), t, tag + std::to_string(k));
      if (k % 10 == 0) {
        DateTime later = t;
        later.hour = 2;
        item(name(k, true), later, tag + "later");
        item(name(k), later, tag + "same time, second");
      }
    }
    for (auto& [key, w] : sent) {
      auto at = stored.find(key);
      if (at == stored.end() || Compare(w.first, at->second.first) > 0) stored[key] = w;
    }
    const auto begun = TestSupport::ProcessCpuTime(server.pid);
    File f;
    f.openGrowingMemory(65536, nullptr);
    f.put(m.data(), Int(m.size()));
    f.seek(0);
    // Streamed in chunks, as the editor sends a set.
    EXPECT_TRUE(client.c.sendSize(UInt(m.size()), false));
    while (f.left()) EXPECT_TRUE(client.c.sendChunk(f, Int(std::min<ULong>(f.left(), 65536)), true));
    EXPECT_TRUE(client.c.sendEnd(true));
    EXPECT_EQ(check(u""), 1);
    return std::chrono::duration<double>(TestSupport::ProcessCpuTime(server.pid) - begun).count();
  };
  // A few seconds of CPU; the sanitizers' builds run several times slower (squared, it took minutes).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const double bound = 30.0;
#else
  const double bound = 5.0;
#endif
  const double first = send(0, N, 3, 3, "a");
  EXPECT_GT(first, 0.0) << "the server's CPU time was not read";
  EXPECT_LT(first, bound);
  // Half over the stored names: the even ones later than stored, the odd ones earlier.
  EXPECT_LT(send(N / 2, N, 5, 1, "b"), bound);

  // Every name's winner, fetched in two requests.
  std::vector<std::string> names;
  for (auto& [n, w] : stored) names.push_back(n);
  ASSERT_EQ(names.size(), size_t(N + N / 2));
  size_t checked = 0;
  for (size_t from = 0; from < names.size(); from += 60000) {
    _Memc<Str> asked;
    for (size_t k = from; k < std::min(names.size(), from + 60000); k++) asked.add(Str(names[k].c_str()));
    ASSERT_TRUE(SyncRequestFileSet(client.c, u"G", asked));
    ASSERT_EQ(client.reply(), SYNC_FILE_SET);
    Str set;
    Byte present = 0;
    Memb<PakFileUpdate> records(1024);
    ASSERT_TRUE(SyncReadFileSet(client.c.message, set, records, present));
    ASSERT_EQ(records.count, asked.count);
    for (Int k = 0; k < records.count; k++) {
      const auto& w = stored[names[from + size_t(k)]];
      ASSERT_EQ(Rest(records[k].data), w.second) << names[from + size_t(k)];
      ASSERT_EQ(Compare(records[k].modified, w.first), 0);
      checked++;
    }
  }
  EXPECT_EQ(checked, names.size());
}

namespace {

// A version file as the store writes it: the 34-byte head, then the data.
void PutVersion(const std::string& path, const DateTime& versionTime, const DateTime& modified, const std::string& data) {
  Byte head[34] = {'O', 'E', 'S', 'V', 1};
  for (const auto& [at, t] : {std::pair<int, DateTime>{8, versionTime}, {17, modified}}) {
    const Byte d[9] = {t.second, t.minute, t.hour, t.day, t.month, Byte(t.year), Byte(t.year >> 8), 0, 0};
    std::memcpy(head + at, d, 9);
  }
  head[26] = Byte(data.size());
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(head), sizeof head);
  f << data;
}

// The read calls the program made so far.
long ReadCalls(const ServerProcess& server) {
  std::ifstream f("/proc/" + std::to_string(server.pid) + "/io");
  std::string key;
  long value = -1;
  while (f >> key >> value)
    if (key == "syscr:") return value;
  return -1;
}

}  // namespace

// A plain list reads one version head per file, however long the files' histories; the history
// reply is sent as it is read and refused, with the reason, when it would pass the message limit.
TEST_F(Server, APlainListReadsOnlyTheNewestVersionOfEachFile) {
  const int FILES = 100, VERSIONS = 100;
  const std::string area = store + "/d_W/d_Area";
  for (int f = 0; f < FILES; f++) {
    const std::string folder = area + "/f_" + std::to_string(f) + ",0";
    std::filesystem::create_directories(folder);
    for (int v = 1; v <= VERSIONS; v++) {
      char name[32];
      std::snprintf(name, sizeof name, "/%010d.ver", v);
      PutVersion(folder + name, Date(2026, 1, 1, 0, Byte(v / 60), Byte(v % 60)), Date(2025, 1, Byte(1 + f % 28), 0, 0, Byte(v % 60)),
                 "v" + std::to_string(v));
    }
  }
  // The newest version of file 7 is damaged: the one before it is listed.
  std::filesystem::resize_file(area + "/f_7,0/0000000100.ver", 20);
  start();
  _Memc<SyncListEntry> entries;
  ASSERT_EQ(check(u"W\\Area"), 1);
  const long before = ReadCalls(server);
  ASSERT_GE(before, 0);
  ASSERT_EQ(list(u"W\\Area", entries), 1);
  const long reads = ReadCalls(server) - before;
  EXPECT_LT(reads, 3 * FILES) << "read calls for one plain list";
  ASSERT_EQ(entries.count, FILES);
  for (Int i = 0; i < entries.count; i++) {
    const int f = std::stoi(std::string(NarrowStr(entries[i].name).data));
    const int newest = f == 7 ? VERSIONS - 1 : VERSIONS;
    EXPECT_EQ(Compare(entries[i].version.modified, Date(2025, 1, Byte(1 + f % 28), 0, 0, Byte(newest % 60))), 0) << f;
    EXPECT_EQ(Compare(entries[i].version.versionTime, Date(2026, 1, 1, 0, Byte(newest / 60), Byte(newest % 60))), 0) << f;
  }

  // A new version is listed at once; the files unchanged since the last list read nothing.
  sendFile(u"W\\Area\\3,0", "newer", Date(2025, 6, 1, 0, 0, 0));
  const long again = ReadCalls(server);
  ASSERT_EQ(list(u"W\\Area", entries), 1);
  EXPECT_LT(ReadCalls(server) - again, 10) << "read calls for a list after one upload";
  Int changed = -1;
  for (Int i = 0; i < entries.count; i++)
    if (U(entries[i].name) == u"3,0") changed = i;
  ASSERT_GE(changed, 0);
  EXPECT_EQ(Compare(entries[changed].version.modified, Date(2025, 6, 1, 0, 0, 0)), 0);

  // The history: every whole version, newest first per file.
  ASSERT_EQ(list(u"W\\Area|versions", entries), 1);
  ASSERT_EQ(entries.count, FILES * VERSIONS);
  EXPECT_EQ(Compare(entries[0].version.versionTime, Date(2026, 1, 1, 0, 1, 40)), 0);
  EXPECT_EQ(Compare(entries[VERSIONS - 1].version.versionTime, Date(2026, 1, 1, 0, 0, 1)), 0);

  // On a server taking messages of 256 KiB the history (about 690 KB) is refused, told to the
  // client; the plain list is still answered.
  ServerProcess small;
  ASSERT_TRUE(small.start(store, dir / "small.log", {"--max-message", "262144"})) << small.log();
  SyncClient c;
  ASSERT_TRUE(c.open(small));
  ASSERT_TRUE(SyncRequestList(c.c, u"W\\Area|versions"));
  ASSERT_EQ(c.reply(), SYNC_FILE);
  Str reason;
  ASSERT_TRUE(SyncReadRefusal(c.c.message, reason));
  EXPECT_NE(std::string(NarrowStr(reason).data).find("is beyond the message limit"), std::string::npos);
  EXPECT_TRUE(c.closedWithin(2000));
  SyncClient d;
  ASSERT_TRUE(d.open(small));
  ASSERT_TRUE(SyncRequestList(d.c, u"W\\Area"));
  EXPECT_EQ(d.reply(), SYNC_LIST);
}

// A plain list after a restart reads no version of a file unchanged since the last list, and
// lists what changed while the server was down; a damaged list index is read from the folders.
TEST_F(Server, APlainListAfterARestartReadsOnlyTheFilesThatChanged) {
  const int VERSIONS = 20;
  int FILES = 60;
  const std::string area = store + "/d_W/d_Area";
  auto folderOf = [&](int f) { return area + "/f_" + std::to_string(f) + ",0"; };
  auto versionOf = [&](int f, int v) {
    char name[32];
    std::snprintf(name, sizeof name, "/%010d.ver", v);
    return folderOf(f) + name;
  };
  auto modifiedOf = [](int f, int v) { return Date(2025, 1, Byte(1 + f % 28), 0, 0, Byte(v % 60)); };
  std::map<int, DateTime> newest;  // the modification time each file's list entry must have
  for (int f = 0; f < FILES; f++) {
    std::filesystem::create_directories(folderOf(f));
    for (int v = 1; v <= VERSIONS; v++) PutVersion(versionOf(f, v), Date(2026, 1, 1, 0, 0, Byte(v)), modifiedOf(f, v), "v" + std::to_string(v));
    newest[f] = modifiedOf(f, VERSIONS);
  }
  // One list after a start; the read calls it made.
  auto restartAndList = [&](long& reads) {
    if (server.pid > 0) {
      EXPECT_EQ(server.kill(SIGKILL), -SIGKILL);
    }
    start();
    _Memc<SyncListEntry> entries;
    ASSERT_EQ(check(u"W\\Area"), 1);
    const long before = ReadCalls(server);
    ASSERT_EQ(list(u"W\\Area", entries), 1);
    reads = ReadCalls(server) - before;
    ASSERT_EQ(entries.count, FILES);
    for (Int i = 0; i < entries.count; i++) {
      const int f = std::stoi(std::string(NarrowStr(entries[i].name).data));
      EXPECT_EQ(Compare(entries[i].version.modified, newest[f]), 0) << f;
    }
  };
  long reads = 0;
  restartAndList(reads);
  EXPECT_GE(reads, FILES) << "the first list of a store reads each file's newest head";
  restartAndList(reads);
  EXPECT_LT(reads, 5) << "read calls of the first list after a restart";

  // Changed while the server was down: a version added, the newest rewritten in place (same
  // size), the newest removed, a file added.
  PutVersion(versionOf(1, VERSIONS + 1), Date(2026, 1, 1, 0, 1, 0), modifiedOf(1, VERSIONS + 1), "added");
  newest[1] = modifiedOf(1, VERSIONS + 1);
  PutVersion(versionOf(2, VERSIONS), Date(2026, 1, 1, 0, 0, VERSIONS), Date(2024, 3, 3, 3, 3, 3), "w" + std::to_string(VERSIONS));
  newest[2] = Date(2024, 3, 3, 3, 3, 3);
  std::filesystem::remove(versionOf(3, VERSIONS));
  newest[3] = modifiedOf(3, VERSIONS - 1);
  std::filesystem::create_directories(folderOf(FILES));
  PutVersion(versionOf(FILES, 1), Date(2026, 1, 1, 0, 0, 1), modifiedOf(FILES, 1), "new");
  newest[FILES] = modifiedOf(FILES, 1);
  FILES++;
  restartAndList(reads);
  EXPECT_LT(reads, 15) << "read calls of a list after four files changed";

  // A damaged index is not trusted: every file is read again, and the index written anew.
  for (const char* damage : {"byte", "truncated", "empty"}) {
    SCOPED_TRACE(damage);
    const std::string index = store + "/.list-index";
    ASSERT_TRUE(std::filesystem::exists(index));
    if (std::string(damage) == "byte") {
      std::fstream f(index, std::ios::in | std::ios::out | std::ios::binary);
      f.seekg(40);
      const char was = char(f.get());
      f.seekp(40);
      f.put(char(was ^ 0x5A));
    } else {
      std::filesystem::resize_file(index, std::string(damage) == "empty" ? 0 : std::filesystem::file_size(index) / 2);
    }
    restartAndList(reads);
    EXPECT_GE(reads, FILES);
  }
  restartAndList(reads);
  EXPECT_LT(reads, 5);
}

// The list index reads back what was written; any cut or changed byte refuses it whole.
TEST(ListIndex, ReadsWhatWasWrittenAndRefusesDamage) {
  std::vector<std::pair<std::string, SyncNewest>> records(2), read;
  records[0].first = "d_W/d_Area/f_0,0";
  records[0].second.inode = 77;
  records[0].second.changedSeconds = 1766000000;
  records[0].second.changedNanoseconds = 123456789;
  records[0].second.highest = 200;
  records[0].second.whole = true;
  records[0].second.version.number = 200;
  records[0].second.version.packed = 1;
  records[0].second.version.versionTime = Date(2026, 12, 18, 10, 0, 0);
  records[0].second.version.modified = Date(2026, 12, 17, 9, 0, 0);
  records[0].second.version.size = 5000;
  records[0].second.version.inode = 78;
  records[0].second.version.changedSeconds = 1766000001;
  records[1].first = "d_W/d_Area/f_1,0";  // a folder with no version
  const std::vector<Byte> bytes = SyncWriteListIndex(records);
  ASSERT_TRUE(SyncReadListIndex(bytes.data(), bytes.size(), 10, read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].first, records[0].first);
  const SyncNewest& n = read[0].second;
  EXPECT_EQ(n.inode, 77u);
  EXPECT_EQ(n.changedNanoseconds, 123456789);
  EXPECT_TRUE(n.whole);
  EXPECT_EQ(n.version.packed, 1);
  EXPECT_EQ(Compare(n.version.modified, Date(2026, 12, 17, 9, 0, 0)), 0);
  EXPECT_EQ(n.version.size, 5000u);
  EXPECT_EQ(n.version.changedSeconds, 1766000001);
  EXPECT_FALSE(read[1].second.whole);
  EXPECT_FALSE(SyncReadListIndex(bytes.data(), bytes.size(), 1, read)) << "more records than kept";
  EXPECT_TRUE(read.empty());
  for (size_t cut = 0; cut < bytes.size(); cut++) EXPECT_FALSE(SyncReadListIndex(bytes.data(), cut, 10, read)) << cut;
  for (size_t at = 0; at < bytes.size(); at++) {
    std::vector<Byte> changed = bytes;
    changed[at] ^= 0x10;
    EXPECT_FALSE(SyncReadListIndex(changed.data(), changed.size(), 10, read)) << at;
  }
}

TEST_F(Server, KilledServerLosesNothingItAcknowledged) {
  start();
  DateTime m = Date(2026, 6, 1, 12, 0, 0);
  sendFile(u"W\\Area\\0,0", "one", m);
  EXPECT_EQ(check(u"W"), 1);  // answered: the store before it is done
  sendFile(u"W\\Area\\0,0", "two", m);
  EXPECT_EQ(check(u"W\\Area"), 1);
  EXPECT_EQ(server.kill(SIGKILL), -SIGKILL);

  ASSERT_TRUE(server.start(store, dir / "server.log"));
  SyncClient again;
  ASSERT_TRUE(again.open(server));
  SyncClient& c = again;
  ASSERT_TRUE(SyncRequestList(c.c, u"W\\Area|versions"));
  ASSERT_EQ(c.reply(), SYNC_LIST);
  Str folder;
  Byte present;
  _Memc<SyncListEntry> entries;
  ASSERT_TRUE(SyncReadList(c.c.message, folder, present, entries));
  ASSERT_EQ(entries.count, 2);
  ASSERT_TRUE(SyncRequestFile(c.c, u"W\\Area\\0,0"));
  ASSERT_EQ(c.reply(), SYNC_FILE);
  Byte compressed;
  DateTime t;
  ASSERT_TRUE(SyncReadFile(c.c.message, folder, present, compressed, t));
  EXPECT_EQ(Rest(c.c.message), "two");
  // No temporary is left where a version belongs.
  for (auto& e : std::filesystem::directory_iterator(store + "/d_W/d_Area/f_0,0"))
    EXPECT_EQ(e.path().extension(), ".ver") << e.path();
}

// Temporary files of writes that a kill interrupted are removed when the store opens; the
// versions beside them, other dot files and what a planted link points to stay.
TEST_F(Server, TemporariesOfKilledWritesAreSweptAtStart) {
  start();
  sendFile(u"W\\Area\\0,0", "kept", Date(2026, 6, 1, 12, 0, 0));
  ASSERT_EQ(check(u"W\\Area"), 1);
  EXPECT_EQ(server.kill(SIGKILL), -SIGKILL);
  const std::string file = store + "/d_W/d_Area/f_0,0";
  std::ofstream(file + "/.tmp-4242-7") << std::string(93000, 'x');
  std::ofstream(store + "/d_W/d_Area/.tmp-set-4242-8") << std::string(1000, 'y');
  std::ofstream(store + "/.tmp-4242-9") << "z";
  std::ofstream(file + "/.other") << "not ours";
  std::ofstream(dir / "outside") << "outside";
  std::filesystem::create_symlink(dir / "outside", file + "/.tmp-link");
  ASSERT_TRUE(server.start(store, dir / "server.log")) << server.log();
  EXPECT_FALSE(std::filesystem::exists(file + "/.tmp-4242-7"));
  EXPECT_FALSE(std::filesystem::exists(store + "/d_W/d_Area/.tmp-set-4242-8"));
  EXPECT_FALSE(std::filesystem::exists(store + "/.tmp-4242-9"));
  EXPECT_TRUE(std::filesystem::exists(file + "/.other"));
  EXPECT_TRUE(std::filesystem::exists(file + "/0000000001.ver"));
  EXPECT_TRUE(std::filesystem::exists(dir / "outside"));
  EXPECT_NE(server.log().find("removed 3 temporary files"), std::string::npos) << server.log();
  ASSERT_TRUE(client.open(server));
  std::string data;
  ASSERT_TRUE(get(u"W\\Area\\0,0", data));
  EXPECT_EQ(data, "kept");
}

// Quick uploads keep their order without times ahead of the clock: the version at now is the
// newest, and every version's time lies between the first upload and the last answer.
TEST_F(Server, QuickUploadsStayInOrderAtTheClock) {
  start();
  DateTime before;
  before.setNowUTC();
  constexpr int UPLOADS = 40;
  for (int i = 1; i <= UPLOADS; i++) sendFile(u"W\\Area\\0,0", "version " + std::to_string(i), Date(2026, 1, 1, 0, 0, 0));
  ASSERT_EQ(check(u"W\\Area"), 1);
  DateTime now;
  now.setNowUTC();
  std::string data;
  ASSERT_TRUE(get(u"W\\Area\\0,0", data, nullptr, &now));
  EXPECT_EQ(data, "version " + std::to_string(UPLOADS));
  _Memc<SyncListEntry> entries;
  ASSERT_EQ(list(u"W\\Area|versions", entries), 1);
  ASSERT_EQ(entries.count, UPLOADS);
  for (Int i = 0; i < entries.count; i++) {
    EXPECT_LE(entries[i].version.versionTime.toUnixTime(), now.toUnixTime()) << i;
    EXPECT_GE(entries[i].version.versionTime.toUnixTime(), before.toUnixTime()) << i;
    if (i) {
      EXPECT_LE(Compare(entries[i].version.versionTime, entries[i - 1].version.versionTime), 0) << i;
    }
  }
}

TEST_F(Server, EndsCleanlyOnSignals) {
  for (int signal : {SIGTERM, SIGINT}) {
    ASSERT_TRUE(server.start(store, dir / "server.log")) << server.log();
    SyncClient c;
    ASSERT_TRUE(c.open(server));
    EXPECT_EQ(server.kill(signal), 0) << signal;
    EXPECT_TRUE(c.closedWithin(2000));
  }
  EXPECT_NE(server.log().find("oe_server: stopped"), std::string::npos);
}

TEST_F(Server, AnotherHandshakeVersionIsAConflict) {
  ASSERT_TRUE(server.start(store, dir / "server.log", {"--handshake-version", "3"}));
  Connection c;
  ASSERT_TRUE(c.connect(server.address()));
  TestSupport::WaitFor([&] { return c.state != Connection::HANDSHAKE_SENT || (c.receive(10), false); });
  EXPECT_EQ(c.state, Connection::VERSION_CONFLICT);
}

TEST(ServerArguments, ParsesTheCommandLine) {
  SyncServerSettings s;
  std::string error;
  Bool help = false;
  const char* good[] = {"oe_server", "--store", "/tmp/x", "--bind", "0.0.0.0", "--port", "9000", "--allow", "10.0.0.2",
                        "--allow", "127.0.0.1", "--key-mask", "7", "--max-connections", "3", "--max-per-address", "2",
                        "--handshake-timeout", "7"};
  ASSERT_TRUE(ParseServerArguments(19, good, s, error, help)) << error;
  EXPECT_EQ(s.store, "/tmp/x");
  EXPECT_EQ(s.bind, "0.0.0.0");
  EXPECT_EQ(s.port, 9000);
  EXPECT_EQ(s.allow, (std::vector<std::string>{"10.0.0.2", "127.0.0.1"}));
  EXPECT_EQ(s.keyMask, 7);
  EXPECT_EQ(s.maxConnections, 3);
  EXPECT_EQ(s.maxPerAddress, 2);
  EXPECT_EQ(s.handshakeSeconds, 7);
  SyncServerSettings d;
  EXPECT_EQ(d.bind, "127.0.0.1");  // loopback by default
  EXPECT_TRUE(d.allow.empty());

  std::vector<std::vector<const char*>> bad = {
      {"oe_server"}, {"oe_server", "--store"}, {"oe_server", "--store", "s", "--port", "70000"},
      {"oe_server", "--store", "s", "--allow", "localhost"}, {"oe_server", "--store", "s", "--key-mask", "-1"},
      {"oe_server", "--store", "s", "--frobnicate", "1"}, {"oe_server", "--store", "s", "--max-per-address", "0"}};
  for (auto& b : bad) {
    SyncServerSettings fresh;
    EXPECT_FALSE(ParseServerArguments(int(b.size()), b.data(), fresh, error, help)) << b.back();
  }
  const char* h[] = {"oe_server", "--help"};
  EXPECT_TRUE(ParseServerArguments(2, h, s, error, help));
  EXPECT_TRUE(help);
}

// Sixteen editors upload at once to a server just started (nothing has warmed its tables):
// every file lands in its own history, none refused, none stored under another's name.
TEST_F(Server, EditorsUploadingAtOnceAfterAStartKeepTheirOwnFiles) {
  start();
  sendFile(u"W\\A", "a", Date(2026, 1, 1, 0, 0, 0));
  ASSERT_EQ(check(u"W"), 1);
  constexpr int EDITORS = 16, STARTS = 5;
  for (int run = 0; run < STARTS; run++) {
    EXPECT_EQ(server.kill(SIGTERM), 0);
    ASSERT_TRUE(server.start(store, dir / "server.log", {"--max-per-address", "16"})) << server.log();
    const int answered = AtOnce(server, EDITORS, [](SyncClient& e, int i) {
      Memory m("data of B" + std::to_string(i));
      return SyncSendFile(e.c, Str(u"W\\B") + Int(i), &m.f, 1, 0, DateTime(), 0) &&
             SyncRequestFolderCheck(e.c, u"W") && e.reply() == SYNC_CHECK_RESULT;
    });
    ASSERT_EQ(answered, EDITORS) << server.log();
  }
  ASSERT_TRUE(client.open(server));
  _Memc<SyncListEntry> entries;
  ASSERT_EQ(list(u"W|versions", entries), 1);
  std::map<std::u16string, int> versions;
  for (Int i = 0; i < entries.count; i++) versions[U(entries[i].name)]++;
  EXPECT_EQ(versions.size(), size_t(EDITORS + 1));
  EXPECT_EQ(versions[u"A"], 1);
  for (int i = 0; i < EDITORS; i++) EXPECT_EQ(versions[U(Str(u"B") + Int(i))], STARTS) << i;
  std::string data;
  for (int i = 0; i < EDITORS; i++) {
    Str path = Str(u"W\\B") + Int(i);
    ASSERT_TRUE(get(U(path).c_str(), data));
    EXPECT_EQ(data, "data of B" + std::to_string(i));
  }
  EXPECT_EQ(server.log().find("refused"), std::string::npos) << server.log();
}

// Writes of one file from many editors at once, its name in other cases: one file folder, every
// upload a version of its own, none written over another.
TEST_F(Server, UploadsOfOneFileAtOnceEachKeepAVersion) {
  start({"--max-per-address", "16"});
  constexpr int EDITORS = 8, EACH = 5;
  const int answered = AtOnce(server, EDITORS, [](SyncClient& e, int i) {
    for (int k = 0; k < EACH; k++) {
      Memory m("upload " + std::to_string(i) + "." + std::to_string(k));
      if (!SyncSendFile(e.c, i % 2 ? u"w\\new\\SAME" : u"W\\New\\same", &m.f, 1, 0, DateTime(), 0)) return false;
    }
    return SyncRequestFolderCheck(e.c, u"W") && e.reply() == SYNC_CHECK_RESULT;
  });
  ASSERT_EQ(answered, EDITORS) << server.log();
  _Memc<SyncListEntry> entries;
  ASSERT_EQ(list(u"W\\New|versions", entries), 1);
  EXPECT_EQ(entries.count, EDITORS * EACH);
  // Named as first sent, in whichever case came first.
  std::set<std::string> folders, versions;
  for (auto& e : std::filesystem::recursive_directory_iterator(store)) {
    if (e.is_directory()) folders.insert(e.path().string());
    else versions.insert(e.path().filename().string());
  }
  EXPECT_EQ(folders.size(), 3u);  // d_W, d_New, f_same in one case each
  EXPECT_EQ(versions.size(), size_t(EDITORS * EACH));
}
