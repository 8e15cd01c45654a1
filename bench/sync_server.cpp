// The synchronisation server under many editors: 1, 8, 32 and 64 editors on loopback, each
// uploading area files of 50 to 500 KB and fetching them back for a fixed time against one
// oe_server process (a fresh store per count). Beside it the machine's own limit: the same
// files written directly by as many threads (write, fsync, rename into a folder). Rows:
// requests/s, MB/s, median and p99 latency, errors and the server's peak memory, and the
// uploads per second over the direct writes' files per second; a last run of 32 editors
// uploading only carries the goal, 0.7 of the direct writes.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
    log = store + ".log";
    ::unlink(log.c_str());  // a log of an earlier round must not give its port
    const std::string count = std::to_string(connections);
    std::vector<std::string> args = {OE_SERVER_PROGRAM, "--store", store, "--port", "0", "--max-connections", count,
                                     "--max-per-address", count};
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

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  signal(SIGPIPE, SIG_IGN);
  const bool uploadsOnly = argc > 1 && std::strcmp(argv[1], "--uploads-only") == 0;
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
    if (uploadsOnly && run.fetch) continue;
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
  std::filesystem::remove_all(root);
  for (const std::string& r : rows) std::fputs(r.c_str(), stdout);
  return allMet ? 0 : 1;
}
