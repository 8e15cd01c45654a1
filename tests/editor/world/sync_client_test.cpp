// The synchronisation client against the real server started in-process on loopback (real
// handshake and cipher, a temporary store): connecting, the settings check, a world synchronised
// between two editing sessions, the area rectangle, the restore window and a restore, failures
// while writing and sending, a store failure told by the server, and a server that never answers. Every run goes on the sync thread
// and is waited for with a bound; a stop request ends any of its waits within 10 ms.

#include <algorithm>
#include <set>

#include "sync_client_fixture.h"
#include "world_files_fixture.h"

#include <chrono>
#include <thread>

#include "tests/support/cpu_time.h"
#include "tests/support/wait_for.h"

#include "engine/app/mouse.h"

using namespace OE;
using namespace OE::Edit;

TEST_F(SyncClient, ConnectSendsOneHelloAndReportsRefusals) {
  EXPECT_FALSE(SyncConnectTo(u"127.0.0.1"));
  EXPECT_EQ(Message(0), "Invalid Server Address");
  EXPECT_EQ(WorldEdit.connection.state, Connection::CLOSED) << "refused before any socket";
  clearBoxes();

  startServer();
  connect();
  // Exactly one hello (protocol 2) and nothing else until a run starts.
  ASSERT_TRUE(TestSupport::WaitFor([&] { return !server->seen().empty(); }));
  SleepMs(200);
  EXPECT_EQ(server->seen(), std::vector<Byte>{SYNC_HELLO});
  EXPECT_EQ(server->helloProtocol, 2u);
  EXPECT_EQ(TheGui.msgBoxes(), 0);

  // A server announcing another connection version.
  WorldEdit.connection.del();
  InProcessServer other;
  ASSERT_TRUE(other.start(dir / "Store2", 1));
  EXPECT_FALSE(SyncConnectTo(other.address()));
  EXPECT_EQ(Message(0), "Version conflict between server and client.\nPlease update your software.");
  EXPECT_TRUE(other.seen().empty());
}

// The connect window comes in front with the address line taking the keys and its button
// drawn inside it; a refused address leaves it for another try, a connection hides it.
TEST_F(SyncClient, TheConnectWindowComesForwardAndGoesOnceConnected) {
  startServer();
  SyncConnect& c = WorldEdit.syncConnect;
  c.show();
  EXPECT_EQ(TheGui.activeWindow, &c);
  EXPECT_EQ(TheGui.kbFocus, &c.lines[0]);
  EXPECT_TRUE(DrawnInside(DrawnTexts(), "Connect", c.client));
  c.lines[0].set(u"127.0.0.1");
  c.connect();
  EXPECT_EQ(Message(0), "Invalid Server Address");
  EXPECT_FALSE(c.hidden);
  clearBoxes();
  c.lines[0].set(server->address());
  c.connect();
  EXPECT_EQ(TheGui.msgBoxes(), 0) << Message(0);
  EXPECT_EQ(WorldEdit.connection.state, Connection::CONNECTED);
  EXPECT_TRUE(c.hidden);
}

