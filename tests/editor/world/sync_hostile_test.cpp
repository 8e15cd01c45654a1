// The synchronisation client against a hostile server: the real server in its test mode, with
// the real handshake and cipher, answering chosen requests with damaged or malicious replies.
// Each run ends with "Invalid or no Data Received", skips the entry or counts a failed write;
// nothing is written outside the session's temp folder and memory stays bounded.

#include <sys/resource.h>

#include <map>

#include "sync_client_fixture.h"
#include "world_files_fixture.h"

namespace {

// A raw reply: the bytes as one whole message.
Bool SendRaw(Connection& c, const std::string& bytes) {
  File f;
  f.openMemory(bytes.data(), Int(bytes.size()));
  return c.send(f, Int(bytes.size()), true) && c.flush(10000);
}

struct Raw {
  std::string b;
  Raw& u8(UInt v) {
    b.push_back(char(v));
    return *this;
  }
  Raw& u32(UInt v) {
    b.append(reinterpret_cast<const char*>(&v), 4);
    return *this;
  }
  Raw& str(const std::string& s) {
    u32(UInt(s.size()));
    b += s;
    return *this;
  }
  Raw& date(const DateTime& t) {
    File f;
    f.openGrowingMemory(16);
    t.save(f);
    const std::vector<Byte> d = Contents(f);
    b.append(d.begin(), d.end());
    return *this;
  }
  Raw& bytes(const std::string& s) {
    b += s;
    return *this;
  }
};

// A pak (file bytes) holding the entries given, written under dir.
std::string PakWith(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  Memb<PakFileUpdate> records(8);
  for (const auto& e : entries) {
    PakFileUpdate& r = *records.addNew();
    r.name = EngineName(e.first);
    r.modified = At(40);
    r.data.openGrowingMemory(256);
    r.data.put(e.second.data(), Int(e.second.size()));
    r.data.seek(0);
  }
  Pak pak;
  Bool written = false;
  pak.create(records, EngineName(path), 0, nullptr, &written);
  EXPECT_TRUE(written);
  return path;
}

// Every file under root (but not under the skipped folders) with its size.
std::map<std::string, uintmax_t> Tree(const std::string& root, const std::vector<std::string>& skip) {
  std::map<std::string, uintmax_t> out;
  for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string p = it->path().string();
    Bool skipped = false;
    for (const std::string& s : skip) skipped |= p.rfind(s, 0) == 0;
    if (skipped) continue;
    out[p] = it->is_regular_file() ? it->file_size() : 0;
  }
  return out;
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

const char* const HEX = "0123456789abcdef0123456789abcdef";

}  // namespace

