// The synchronisation server under many editors: 1, 8, 32 and 64 editors on loopback, each
// uploading area files of 50 to 500 KB and fetching them back for a fixed time against one
// oe_server process (a fresh store per count). Beside it the machine's own limit: the same
// files written directly by as many threads (write, fsync, rename into a folder). Rows:
// requests/s, MB/s, median and p99 latency, errors and the server's peak memory, and the
// uploads per second over the direct writes' files per second; a last run of 32 editors
// uploading only carries the goal, 0.7 of the direct writes.
// Then a large world's requests, each against a fresh server: a file set of 60 MB of empty
// records (the server's peak memory over the message's size), two merges of 80,000 records, a
// plain list and the history over 1,000 files of 200 versions, and a global set of 90 MB (three
// editors' 30 MB each) exchanged by the editor's run step for one global pack.
// The editor's headers first: the C library's fcntl.h names LOCK_READ and LOCK_WRITE as macros.
#include "editor/world/sync_client.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/sync/sync_message.h"
#include "engine/app/connection.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"

// The benchmark starts no game: the engine's application object gets empty hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

using namespace OE;
using namespace OE::Edit;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double SECONDS = 4.0;  // measured time per editor count and round
constexpr int ROUNDS = 2;
constexpr int FILES_PER_EDITOR = 8;
constexpr size_t MIN_FILE = 50 * 1024, MAX_FILE = 500 * 1024;