// The run flushes and drops the world on the sync thread while the progress screen draws the
// GUI: the world's views are not drawn meanwhile, and come back when the run ends.
TEST_F(SyncClient, TheProgressScreenDoesNotDrawTheWorldTheRunDrops) {
  startServer();
  for (const char* n : {"0, 0", "1, 0"}) Put(edit + "/Area/" + n, AreaText(n), At(0));
  open("Temp");
  connect();
  WorldEditor& w = WorldEdit;
  w.views.selected = -1;
  w.views.visible(true);
  ASSERT_TRUE(SyncStateInit());
  for (const Viewport4::View& v : w.views.views) EXPECT_TRUE(v.viewport.hidden);
  EXPECT_FALSE(w.progressWindow.hidden);
  // The screen drawn again and again while the run goes.
  for (Int i = 0; i < 3000 && SyncThreadObj.running; i++) DrawnTexts();
  EXPECT_TRUE(SyncThreadObj.waitEnd(Int(TestSupport::WAIT_SECONDS * 1000)));
  SyncStateShut();
  // The run's last text stays in front until clicked (or a few seconds pass).
  EXPECT_FALSE(w.progressWindow.hidden);
  EXPECT_TRUE(Equal(w.progressText.text.data, u"Done"));
  for (const Viewport4::View& v : w.views.views) EXPECT_FALSE(v.viewport.hidden);
  TheGui.underMouse = TheGui.mouseFocus = &w.progressWindow;
  TheGui.mouseFocusWindow = &w.progressWindow;
  TheMouse.buttons[0] = KEY_PUSHED | KEY_ON;
  w.progressWindow.update(GuiCtx());
  TheMouse.buttons[0] = 0;
  TheGui.underMouse = TheGui.mouseFocus = nullptr;
  TheGui.mouseFocusWindow = nullptr;
  EXPECT_TRUE(w.progressWindow.hidden);
  EXPECT_EQ(TheGui.msgBoxes(), 0) << Message(0);
}

// A run flushes the selected objects into their areas and drops the world; when it ends and the
// areas around the views are read again, those objects are selected again.
TEST_F(SyncClient, TheSelectionIsKeptAcrossARun) {
  std::filesystem::copy(OE_EDITOR_FIXTURES, dir.path, std::filesystem::copy_options::recursive |
                                                          std::filesystem::copy_options::overwrite_existing);
  setWorld("World/Savanna");
  startServer();
  open("Temp");
  connect();
  WorldEditor& w = WorldEdit;
  w.updateLoadedRect();
  Area* a = w.areaFind(VecI2(1, 1));
  ASSERT_TRUE(a && a->loaded && a->objects.count >= 2);
  std::vector<Vec> selected;
  for (Int i = 0; i < 2; i++) {
    w.setSelected(a->objects[i], true);
    selected.push_back(a->objects[i]->matrix.pos);
  }
  ASSERT_TRUE(SyncStateInit());
  EXPECT_TRUE(SyncThreadObj.waitEnd(Int(TestSupport::WAIT_SECONDS * 1000)));
  SyncStateShut();
  EXPECT_TRUE(Equal(w.progressText.text.data, u"Done")) << NarrowStr(w.progressText.text.data).data;
  ASSERT_EQ(w.selection.count, 2) << "the selection is kept";
  for (Int i = 0; i < 2; i++) {
    const Vec& p = w.selection[i]->matrix.pos;
    EXPECT_TRUE(std::any_of(selected.begin(), selected.end(), [&](const Vec& q) { return (p - q).length() == 0; }));
    EXPECT_TRUE(w.selection[i]->selected);
  }
}

namespace {

DateTime Now() {
  DateTime t;
  t.setNowUTC();
  return t;
}

}  // namespace

