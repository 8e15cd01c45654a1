#pragma once

// The synchronisation client's tests: the real server started in-process on loopback (real
// handshake and cipher, a temporary store, an optional test hook that sees every request
// first), a world inside the data folder, runs on the sync thread waited for with a bound,
// and the store read beside the server.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "editor/assets/data_browser.h"
#include "editor/world/global_commands.h"
#include "editor/world/sync_client.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/core/pak.h"
#include "engine/mesh/world_settings.h"
#include "server/sync_server.h"
#include "platform/os/key_codes.h"
#include "engine/app/keyboard.h"
#include "tests/editor/suite/editor_display_fixture.h"
#include "tests/support/text_layout.h"
#include "tests/support/wait_for.h"
#include "tools/editor_shot/editor_shot.h"

using namespace OE;
using namespace OE::Edit;


inline DateTime At(Int minute, Int second = 0) {
  DateTime t;
  t.year = 2026;
  t.month = 3;
  t.day = 4;
  t.hour = 5;
  t.minute = Byte(minute);
  t.second = Byte(second);
  return t;
}

inline std::vector<Byte> Bytes(const std::string& s) { return std::vector<Byte>(s.begin(), s.end()); }

// Area file contents that pack well but differ per area and edit.
inline std::string AreaText(const char* tag) {
  std::string s;
  for (Int i = 0; i < 400; i++) s += std::string(tag) + " line " + std::to_string(i) + "\n";
  return s;
}

// The texts the GUI draws now.
inline std::vector<TestSupport::DrawnText> DrawnTexts() {
  TestSupport::TextRecorder recorder;
  Int w = 0, h = 0;
  ::EditorShot::Draw(w, h);
  return recorder.texts();
}

// Whether text was drawn whole inside r (screen units).
inline bool DrawnInside(const std::vector<TestSupport::DrawnText>& texts, const std::string& text, const Rect& r) {
  for (const TestSupport::DrawnText& t : texts)
    if (t.text == text && t.rect.min.x >= r.min.x && t.rect.max.x <= r.max.x && t.rect.min.y >= r.min.y &&
        t.rect.max.y <= r.max.y)
      return true;
  return false;
}

inline std::string Message(Int i) {
  if (i >= TheGui.msgBoxes()) return "";
  return std::string(NarrowStr(TheGui.msgBoxAt(i)->message.text).data);
}

// The in-process server: a thread running the real program's loop.
struct InProcessServer {
  SyncServer server;
  std::thread thread;
  std::mutex lock;
  std::vector<Byte> commands;  // every request's command byte, in order
  UInt helloProtocol = 0;

  Bool start(const std::string& store, UInt handshakeVersion = 0, std::function<Bool(Connection&)> answer = nullptr,
             Int maxMessage = 64 << 20) {
    SyncServerSettings s;
    s.store = store;
    s.port = 0;
    s.maxMessage = maxMessage;  // the process's message limit too: the editor's connection shares it
    s.handshakeVersion = handshakeVersion;
    s.testHook = [this, answer](Connection& c) {
      {
        std::lock_guard<std::mutex> hold(lock);
        commands.push_back(c.message.getByte());
        if (commands.back() == SYNC_HELLO) {
          UInt protocol = 0;
          c.message.get(&protocol, 4);
          helloProtocol = protocol;
        }
        c.message.seek(0);
      }
      return answer ? answer(c) : false;
    };
    std::string error;
    if (!server.start(s, error)) return false;
    thread = std::thread([this] { server.run(); });
    return true;
  }
  ~InProcessServer() {
    server.stop();
    if (thread.joinable()) thread.join();
  }
  std::vector<Byte> seen() {
    std::lock_guard<std::mutex> hold(lock);
    return commands;
  }
  Str address() const {
    Str a(u"127.0.0.1:");
    a += server.port();
    return a;
  }
};


class SyncClient : public EditorDisplayTest {
 protected:
  std::unique_ptr<InProcessServer> server;
  std::string world, edit;