std::string ReadText(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

struct Server {
  pid_t pid = -1;
  int port = 0;
  std::string log;

  bool start(const std::string& store, int connections) {
    const std::string count = std::to_string(connections);
    return start(store, {"--max-connections", count, "--max-per-address", count});
  }
  bool start(const std::string& store, const std::vector<std::string>& options) {
    log = store + ".log";
    ::unlink(log.c_str());  // a log of an earlier round must not give its port
    std::vector<std::string> args = {OE_SERVER_PROGRAM, "--store", store, "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    pid = fork();
    if (pid == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, 2);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 1000; i++) {
      std::string text = ReadText(log);
      size_t at = text.find("listening on ");
      size_t colon = at == std::string::npos ? at : text.find(':', at);
      if (colon != std::string::npos && text.find('\n', colon) != std::string::npos) {
        port = std::stoi(text.substr(colon + 1));
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The peak resident memory in KiB (VmHWM).
  long peakKiB() const {
    std::string status = ReadText("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmHWM:");
    return at == std::string::npos ? -1 : std::atol(status.c_str() + at + 6);
  }

  void stop() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status;
    waitpid(pid, &status, 0);
    pid = -1;
  }
};

struct Stats {
  std::vector<double> latencies;  // ms
  long uploads = 0, fetches = 0, errors = 0;
  double bytes = 0;
};

// The measured time, begun once every editor has stored each of its files once: an area file's
// first upload also makes its folder in the store, which a world does once.
struct Start {
  std::atomic<int> waiting{0};
  std::atomic<bool> go{false};
  Clock::time_point end;
};

// One editor: upload a file, have the store acknowledge it (a folder check answered after it),
// fetch one of its files back and check the bytes, until the time is up.
void Editor(int id, const SockAddr& at, Start& start, bool fetch, Stats& out) {
  Connection c;
  std::mt19937 random(unsigned(id * 7919 + 1));
  int step = 0;
  auto fail = [&] {
    out.errors++;
    std::fprintf(stderr, "editor %d: failed at step %d (1 connect, 2 greet, 3 upload, 4 fetch, 5 its bytes)\n", id, step);
  };
  struct Leave {  // an editor that failed waits for no one
    Start& s;
    bool left = false;
    ~Leave() {
      if (!left) s.waiting--;
    }
  } leave{start};
  step = 1;
  if (!c.connect(at)) return fail();
  step = 2;
  for (int i = 0; i < 500 && c.state == Connection::HANDSHAKE_SENT; i++) c.receive(10);
  if (c.state != Connection::CONNECTED || !SyncSendHello(c, SYNC_PROTOCOL)) return fail();
  auto reply = [&](Byte command) {
    for (int waited = 0; waited < 60000; waited += 10) {
      if (c.receive(10)) return c.message.getByte() == command;
      if (c.state != Connection::CONNECTED) return false;
    }
    return false;
  };
  std::vector<std::string> stored(FILES_PER_EDITOR);
  std::vector<char> data(MAX_FILE);
  Clock::time_point end = Clock::time_point::max();
  for (int k = 0; Clock::now() < end; k++) {
    if (k == FILES_PER_EDITOR) {
      // Every file stored once: wait for the others, then measure.
      out = Stats();
      leave.left = true;
      start.waiting--;
      while (!start.go) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      end = start.end;
    }
    const int slot = k % FILES_PER_EDITOR;
    const Str path = Str(u"World\\Area\\") + Int(id) + u"," + Int(slot);
    const size_t size = MIN_FILE + random() % (MAX_FILE - MIN_FILE + 1);
    for (size_t i = 0; i < size; i += 64) data[i] = char(random());
    File f;
    f.openGrowingMemory(65536, nullptr);
    f.put(data.data(), Int(size));
    f.seek(0);
    auto t0 = Clock::now();
    step = 3;
    if (!SyncSendFile(c, path, &f, 1, 0, DateTime(), 0) || !SyncRequestFolderCheck(c, u"World") ||
        !reply(SYNC_CHECK_RESULT))
      return fail();
    auto t1 = Clock::now();
    out.latencies.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    out.uploads++;
    out.bytes += double(size);
    if (!fetch) continue;
    stored[size_t(slot)].assign(data.data(), size);

    // Fetch one of the files this editor stored.
    const int back = int(random() % unsigned(std::min(k + 1, FILES_PER_EDITOR)));
    const Str fetchPath = Str(u"World\\Area\\") + Int(id) + u"," + Int(back);
    t0 = Clock::now();
    step = 4;
    if (!SyncRequestFile(c, fetchPath) || !reply(SYNC_FILE)) return fail();
    step = 5;
    Str got;
    Byte present = 0, packed = 0;
    DateTime t;
    if (!SyncReadFile(c.message, got, present, packed, t) || !present || packed ||
        c.message.left() != stored[size_t(back)].size())
      return fail();
    std::string bytes(size_t(c.message.left()), '\0');
    c.message.get(bytes.data(), Int(bytes.size()));
    if (bytes != stored[size_t(back)]) return fail();
    t1 = Clock::now();
    out.latencies.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    out.fetches++;
    out.bytes += double(bytes.size());
  }
}

// The machine's own limit: threads writing files of the same sizes into a folder each (write,
// fsync, rename over the file's name), files per second.
double DirectFilesPerSecond(int threads, const std::string& folder) {
  std::atomic<long> files{0};
  const Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(SECONDS));
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> pool;
  for (int id = 0; id < threads; id++)
    pool.emplace_back([&, id] {
      std::mt19937 random(unsigned(id * 7919 + 1));
      std::vector<char> data(MAX_FILE);
      const std::string own = folder + "/" + std::to_string(id);
      mkdir(own.c_str(), 0755);
      for (int k = 0; Clock::now() < end; k++) {
        const size_t size = MIN_FILE + random() % (MAX_FILE - MIN_FILE + 1);
        for (size_t i = 0; i < size; i += 64) data[i] = char(random());
        const std::string temporary = own + "/.tmp-" + std::to_string(k);
        const std::string target = own + "/" + std::to_string(k % FILES_PER_EDITOR) + ".ver";
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        bool ok = ::write(fd, data.data(), size) == ssize_t(size) && fsync(fd) == 0;
        ::close(fd);
        if (!ok || ::rename(temporary.c_str(), target.c_str()) != 0) return;
        files++;
      }
    });
  for (std::thread& t : pool) t.join();
  return double(files) / std::chrono::duration<double>(Clock::now() - start).count();
}

// ---------------------------------------------------------------- a large world's requests

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// A connected, greeted client of a server.
struct Client {
  Connection c;
  bool open(const Server& server) {
    SockAddr at;
    at.set(NarrowStr("127.0.0.1"), server.port);
    if (!c.connect(at)) return false;
    for (int i = 0; i < 500 && c.state == Connection::HANDSHAKE_SENT; i++) c.receive(10);
    return c.state == Connection::CONNECTED && SyncSendHello(c, SYNC_PROTOCOL);
  }
  bool reply(Byte command, int ms = 600000) {
    for (int waited = 0; waited < ms; waited += 10) {
      if (c.receive(10)) return c.message.getByte() == command;
      if (c.state != Connection::CONNECTED) return false;
    }
    return false;
  }
  // A folder check answered: the server has handled everything sent before it.
  bool settled() { return SyncRequestFolderCheck(c, u"") && reply(SYNC_CHECK_RESULT); }
  // Sends bytes as one message, announced and in chunks of 64 KiB, as the editor sends a set.
  bool sendStreamed(const std::vector<Byte>& m) {
    if (!c.sendSize(UInt(m.size()), false)) return false;
    File piece;
    piece.openGrowingMemory(SYNC_CHUNK, nullptr);
    for (size_t at = 0; at < m.size(); at += SYNC_CHUNK) {
      const Int n = Int(std::min<size_t>(SYNC_CHUNK, m.size() - at));
      piece.clearMemory();
      piece.put(m.data() + at, n);
      piece.seek(0);
      if (!c.sendChunk(piece, n, true)) return false;
    }
    return c.sendEnd(true) && c.flush(SYNC_FLUSH_MS);
  }
  bool sendWhole(const std::vector<Byte>& m) {
    File f;
    f.openGrowingMemory(SYNC_CHUNK, nullptr);
    f.put(m.data(), Int(m.size()));
    f.seek(0);
    return c.send(f, Int(m.size()), true) && c.flush(SYNC_FLUSH_MS);
  }
};

void Put(std::vector<Byte>& m, const void* data, size_t n) {
  const Byte* b = static_cast<const Byte*>(data);
  m.insert(m.end(), b, b + n);
}
void PutU32(std::vector<Byte>& m, UInt v) { Put(m, &v, 4); }

// A file set (21) of set "G" announcing count items; the items follow.
std::vector<Byte> FileSetHead(UInt count) {
  std::vector<Byte> m = {SYNC_FILE_SET, 1, 0, 0, 0, 'G', 1};
  PutU32(m, count);
  return m;
}

// One present item: a name of 32 hexadecimal digits, a time and size bytes.
void PutItem(std::vector<Byte>& m, ULong key, Byte day, size_t size, Byte fill) {
  char name[40];
  std::snprintf(name, sizeof name, "%016llX%016llX", static_cast<unsigned long long>(key * 0x9E3779B97F4A7C15ull),
                static_cast<unsigned long long>(key));
  PutU32(m, 32);
  Put(m, name, 32);
  const Byte head[1 + 4 + 9] = {1, Byte(size), Byte(size >> 8), Byte(size >> 16), 0, 0, 0, 12, day, 1, 0xEA, 0x07, 0, 0};
  Put(m, head, sizeof head);
  m.insert(m.end(), size, fill);
}

// Writes size bytes to a file of folder, syncs and renames it over a name: the store's floor.
double DirectWriteSeconds(const std::string& folder, size_t size) {
  std::vector<char> data(size, 'd');
  const auto t0 = Clock::now();
  const std::string temporary = folder + "/.direct", target = folder + "/direct";
  int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  bool ok = ::write(fd, data.data(), size) == ssize_t(size) && fsync(fd) == 0;
  ::close(fd);
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  const double took = Seconds(t0);
  ::unlink(target.c_str());
  return ok ? took : 0;
}

struct Row {
  std::string work, project, peer, ratio, goal;
  bool met = true, output = true;
  std::string outputText;
};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list a;
  va_start(a, format);
  std::vsnprintf(text, sizeof text, format, a);
  va_end(a);
  return text;
}

// The server's peak memory over a file set of 12,000,000 empty records (60 MB), sent as the
// editor sends a set and as one packet.
void EmptyRecords(const std::string& root, std::vector<Row>& rows) {
  const UInt count = 12000000;
  std::vector<Byte> m = FileSetHead(count);
  m.resize(m.size() + size_t(count) * 5, 0);  // an empty name, not present
  for (bool streamed : {true, false}) {
    Row row;
    row.work = Format("sync server, a file set of 12,000,000 empty records (%.0f MB)%s", double(m.size()) / 1e6,
                      streamed ? "" : ", sent as one packet");
    const std::string store = root + "/store-empty";
    Server server;
    Client client;
    if (!server.start(store, std::vector<std::string>{}) || !client.open(server) || !client.settled()) {
      row.met = row.output = false;
      row.outputText = "no server";
      rows.push_back(row);
      server.stop();
      continue;
    }
    const long base = server.peakKiB();
    const auto t0 = Clock::now();
    const bool ok = (streamed ? client.sendStreamed(m) : client.sendWhole(m)) && client.settled();
    const double took = Seconds(t0);
    const double grown = double(server.peakKiB() - base) * 1024;
    server.stop();
    std::filesystem::remove_all(store);
    const double ratio = grown / double(m.size());
    row.project = Format("peak +%.1f MiB, %.2f s", grown / 1048576, took);
    row.peer = Format("the message %.1f MiB", double(m.size()) / 1048576);
    row.ratio = Format("%.2f", ratio);
    row.goal = "<= 3 (memory over the message)";
    row.met = ok && ratio <= 3;
    row.output = ok;
    row.outputText = ok ? "merged, no entry (none mergeable)" : "failed";
    rows.push_back(row);
  }
}

// Two merges of 80,000 records of 100 bytes: into an empty set, then over half of its names
// (newer) and 40,000 new ones.
void LargeMerges(const std::string& root, std::vector<Row>& rows) {
  const std::string store = root + "/store-merge";
  Server server;
  Client client;
  const bool up = server.start(store, std::vector<std::string>{}) && client.open(server) && client.settled();
  struct Round {
    ULong first;
    Byte day;
    const char* what;
  };
  ULong entries = 0;
  for (const Round& r : {Round{0, 1, "into an empty set"}, Round{40000, 2, "half over stored names, half new"}}) {
    Row row;
    row.work = Format("sync server, merge of 80,000 records of 100 bytes, %s", r.what);
    std::vector<Byte> m = FileSetHead(80000);
    for (ULong k = r.first; k < r.first + 80000; k++) PutItem(m, k, r.day, 100, Byte('a' + r.day));
    bool ok = up && client.sendStreamed(m);
    const auto t0 = Clock::now();  // from the message's end
    ok = ok && client.settled();
    const double took = Seconds(t0);
    entries = r.first + 80000;
    // The set's entries and one winner's bytes.
    _Memc<Str> names;
    char name[40];
    const ULong probe = r.first + 123;
    std::snprintf(name, sizeof name, "%016llX%016llX", static_cast<unsigned long long>(probe * 0x9E3779B97F4A7C15ull),
                  static_cast<unsigned long long>(probe));
    names.add(Str(name));
    Pak header;
    Str set;
    Byte present = 0;
    DateTime changed;
    Memb<PakFileUpdate> got(4);
    ok = ok && SyncRequestSetInfo(client.c, u"G") && client.reply(SYNC_SET_INFO) &&
         SyncReadSetInfo(client.c.message, set, present, changed, header) && ULong(header.files.count) == entries &&
         SyncRequestFileSet(client.c, u"G", names) && client.reply(SYNC_FILE_SET) &&
         SyncReadFileSet(client.c.message, set, got, present) && got.count == 1 && got[0].data.size == 100 &&
         got[0].data.getByte() == Byte('a' + r.day);
    ULong pakBytes = 0;
    for (Int i = 0; i < header.files.count; i++) pakBytes += header.files[i].size + 48 + 66;
    const double direct = DirectWriteSeconds(root, size_t(pakBytes));
    row.project = Format("%.0f ms", took * 1000);
    row.peer = Format("direct write+fsync+rename of the %.1f MB pak %.0f ms", double(pakBytes) / 1e6, direct * 1000);
    row.ratio = Format("%.2f", took > 0 ? direct / took : 0);
    row.goal = "<= 500 ms";
    row.met = ok && took <= 0.5;
    row.output = ok;
    row.outputText = ok ? Format("%llu entries, winner's bytes", static_cast<unsigned long long>(entries)) : "wrong set";
    rows.push_back(row);
  }
  server.stop();
  std::filesystem::remove_all(store);
}

// A plain list and the history of a folder of 1,000 files of 200 versions each.
void ListsOverLongHistories(const std::string& root, std::vector<Row>& rows) {
  const int FILES = 1000, VERSIONS = 200;
  const std::string store = root + "/store-list", area = store + "/d_W/d_Area";
  std::vector<Byte> head(34, 0);
  std::memcpy(head.data(), "OESV\x01", 5);
  head[26] = 8;
  for (int f = 0; f < FILES; f++) {
    const std::string folder = area + "/f_" + std::to_string(f % 40) + "," + std::to_string(f / 40);
    std::filesystem::create_directories(folder);
    for (int v = 1; v <= VERSIONS; v++) {
      const Byte date[9] = {Byte(v % 60), Byte(v / 60), 1, 1, 1, 0xEA, 0x07, 0, 0};
      std::memcpy(head.data() + 8, date, 9);
      std::memcpy(head.data() + 17, date, 9);
      char name[32];
      std::snprintf(name, sizeof name, "/%010d.ver", v);
      int fd = ::open((folder + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0) continue;
      bool ok = ::write(fd, head.data(), head.size()) == 34 && ::write(fd, "versions", 8) == 8;
      ::close(fd);
      (void)ok;
    }
  }
  // The peer: every version head read, as a list read them before.
  const auto p0 = Clock::now();
  long heads = 0;
  for (auto& file : std::filesystem::directory_iterator(area))
    for (auto& version : std::filesystem::directory_iterator(file.path())) {
      Byte h[34];
      int fd = ::open(version.path().c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;
      heads += ::read(fd, h, sizeof h) == 34 ? 1 : 0;
      ::close(fd);
    }
  const double every = Seconds(p0);

  // The first plain list the store ever answers reads every file's folder and writes the list
  // index; the server is then started again and the lists below are timed.
  Server server;
  Client client;
  bool up = server.start(store, std::vector<std::string>{}) && client.open(server) && client.settled();
  double firstEver = 0;
  {
    const auto t0 = Clock::now();
    up = up && SyncRequestList(client.c, u"W\\Area") && client.reply(SYNC_LIST);
    firstEver = Seconds(t0) * 1000;
  }
  server.stop();
  up = up && server.start(store, std::vector<std::string>{}) && client.open(server) && client.settled();
  for (bool history : {false, true}) {
    Row row;
    row.work = Format("sync server, %s of a folder of 1,000 files of 200 versions", history ? "the history" : "a plain list");
    std::vector<double> times;
    _Memc<SyncListEntry> entries;
    bool ok = up;
    ULong bytes = 0;
    for (int i = 0; i < (history ? 3 : 11) && ok; i++) {
      const auto t0 = Clock::now();
      Str folder;
      Byte present = 0;
      ok = SyncRequestList(client.c, history ? u"W\\Area|versions" : u"W\\Area") && client.reply(SYNC_LIST);
      bytes = client.c.message.size;
      ok = ok && SyncReadList(client.c.message, folder, present, entries) &&
           entries.count == (history ? FILES * VERSIONS : FILES);
      times.push_back(Seconds(t0) * 1000);
    }
    const double first = times.empty() ? 0 : times[0];
    std::sort(times.begin(), times.end());
    const double median = times.empty() ? 0 : times[times.size() / 2];
    row.project = history ? Format("median %.1f ms (the first after the start %.1f ms) for a %.2f MB reply", median,
                                   first, double(bytes) / 1e6)
                          : Format("median %.1f ms (the first after a restart %.1f ms, the store's very first %.1f ms) "
                                   "for a %.2f MB reply",
                                   median, first, firstEver, double(bytes) / 1e6);
    row.peer = Format("every version head read %.0f ms (%ld heads)", every * 1000, heads);
    row.ratio = Format("%.1f", median > 0 ? every * 1000 / median : 0);
    row.goal = history ? "none set" : "<= 50 ms";
    row.met = ok && (history || (median <= 50 && first <= 50));
    row.output = ok;
    row.outputText = ok ? Format("%d entries", entries.count) : "wrong list";
    rows.push_back(row);
  }
  server.stop();
  std::filesystem::remove_all(store);
}

// A global set of 90 MB, three editors' 30 MB each, exchanged by the run's step for one global
// pack with a local pack of its own, twice.
void GlobalSetOf90MB(const std::string& root, std::vector<Row>& rows) {
  const std::string store = root + "/store-global";
  Server server;
  Client client;
  bool ok = server.start(store, std::vector<std::string>{}) && client.open(server);
  for (int editor = 0; editor < 3 && ok; editor++) {
    Client e;
    std::vector<Byte> m = FileSetHead(300);
    for (ULong k = 0; k < 300; k++) PutItem(m, ULong(editor) * 1000 + k, 1, 100000, Byte('a' + editor));
    ok = e.open(server) && e.sendStreamed(m) && e.settled();
  }
  const std::string localPak = root + "/Local.pak";
  Memb<PakFileUpdate> own(8);
  for (int k = 0; k < 10; k++) {
    PakFileUpdate& r = *own.addNew();
    char name[40];
    std::snprintf(name, sizeof name, "%032X", 0xABC000 + k);
    r.name = Str(name);
    r.modified.year = 2026;
    r.modified.month = r.modified.day = 1;
    r.data.openGrowingMemory(65536, nullptr);
    std::vector<Byte> bytes(100000, Byte('L'));
    r.data.put(bytes.data(), Int(bytes.size()));
  }
  Pak local;
  Bool written = false;
  local.create(own, Str(localPak.c_str()), 0, nullptr, &written);
  ok = ok && written;
  for (int run = 0; run < 2; run++) {
    Row row;
    row.work = Format("sync server, a global set of 90 MB (3 editors' 30 MB) exchanged by the editor's run%s",
                      run ? ", again" : "");
    const auto t0 = Clock::now();
    const bool exchanged = ok && Edit::SyncGlobalPak(Str(localPak.c_str()), u"G", &client.c, nullptr) && client.settled();
    const double took = Seconds(t0);
    Pak after;
    ULong bytes = 0;
    const bool whole = exchanged && after.load(Str(localPak.c_str())) && after.files.count == 910;
    for (Int i = 0; i < after.files.count; i++) bytes += after.files[i].size;
    const double direct = DirectWriteSeconds(root, size_t(bytes));
    row.project = Format("%.2f s", took);
    row.peer = Format("direct write+fsync+rename of %.0f MB %.2f s", double(bytes) / 1e6, direct);
    row.ratio = Format("%.2f", took > 0 ? direct / took : 0);
    row.goal = "synchronised, no refusal";
    row.met = whole;
    row.output = whole;
    row.outputText = whole ? Format("910 entries, %.0f MB in the local pack", double(bytes) / 1e6) : "not synchronised";
    rows.push_back(row);
  }
  server.stop();
  std::filesystem::remove_all(store);
  ::unlink(localPak.c_str());
}

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const bool uploadsOnly = argc > 1 && std::strcmp(argv[1], "--uploads-only") == 0;
  const bool largeWorldOnly = argc > 1 && std::strcmp(argv[1], "--large-world") == 0;
  // On the build folder's disk: a memory file system would make every fsync free.
  char pattern[] = "bench-sync-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::string root = std::filesystem::absolute(pattern).string();
  bool allMet = true;
  std::vector<std::string> rows;
  struct Case {
    int editors;
    bool fetch;
  };
  for (const Case& run : {Case{1, true}, Case{8, true}, Case{32, true}, Case{64, true}, Case{32, false}}) {
    if ((uploadsOnly && run.fetch) || largeWorldOnly) continue;
    const int editors = run.editors;
    // The best of two rounds of each, the server's and the direct writes' taken in turn.
    Stats all;
    double elapsed = 0, limit = 0;
    long peak = 0;
    for (int round = 0; round < ROUNDS; round++) {
      const std::string store = root + "/store-" + std::to_string(editors);
      Server server;
      if (!server.start(store, editors + 4)) {
        std::fprintf(stderr, "oe_server did not start: %s\n", ReadText(server.log).c_str());
        return 1;
      }
      SockAddr at;
      at.set(NarrowStr("127.0.0.1"), server.port);
      std::vector<Stats> stats(static_cast<size_t>(editors));
      Start go;
      go.waiting = editors;
      std::vector<std::thread> pool;
      for (int i = 0; i < editors; i++) pool.emplace_back(Editor, i, std::cref(at), std::ref(go), run.fetch, std::ref(stats[size_t(i)]));
      while (go.waiting > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const Clock::time_point start = Clock::now();
      go.end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(SECONDS));
      go.go = true;
      for (std::thread& t : pool) t.join();
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      peak = std::max(peak, server.peakKiB());
      server.stop();
      std::filesystem::remove_all(store);

      Stats merged;
      for (Stats& s : stats) {
        merged.latencies.insert(merged.latencies.end(), s.latencies.begin(), s.latencies.end());
        merged.uploads += s.uploads;
        merged.fetches += s.fetches;
        merged.errors += s.errors;
        merged.bytes += s.bytes;
      }
      const long errors = all.errors + merged.errors;  // errors of every round count
      if (round == 0 || double(merged.uploads) / took > double(all.uploads) / elapsed) {
        all = std::move(merged);
        elapsed = took;
      }
      all.errors = errors;

      const std::string direct = root + "/direct-" + std::to_string(editors);
      mkdir(direct.c_str(), 0755);
      limit = std::max(limit, DirectFilesPerSecond(editors, direct));
      std::filesystem::remove_all(direct);
    }

    const double requests = double(all.uploads + all.fetches) / elapsed, uploads = double(all.uploads) / elapsed;
    const double ratio = limit > 0 ? uploads / limit : 0;
    const double median = Percentile(all.latencies, 0.5), p99 = Percentile(all.latencies, 0.99);
    // The goal: uploads alone from 32 editors at 0.7 of the direct writes; no error anywhere.
    const bool goal = run.fetch || ratio >= 0.7;
    const bool met = goal && all.errors == 0;
    allMet = allMet && met;
    std::printf("%2d editors%s: %ld uploads, %ld fetches in %.1f s; %.0f requests/s, %.1f MB/s, median %.1f ms, p99 %.1f ms, "
                "%ld errors, server peak %.1f MiB; direct writes %.0f files/s\n",
                editors, run.fetch ? "" : " uploading only", all.uploads, all.fetches, elapsed, requests, all.bytes / elapsed / 1e6, median, p99, all.errors,
                double(peak) / 1024.0, limit);
    char row[512];
    std::snprintf(row, sizeof row,
                  "ROW | sync server, %d editors%s, 50-500 KB files | %.0f requests/s, %.1f MB/s, median %.1f ms, p99 %.1f ms, "
                  "peak %.0f MiB | direct write+fsync+rename %.0f files/s | %.2f uploads per direct file | %s | %s | %ld errors\n",
                  editors, run.fetch ? " uploading and fetching" : " uploading only", requests, all.bytes / elapsed / 1e6,
                  median, p99, double(peak) / 1024.0, limit, ratio, run.fetch ? "no error" : ">= 0.7, no error",
                  met ? "met" : "not met", all.errors);
    rows.push_back(row);
  }
  if (!uploadsOnly) {
    std::vector<Row> world;
    EmptyRecords(root, world);
    LargeMerges(root, world);
    ListsOverLongHistories(root, world);
    GlobalSetOf90MB(root, world);
    for (const Row& r : world) {
      allMet = allMet && r.met;
      std::printf("%s: %s; %s\n", r.work.c_str(), r.project.c_str(), r.peer.c_str());
      rows.push_back("ROW | " + r.work + " | " + r.project + " | " + r.peer + " | " + r.ratio + " | " + r.goal + " | " +
                     (r.met ? "met" : "not met") + " | " + r.outputText + "\n");
    }
  }
  std::filesystem::remove_all(root);
  for (const std::string& r : rows) std::fputs(r.c_str(), stdout);
  return allMet ? 0 : 1;
}
