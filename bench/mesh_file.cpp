// Loading a 200 MB geometry-only mesh file ("MSHB") through the geometry reader beside a plain
// read(2) of the same file into one buffer, in the same run, as MB/s and their ratio. The file
// is written to a fresh folder under /tmp by the engine's writer and removed at the end; both
// readers run several rounds on the warm file and the best round of each counts.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/mesh/mesh_base.h"

namespace {

using OE::Int;

constexpr Int VTXS = 2400000;  // with normals, tangents and two uv sets: 52 bytes each
constexpr Int TRIS = 4700000;  // 24-bit indexes and a normal: 21 bytes each
constexpr int ROUNDS = 4;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakeBase(OE::MeshBase& m) {
  m.create(VTXS, 0, TRIS, 0, OE::MESH_VTX_NORMAL | OE::MESH_VTX_TANGENT | OE::MESH_VTX_UV0 | OE::MESH_VTX_UV1 | OE::MESH_TRI_NORMAL);
  for (Int i = 0; i < VTXS; i++) {
    float x = float(i % 1000), y = float(i / 1000);
    m.vtxPos[i] = OE::Vec(x, y, float(i % 7));
    m.vtxNrm[i] = OE::Vec(0, 0, 1);
    m.vtxTan[i] = OE::Vec(1, 0, 0);
    m.vtxTex0[i] = OE::Vec2(x, y);
    m.vtxTex1[i] = OE::Vec2(y, x);
  }
  for (Int t = 0; t < TRIS; t++) {
    Int a = (t * 7) % (VTXS - 2);
    m.triInd[t] = OE::VecI(a, a + 1, a + 2);
    m.triNrm[t] = OE::Vec(0, 0, 1);
  }
}

// The whole file with read(2) into a buffer: a fresh one as a loader needs (fresh), or one
// already in use (warm).
double PlainRead(const std::string& path, size_t size, unsigned char* warm) {
  auto start = std::chrono::steady_clock::now();
  unsigned char* buffer = warm ? warm : static_cast<unsigned char*>(malloc(size));
  int fd = open(path.c_str(), O_RDONLY);
  size_t total = 0;
  for (;;) {
    ssize_t r = read(fd, buffer + total, size - total);
    if (r <= 0) break;
    total += size_t(r);
  }
  close(fd);
  if (!warm) free(buffer);
  double t = Seconds(start);
  if (total != size) std::fprintf(stderr, "plain read got %zu bytes\n", total);
  return t;
}

double EngineLoad(const std::string& path, Int& vtxs) {
  auto start = std::chrono::steady_clock::now();
  OE::File f;
  OE::UInt tag = 0;
  OE::MeshBase m;
  bool ok = f.openReadOS(OE::Str(path.c_str())) && f.get(&tag, 4) && m.load(f);
  double t = Seconds(start);
  if (!ok) std::fprintf(stderr, "the geometry reader failed\n");
  vtxs = m.vtxs;
  return t;
}

}  // namespace

int main() {
  char folder[] = "/tmp/oe-bench-mesh-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  std::string path = std::string(folder) + "/big.mshb";
  {
    OE::MeshBase m;
    MakeBase(m);
    OE::FileReplace out;
    if (!out.open(OE::Str(path.c_str())) || !out.commit(m.save(out.file))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  OE::File probe;
  probe.openReadOS(OE::Str(path.c_str()));
  double mb = double(probe.size) / 1e6;
  std::vector<unsigned char> buffer(probe.size);
  probe.close();

  double plain = 1e9, warm = 1e9, engine = 1e9;
  Int vtxs = 0;
  for (int r = 0; r < ROUNDS; r++) {
    double p = PlainRead(path, buffer.size(), nullptr);
    double w = PlainRead(path, buffer.size(), buffer.data());
    double e = EngineLoad(path, vtxs);
    if (p < plain) plain = p;
    if (w < warm) warm = w;
    if (e < engine) engine = e;
  }
  std::printf("geometry-only MSHB file: %.1f MB, %d vertices\n", mb, vtxs);
  std::printf("  read() into a fresh buffer:   %8.1f MB/s\n", mb / plain);
  std::printf("  read() into a reused buffer:  %8.1f MB/s\n", mb / warm);
  std::printf("  geometry reader:              %8.1f MB/s\n", mb / engine);
  std::printf("  ratio reader / fresh read():  %.2f (goal at least 0.5)\n", plain / engine);
  std::printf("  ratio reader / reused read(): %.2f\n", warm / engine);
  unlink(path.c_str());
  rmdir(folder);
  return 0;
}