TEST_F(SyncClient, TwoSessionsExchangeAreasAndGlobalObjectsAndRestore) {
  WorldEditor& w = WorldEdit;
  startServer();
  const char* names[4] = {"0, 0", "1, 0", "0, 1", "1, 1"};
  for (const char* n : names) Put(edit + "/Area/" + n, AreaText(n), At(0));
  open("Temp A");
  Lake* lake = NewLake();
  River* river = NewRiver();
  Waypoint* path = NewWaypoint();
  ASSERT_TRUE(lake && river && path);
  const UID lakeId = lake->uid;
  lake->modTime = river->modTime = path->modTime = At(0);
  connect();

  // Session A: everything goes to the server, area files packed.
  ASSERT_TRUE(run()) << Message(0);
  EXPECT_EQ(TheGui.msgBoxes(), 0);
  SyncVersion v;
  EXPECT_TRUE(storedVersion(root() + "/Settings", v));
  const std::vector<Stored> areas = stored(root() + "/Area");
  ASSERT_EQ(areas.size(), 4u);
  for (const char* n : names) {
    ASSERT_TRUE(storedVersion(root() + "/Area/" + n, v)) << n;
    EXPECT_EQ(v.packed, 1) << n;
    EXPECT_EQ(Compare(v.modified, At(0)), 0) << n;
  }
  for (const char* kind : {"Lakes", "Rivers", "Waypoints"}) EXPECT_EQ(settledSet(root() + "/Global/" + kind + ".pak", 1).size(), 1u) << kind;

  // Two areas changed and the lake removed in A.
  Put(temp() + "/Area/0, 0", AreaText("0, 0 changed"), At(10));
  Put(temp() + "/Area/1, 0", AreaText("1, 0 changed"), At(10));
  ASSERT_EQ(w.lakes.count(), 1);
  w.lakeSel = static_cast<Lake*>(w.lakes[0]);
  w.riverSel = nullptr;
  DeleteWater();
  ASSERT_EQ(w.lakes.count(), 0);
  // Version times are the clock's whole seconds: the changes go up in a later second than the
  // first versions, so that both are restore points of their own.
  for (DateTime first = Now(); Compare(Now(), first) == 0;) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(run()) << Message(0);
  for (const Stored& s : stored(root() + "/Area")) EXPECT_EQ(s.versions, s.name == "0, 0" || s.name == "1, 0" ? 2 : 1) << s.name;
  const auto lakes = settledSet(root() + "/Global/Lakes.pak", 1);
  ASSERT_EQ(lakes.size(), 1u);
  EXPECT_EQ(lakes[0].second, 0u) << "the removal as an empty entry";

  // Session B of the same world: A's newer files and the tombstone arrive; a time one second
  // off counts as equal and moves nothing.
  open("Temp B");
  ASSERT_EQ(w.lakes.count(), 0);
  ASSERT_EQ(w.rivers.count(), 0);
  ASSERT_TRUE(SetFileModified(EngineName(edit + "/Area/0, 1"), At(0, 1)));
  ASSERT_TRUE(run()) << Message(0);
  for (const char* n : {"0, 0", "1, 0"}) {
    EXPECT_EQ(Text(temp() + "/Area/" + n), AreaText((std::string(n) + " changed").c_str())) << n;
    EXPECT_EQ(Compare(Modified(temp() + "/Area/" + n), At(10)), 0) << n;
  }
  EXPECT_FALSE(FileExistsOS(EngineName(temp() + "/Area/0, 1")));
  EXPECT_FALSE(FileExistsOS(EngineName(temp() + "/Area/1, 1")));
  ASSERT_TRUE(storedVersion(root() + "/Area/0, 1", v));
  EXPECT_EQ(Compare(v.modified, At(0)), 0) << "nothing sent within the tolerance";
  EXPECT_EQ(w.rivers.count(), 1);
  EXPECT_EQ(w.waypoints.count(), 1);
  EXPECT_EQ(w.lakes.count(), 0);
  ObjGlobalKind* lakeKind = nullptr;
  for (Int k = 0; k < w.kinds.count; k++)
    if (w.kinds[k].pool == &w.lakes) lakeKind = &w.kinds[k];
  ASSERT_NE(lakeKind, nullptr);
  ASSERT_EQ(lakeKind->removed.count, 1);
  EXPECT_EQ(std::memcmp(&lakeKind->removed[0].uid, &lakeId, 16), 0);

  // The restore window: one record per area file, versions newest first; the points distinct.
  ASSERT_TRUE(FillRestoreWindow()) << Message(0);
  SyncRestore& r = w.syncRestore;
  ASSERT_EQ(r.records.count, 4);
  ASSERT_GE(r.points.count, 2);
  for (Int i = 1; i < r.points.count; i++) EXPECT_GT(Compare(r.points[i - 1], r.points[i]), 0);
  const SyncRestoreRecord* changed = nullptr;
  for (Int i = 0; i < r.records.count; i++)
    if (EqualPath(r.records[i].serverPath.data, EngineName(root() + "/Area/0, 0").data)) changed = &r.records[i];
  ASSERT_NE(changed, nullptr);
  ASSERT_EQ(changed->versions.count, 2);
  EXPECT_GT(Compare(changed->versions[0].versionTime, changed->versions[1].versionTime), 0);
  // The window comes in front and shows every point, its button inside it.
  EXPECT_EQ(TheGui.activeWindow, &r);
  {
    const std::vector<TestSupport::DrawnText> texts = DrawnTexts();
    for (Int i = 0; i < r.points.count; i++)
      EXPECT_TRUE(DrawnInside(texts, std::string(NarrowStr(r.points[i].toText(true)).data), r.rect)) << "point " << i;
    EXPECT_TRUE(DrawnInside(texts, "Restore", r.restore.rect + Vec2(r.client.min.x, r.client.max.y)));
    EXPECT_TRUE(DrawnInside(texts, "Restore", r.client)) << "the button's label inside the window";
  }
  // A double click's start takes the list's current row.
  r.list.cursor = 0;
  r.start();
  EXPECT_EQ(RequestedState, &RestoreState);
  EXPECT_EQ(Compare(SyncRestorePoint, r.points[0]), 0);

  // Restore to the point before the change: the older version keeps its write time, a file
  // whose newest version is chosen takes the server's time, an unchanged one is not fetched.
  Put(temp() + "/Area/1, 1", "junk", At(30));
  SyncRestorePoint = changed->versions[1].versionTime;
  ASSERT_TRUE(run(true)) << Message(0);
  EXPECT_EQ(Text(temp() + "/Area/0, 0"), AreaText("0, 0"));
  EXPECT_NE(Compare(Modified(temp() + "/Area/0, 0"), At(0), 1), 0) << "an older version keeps its write time";
  EXPECT_EQ(Text(temp() + "/Area/1, 1"), AreaText("1, 1"));
  EXPECT_EQ(Compare(Modified(temp() + "/Area/1, 1"), At(0)), 0) << "the newest version takes the server's time";
  EXPECT_FALSE(FileExistsOS(EngineName(temp() + "/Area/0, 1")));

  // A point before every version asks for version time zero: empty files.
  SyncRestorePoint = At(0);
  ASSERT_TRUE(run(true)) << Message(0);
  for (const char* n : names) EXPECT_EQ(Text(temp() + "/Area/" + n), "") << n;
}

