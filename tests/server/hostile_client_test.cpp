// Clients that break the rules: each is refused and closed, the store stays as it was and the
// server goes on serving a well-behaved client connected all along.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "server/sync_server.h"
#include "server_process.h"

using namespace OE;
using namespace OE::Edit;
using Bytes = std::vector<Byte>;

namespace {

std::map<std::string, uintmax_t> Snapshot(const std::string& root) {
  std::map<std::string, uintmax_t> r;
  for (auto& e : std::filesystem::recursive_directory_iterator(root))
    r[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
  return r;
}

Bytes U32(UInt v) { return {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}; }

Bytes Str8(const std::string& t) {
  Bytes b = U32(UInt(t.size()));
  b.insert(b.end(), t.begin(), t.end());
  return b;
}

// A UTF-16 Str (bit 31 of the length set).
Bytes Str16(const std::u16string& t) {
  Bytes b = U32(UInt(t.size()) | 0x80000000u);
  for (char16_t c : t) b.insert(b.end(), {Byte(c), Byte(c >> 8)});
  return b;
}

// 40 components of 200 characters: each fits, the whole is beyond any file system's path.
std::string LongPath() {
  std::string p = "W";
  for (int i = 0; i < 40; i++) p += "\\" + std::string(200, char('a' + i % 26));
  return p;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes r;
  for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
  return r;
}

// A file message (command 5) for a path, present, with data.
Bytes FileMessage(const Bytes& path, const std::string& data = "x", Byte packed = 0) {
  Bytes date = {0, 0, 12, 1, 6, 0xEA, 0x07, 0, 0};
  return Cat({{SYNC_FILE}, path, {1, packed, 0}, date, Bytes(data.begin(), data.end())});
}

// The connections from `address` ("127.0.0.1") that the server's log shows without their end:
// a connection a client closed holds its slot until the server has seen it close.
int OpenFrom(const ServerProcess& server, const std::string& address) {
  std::istringstream log(server.log());
  const std::string head = "oe_server: " + address + ":";
  std::set<std::string> open;
  for (std::string line; std::getline(log, line);) {
    if (line.rfind(head, 0) != 0) continue;
    const size_t colon = line.find(": ", head.size());
    if (colon == std::string::npos) continue;
    const std::string port = line.substr(head.size(), colon - head.size()), what = line.substr(colon + 2);
    const bool ended = what.rfind("refused", 0) == 0 || what == "closed before the handshake" ||
                       (what.size() >= 6 && what.compare(what.size() - 6, 6, "closed") == 0);
    if (ended) open.erase(port);
    else open.insert(port);
  }
  return int(open.size());
}

bool SendRaw(Connection& c, const Bytes& message) {
  File f;
  f.openGrowingMemory(4096, nullptr);
  f.put(message.data(), Int(message.size()));
  f.seek(0);
  return c.send(f, Int(message.size()), true);
}

struct Hostile : testing::Test {
  TempFolder dir;
  std::string store = dir / "store";
  ServerProcess server;
  SyncClient good;

  void SetUp() override {
    ASSERT_TRUE(server.start(store, dir / "server.log",
                             {"--max-message", "65536", "--max-connections", "3", "--idle-timeout", "3"}))
        << server.log();
    ASSERT_TRUE(good.open(server));
    Memory m("kept");
    ASSERT_TRUE(SyncSendFile(good.c, u"W\\Area\\0,0", &m.f, 1, 0, DateTime(), 0));
    ASSERT_TRUE(stillServed());
  }

  struct Memory {
    File f;
    explicit Memory(const std::string& t) {
      f.openGrowingMemory(64, nullptr);
      f.put(t.data(), Int(t.size()));
      f.seek(0);
    }
  };

  // The good client's folder check is answered.
  bool stillServed() {
    if (!SyncRequestFolderCheck(good.c, u"W\\Area")) return false;
    if (good.reply() != SYNC_CHECK_RESULT) return false;
    Str folder;
    Byte exists = 0;
    return SyncReadCheckResult(good.c.message, folder, exists) && exists == 1;
  }

  // Waits up to ms for the server to close c, keeping the good client busy meanwhile.
  bool closedWithin(SyncClient& c, int ms) {
    for (int waited = 0; waited < ms; waited += 250) {
      if (c.closedWithin(250)) return true;
      if (!stillServed()) return false;
    }
    return false;
  }
};

}  // namespace

TEST_F(Hostile, RefusedMessagesCloseOnlyTheirConnection) {
  struct Case {
    const char* what;
    Bytes message;
  };
  Bytes date(9, 0);
  std::vector<Case> cases = {
      {"parent folder", FileMessage(Str8("W\\..\\..\\outside"))},
      {"parent folder at the end", FileMessage(Str8("W/Area/.."))},
      {"absolute path", FileMessage(Str8("/tmp/outside"))},
      {"absolute path, other separator", FileMessage(Str8("\\tmp\\outside"))},
      {"drive letter", FileMessage(Str8("C:\\outside"))},
      {"NUL in a name", FileMessage(Str8(std::string("W\\a\0b", 5)))},
      {"empty path", FileMessage(Str8(""))},
      {"string longer than the message", Cat({{SYNC_GET_FILE}, U32(1000), {'a'}})},
      {"name count of 2^32 - 1", Cat({{SYNC_GET_FILE_SET}, Str8("G"), U32(0xFFFFFFFFu), Str8("a")})},
      {"set item count of 2^32 - 1", Cat({{SYNC_FILE_SET}, Str8("G"), {1}, U32(0xFFFFFFFFu)})},
      {"set item larger than the message", Cat({{SYNC_FILE_SET}, Str8("G"), {1}, U32(1), Str8("a"), {1}, U32(99999), date})},
      {"packed file announcing 4 GiB", Cat({FileMessage(Str8("W\\p"), "", 1), {'C', 'M', 'P', 'R', 0, 2}, U32(0xFFFFFFFFu), U32(0)})},
      {"packed file that is no block", Cat({{SYNC_FILE}, Str8("W\\p"), {1, 1, 0}, date, {'n', 'o'}})},
      {"hello of another protocol", Cat({{SYNC_HELLO}, U32(3)})},
      {"unknown command", {99, 1, 2, 3}},
      {"list of a parent folder", Cat({{SYNC_LIST_REQUEST}, Str8("..")})},
      {"set outside the store", Cat({{SYNC_SET_INFO_REQUEST}, Str8("../../G.pak")})},
      {"get of a name too long", Cat({{SYNC_GET_FILE}, Str16(u"W\\" + std::u16string(130, u'\u0436'))})},
  };
  auto before = Snapshot(store);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SyncClient bad;
    ASSERT_TRUE(bad.open(server));
    ASSERT_TRUE(SendRaw(bad.c, k.message));
    EXPECT_TRUE(closedWithin(bad, 2000));
    EXPECT_EQ(Snapshot(store), before);
    EXPECT_TRUE(stillServed());
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "outside"));
  EXPECT_NE(server.log().find("refused path \"W\\..\\..\\outside\""), std::string::npos) << server.log();
}

