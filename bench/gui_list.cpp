// The GUI list over 1,000,000 records: setData with a three-key sort (group-free keys: an int
// with many equal values, a float, a unique text), beside std::sort of the same row indexes
// with the same three-key comparator; then the device's draws per frame of a list showing
// 1,000 and 1,000,000 rows in the same region, which must be equal because only the visible
// rows are drawn. Best of several runs.
//   bench_gui_list [Data/Engine.pak]   (run from the build folder)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "bench/bench_display.h"
#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/draw_batch.h"
#include "engine/app/game_hooks.h"
#include "engine/core/pak.h"
#include "engine/gui/gui.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "platform/d3d9/d3d9.h"
#include "platform/os/video.h"

using namespace OE;

namespace {

constexpr Int COUNT = 1000000;
constexpr int ROUNDS = 5, FRAMES = 30;

struct Row {
  Int herd;      // 0 .. 99
  float weight;  // 0 .. 1000
  Char8 tag[64];
};

// Legs ascending, weight descending, tag ascending.
const ListColumn* Columns() {
  static ListColumn columns[3] = {ListColumn(DATA_INT, MemberOffset(&Row::herd), 4, 0.2f, u"Herd"),
                                  ListColumn(DATA_REAL, MemberOffset(&Row::weight), 4, 0.3f, u"Weight"),
                                  ListColumn(&Row::tag, 0.4f, u"Tag")};
  return columns;
}

std::vector<Row> MakeRows(Int n) {
  std::mt19937 gen(777);
  std::vector<Row> rows(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) {
    Row& r = rows[size_t(i)];
    r.herd = Int(gen() % 100);
    r.weight = float(gen() % 100000) / 100.0f;
    std::snprintf(r.tag, sizeof(r.tag), "animal %08u", unsigned(gen()));
  }
  return rows;
}

double Ms(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void Keys(_List& l) {
  l.sortColumns[0] = 0;
  l.sortColumns[1] = 1;
  l.sortColumns[2] = 2;
  l.sortDirections[0] = 0;
  l.sortDirections[1] = 1;
  l.sortDirections[2] = 0;
}

double DrawsPerFrame(IDirect3DDevice9* device, _List& list, const std::vector<Row>& rows, Int n) {
  list.setData(rows.data(), n, Int(sizeof(Row)));
  list.cursor = 3;
  TheGui.draw();
  D3D9GlResetStats(device);
  for (int f = 0; f < FRAMES; f++) {
    D.clear(Color(90, 100, 110, 255));
    TheGui.draw();
    TheDrawBatch.clear();
  }
  return double(D3D9GlGetStats(device)->draws) / FRAMES;
}

}  // namespace

int main(int argc, char** argv) {
  BenchSupport::UseHeadlessDefaults();
  const char* pak = argc > 1 ? argv[1] : "Data/Engine.pak";
  if (!LoadedPaks.add(Str(pak))) {
    std::fprintf(stderr, "bench_gui_list: can't open %s\n", pak);
    return 1;
  }
  if (!BenchSupport::OpenDisplay("bench_gui_list", 1280, 800)) return 1;
  const std::vector<Row> rows = MakeRows(COUNT);

  // setData with the three-key sort.
  double setMs = 1e30;
  std::vector<Int> listOrder;
  {
    _List list;
    list.create().setColumns(Columns(), 3);
    Keys(list);
    for (int r = 0; r < ROUNDS; r++) {
      list.clear();
      const auto start = std::chrono::steady_clock::now();
      list.setData(rows.data(), COUNT, Int(sizeof(Row)));
      setMs = std::min(setMs, Ms(start));
    }
    listOrder.assign(list.visibleMap.data, list.visibleMap.data + list.visibleMap.count);
  }
  // std::sort of the same indexes with the same comparator.
  const ListColumn* c = Columns();
  auto compare = [&rows, c](Int a, Int b) {
    const void* ea = &rows[size_t(a)];
    const void* eb = &rows[size_t(b)];
    Int r = c[0].member.compare(ea, eb);
    if (!r) r = -c[1].member.compare(ea, eb);
    if (!r) r = c[2].member.compare(ea, eb);
    return r < 0;
  };
  double stdMs = 1e30;
  std::vector<Int> stdOrder;
  for (int r = 0; r < ROUNDS; r++) {
    stdOrder.resize(size_t(COUNT));
    for (Int i = 0; i < COUNT; i++) stdOrder[size_t(i)] = i;
    const auto start = std::chrono::steady_clock::now();
    std::sort(stdOrder.begin(), stdOrder.end(), compare);
    stdMs = std::min(stdMs, Ms(start));
  }
  const bool same = listOrder == stdOrder;  // the tags are unique: one order only
  const double ratio = stdMs / setMs;
  std::printf("setData + three-key sort of %d rows: %.1f ms; std::sort of the same indexes: %.1f ms; ratio %.2f; %s\n",
              int(COUNT), setMs, stdMs, ratio, same ? "same order" : "ORDER DIFFERS");
  std::printf("ROW | list setData + 3-key sort, 1,000,000 rows | %.1f ms | std::sort %.1f ms | %.2f | | | %s\n", setMs,
              stdMs, ratio, same ? "same order" : "ORDER DIFFERS");

  // Draws per frame: the same region shows 1,000 and 1,000,000 rows.
  double draws[2] = {};
  {
    auto region = std::make_unique<Region>();
    auto list = std::make_unique<_List>();
    region->create(Rect(-1.2f, -0.9f, 1.2f, 0.9f));
    TheGui.desktop->addChild(region.get());
    list->create().setColumns(Columns(), 3);
    region->addChild(list.get());
    IDirect3DDevice9* device = D3DDevice;
    D.beginScene();
    draws[0] = DrawsPerFrame(device, *list, rows, 1000);
    draws[1] = DrawsPerFrame(device, *list, rows, COUNT);
    D.endScene();
    list->del();
    region->del();
  }
  std::printf("draws per frame: %.1f with 1,000 rows, %.1f with 1,000,000 rows\n", draws[0], draws[1]);
  std::printf("ROW | list draws per frame, 1,000,000 rows | %.0f | 1,000 rows %.0f | %.2f | 1.00 | %s |\n", draws[1],
              draws[0], draws[1] / draws[0], draws[0] == draws[1] ? "met" : "not met");
  D.del();
  TheApp.windowDel();
  OS::VideoQuit();
  return same && draws[0] == draws[1] ? 0 : 1;
}

// The application's loop is not run here: no game hooks.
const GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};
