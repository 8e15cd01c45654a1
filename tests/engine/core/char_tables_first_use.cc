// A fresh process whose first use of the character tables comes from many threads at once:
// each thread's results must equal the ones computed afterwards on one thread. Exit code 0
// when they do, 1 (with the first difference on standard error) when they do not.
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file.h"

using namespace OE;

namespace {

constexpr int THREADS = 16;

// A digest of what the tables answer: conversions, case, collation, classes, and a string
// read back from a file in its 8-bit form.
std::vector<UInt> Digest() {
  std::vector<UInt> d;
  for (Int c = 0; c < 256; c++) d.push_back(NarrowToWideChar(Char8(c)));
  for (Int c = 0; c < 65536; c += 7) {
    d.push_back(ToUpperCase(Char(c)) | UInt(ToLowerCase(Char(c))) << 16);
    d.push_back(CharFlag(Char(c)) | UInt(WideToNarrowChar(Char(c))) << 8);
    d.push_back(UInt(Compare(Char(c), Char(c ^ 0x20)) + 1));
  }
  d.push_back(Equal(u"W\\B12", u"w\\b12") ? 1 : 0);
  d.push_back(Equal(u"B12", u"A") ? 1 : 0);
  d.push_back(UInt(Compare(u"\u0104rea", u"area") + 1));
  File f;
  f.openGrowingMemory(256, nullptr);
  const Char8 narrow[] = {'W', '\\', Char8(0xA3), Char8(0xB9), 'k', 'a', 0};
  f.putString(narrow);
  f.seek(0);
  Str s;
  f.getString(s);
  for (Int i = 0; i < s.length; i++) d.push_back(s.data[i]);
  return d;
}

}  // namespace

int main() {
  std::atomic<int> waiting{THREADS};
  std::vector<std::vector<UInt>> results(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; t++)
    threads.emplace_back([&, t] {
      waiting--;
      while (waiting.load() > 0) std::this_thread::yield();
      results[t] = Digest();
    });
  for (std::thread& t : threads) t.join();
  const std::vector<UInt> single = Digest();
  for (int t = 0; t < THREADS; t++)
    for (size_t i = 0; i < single.size(); i++)
      if (results[t].size() != single.size() || results[t][i] != single[i]) {
        std::fprintf(stderr, "thread %d differs at value %zu\n", t, i);
        return 1;
      }
  return 0;
}