namespace {

// The reason of a server's refusal that c received in place of a reply; "" for any other reply.
std::string Refusal(SyncClient& c) {
  Str reason;
  if (c.reply() != SYNC_FILE || !SyncReadRefusal(c.c.message, reason)) return "";
  return NarrowStr(reason).data;
}

}  // namespace

// Uploads and file sets have no reply: one that cannot be stored (a name too long for the store,
// a write the file system refuses) is logged, the connection's other uploads are stored, and the
// client's next request is refused with the reason, which the client can show; nothing is made
// for a path that does not fit.
TEST(FailedStores, AreToldAtTheClientsNextRequest) {
  TempFolder dir;
  const std::string store = dir / "store";
  ServerProcess server;
  server.fileSizeLimit = 1 << 20;  // a file system that refuses more, as a full disk does
  ASSERT_TRUE(server.start(store, dir / "server.log")) << server.log();
  SyncClient good;
  ASSERT_TRUE(good.open(server));
  struct Case {
    const char* what;
    std::vector<Bytes> sent;
    std::string reason;
  };
  const std::string big(2 << 20, 'b');
  const std::vector<Case> cases = {
      {"name of 130 characters, 260 bytes",
       {FileMessage(Str16(u"W\\Deep\\" + std::u16string(130, u'\u0436')))},
       "cannot store \"W\\Deep\\" + std::string(130, '?') +
           "\": its path is longer than the store allows (a name of more than 253 bytes in UTF-8)"},
      {"name of 201 characters",
       {FileMessage(Str8("W\\" + std::string(201, 'n')))},
       "cannot store \"W\\" + std::string(198, 'n') + "...\": its path is longer than the store allows (a name of more "
       "than 200 characters)"},
      {"set beyond the file size limit",
       {Cat({{SYNC_FILE_SET}, Str8("G"), {1}, U32(1), Str8(std::string(32, 'A')), {1}, U32(UInt(big.size())),
             Bytes(9, 0), Bytes(big.begin(), big.end())})},
       "cannot merge \"G\": cannot write it (File too large)"},
      {"path beyond the file system's length",
       {FileMessage(Str8(LongPath()))},
       "cannot store \"" + LongPath().substr(0, 200) + "...\": path too long for the store's file system"},
      {"set path beyond the file system's length",
       {Cat({{SYNC_FILE_SET}, Str8(LongPath()), {1}, U32(0)})},
       "cannot merge \"" + LongPath().substr(0, 200) + "...\": path too long for the store's file system"},
      {"files beyond the file size limit around one that fits",
       {FileMessage(Str8("W\\Big"), big), FileMessage(Str8("W\\Small"), "small"), FileMessage(Str8("W\\Big2"), big)},
       "cannot store \"W\\Big\": cannot write it (File too large) (and 1 more not stored)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    SyncClient c;
    ASSERT_TRUE(c.open(server));
    for (const Bytes& m : k.sent) ASSERT_TRUE(SendRaw(c.c, m));
    ASSERT_TRUE(SyncRequestFolderCheck(c.c, u""));
    EXPECT_EQ(Refusal(c), k.reason) << server.log();
    EXPECT_TRUE(c.closedWithin(2000));
    ASSERT_TRUE(SyncRequestFolderCheck(good.c, u"W"));
    EXPECT_EQ(good.reply(), SYNC_CHECK_RESULT);
  }
  // The upload that fit is stored; nothing else was made, not even the folders of a long path.
  std::vector<std::string> made;
  for (auto& e : std::filesystem::recursive_directory_iterator(store))
    made.push_back(e.path().string().substr(store.size()));
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"/d_W", "/d_W/f_Small", "/d_W/f_Small/0000000001.ver"}));
  EXPECT_NE(server.log().find("cannot write it (File too large); the client is told at its next request"),
            std::string::npos)
      << server.log();
}