// A world's global set larger than one message travels in parts both ways, each part's message
// and reply within the server's limit: 24 waypoints of about 120 KB against a limit of 1 MiB.
TEST_F(SyncClient, AGlobalSetLargerThanAMessageTravelsInParts) {
  WorldEditor& w = WorldEdit;
  startServer(0, nullptr, 1 << 20);
  open("Temp A");
  for (Int i = 0; i < 24; i++) {
    Waypoint* p = NewWaypoint();
    ASSERT_NE(p, nullptr);
    p->name = Str(std::u16string(120000, char16_t(u'a' + i)).c_str());
    p->modTime = At(0);
  }
  connect();
  ASSERT_TRUE(run()) << Message(0);
  EXPECT_EQ(TheGui.msgBoxes(), 0);
  const auto set = settledSet(root() + "/Global/Waypoints.pak", 24);
  ASSERT_EQ(set.size(), 24u);
  ULong total = 0;
  for (const auto& e : set) total += e.second;
  EXPECT_GT(total, 2ull << 20);

  // Session B receives every waypoint whole.
  open("Temp B");
  ASSERT_EQ(w.waypoints.count(), 0);
  ASSERT_TRUE(run()) << Message(0);
  ASSERT_EQ(w.waypoints.count(), 24);
  std::set<char16_t> letters;
  for (Int i = 0; i < w.waypoints.count(); i++) {
    const Waypoint& p = *static_cast<Waypoint*>(w.waypoints[i]);
    ASSERT_EQ(p.name.length, 120000);
    letters.insert(p.name.data[0]);
  }
  EXPECT_EQ(letters.size(), 24u);
}

