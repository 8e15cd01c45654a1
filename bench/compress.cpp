// Compresses and expands the same 50 MB mixed input with the engine's compressed blocks (zlib
// level 6, LZMA level 5) and with the gzip -6 and xz -5 programs, in one run, and prints the
// sizes and speeds side by side. The programs run as child processes from an argument vector;
// both they and the engine read and write files in a fresh folder under /tmp, removed at the
// end, so every time includes the same file traffic (the programs' also their start).

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/core/compress.h"
#include "engine/core/file.h"

extern char** environ;

namespace {

constexpr size_t INPUT_SIZE = 50u << 20;

// Text of a small vocabulary, structured records, runs of zeros and noise, in pieces of
// varying length: neither trivially compressible nor incompressible.
std::vector<unsigned char> MixedInput() {
  std::vector<unsigned char> b(INPUT_SIZE);
  std::mt19937 rng(2024);
  const char* words[] = {"savanna", "acacia", "lion",  "zebra", "water",  "hole",  "dust",
                         "herd",    "grass",  "sun",   "dry",   "season", "river", "baobab"};
  size_t i = 0;
  while (i < b.size()) {
    unsigned kind = rng() % 8;
    size_t run = 512 + rng() % 16384;
    size_t end = i + run < b.size() ? i + run : b.size();
    if (kind < 4) {
      while (i < end) {
        const char* w = words[rng() % 14];
        for (size_t k = 0; w[k] && i < end; k++) b[i++] = (unsigned char)w[k];
        if (i < end) b[i++] = (rng() % 9) ? ' ' : '\n';
      }
    } else if (kind < 6) {
      while (i < end) {
        char rec[48];
        int n = std::snprintf(rec, sizeof rec, "%u;%u;%.2f;\n", unsigned(rng() % 100000),
                              unsigned(rng() % 400), double(rng() % 100000) / 100.0);
        for (int k = 0; k < n && i < end; k++) b[i++] = (unsigned char)rec[k];
      }
    } else if (kind == 6) {
      while (i < end) b[i++] = 0;
    } else {
      while (i < end) b[i++] = (unsigned char)rng();
    }
  }
  return b;
}

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool WriteFile(const std::string& path, const std::vector<unsigned char>& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  return std::fclose(f) == 0 && ok;
}

std::vector<unsigned char> ReadFile(const std::string& path) {
  std::vector<unsigned char> data;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  unsigned char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.insert(data.end(), buffer, buffer + n);
  std::fclose(f);
  return data;
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Runs argv[0] with the argument vector, standard input from in and standard output to out;
// the seconds taken, or a negative value when it could not run or failed.
double Run(const std::vector<std::string>& args, const std::string& in, const std::string& out) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  double start = Now();
  pid_t pid;
  int err = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Now() - start;
}

struct Row {
  const char* name;
  long packed = -1;
  double packSeconds = -1, unpackSeconds = -1;
  bool same = false;
};

// The engine's block of one method, through files as the programs do: compress the input
// file into a block file, then expand that into a third file.
Row Engine(const char* name, const std::string& dir, const std::vector<unsigned char>& input,
           OE::UInt method, OE::Int level) {
  Row row{name};
  std::string raw = dir + "/input", packed = dir + "/packed", back = dir + "/back";
  auto engineName = [](const std::string& s) { return OE::Str(s.c_str()); };
  {
    OE::File src, dest;
    double t = Now();
    if (!src.openReadOS(engineName(raw)) || !dest.openWrite(engineName(packed)) ||
        !OE::Compress(src, dest, method, level) || !dest.flush())
      return row;
    dest.close();
    row.packSeconds = Now() - t;
  }
  row.packed = FileSize(packed);
  {
    OE::File src, dest;
    double t = Now();
    if (!src.openReadOS(engineName(packed)) || !dest.openWrite(engineName(back)) ||
        !OE::Decompress(src, dest) || !dest.flush())
      return row;
    dest.close();
    row.unpackSeconds = Now() - t;
  }
  row.same = ReadFile(back) == input;
  std::remove(packed.c_str());
  std::remove(back.c_str());
  return row;
}

// A compressing program and its expanding form, through files.
Row Program(const char* name, const std::string& dir, const std::vector<unsigned char>& input,
            const std::vector<std::string>& pack, const std::vector<std::string>& unpack) {
  Row row{name};
  std::string raw = dir + "/input", packed = dir + "/packed", back = dir + "/back";
  row.packSeconds = Run(pack, raw, packed);
  if (row.packSeconds < 0) return row;
  row.packed = FileSize(packed);
  row.unpackSeconds = Run(unpack, packed, back);
  if (row.unpackSeconds >= 0) row.same = ReadFile(back) == input;
  std::remove(packed.c_str());
  std::remove(back.c_str());
  return row;
}

}  // namespace