TEST_F(Hostile, OversizedMessagesTooManyConnectionsAndWrongMasksAreClosed) {
  auto before = Snapshot(store);
  {
    // Announced beyond --max-message, and a whole message beyond it.
    SyncClient bad;
    ASSERT_TRUE(bad.open(server));
    ASSERT_TRUE(bad.c.sendSize(70000, true));
    EXPECT_TRUE(closedWithin(bad, 2000));
    SyncClient big;
    ASSERT_TRUE(big.open(server));
    SendRaw(big.c, FileMessage(Str8("W\\big"), std::string(70000, 'b')));
    EXPECT_TRUE(closedWithin(big, 2000));
  }
  {
    // A peer whose key mask differs: its first message deciphers to nothing the server takes,
    // and it is closed at once or when its time runs out.
    Byte old = ConnectionKeyMask;
    ConnectionKeyMask = Byte(old ^ 0x5A);
    SyncClient masked;
    bool opened = masked.open(server, false);
    ConnectionKeyMask = old;
    ASSERT_TRUE(opened);
    ASSERT_TRUE(SyncSendHello(masked.c, SYNC_PROTOCOL));
    Memory m("masked");
    SyncSendFile(masked.c, u"W\\Area\\masked", &m.f, 1, 0, DateTime(), 0);
    EXPECT_TRUE(closedWithin(masked, 6000));
  }
  {
    // Closed connections leave the count as their threads end: only the good one is left.
    EXPECT_TRUE(TestSupport::WaitFor([&] { return OpenFrom(server, "127.0.0.1") == 1; })) << server.log();
    // Three at once are served (the good one and two more); a fourth, once it greets, makes room
    // by closing the connection idle longest, the second, silent since its hello for more than a tenth of the
    // idle time.
    SyncClient second, third, fourth;
    ASSERT_TRUE(second.open(server));
    ASSERT_TRUE(third.open(server));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(SyncRequestFolderCheck(third.c, u"W"));
    ASSERT_EQ(third.reply(), SYNC_CHECK_RESULT);
    ASSERT_TRUE(stillServed());
    ASSERT_TRUE(fourth.open(server));
    ASSERT_TRUE(SyncRequestFolderCheck(fourth.c, u"W"));
    EXPECT_EQ(fourth.reply(), SYNC_CHECK_RESULT);
    EXPECT_TRUE(second.closedWithin(2000));
    EXPECT_NE(server.log().find("to make room (3 connections)"), std::string::npos) << server.log();
    EXPECT_TRUE(stillServed());
  }
  EXPECT_EQ(Snapshot(store), before);
  EXPECT_TRUE(stillServed());
}

TEST(HostileAddress, AddressesOffTheAllowListAreClosed) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log", {"--bind", "0.0.0.0", "--allow", "127.0.0.2"}));
  SyncClient refused;
  EXPECT_FALSE(refused.open(server, false) && !refused.closedWithin(1000));
  EXPECT_NE(server.log().find("127.0.0.1:"), std::string::npos);
  EXPECT_NE(server.log().find("not on the allow-list"), std::string::npos);

  // From 127.0.0.2 the server answers with its handshake.
  Socket s;
  ASSERT_TRUE(s.create());
  SockAddr from, to = server.address();
  from.set(NarrowStr("127.0.0.2"), 0);
  ASSERT_TRUE(s.bind(from));
  ASSERT_TRUE(s.connect(to));
  Byte hs[42];
  int got = 0;
  while (got < 42 && s.waitReadable(3000)) {
    int r = s.receive(hs + got, 42 - got);
    if (r <= 0) break;
    got += r;
  }
  EXPECT_EQ(got, 42);
  EXPECT_EQ(hs[1], Connection::PACKET_HANDSHAKE);
}

namespace {

const std::string UID_A = "0000000000000000000000000000000A", UID_B = "0000000000000000000000000000000B";

// A file set (21) of one set "G" with the given entries (32-digit names) of the given sizes.
Bytes FileSetMessage(const std::vector<std::pair<std::string, size_t>>& entries) {
  Bytes date = {0, 0, 12, 1, 6, 0xEA, 0x07, 0, 0};
  Bytes m = Cat({{SYNC_FILE_SET}, Str8("G"), {1}, U32(UInt(entries.size()))});
  for (auto& [name, size] : entries) m = Cat({m, Str8(name), {1}, U32(UInt(size)), date, Bytes(size, 'd')});
  return m;
}

// A get file set (24) of "G" naming the given names.
Bytes GetFileSetMessage(const std::vector<std::string>& names) {
  Bytes m = Cat({{SYNC_GET_FILE_SET}, Str8("G"), U32(UInt(names.size()))});
  for (const std::string& n : names) {
    Bytes b = Str8(n);
    m.insert(m.end(), b.begin(), b.end());
  }
  return m;
}

}  // namespace

