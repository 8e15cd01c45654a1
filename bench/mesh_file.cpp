// Loading a 200 MB geometry-only mesh file ("MSHB") through the geometry reader, and a 200 MB
// mesh file ("MESH") with render data through the mesh reader (vertex and index buffers made
// on the hidden device), each beside a plain read(2) of the same file into one buffer, in the
// same run, as MB/s and their ratios. The files are written to a fresh folder under /tmp by
// the engine's writers and removed at the end; every reader runs several rounds on the warm
// file and the best round of each counts.

// The engine's headers come first: <fcntl.h> defines LOCK_READ, a name of the image locks.
#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/mesh_base.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using OE::Int;

constexpr Int VTXS = 2400000;  // with normals, tangents and two uv sets: 52 bytes each
constexpr Int TRIS = 4700000;  // 24-bit indexes and a normal: 21 bytes each
// Render data: packed vertices of position, normal, tangent and two uv sets (36 bytes each)
// and 32-bit indexes (12 bytes per triangle).
constexpr Int RENDER_VTXS = 3600000;
constexpr Int RENDER_TRIS = 6000000;
constexpr int ROUNDS = 4;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakeBase(OE::MeshBase& m, Int VTXS = ::VTXS, Int TRIS = ::TRIS) {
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

// The mesh reader on a "MESH" file of one part with render data only.
double MeshLoad(const std::string& path, Int& vtxs) {
  auto start = std::chrono::steady_clock::now();
  OE::File f;
  OE::Mesh m;
  bool ok = f.openReadOS(OE::Str(path.c_str())) && m.load(f, u"");
  double t = Seconds(start);
  if (!ok) std::fprintf(stderr, "the mesh reader failed\n");
  vtxs = m.parts.count ? m.parts[0].render.vtxs() : 0;
  return t;
}

// Best rounds of the fresh and reused plain reads and of a reader of the file.
template <class Reader>
void Rounds(const std::string& path, double& plain, double& warm, double& engine, Reader read) {
  OE::File probe;
  probe.openReadOS(OE::Str(path.c_str()));
  std::vector<unsigned char> buffer(probe.size);
  probe.close();
  plain = warm = engine = 1e9;
  for (int r = 0; r < ROUNDS; r++) {
    double p = PlainRead(path, buffer.size(), nullptr);
    double w = PlainRead(path, buffer.size(), buffer.data());
    double e = read();
    if (p < plain) plain = p;
    if (w < warm) warm = w;
    if (e < engine) engine = e;
  }
}

double Megabytes(const std::string& path) {
  OE::File probe;
  probe.openReadOS(OE::Str(path.c_str()));
  return double(probe.size) / 1e6;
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
  double plain, warm, engine;
  Int vtxs = 0;
  Rounds(path, plain, warm, engine, [&] { return EngineLoad(path, vtxs); });
  double mb = Megabytes(path);
  std::printf("geometry-only MSHB file: %.1f MB, %d vertices\n", mb, vtxs);
  std::printf("  read() into a fresh buffer:   %8.1f MB/s\n", mb / plain);
  std::printf("  read() into a reused buffer:  %8.1f MB/s\n", mb / warm);
  std::printf("  geometry reader:              %8.1f MB/s\n", mb / engine);
  std::printf("  ratio reader / fresh read():  %.2f (goal at least 0.5)\n", plain / engine);
  std::printf("  ratio reader / reused read(): %.2f\n", warm / engine);
  std::printf("ROW | MSHB geometry-only load, %.0f MB | %.1f MB/s | read() %.1f MB/s | %.2f | >= 0.50 | %s | -\n", mb,
              mb / engine, mb / plain, plain / engine, plain / engine >= 0.5 ? "met" : "not met");
  unlink(path.c_str());

  // The same with a "MESH" file of render data (the hidden device holds the buffers).
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!OE::AttachBareDevice()) {
    std::fprintf(stderr, "no device for the render data\n");
    rmdir(folder);
    return 1;
  }
  // No shader files here: parts choose no techniques.
  OE::D.meshTechHook = [](Int, const OE::Material* const*, OE::UInt, Int, OE::Byte) -> OE::ShaderTech* { return nullptr; };
  OE::D.forwardSetHook = [](const OE::Material* const*, OE::UInt, Int, OE::Byte) -> OE::ForwardTechSet* { return nullptr; };
  OE::D.blendLightSetHook = [](const OE::Material* const*, OE::UInt, Int, OE::Byte) -> OE::BlendLightTechSet* {
    return nullptr;
  };
  std::string meshPath = std::string(folder) + "/big.mesh";
  {
    OE::Mesh m;
    m.create(1);
    MakeBase(m.parts[0].base, RENDER_VTXS, RENDER_TRIS);
    m.parts[0].base.exclude(OE::MESH_TRI_NORMAL);
    m.parts[0].setRender(false);
    m.parts[0].base.del();
    m.setBox();
    OE::FileReplace out;
    if (!out.open(OE::Str(meshPath.c_str())) || !out.commit(m.save(out.file, u""))) {
      std::fprintf(stderr, "cannot write %s\n", meshPath.c_str());
      return 1;
    }
  }
  Int renderVtxs = 0;
  Rounds(meshPath, plain, warm, engine, [&] { return MeshLoad(meshPath, renderVtxs); });
  mb = Megabytes(meshPath);
  std::printf("MESH file with render data: %.1f MB, %d vertices\n", mb, renderVtxs);
  std::printf("  read() into a fresh buffer:   %8.1f MB/s\n", mb / plain);
  std::printf("  read() into a reused buffer:  %8.1f MB/s\n", mb / warm);
  std::printf("  mesh reader:                  %8.1f MB/s\n", mb / engine);
  std::printf("  ratio reader / fresh read():  %.2f\n", plain / engine);
  std::printf("  ratio reader / reused read(): %.2f\n", warm / engine);
  std::printf("ROW | MESH load with render data, %.0f MB | %.1f MB/s | read() %.1f MB/s | %.2f | - | - | -\n", mb,
              mb / engine, mb / plain, plain / engine);
  unlink(meshPath.c_str());
  rmdir(folder);
  return 0;
}