int main() {
  std::vector<unsigned char> input = MixedInput();
  char tmpl[] = "/tmp/oe-bench-compress-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string dir = tmpl;
  if (!WriteFile(dir + "/input", input)) {
    std::fprintf(stderr, "cannot write the input\n");
    return 1;
  }

  std::vector<Row> rows;
  rows.push_back(Engine("CMPR zlib 6", dir, input, OE::COMPRESS_ZLIB, 6));
  rows.push_back(Program("gzip -6", dir, input, {"gzip", "-6", "-c"}, {"gzip", "-d", "-c"}));
  rows.push_back(Engine("CMPR LZMA 5", dir, input, OE::COMPRESS_LZMA, 5));
  rows.push_back(Program("xz -5", dir, input, {"xz", "-5", "-c", "-T1"}, {"xz", "-d", "-c"}));
  std::remove((dir + "/input").c_str());
  rmdir(dir.c_str());

  double mb = double(input.size()) / 1e6;
  std::printf("input: %zu bytes (%.1f MB)\n\n", input.size(), mb);
  std::printf("%-13s %12s %7s %14s %14s %6s\n", "method", "packed", "ratio", "compress MB/s",
              "expand MB/s", "same");
  bool ok = true;
  for (const Row& r : rows) {
    if (r.packed < 0 || r.unpackSeconds < 0) {
      std::printf("%-13s %12s\n", r.name, "failed");
      ok = false;
      continue;
    }
    std::printf("%-13s %12ld %6.2f%% %14.1f %14.1f %6s\n", r.name, r.packed,
                100.0 * double(r.packed) / double(input.size()), mb / r.packSeconds,
                mb / r.unpackSeconds, r.same ? "yes" : "NO");
    ok = ok && r.same;
  }
  // The rows: the engine's method beside the program of the same level.
  for (int i = 0; i + 1 < int(rows.size()); i += 2) {
    const Row& e = rows[size_t(i)];
    const Row& p = rows[size_t(i) + 1];
    if (e.packed < 0 || p.packed < 0 || e.unpackSeconds < 0 || p.unpackSeconds < 0) continue;
    double ratio = p.packSeconds / e.packSeconds;
    double sizeDiff = 100.0 * double(e.packed - p.packed) / double(p.packed);
    bool lzma = i == 2;
    bool met = !lzma || (ratio >= 0.95 && sizeDiff <= 0.5 && sizeDiff >= -0.5);
    std::printf("ROW | %s compression, %.0f MB | %.2f MB/s, %ld bytes | %s %.2f MB/s, %ld bytes (size %+.2f %%) | %.2f | "
                "%s | %s | %s\n",
                e.name, mb, mb / e.packSeconds, e.packed, p.name, mb / p.packSeconds, p.packed, sizeDiff, ratio,
                lzma ? ">= 0.95, size within 0.5 %" : "none", lzma ? (met ? "met" : "not met") : "-",
                e.same ? "round trip equal" : "ROUND TRIP DIFFERS");
  }
  return ok ? 0 : 1;
}