// A get file set holds what its reply needs, not what its names multiply: a name asked for many
// times is answered once, a reply beyond the message limit closes the connection with a logged
// reason, and so does a request of more names than a set is answered for.
TEST_F(Hostile, GetFileSetRepliesAreBounded) {
  SyncClient writer;
  ASSERT_TRUE(writer.open(server));
  ASSERT_TRUE(SendRaw(writer.c, FileSetMessage({{UID_A, 40000}})));
  ASSERT_TRUE(SendRaw(writer.c, FileSetMessage({{UID_B, 40000}})));
  ASSERT_TRUE(SyncRequestFolderCheck(writer.c, u""));
  ASSERT_EQ(writer.reply(), SYNC_CHECK_RESULT);

  // The same entry 1,000 times (in other cases and separators too): one item of 40,000 bytes.
  std::vector<std::string> names(1000, UID_A);
  names[1] = "0000000000000000000000000000000a";
  names.push_back("not-there");
  names.push_back("NOT-THERE");
  ASSERT_TRUE(SendRaw(writer.c, GetFileSetMessage(names)));
  ASSERT_EQ(writer.reply(), SYNC_FILE_SET) << server.log();
  Str set;
  Byte present = 0;
  Memb<PakFileUpdate> records(8);
  ASSERT_TRUE(SyncReadFileSet(writer.c.message, set, records, present));
  ASSERT_EQ(records.count, 2);
  EXPECT_EQ(records[0].data.size, 40000u);
  EXPECT_EQ(records[1].mode, 0);
  EXPECT_TRUE(stillServed());

  // Both entries make a reply beyond the 64 KiB limit: closed, with the reason in the log.
  ASSERT_TRUE(SendRaw(writer.c, GetFileSetMessage({UID_A, UID_B})));
  EXPECT_TRUE(closedWithin(writer, 3000));
  EXPECT_NE(server.log().find("beyond the message limit"), std::string::npos) << server.log();
  EXPECT_TRUE(stillServed());

  // More names than a request may hold, on a server taking messages of 1 MiB.
  ServerProcess big;
  ASSERT_TRUE(big.start(store, dir / "big.log", {"--max-message", "1048576"})) << big.log();
  SyncClient many;
  ASSERT_TRUE(many.open(big));
  ASSERT_TRUE(SendRaw(many.c, GetFileSetMessage(std::vector<std::string>(70000, ""))));
  EXPECT_TRUE(many.closedWithin(3000));
  EXPECT_NE(big.log().find("65536 names"), std::string::npos) << big.log();
  SyncClient after;
  ASSERT_TRUE(after.open(big));
  ASSERT_TRUE(SendRaw(after.c, GetFileSetMessage({UID_A})));
  EXPECT_EQ(after.reply(), SYNC_FILE_SET);
}

// A file set costs the server a small multiple of its bytes however tiny its records: 12 MiB of
// empty records, then 12 MiB of records of 32-digit names without data (which the set takes
// in); a well-behaved client is served while each is merged.
TEST(HostileFileSets, TinyRecordsCostASmallMultipleOfTheirBytes) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log", {"--max-message", "33554432"})) << server.log();
  SyncClient good, bad;
  ASSERT_TRUE(good.open(server));
  ASSERT_TRUE(bad.open(server));
  auto served = [&] {
    return SyncRequestFolderCheck(good.c, u"") && good.reply(5000) == SYNC_CHECK_RESULT;
  };
  ASSERT_TRUE(served());
  [[maybe_unused]] const long base = server.peakKiB();
  const size_t bytes = 12 << 20;
  const Bytes date = {0, 0, 12, 1, 6, 0xEA, 0x07, 0, 0};
  Bytes empty = Cat({{SYNC_FILE_SET}, Str8("G"), {1}, U32(UInt(bytes / 5))});
  empty.resize(empty.size() + bytes, 0);  // items of an empty name, not present
  Bytes named = Cat({{SYNC_FILE_SET}, Str8("G"), {1}, U32(UInt(bytes / 50))});
  named.reserve(named.size() + bytes);
  char hex[40];
  for (size_t i = 0; i < bytes / 50; i++) {
    std::snprintf(hex, sizeof hex, "%032zX", i * 7919);
    for (const Bytes& b : {Str8(hex), Bytes{1}, U32(0), date}) named.insert(named.end(), b.begin(), b.end());
  }
  for (const Bytes* m : {&empty, &named}) {
    SCOPED_TRACE(m == &empty ? "empty records" : "named records");
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(SendRaw(bad.c, *m));
    ASSERT_TRUE(SyncRequestFolderCheck(bad.c, u""));
    int answered = 0;
    bool merged = false;
    while (!merged && std::chrono::steady_clock::now() - sent < std::chrono::seconds(60)) {
      answered += served() ? 1 : 0;
      for (int k = 0; k < 5 && !merged; k++) merged = bad.c.receive(10);
    }
    ASSERT_TRUE(merged) << "no answer within 60 s";
    EXPECT_EQ(bad.c.message.getByte(), SYNC_CHECK_RESULT);
    EXPECT_GT(answered, 0);
    EXPECT_TRUE(served());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LE(server.peakKiB() - base, long(3 * m->size() / 1024)) << "from " << base << " KiB";
#endif
  }
  // The named records are in the set: its header counts them.
  ASSERT_TRUE(SyncRequestSetInfo(good.c, u"G"));
  ASSERT_EQ(good.reply(60000), SYNC_SET_INFO);
  Str set;
  Byte present = 0;
  DateTime changed;
  Pak header;
  ASSERT_TRUE(SyncReadSetInfo(good.c.message, set, present, changed, header));
  EXPECT_EQ(header.files.count, Int(bytes / 50));
}