// The records a set exchange receives are matched to the names asked for in time proportional
// to their count: 40,000 of them (names alike in their first 27 digits) within a few seconds.
TEST_F(SyncClient, ReceivedSetRecordsAreMatchedInLinearTime) {
  startServer();
  open("Temp A");
  connect();
  const Int N = 40000;
  Memb<PakFileUpdate> records(1024);
  _Memc<Str> names;
  for (Int i = 0; i < N; i++) {
    char hex[40];
    std::snprintf(hex, sizeof hex, "%032X", unsigned(i) * 7u);
    PakFileUpdate& r = *records.addNew();
    r.name = Str(hex);
    r.modified = At(1);
    r.data.openGrowingMemory(64, nullptr);
    r.data.put(hex, 8);
    names.add(r.name);
  }
  const std::string serverPak = root() + "/Global/Many.pak", localPak = temp() + "/Global/Many.pak";
  Pak sent;
  Bool written = false;
  sent.create(records, EngineName(dir / "sent.pak"), 0, nullptr, &written);
  ASSERT_TRUE(written);
  ASSERT_TRUE(SyncSendFileSet(names, WorldEdit.connection, EngineName(serverPak), 1, sent));
  roundTrip();
  // The matching's CPU time (the server's thread included): a busy machine stretches the wall
  // time, not the work.
  const auto begun = TestSupport::ProcessCpuTime();
  ASSERT_TRUE(SyncGlobalPak(EngineName(localPak), EngineName(serverPak), &WorldEdit.connection, nullptr));
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const double bound = 40.0;  // the sanitizers' builds run several times slower
#else
  const double bound = 8.0;
#endif
  EXPECT_LT(std::chrono::duration<double>(TestSupport::ProcessCpuTime() - begun).count(), bound);
  Pak got;
  ASSERT_TRUE(got.load(EngineName(localPak)));
  ASSERT_EQ(got.files.count, N);
  File f;
  const PakEntry* e = got.find(names[N - 1].data);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(f.openRead(got, *const_cast<PakEntry*>(e)));
  std::string bytes(8, '\0');
  ASSERT_TRUE(f.get(bytes.data(), 8));
  EXPECT_EQ(bytes, std::string(NarrowStr(names[N - 1]).data).substr(0, 8));
}

TEST_F(SyncClient, SettingsCheck) {
  startServer();
  connect();
  Game::WorldSettings other;
  other.reset();
  other.areaSize = 64;
  struct Case {
    const char* what;
    Bool serverSettings;   // the server holds "Settings" of area size 64
    float clientAreaSize;
    Bool done;
  };
  const Case cases[] = {
      {"server settings differ", true, 32, false},
      {"no server settings, client default", false, 32, true},
      {"no server settings, client not default", false, 64, false},
  };
  Int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setWorld("Worlds/S" + std::to_string(n++));
    open("Temp");
    WorldEdit.settings.areaSize = c.clientAreaSize;
    // The world's folder on the server, with or without its settings.
    serverFile(root() + "/Area/9, 9", "x", At(0));
    if (c.serverSettings) {
      File f;
      f.openGrowingMemory(256);
      other.save(f);
      f.seek(0);
      const std::vector<Byte> b = Contents(f);
      serverFile(root() + "/Settings", std::string(b.begin(), b.end()), At(0));
    }
    Put(edit + "/Area/0, 0", "area", At(5));
    clearBoxes();
    EXPECT_EQ(run(), c.done) << Message(0);
    SyncVersion v;
    if (c.done) {
      EXPECT_EQ(TheGui.msgBoxes(), 0) << Message(0);
      EXPECT_TRUE(storedVersion(root() + "/Settings", v)) << "the client's settings sent";
      EXPECT_TRUE(storedVersion(root() + "/Area/0, 0", v));
    } else {
      EXPECT_EQ(Message(0).rfind("Cannot synchronize.\nClient and Server World Settings don't match:\n\nServer Settings:\n", 0), 0u)
          << Message(0);
      EXPECT_FALSE(storedVersion(root() + "/Area/0, 0", v)) << "nothing transferred";
    }
  }
}

