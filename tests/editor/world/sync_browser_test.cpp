// The data browser's server link against the real server: pointed at a folder of the data
// folder that the server holds, it lists the server's copy and colours the newer side.

#include "sync_client_fixture.h"

namespace {

const DataBrowserClass::File* Entry(Int list, const char* name) {
  const Memb<DataBrowserClass::File>& files = DataBrowser.files[list];
  for (Int i = 0; i < files.count; i++)
    if (std::string(NarrowStr(files[i].name).data) == name) return &files[i];
  return nullptr;
}

// The link thread sets the flag under the lists' lock.
Bool ServerListReceived() {
  SectionHold hold(DataBrowser.listsLock);
  return DataBrowser.serverListReceived != 0;
}

Bool WaitForServerList() {
  return TestSupport::WaitFor(ServerListReceived);
}

Bool Same(const Color& a, const Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

}  // namespace

TEST_F(SyncClient, TheDataBrowserListsTheServersCopyAndColoursTheNewerSide) {
  startServer();
  open("Temp");
  connect();  // the address the browser's link follows
  const std::string models = dir / "Models";
  std::filesystem::create_directories(models);
  Put(models + "/a.mesh", "local a", At(0));
  Put(models + "/b.mesh", "local b", At(50));
  serverFile("Models/a.mesh", "server a", At(30));
  serverFile("Models/b.mesh", "server b", At(10));
  serverFile("Models/c.mesh", "server c", At(10));
  serverFile("Models/Sub/d.mesh", "server d", At(10));  // a folder only on the server
  roundTrip();

  DataBrowserClass& b = DataBrowser;
  b.go(EngineName(models), Str());
  ASSERT_TRUE(WaitForServerList());
  {
    SectionHold hold(b.listsLock);
    ASSERT_EQ(b.files[LIST_SERVER].count, 4);
    const Color green(0, 160, 0, 255), red(255, 0, 0, 255);
    EXPECT_TRUE(Same(Entry(LIST_SERVER, "a.mesh")->color, green)) << "newer on the server";
    EXPECT_TRUE(Same(Entry(LIST_FOLDER, "a.mesh")->color, red));
    EXPECT_TRUE(Same(Entry(LIST_FOLDER, "b.mesh")->color, green)) << "newer here";
    EXPECT_TRUE(Same(Entry(LIST_SERVER, "b.mesh")->color, red));
    EXPECT_TRUE(Same(Entry(LIST_SERVER, "c.mesh")->color, green)) << "only on the server";
  }
  // The server's copy is on screen, in its panel beside the folder's list.
  SetMode(0);
  ASSERT_FALSE(b.panels[LIST_SERVER].hidden);
  {
    const std::vector<TestSupport::DrawnText> texts = DrawnTexts();
    const Rect beside(0, -D.h, D.w, D.h);
    for (const char* name : {"a.mesh", "b.mesh", "c.mesh", "Sub"}) EXPECT_TRUE(DrawnInside(texts, name, beside)) << name;
    // The server keeps no time for a folder: its row shows none, not the conversion of a zero
    // date ("-1-11-30 00:00:00").
    for (const TestSupport::DrawnText& t : texts) EXPECT_NE(t.text.rfind('-', 0), 0u) << t.text;
    const std::string fileTime(NarrowStr(Entry(LIST_SERVER, "a.mesh")->time_local.toText(true).data).data);
    EXPECT_TRUE(DrawnInside(texts, fileTime.c_str(), beside)) << "a file's time " << fileTime;
  }

  // A reply for a folder that is no longer current is dropped.
  std::filesystem::create_directories(dir / "Other");
  b.go(EngineName(dir / "Other"), Str());
  ASSERT_TRUE(WaitForServerList()) << "the server's empty answer for the folder";
  EXPECT_EQ(b.files[LIST_SERVER].count, 0);
  File reply;
  reply.openGrowingMemory(256);
  const Byte head[1] = {SYNC_LIST}, present[1] = {1};
  reply.put(head, 1);
  _Memc<SyncListEntry> entries;
  SyncListEntry& e = *entries.addNew();
  e.kind = SYNC_KIND_FILE;
  e.name = u"late.mesh";
  reply.putString(Str(u"Models"));
  reply.put(present, 1);
  reply.putVarUInt(1);
  e.save(reply);
  reply.seek(0);
  b.takeServerList(reply);
  EXPECT_EQ(b.files[LIST_SERVER].count, 0);
}
