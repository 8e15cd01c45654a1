// The engine's sort against std::sort on 1,000,000 ints, random and presorted.
// Prints each pair's time ratio (engine / std) after the benchmark table.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/sort.h"

namespace {

constexpr OE::Int COUNT = 1000000;

OE::Int CompareInts(const void* a, const void* b) {
  OE::Int x = *static_cast<const OE::Int*>(a), y = *static_cast<const OE::Int*>(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

const std::vector<OE::Int>& Input(bool presorted) {
  static std::vector<OE::Int> random, sorted;
  if (random.empty()) {
    std::mt19937 gen(12345);
    random.resize(COUNT);
    for (OE::Int& x : random) x = OE::Int(gen());
    sorted = random;
    std::sort(sorted.begin(), sorted.end());
  }
  return presorted ? sorted : random;
}

// Times sort on a fresh copy of the input in every iteration.
template <typename SortFunc>
void Measure(benchmark::State& state, SortFunc sort) {
  const std::vector<OE::Int>& input = Input(state.range(0) != 0);
  std::vector<OE::Int> work;
  for (auto _ : state) {
    state.PauseTiming();
    work = input;
    state.ResumeTiming();
    sort(work);
    benchmark::DoNotOptimize(work.data());
  }
  if (!std::is_sorted(work.begin(), work.end())) state.SkipWithError("not sorted");
}

void EngineSort(benchmark::State& state) {
  Measure(state, [](std::vector<OE::Int>& w) { OE::Sort(w.data(), OE::Int(w.size()), 4, CompareInts, false); });
}

void StdSort(benchmark::State& state) {
  Measure(state, [](std::vector<OE::Int>& w) { std::sort(w.begin(), w.end()); });
}

BENCHMARK(EngineSort)->ArgName("presorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(StdSort)->ArgName("presorted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so that the ratios can be printed.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> times;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        times[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const char* input : {"presorted:0", "presorted:1"}) {
    auto engine = reporter.times.find(std::string("EngineSort/") + input);
    auto standard = reporter.times.find(std::string("StdSort/") + input);
    if (engine == reporter.times.end() || standard == reporter.times.end()) continue;
    std::printf("%s input, 1000000 ints: engine sort / std::sort = %.2f\n",
                input[10] == '1' ? "presorted" : "random", engine->second / standard->second);
  }
  benchmark::Shutdown();
  return 0;
}