TEST_F(SyncClient, TheRectangleLimitsBothSides) {
  startServer();
  open("Temp");
  Put(edit + "/Area/0, 0", "old 0 0", At(0));
  Put(edit + "/Area/1, 0", "local 1 0", At(0));
  connect();
  serverFile(root() + "/Area/0, 0", "new 0 0", At(20));
  serverFile(root() + "/Area/2, 2", "server 2 2", At(20));
  SyncAllAreas = false;
  SyncAreaRect = RectI(0, 0, 0, 0);
  ASSERT_TRUE(run()) << Message(0);
  EXPECT_EQ(Text(temp() + "/Area/0, 0"), "new 0 0");
  EXPECT_FALSE(FileExistsOS(EngineName(temp() + "/Area/2, 2")));
  SyncVersion v;
  EXPECT_FALSE(storedVersion(root() + "/Area/1, 0", v));
}

// The list request names the server's area folder with its closing separator, as the protocol
// gives it; the files still go to and come from the folder's own names.
TEST_F(SyncClient, TheRunAsksForTheAreaFolderWithItsClosingSlash) {
  std::mutex lock;
  std::vector<std::string> lists;
  startServer(0, [&](Connection& c) {
    File& m = c.message;
    Str name;
    if (m.getByte() == SYNC_LIST_REQUEST && SyncReadName(m, name)) {
      std::lock_guard<std::mutex> hold(lock);
      lists.push_back(NarrowStr(name).data);
    }
    m.seek(0);
    return false;
  });
  open("Temp");
  Put(edit + "/Area/0, 0", "local 0 0", At(0));
  connect();
  serverFile(root() + "/Area/1, 0", "server 1 0", At(20));
  ASSERT_TRUE(run()) << Message(0);
  {
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(lists, std::vector<std::string>{root() + "/Area/"});
  }
  SyncVersion v;
  EXPECT_TRUE(storedVersion(root() + "/Area/0, 0", v));
  EXPECT_EQ(Text(temp() + "/Area/1, 0"), "server 1 0");
}

// A session's lakes pak with one lake this build reads and one of a body version it does not
// know: the session opens without lakes and says so once, and the run (which flushes the
// session first) sends the pak as it is: the server's set gets both lakes, the session keeps
// both, and another session receives the lake it can read.
TEST_F(SyncClient, AGlobalPakThatCannotBeReadTravelsAsItIs) {
  WorldEditor& w = WorldEdit;
  startServer();
  const std::string session = world + "/Temp";
  FolderCreateTree(EngineName(session + "/Global"));
  const std::string known = WaterEntryBytes().frame().var(0).f32(1).i32(0).i32(0).b;
  const std::string newer = WaterEntryBytes().frame().var(1).f32(1).i32(0).i32(0).b;
  ASSERT_TRUE(WriteTestPak(session + "/Global/Lakes.pak", {{u"00000000000000000000000000000001", known},
                                                           {u"00000000000000000000000000000002", newer}}));
  open("Temp");
  EXPECT_EQ(w.lakes.count(), 0);
  EXPECT_EQ(TheGui.msgBoxes(), 1);
  EXPECT_NE(Message(0).find("Lakes.pak"), std::string::npos) << Message(0);
  clearBoxes();
  connect();
  ASSERT_TRUE(run()) << Message(0);
  EXPECT_EQ(TheGui.msgBoxes(), 0) << "said once: " << Message(0);
  const auto set = settledSet(root() + "/Global/Lakes.pak", 2);
  ASSERT_EQ(set.size(), 2u);
  for (const auto& [name, size] : set) EXPECT_EQ(size, known.size()) << name;
  Pak kept;
  ASSERT_TRUE(kept.load(EngineName(session + "/Global/Lakes.pak")));
  EXPECT_EQ(kept.files.count, 2);

  open("Temp B");
  clearBoxes();
  ASSERT_TRUE(run()) << Message(0);
  EXPECT_EQ(w.lakes.count(), 1) << "the lake this build reads";
}