  void SetUp() override {
    EditorDisplayTest::SetUp();
    if (HasFatalFailure()) return;
    setWorld("Worlds/Park");
    SyncAllAreas = true;
    SyncAreaRect = RectI(0, 0, 0, 0);
    SyncReturn = nullptr;
    SyncAfterScan = nullptr;
  }
  void TearDown() override {
    DataBrowser.stop();
    SyncServerAddress.clear();
    SyncThreadObj.shutdown(-1);
    SyncAfterScan = nullptr;
    SyncAllAreas = false;
    WorldEdit.connection.del();
    server.reset();
    WorldEdit.del();
    WorldEdit.settings.reset();
    EditorDisplayTest::TearDown();
  }
  void setWorld(const std::string& name) {
    world = dir / name;
    edit = world + "/Edit";
    FolderCreateTree(EngineName(edit + "/Area"));
    FolderCreate(EngineName(edit + "/Global"));
  }
  void startServer(UInt handshakeVersion = 0, std::function<Bool(Connection&)> answer = nullptr,
                   Int maxMessage = 64 << 20) {
    server = std::make_unique<InProcessServer>();
    ASSERT_TRUE(server->start(dir / "Store", handshakeVersion, answer, maxMessage));
  }
  void open(const std::string& session) { WorldEdit.openWorld(EngineName(world), EngineName(world + "/" + session)); }
  std::string temp() const { return std::string(NarrowStr(WorldEdit.tempFolder).data); }
  std::string root() const { return world.substr(dir.path.size() + 1) + "/Edit"; }
  void connect() { ASSERT_TRUE(SyncConnectTo(server->address())) << Message(0); }
  void clearBoxes() {
    while (TheGui.msgBoxes()) TheGui.removeMsgBox(TheGui.msgBoxAt(0));
  }
  // One run on the sync thread, waited for (bounded, then stopped); whether it reached "Done".
  Bool run(Bool restore = false) {
    SyncFinished = false;
    SyncThreadObj.start(restore ? SyncRestoreThread : SyncThread);
    if (!SyncThreadObj.waitEnd(Int(TestSupport::WAIT_SECONDS * 1000))) ADD_FAILURE() << "the run did not end";
    SyncThreadObj.shutdown(-1);
    WorldEdit.loadIfNeeded();
    return SyncFinished;
  }
  static void Put(const std::string& path, const std::string& text, const DateTime& time) {
    WriteBytes(path, Bytes(text));
    ASSERT_TRUE(SetFileModified(EngineName(path), time));
  }
  static std::string Text(const std::string& path) {
    const std::vector<Byte> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
  }
  static DateTime Modified(const std::string& path) { return FileStat(EngineName(path)).modified; }
  // A file sent straight to the server over the editor's connection (before a run).
  void serverFile(const std::string& path, const std::string& text, const DateTime& time) {
    File f;
    f.openMemory(text.data(), Int(text.size()));
    ASSERT_TRUE(SyncSendFile(WorldEdit.connection, EngineName(path), &f, 1, 0, time, 0));
  }
  // Waits (bounded) for a reply on the editor's connection: the server has then handled
  // everything sent before it.
  void roundTrip() {
    ASSERT_TRUE(SyncRequestFolderCheck(WorldEdit.connection, u""));
    ASSERT_TRUE(TestSupport::WaitFor([] { return bool(WorldEdit.connection.receive(10)); }));
  }
  // What the store holds, read beside the server.
  struct Stored {
    std::string name;
    Int versions = 0;
  };
  std::vector<Stored> stored(const std::string& folder) {
    SyncStore st;
    std::string error;
    EXPECT_TRUE(st.open(dir / "Store", error));
    PathParts parts;
    EXPECT_TRUE(SplitClientPath(EngineName(folder), false, parts));
    _Memc<SyncListEntry> entries;
    std::vector<Stored> out;
    if (!st.list(parts, true, entries)) return out;
    for (Int i = 0; i < entries.count; i++) {
      const std::string n(NarrowStr(entries[i].name).data);
      if (out.empty() || out.back().name != n) out.push_back({n, 0});
      out.back().versions++;
    }
    return out;
  }
  Bool storedVersion(const std::string& file, SyncVersion& v) {
    SyncStore st;
    std::string error;
    PathParts parts;
    return st.open(dir / "Store", error) && SplitClientPath(EngineName(file), false, parts) && st.find(parts, nullptr, v);
  }
  // The entries of a merged set on the server: name and size.
  std::vector<std::pair<std::string, ULong>> storedSet(const std::string& set) {
    SyncStore st;
    std::string error;
    PathParts parts;
    File file;
    Pak pak;
    DateTime changed;
    std::vector<std::pair<std::string, ULong>> out;
    if (!st.open(dir / "Store", error) || !SplitClientPath(EngineName(set), false, parts) ||
        !st.openSet(parts, file, pak, changed))
      return out;
    for (UInt i = 0; i < pak.rootCount; i++) out.emplace_back(NarrowStr(Str(pak.files[Int(i)].name)).data, pak.files[Int(i)].size);
    return out;
  }
  // The same once the server has merged what the run sent last (no reply tells when): waits
  // (bounded) for the entry count.
  std::vector<std::pair<std::string, ULong>> settledSet(const std::string& set, size_t count) {
    std::vector<std::pair<std::string, ULong>> out;
    TestSupport::WaitFor([&] {
      out = storedSet(set);
      return out.size() == count;
    });
    return out;
  }
};

