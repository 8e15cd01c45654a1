// Sequential read throughput of OE::File against plain read(2) over the same 256 MiB file,
// in the same run, for several request sizes. The file is made in /tmp and deleted after.

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/file.h"

namespace {

// A whole multiple of the 1 MiB block that main writes, so the writing loop ends at exactly this
// size after 256 blocks. Both passes compare their byte total with it.
constexpr long FILE_SIZE = 256L << 20;
constexpr int ROUNDS = 7;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Reads one byte in every 4096, so 65536 bytes cost 16 additions and the summing adds little to
// the measured time. Offsets restart with each buffer, and the sum wraps as unsigned arithmetic
// does.
unsigned Sum(const unsigned char* p, long n) {
  unsigned s = 0;
  for (long i = 0; i < n; i += 4096) s += p[i];
  return s;
}

// One pass with read(2); returns the seconds taken.
double PassPlain(const char* path, std::vector<unsigned char>& buffer, int chunk, unsigned& check) {
  // Opening and closing fall inside the measured time, here and in PassFile, so the two compare
  // like for like.
  auto start = std::chrono::steady_clock::now();
  int fd = open(path, O_RDONLY);
  long total = 0;
  for (;;) {
    ssize_t r = read(fd, buffer.data(), size_t(chunk));
    // End of file and a read error both end the loop; the total tells them apart below.
    if (r <= 0) break;
    check += Sum(buffer.data(), r);
    total += r;
  }
  close(fd);
  double t = Seconds(start);
  // The length goes into the check too, so passes that read different amounts do not rely on the
  // samples alone.
  check += unsigned(total);
  if (total != FILE_SIZE) std::fprintf(stderr, "plain read got %ld bytes\n", total);
  return t;
}

// One pass with OE::File.
double PassFile(const char* path, std::vector<unsigned char>& buffer, int chunk, unsigned& check) {
  auto start = std::chrono::steady_clock::now();
  OE::File f;
  f.openReadOS(OE::Str(path));
  long total = 0;
  for (;;) {
    OE::Int r = f.getUpTo(buffer.data(), chunk);
    if (r <= 0) break;
    check += Sum(buffer.data(), r);
    total += r;
  }
  f.close();
  double t = Seconds(start);
  check += unsigned(total);
  if (total != FILE_SIZE) std::fprintf(stderr, "OE::File got %ld bytes\n", total);
  return t;
}

}  // namespace

int main() {
  char path[] = "/tmp/oe-file-read-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0) {
    std::perror("mkstemp");
    return 1;
  }
  {
    std::vector<unsigned char> block(1 << 20);
    for (size_t i = 0; i < block.size(); i++) block[i] = (unsigned char)(i * 131 + 7);
    for (long done = 0; done < FILE_SIZE; done += long(block.size())) {
      // A short write counts as a failure as well, and the partial file is removed before leaving.
      if (write(fd, block.data(), block.size()) != ssize_t(block.size())) {
        std::perror("write");
        close(fd);
        unlink(path);
        return 1;
      }
    }
    close(fd);
  }

  // As large as the biggest request below, and allocated once so that no pass pays for it.
  std::vector<unsigned char> buffer(4 << 20);
  unsigned check = 0;
  PassPlain(path, buffer, 1 << 20, check);  // warm the page cache

  std::printf("OE::File sequential read vs read(2), %ld MiB file, best of %d passes\n",
              FILE_SIZE >> 20, ROUNDS);
  std::printf("%10s %14s %14s %8s %7s %5s %6s\n", "request", "read() MiB/s", "File MiB/s", "ratio", "goal",
              "met", "same");
  double worst = 1e9;
  bool allSame = true;
  for (int chunk : {4096, 65536, 131072, 262144, 1 << 20, 4 << 20}) {
    double plain = 1e9, file = 1e9;
    bool same = true;
    for (int round = 0; round < ROUNDS; round++) {
      unsigned checkPlain = 0, checkFile = 0;
      // The two readers alternate within a round, and the minimum drops passes slowed by other
      // work.
      plain = std::min(plain, PassPlain(path, buffer, chunk, checkPlain));
      file = std::min(file, PassFile(path, buffer, chunk, checkFile));
      same = same && checkPlain == checkFile;
      check += checkFile;
    }
    double mbPlain = (FILE_SIZE >> 20) / plain, mbFile = (FILE_SIZE >> 20) / file;
    // Both rates share one size, so this equals plain time over file time: 0.10 s against 0.125 s
    // gives 0.80, a "NO".
    double ratio = mbFile / mbPlain;
    if (ratio < worst) worst = ratio;
    allSame = allSame && same;
    std::printf("%10d %14.0f %14.0f %8.2f %7s %5s %6s\n", chunk, mbPlain, mbFile, ratio, ">=0.95",
                ratio >= 0.95 ? "yes" : "NO", same ? "yes" : "NO");
    std::printf("ROW | file stream read, %d-byte requests | %.0f MiB/s | read() %.0f MiB/s | %.2f | >= 0.95 | %s | %s\n",
                chunk, mbFile, mbPlain, ratio, ratio >= 0.95 ? "met" : "not met", same ? "same bytes" : "BYTES DIFFER");
  }
  std::printf("lowest ratio %.2f (goal 0.95)  [check %u]\n", worst, check);
  unlink(path);
  // Only differing checks fail the run; a ratio under the goal is just printed.
  return allSame ? 0 : 1;
}
