// The world build of the editor's fixture world (3 x 3 areas of 33 x 33 samples with objects of
// every access mode): the whole run on one worker per stage against one worker per core.

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_display.h"
#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/app/cpu.h"
#include "engine/app/game_hooks.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"

// The benchmark starts no game: the engine's application object gets empty hooks.
const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

using namespace OE;
using namespace OE::Edit;

namespace {

constexpr int ROUNDS = 3;

using Clock = std::chrono::steady_clock;

// Best of the rounds in milliseconds; false when a run did not reach "Done".
bool Measure(Int workers, double& best) {
  BuildWorkers = workers;
  best = 0;
  for (int r = 0; r < ROUNDS; r++) {
    const Clock::time_point a = Clock::now();
    const bool ok = BuildRun();
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    BuildStateShut();
    if (!ok) return false;
    if (r == 0 || ms < best) best = ms;
  }
  return true;
}

}  // namespace

int main() {
  BenchSupport::UseHeadlessDefaults();
  if (!LoadedPaks.add(u"Data/Engine.pak")) {
    std::fprintf(stderr, "bench_world_build: can't open Data/Engine.pak\n");
    return 1;
  }
  if (!BenchSupport::OpenDisplay("bench_world_build", 320, 200)) return 1;
  TheCpu.create();
  char folder[] = "/tmp/bench_world_build_XXXXXX";
  if (!mkdtemp(folder)) return 1;
  const std::string out = std::string(folder) + "/Out/";
  const Str fixtures(reinterpret_cast<const Char8*>(OE_EDITOR_FIXTURES));
  SetDataFolder(fixtures + u"/");
  WorldEdit.openWorld(fixtures + u"/World/Savanna", Str(reinterpret_cast<const Char8*>(folder)) + u"/Session");
  BuildOutput = Str(reinterpret_cast<const Char8*>(out.c_str()));
  BuildAll = true;
  double one = 0, all = 0;
  const bool ok = Measure(1, one) && Measure(0, all);
  WorldEdit.del();
  std::filesystem::remove_all(folder);
  if (!ok) {
    std::fprintf(stderr, "bench_world_build: a build failed\n");
    return 1;
  }
  const Int cores = CpuCores() > 0 ? CpuCores() : 1;
  std::printf("ROW | world build, fixture world of 3 x 3 areas, %d workers | %.1f ms | one worker %.1f ms | %.2f | | | \n",
              int(cores), all, one, one / all);
  return 0;
}