// A merge that would make the set's header larger than one message may carry is refused with
// the reason: the set stays as it was, and its information can still be sent.
TEST_F(Hostile, AMergeBeyondWhatASetsInformationCanCarryIsRefused) {
  auto names = [](int first, int count) {
    std::vector<std::pair<std::string, size_t>> r;
    char hex[40];
    for (int i = first; i < first + count; i++) {
      std::snprintf(hex, sizeof hex, "%032X", i);
      r.emplace_back(hex, 0);
    }
    return r;
  };
  // 400 entries: a header of about 46 KB within the 64 KiB limit; 300 more would make it 80 KB.
  SyncClient writer;
  ASSERT_TRUE(writer.open(server));
  ASSERT_TRUE(SendRaw(writer.c, FileSetMessage(names(0, 400))));
  ASSERT_TRUE(SyncRequestFolderCheck(writer.c, u""));
  ASSERT_EQ(writer.reply(), SYNC_CHECK_RESULT);
  ASSERT_TRUE(SendRaw(writer.c, FileSetMessage(names(400, 300))));
  ASSERT_TRUE(SyncRequestFolderCheck(writer.c, u""));
  const std::string reason = Refusal(writer);
  EXPECT_EQ(reason.rfind("cannot merge \"G\": the merged set's header would take ", 0), 0u) << reason;
  EXPECT_NE(reason.find("in one message"), std::string::npos) << reason;
  EXPECT_TRUE(stillServed());
  ASSERT_TRUE(SyncRequestSetInfo(good.c, u"G"));
  ASSERT_EQ(good.reply(), SYNC_SET_INFO);
  Str set;
  Byte present = 0;
  DateTime changed;
  Pak header;
  ASSERT_TRUE(SyncReadSetInfo(good.c.message, set, present, changed, header));
  EXPECT_EQ(header.files.count, 400);
}

// A client that asks for a large reply and does not read it holds no other client up.
TEST(HostileSlowReader, OthersAreAnsweredWhileAReplyWaitsForItsReader) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log", {"--max-message", "16777216"})) << server.log();
  SyncClient slow, good;
  ASSERT_TRUE(slow.open(server));
  ASSERT_TRUE(good.open(server));
  std::vector<std::string> uids;
  for (int i = 0; i < 3; i++) {
    uids.push_back("0000000000000000000000000000000" + std::to_string(i));
    ASSERT_TRUE(SendRaw(slow.c, FileSetMessage({{uids.back(), 4 << 20}})));
  }
  ASSERT_TRUE(SyncRequestFolderCheck(slow.c, u""));
  ASSERT_EQ(slow.reply(), SYNC_CHECK_RESULT);
  // 12 MiB asked for and never read.
  ASSERT_TRUE(SendRaw(slow.c, GetFileSetMessage(uids)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 5; i++) {
    ASSERT_TRUE(SyncRequestSetInfo(good.c, u"G"));
    ASSERT_EQ(good.reply(3000), SYNC_SET_INFO) << i;
    ASSERT_TRUE(SyncRequestFolderCheck(good.c, u""));
    ASSERT_EQ(good.reply(3000), SYNC_CHECK_RESULT) << i;
  }
}

