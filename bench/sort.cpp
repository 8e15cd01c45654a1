// The engine's sort against the C library's qsort (the same compare callback) and std::sort
// on 1,000,000 ints: random, presorted, reversed and many-equal inputs. Every side sorts a
// fresh copy of the same input; the best of several runs counts, so that other work on the
// machine disturbs the figures less. The engine's result must equal std::sort's.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "engine/core/sort.h"

namespace {

constexpr OE::Int COUNT = 1000000;
constexpr int ROUNDS = 7;

OE::Int CompareInts(const void* a, const void* b) {
  OE::Int x = *static_cast<const OE::Int*>(a), y = *static_cast<const OE::Int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

int CompareIntsC(const void* a, const void* b) { return int(CompareInts(a, b)); }

struct Input {
  const char* name;
  std::vector<OE::Int> values;
};

std::vector<Input> Inputs() {
  std::mt19937 gen(12345);
  std::vector<OE::Int> random(COUNT), equal(COUNT);
  for (OE::Int& x : random) x = OE::Int(gen());
  for (OE::Int& x : equal) x = OE::Int(gen() % 16);
  std::vector<OE::Int> sorted = random;
  std::sort(sorted.begin(), sorted.end());
  std::vector<OE::Int> reversed(sorted.rbegin(), sorted.rend());
  return {{"random", random}, {"presorted", sorted}, {"reversed", reversed}, {"many-equal", equal}};
}

// Best time in ms of sorting a fresh copy of input with sort.
template <typename F>
double Best(const std::vector<OE::Int>& input, std::vector<OE::Int>& work, F&& sort) {
  double best = 1e30;
  for (int round = 0; round < ROUNDS; round++) {
    work = input;
    auto start = std::chrono::steady_clock::now();
    sort(work);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    best = std::min(best, ms);
  }
  return best;
}

}  // namespace

int main() {
  std::printf("Sort of %d ints, best of %d runs (ms)\n", int(COUNT), ROUNDS);
  std::printf("%-11s %9s %9s %10s %12s %6s %5s %6s\n", "input", "engine", "qsort", "std::sort",
              "qsort/engine", "goal", "met", "same");
  bool ok = true;
  for (const Input& in : Inputs()) {
    std::vector<OE::Int> engine, libc, standard;
    double te = Best(in.values, engine, [](std::vector<OE::Int>& w) {
      OE::Sort(w.data(), OE::Int(w.size()), OE::Int(sizeof(OE::Int)), CompareInts, false);
    });
    double tq = Best(in.values, libc, [](std::vector<OE::Int>& w) {
      std::qsort(w.data(), w.size(), sizeof(OE::Int), CompareIntsC);
    });
    double ts = Best(in.values, standard, [](std::vector<OE::Int>& w) { std::sort(w.begin(), w.end()); });
    bool same = engine == standard && libc == standard;
    double ratio = tq / te;
    std::printf("%-11s %9.1f %9.1f %10.1f %12.2f %6s %5s %6s\n", in.name, te, tq, ts, ratio, ">=1.00",
                ratio >= 1.0 ? "yes" : "NO", same ? "yes" : "NO");
    std::printf("ROW | sort %s, 1,000,000 ints | %.1f ms | qsort %.1f ms (std::sort %.1f) | %.2f | >= 1.00 | %s | %s\n",
                in.name, te, tq, ts, ratio, ratio >= 1.0 ? "met" : "not met", same ? "same order" : "ORDER DIFFERS");
    ok = ok && same;
  }
  return ok ? 0 : 1;
}