TEST_F(SyncClient, AHostileServerCannotWriteOutsideTheTempFolderNorExhaustMemory) {
  // The request the server is answering now, read by the hook: command and first name.
  struct Request {
    Byte command;
    std::string name;
  };
  using Answer = std::function<Bool(Connection&, const Request&)>;
  const std::string hostileRiver = HostileWaterEntries()[0].bytes;
  ASSERT_EQ(std::string(HostileWaterEntries()[0].what), "river edge index beyond its points");
  std::string R;  // the world's name on the server, set below
  const std::string pakDir = dir / "Paks";
  std::filesystem::create_directories(pakDir);

  // A list of the area folder holding one entry of that name, newer than anything local.
  auto listWith = [&](const std::string& entry) {
    return [&, entry](Connection& c, const Request& q) {
      if (q.command != SYNC_LIST_REQUEST) return false;
      _Memc<SyncListEntry> entries;
      SyncListEntry& e = *entries.addNew();
      e.kind = SYNC_KIND_FILE;
      e.name = EngineName(entry);
      e.version.versionTime = e.version.modified = At(30);
      return SyncSendList(c, EngineName(q.name), 1, entries);
    };
  };
  // Then the area file asked for answered by the given reply.
  auto fileReply = [&](std::function<Bool(Connection&, const Request&)> reply) {
    return [&, reply](Connection& c, const Request& q) {
      if (q.command == SYNC_LIST_REQUEST) return listWith("0, 1")(c, q);
      if (q.command == SYNC_GET_FILE && q.name == R + "/Area/0, 1") return reply(c, q);
      return false;
    };
  };
  // The "Rivers" set described by a pak header, then its entries answered by the given reply.
  auto riversSet = [&](const std::string& headerPak, std::function<Bool(Connection&, const Request&)> reply) {
    return [&, headerPak, reply](Connection& c, const Request& q) {
      if (q.name != R + "/Global/Rivers.pak") return false;
      if (q.command == SYNC_SET_INFO_REQUEST) {
        Pak header;
        EXPECT_TRUE(header.load(EngineName(headerPak)));
        return SyncSendSetInfo(c, EngineName(q.name), 1, At(40), header);
      }
      if (q.command == SYNC_GET_FILE_SET) return reply(c, q);
      return false;
    };
  };
  const std::string oneRiver = PakWith(pakDir + "/one.pak", {{HEX, hostileRiver}});
  const std::string evilName = PakWith(pakDir + "/evil.pak", {{HEX, hostileRiver}});

  struct Case {
    const char* what;
    Answer answer;
    const char* message;  // the box expected, or none
  };
  const char* invalid = "Invalid or no Data Received";
  const std::vector<Case> cases = {
      {"a file reply for another path", fileReply([&](Connection& c, const Request&) {
         File f;
         f.openMemory("evil", 4);
         return SyncSendFile(c, EngineName(R + "/Area/../../x"), &f, 1, 0, At(30), 0);
       }),
       nullptr},
      {"an entry named ..\\..\\x", listWith("..\\..\\x"), nullptr},
      {"a list count of 2^32 - 1", [&](Connection& c, const Request& q) {
         if (q.command != SYNC_LIST_REQUEST) return false;
         return SendRaw(c, Raw().u8(SYNC_LIST).str(q.name).u8(1).u8(0xFF).u8(0xFF).u8(0xFF).u8(0xFF).u8(0x0F).b);
       },
       invalid},
      {"a CMPR raw size of 4 GiB", fileReply([&](Connection& c, const Request& q) {
         const std::string block = Raw().bytes("CMPR").u8(0).u8(2).u32(0xFFFFFFFFu).u32(16).bytes(std::string(16, 'A')).b;
         File f;
         f.openMemory(block.data(), Int(block.size()));
         return SyncSendFile(c, EngineName(q.name), &f, 1, 1, At(30), 0);
       }),
       "Errors writing received files: 1\n\""},
      {"a pak header with counts beyond its bytes", [&](Connection& c, const Request& q) {
         if (q.command != SYNC_SET_INFO_REQUEST) return false;
         return SendRaw(c, Raw().u8(SYNC_SET_INFO).str(q.name).u8(1).date(At(40)).bytes("PAK").u8(1).u8(1).u32(5).u32(1000000).u32(0).b);
       },
       invalid},
      {"a file-set item larger than its message", riversSet(oneRiver, [&](Connection& c, const Request& q) {
         return SendRaw(c, Raw().u8(SYNC_FILE_SET).str(q.name).u8(1).u32(1).str(HEX).u8(1).u32(1000000).date(At(40)).bytes("short").b);
       }),
       invalid},
      {"a river edge beyond its points", riversSet(oneRiver, [&](Connection& c, const Request& q) {
         Pak pak;
         EXPECT_TRUE(pak.load(EngineName(oneRiver)));
         _Memc<Str> names;
         names.add(EngineName(HEX));
         return SyncSendFileSet(names, c, EngineName(q.name), 1, pak);
       }),
       nullptr},
      {"a set entry named ..\\..\\x", riversSet(oneRiver, [&](Connection& c, const Request& q) {
         return SendRaw(c, Raw().u8(SYNC_FILE_SET).str(q.name).u8(1).u32(1).str("..\\..\\x").u8(1).u32(4).date(At(40)).bytes("evil").b);
       }),
       nullptr},
  };

  size_t current = 0;
  startServer(0, [&](Connection& c) {
    Request q{c.message.getByte(), {}};
    Str name;
    if (q.command != SYNC_HELLO && q.command != SYNC_FILE && q.command != SYNC_FILE_SET && SyncReadStr(c.message, name))
      q.name = NarrowStr(name).data;
    return current < cases.size() && cases[current].answer(c, q);
  });
  open("Temp");
  R = root();
  connect();
  const long rssBefore = MaxRssKb();
  for (current = 0; current < cases.size(); current++) {
    const Case& k = cases[current];
    SCOPED_TRACE(k.what);
    clearBoxes();
    const auto before = Tree(dir.path, {dir / "Store", temp(), pakDir});
    const Bool done = run();
    EXPECT_EQ(Tree(dir.path, {dir / "Store", temp(), pakDir}), before) << "nothing written outside the temp folder";
    EXPECT_FALSE(FileExistsOS(EngineName(dir / "x")));
    EXPECT_FALSE(FileExistsOS(EngineName(dir / "Worlds/x")));
    if (k.message) {
      EXPECT_FALSE(done);
      EXPECT_EQ(Message(0).rfind(k.message, 0), 0u) << Message(0);
    } else {
      EXPECT_TRUE(done) << Message(0);
    }
    EXPECT_FALSE(FileExistsOS(EngineName(temp() + "/Area/0, 1"))) << "no partial or foreign area file";
    Pak rivers;
    if (rivers.load(EngineName(temp() + "/Global/Rivers.pak"))) {
      EXPECT_EQ(rivers.find(EngineName(HEX).data), nullptr) << "no hostile river kept";
    }
    EXPECT_EQ(WorldEdit.rivers.count(), 0);
    ASSERT_EQ(WorldEdit.connection.state, Connection::CONNECTED);
  }
  EXPECT_LT(MaxRssKb() - rssBefore, 256 * 1024) << "memory stays bounded";
}