// A FIFO, a socket or a link planted where a version belongs is passed over: the file's other
// versions are served and so is every other client.
TEST_F(Hostile, SpecialFilesInTheStoreAreNotOpened) {
  const std::string file = store + "/d_W/d_Area/f_0,0";
  ASSERT_EQ(mkfifo((file + "/0000000002.ver").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/zero", (file + "/0000000003.ver").c_str()), 0);
  for (int k = 0; k < 2; k++) {
    ASSERT_TRUE(SyncRequestFile(good.c, u"W\\Area\\0,0"));
    ASSERT_EQ(good.reply(3000), SYNC_FILE) << server.log();
    Str path;
    Byte present = 0, packed = 0;
    DateTime t;
    ASSERT_TRUE(SyncReadFile(good.c.message, path, present, packed, t));
    EXPECT_EQ(present, 1);
    EXPECT_EQ(good.c.message.left(), 4u);  // "kept"
    ASSERT_TRUE(SyncRequestList(good.c, u"W\\Area|versions"));
    ASSERT_EQ(good.reply(3000), SYNC_LIST);
    EXPECT_TRUE(stillServed());
  }
}

namespace {

// A well-behaved editor: connects, greets and has a folder check answered.
bool EditorServed(const ServerProcess& server) {
  SyncClient e;
  if (!e.open(server) || !SyncRequestFolderCheck(e.c, u"")) return false;
  return e.reply(5000) == SYNC_CHECK_RESULT;
}

// A raw socket from a given loopback address.
bool RawConnect(Socket& s, const char* from, const ServerProcess& server) {
  s.del();
  SockAddr a, to = server.address();
  a.set(NarrowStr(from), 0);
  if (!s.create() || !s.bind(a) || !s.connect(to)) {
    s.del();
    return false;
  }
  return true;
}

// True when the server closed s within ms (what it sent before is read and dropped).
bool RawClosedWithin(Socket& s, int ms) {
  Byte b[256];
  for (int waited = 0; waited < ms; waited += 20)
    if (s.waitReadable(20) && s.receive(b, sizeof b) <= 0) return true;
  return false;
}

}  // namespace

// A peer must finish its handshake and first message within the handshake time; a connection
// whose message trickles in counts its idle time from its last whole message.
TEST(HostileConnections, HandshakeDeadlineAndIdleTimeFromTheLastWholeMessage) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log", {"--handshake-timeout", "2", "--idle-timeout", "3"}))
      << server.log();
  // All three at once: a socket that never sends its handshake, a client that never greets, and
  // one whose message of 1,000 bytes comes a byte every 100 ms after its hello.
  Socket silent;
  ASSERT_TRUE(RawConnect(silent, "127.0.0.1", server));
  SyncClient noHello, trickle;
  ASSERT_TRUE(noHello.open(server, false));
  ASSERT_TRUE(trickle.open(server));
  ASSERT_TRUE(trickle.c.sendSize(1000, true));
  bool silentClosed = false, noHelloClosed = false, trickleClosed = false;
  for (int i = 0; i < 80 && !(silentClosed && noHelloClosed && trickleClosed); i++) {
    File one;
    one.openGrowingMemory(16, nullptr);
    const Byte command = SYNC_FILE;
    one.put(&command, 1);
    one.seek(0);
    if (!trickleClosed) trickle.c.sendChunk(one, 1, true);
    trickleClosed = trickleClosed || trickle.closedWithin(50);
    noHelloClosed = noHelloClosed || noHello.closedWithin(25);
    silentClosed = silentClosed || RawClosedWithin(silent, 25);
    if (i % 10 == 0) {
      EXPECT_TRUE(EditorServed(server)) << i;
    }
  }
  EXPECT_TRUE(silentClosed);
  EXPECT_TRUE(noHelloClosed);
  EXPECT_TRUE(trickleClosed);
  const std::string log = server.log();
  EXPECT_NE(log.find("no handshake within 2 s; closed"), std::string::npos) << log;
  EXPECT_NE(log.find("no message within 2 s; closed"), std::string::npos) << log;
  EXPECT_NE(log.find("idle; closed"), std::string::npos) << log;
}

// A flood of connections from an address off the allow-list writes at most 100 lines a second
// and then counts the rest, while an allowed editor is served throughout.
TEST(HostileConnections, AFloodOfRefusedConnectionsWritesABoundedLog) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log")) << server.log();
  std::atomic<bool> stop{false};
  std::atomic<int> flooded{0};
  const auto begun = std::chrono::steady_clock::now();
  std::vector<std::thread> flood;
  for (int t = 0; t < 4; t++)
    flood.emplace_back([&] {
      while (!stop && flooded < 3000) {
        Socket s;
        if (RawConnect(s, "127.0.0.2", server)) flooded++;
      }
    });
  int served = 0;
  for (int i = 0; i < 5; i++) served += EditorServed(server) ? 1 : 0;
  while (flooded < 3000 && std::chrono::steady_clock::now() - begun < std::chrono::seconds(20))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  stop = true;
  for (std::thread& t : flood) t.join();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
  EXPECT_EQ(served, 5);
  // The count of lines left out comes once their second is over.
  std::string log;
  for (int i = 0; i < 300 && (log = server.log()).find("lines left out") == std::string::npos; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  size_t lines = 0;
  for (size_t at = 0; (at = log.find('\n', at)) != std::string::npos; at++) lines++;
  EXPECT_GT(flooded, 1000) << flooded << " in " << seconds;
  EXPECT_LE(double(lines), 100 * (seconds + 2)) << flooded << " connections in " << seconds << " s";
  EXPECT_NE(log.find("lines left out (more than 100 a second)"), std::string::npos);
}

// Sixteen silent connections from one address, reconnecting whenever they are dropped, hold at
// most that address's share: an editor from another address is served every time.
TEST(HostileConnections, SilentConnectionsFromOneAddressLockNoOneOut) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log",
                           {"--max-connections", "6", "--max-per-address", "3", "--allow", "127.0.0.1", "--allow",
                            "127.0.0.2"}))
      << server.log();
  std::atomic<bool> stop{false};
  std::thread flood([&] {
    std::vector<Socket> silent(16);
    while (!stop) {
      for (Socket& s : silent) {
        Byte b[256];
        if (s.handle == Socket::NONE) RawConnect(s, "127.0.0.2", server);
        else if (s.waitReadable(0) && s.receive(b, sizeof b) <= 0) s.del();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int served = 0;
  for (int i = 0; i < 10; i++) {
    served += EditorServed(server) ? 1 : 0;
    // The editor's closed connection holds its address's slot until the server has seen it go.
    EXPECT_TRUE(TestSupport::WaitFor([&] { return OpenFrom(server, "127.0.0.1") == 0; })) << server.log();
  }
  stop = true;
  flood.join();
  EXPECT_EQ(served, 10) << server.log();
}

namespace {

// A folder check answered on c.
bool Answered(SyncClient& c, int ms = 5000) { return SyncRequestFolderCheck(c.c, u"") && c.reply(ms) == SYNC_CHECK_RESULT; }

}  // namespace

// A local process that connects anew every 250 ms and asks something every 50 ms on each of its
// connections takes no slot from an editor idle between its requests: each of the editor's
// requests is answered, and the process's newest connections are refused instead.
TEST(HostileConnections, AChurningProcessClosesNoEditorBetweenItsRequests) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log")) << server.log();
  SyncClient editor;
  ASSERT_TRUE(editor.open(server));
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    std::vector<std::unique_ptr<SyncClient>> mine;
    auto next = std::chrono::steady_clock::now();
    while (!stop) {
      if (std::chrono::steady_clock::now() >= next) {
        next += std::chrono::milliseconds(250);
        mine.push_back(std::make_unique<SyncClient>());
        if (!mine.back()->open(server)) mine.pop_back();
      }
      for (size_t i = 0; i < mine.size();)
        if (Answered(*mine[i], 1000)) i++;
        else mine.erase(mine.begin() + long(i));
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  int answered = 0;
  for (int i = 0; i < 20; i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    answered += Answered(editor) ? 1 : 0;
  }
  stop = true;
  churn.join();
  EXPECT_EQ(answered, 20) << server.log();
  EXPECT_NE(server.log().find("refused, the server is full (8 connections from its address"), std::string::npos)
      << server.log();
}

// An upload that is arriving keeps its connection when more connections of its address come: a
// newcomer closes one of the address's idle connections instead, and the upload is stored whole.
TEST(HostileConnections, AnArrivingUploadIsNotClosedToMakeRoom) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log",
                           {"--max-per-address", "3", "--idle-timeout", "10", "--max-message", "33554432"}))
      << server.log();
  SyncClient uploader, a, b, newcomer;
  // The uploader's last whole message is the oldest of the three, by a clear margin.
  ASSERT_TRUE(uploader.open(server));
  ASSERT_TRUE(Answered(uploader));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_TRUE(a.open(server));
  ASSERT_TRUE(b.open(server));
  ASSERT_TRUE(Answered(a));
  ASSERT_TRUE(Answered(b));
  // 24 MiB in 64 KiB chunks over about two and a half seconds; past its middle a and b have been
  // idle for over a tenth of the idle time, and the newcomer greets.
  const Bytes head = Cat({{SYNC_FILE}, Str8("W\\Area\\0,0"), {1, 0, 0}, Bytes(9, 0)});
  const size_t bytes = 24 << 20;
  ASSERT_TRUE(uploader.c.sendSize(UInt(head.size() + bytes), false));
  File piece;
  piece.openGrowingMemory(65536, nullptr);
  piece.put(head.data(), Int(head.size()));
  piece.seek(0);
  ASSERT_TRUE(uploader.c.sendChunk(piece, Int(head.size()), true));
  const std::vector<Byte> chunk(65536, 'u');
  bool newcomerServed = false;
  for (size_t sent = 0, k = 0; sent < bytes; sent += chunk.size(), k++) {
    piece.clearMemory();
    piece.put(chunk.data(), Int(chunk.size()));
    piece.seek(0);
    ASSERT_TRUE(uploader.c.sendChunk(piece, Int(chunk.size()), true)) << "at " << sent;
    std::this_thread::sleep_for(std::chrono::milliseconds(6));
    if (k == 256) newcomerServed = newcomer.open(server) && Answered(newcomer);
  }
  ASSERT_TRUE(uploader.c.sendEnd(true));
  EXPECT_TRUE(newcomerServed);
  EXPECT_TRUE(Answered(uploader)) << server.log();
  EXPECT_EQ(std::filesystem::file_size(dir / "store/d_W/d_Area/f_0,0/0000000001.ver"), 34 + bytes);
  EXPECT_TRUE(a.closedWithin(1000) || b.closedWithin(1000));
  EXPECT_NE(server.log().find(", to make room (3 connections from its address)"), std::string::npos) << server.log();
}