TEST_F(SyncClient, WriteAndSendFailuresAreReportedAndTheProgramGoesOn) {
  startServer();
  open("Temp");
  connect();
  // Something in the way of a received file: one error box with the count and the path, no "Done".
  serverFile(root() + "/Area/0, 1", "server 0 1", At(20));
  serverFile(root() + "/Area/1, 1", "server 1 1", At(20));
  FolderCreateTree(EngineName(temp() + "/Area/0, 1/x"));
  EXPECT_FALSE(run());
  ASSERT_EQ(TheGui.msgBoxes(), 1);
  EXPECT_EQ(Message(0), "Errors writing received files: 1\n\"" + temp() + "/Area/0, 1\"");
  EXPECT_EQ(Text(temp() + "/Area/1, 1"), "server 1 1") << "the other file still arrives";
  clearBoxes();

  // A local file that vanishes between the scan and the send ends the run with a message.
  Put(edit + "/Area/3, 3", "local 3 3", At(0));
  static std::string Vanishing;
  Vanishing = edit + "/Area/3, 3";
  SyncAfterScan = [] { std::remove(Vanishing.c_str()); };
  EXPECT_FALSE(run());
  EXPECT_EQ(Message(0), "Error sending \"" + Vanishing + "\" file");
  clearBoxes();
  SyncAfterScan = nullptr;
  Put(edit + "/Area/3, 3", "local 3 3", At(0));
  std::filesystem::remove_all(temp() + "/Area/0, 1");
  EXPECT_TRUE(run()) << Message(0);
  SyncVersion v;
  EXPECT_TRUE(storedVersion(root() + "/Area/3, 3", v));
}

// An upload the server cannot store (its file's place in the store is taken by a plain file, as
// a full disk or a name too long for the store would fail it) has no reply: the run's next
// request is refused with the server's reason, shown in one box in place of "Invalid or no Data
// Received".
TEST_F(SyncClient, AnUploadTheServerCannotStoreIsShownWithItsReason) {
  startServer();
  open("Temp");
  connect();
  serverFile(root() + "/Area/0, 1", "server 0 1", At(20));
  roundTrip();
  WriteBytes(dir / "Store/d_Worlds/d_Park/d_Edit/d_Area/f_3, 3", Bytes("in the way"));
  Put(edit + "/Area/3, 3", "local 3 3", At(0));
  EXPECT_FALSE(run());
  ASSERT_EQ(TheGui.msgBoxes(), 1) << Message(1);
  EXPECT_EQ(Message(0), "The server reports an error:\ncannot store \"" + root() +
                            "/Area/3, 3\": cannot create its folder (Not a directory)");
}

TEST_F(SyncClient, AServerThatNeverAnswersIsLeftWithinASliceOfEscape) {
  startServer(0, [](Connection&) { return true; });  // reads every request, answers none
  open("Temp");
  connect();
  State back(nullptr, nullptr);
  SyncReturn = &back;
  ASSERT_TRUE(SyncStateInit());
  // The run waits for the settings reply.
  TestSupport::WaitFor([&] { return server->seen().size() >= 2; });
  ASSERT_EQ(server->seen().size(), 2u);
  EXPECT_EQ(server->seen()[1], SYNC_GET_FILE);
  EXPECT_TRUE(SyncThreadObj.running);
  TheKeyboard.states[OS::DIK_ESCAPE] = KEY_PUSHED;
  const auto t0 = std::chrono::steady_clock::now();
  SyncStateUpdate();
  TheKeyboard.states[OS::DIK_ESCAPE] = 0;
  EXPECT_TRUE(SyncThreadObj.waitEnd(2000));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
  // One 10 ms receive slice plus the 41 ms the update sleeps, with room for a loaded machine.
  EXPECT_LT(ms, 500);
  for (Int i = 0; i < 10 && RequestedState != &back; i++) SyncStateUpdate();
  EXPECT_EQ(RequestedState, &back);
  EXPECT_EQ(TheGui.msgBoxes(), 0) << "a stop shows nothing";
  SyncStateShut();
}