// Making room among the connections still greeting closes first one whose peer sent nothing:
// a peer whose handshake the server's thread has already read (nothing waits on the socket)
// has sent, before that thread marks it.
TEST(HostileConnections, APeerWhoseBytesWereReadHasSent) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof at;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size), 0);
  const int silent = socket(AF_INET, SOCK_STREAM, 0), talker = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const int silentPeer = accept(listener, nullptr, nullptr);
  ASSERT_EQ(connect(talker, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
  const int talkerPeer = accept(listener, nullptr, nullptr);
  ASSERT_GE(silentPeer, 0);
  ASSERT_GE(talkerPeer, 0);
  EXPECT_FALSE(PeerHasSent(silentPeer));
  const char handshake[42] = {41};
  ASSERT_EQ(send(talker, handshake, sizeof handshake, 0), ssize_t(sizeof handshake));
  char got[42];
  size_t read = 0;
  while (read < sizeof got) {
    const ssize_t n = recv(talkerPeer, got + read, sizeof got - read, 0);
    ASSERT_GT(n, 0);
    read += size_t(n);
  }
  EXPECT_TRUE(PeerHasSent(talkerPeer)) << "read bytes were sent";
  EXPECT_FALSE(PeerHasSent(silentPeer));
  for (int fd : {listener, silent, talker, silentPeer, talkerPeer}) close(fd);
}

// Under a flood of connections from the editor's own address that never greet (some not even
// through their handshake), an editor whose greeting takes 50 or 250 ms is served every time.
TEST(HostileConnections, AFloodThatNeverGreetsLetsASlowGreeterIn) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log")) << server.log();
  std::atomic<bool> stop{false};
  std::vector<std::thread> flood;
  for (int t = 0; t < 4; t++)
    flood.emplace_back([&, t] {
      std::vector<std::unique_ptr<Socket>> raw;
      std::vector<std::unique_ptr<SyncClient>> shook;
      while (!stop) {
        if (t == 0) {
          // Through the handshake, then silent: twenty a second.
          shook.push_back(std::make_unique<SyncClient>());
          if (!shook.back()->open(server, false)) shook.pop_back();
          if (shook.size() > 64) shook.erase(shook.begin());
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
        } else {
          raw.push_back(std::make_unique<Socket>());
          if (!RawConnect(*raw.back(), "127.0.0.1", server)) raw.pop_back();
          if (raw.size() > 256) raw.erase(raw.begin());
        }
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  int served = 0;
  for (int i = 0; i < 10; i++) {
    SyncClient e;
    if (!e.open(server, false)) continue;
    std::this_thread::sleep_for(std::chrono::milliseconds(i % 2 ? 250 : 50));
    served += SyncSendHello(e.c, SYNC_PROTOCOL) && Answered(e) ? 1 : 0;
  }
  stop = true;
  for (std::thread& t : flood) t.join();
  EXPECT_EQ(served, 10) << server.log().substr(0, 20000);
  EXPECT_NE(server.log().find("nor through its handshake"), std::string::npos) << server.log().substr(0, 20000);
}

// Eight readers of one address, each taking 8 KB of a 16 MiB reply every 500 ms, hold no slot
// from an editor of that address: once their replies have gone below the progress floor for a
// while, the editor is served by closing one of them, and every one of their replies ends within
// its window of waiting.
TEST(HostileSlowReader, SlowReadersEndAndLeaveRoomForAnEditor) {
  TempFolder dir;
  ServerProcess server;
  ASSERT_TRUE(server.start(dir / "store", dir / "server.log", {"--max-message", "20971520"})) << server.log();
  std::vector<std::string> uids;
  {
    SyncClient writer;
    ASSERT_TRUE(writer.open(server));
    for (int i = 0; i < 4; i++) {
      uids.push_back("0000000000000000000000000000000" + std::to_string(i));
      ASSERT_TRUE(SendRaw(writer.c, FileSetMessage({{uids.back(), 4 << 20}})));
    }
    ASSERT_TRUE(Answered(writer));
  }
  const auto begun = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<SyncClient>> readers;
  for (int i = 0; i < 8; i++) {
    readers.push_back(std::make_unique<SyncClient>());
    ASSERT_TRUE(readers.back()->open(server));
    ASSERT_TRUE(SendRaw(readers.back()->c, GetFileSetMessage(uids)));
  }
  std::atomic<bool> stop{false};
  std::vector<std::thread> reading;
  for (auto& r : readers)
    reading.emplace_back([&, s = &r->c.socket] {
      std::vector<Byte> b(8192);
      while (!stop) {
        if (s->waitReadable(0) && s->receive(b.data(), Int(b.size())) <= 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
  // Their replies have filled the sockets' buffers and waited on their readers for a while.
  std::this_thread::sleep_for(std::chrono::milliseconds(4000));
  int tries = 0;
  bool served = false;
  while (!served && tries++ < 8) {
    served = EditorServed(server);
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  EXPECT_TRUE(served) << server.log();
  EXPECT_LE(tries, 2);
  // Every reply ends: one closed for the editor, the others at the end of their window. (What
  // the readers' own buffers hold would take them minutes to read: the server's log tells.)
  auto count = [&](const std::string& text) {
    const std::string log = server.log();
    int n = 0;
    for (size_t at = 0; (at = log.find(text, at)) != std::string::npos; at++) n++;
    return n;
  };
  const std::string ended = "its reply went below 64 KiB a second over 10 s of waiting; closed",
                    evicted = "closed, its transfer below 64 KiB a second for 2 s of waiting, to make room";
  while (count(ended) + count(evicted) < 8 && std::chrono::steady_clock::now() - begun < std::chrono::seconds(45))
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  stop = true;
  for (std::thread& t : reading) t.join();
  EXPECT_EQ(count(ended) + count(evicted), 8) << server.log();
  EXPECT_GE(count(evicted), 1) << server.log();
}
