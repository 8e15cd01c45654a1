// Model import speed: an OBJ grid of about one million vertices with normals and texture
// coordinates, and COLLADA files of the same mesh (plain, and skinned to a bone chain with an
// animation), each imported several times through OE::Import and, in the same run, through
// the assimp library with post-processing flags 0 and with triangulation, normal generation
// and vertex joining. The best round of each counts; MB/s of the file and our/peer ratios.
// The files are written to a fresh folder under /tmp and removed at the end.

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

#include "engine/graphics/material.h"
#include "engine/import/import.h"
#include "engine/mesh/mesh.h"

namespace {

// The grid is SIDE x SIDE: 1,000,000 vertices and 999 x 999 = 998,001 quads, so 1,996,002
// triangles once each quad is split. Both writers number the vertices row by row.
constexpr int SIDE = 1000;  // grid vertices per side
// With rows 0.01 apart the grid is taken as 10 units high, so each bone covers 0.5 units, or 50
// rows.
constexpr int BONES = 20;   // the skinned file's bone chain, along the grid's rows
constexpr int KEYS = 30;    // animation keys per bone
constexpr int ROUNDS = 3;

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// A failed stat gives 0, which shows up in the report as 0 MB and a speed of 0 instead of stopping
// the run.
long FileSize(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 ? long(s.st_size) : 0;
}

// X and Y unpack a row-by-row vertex index into its column and row, at 0.01 units per step: vertex
// 2345 is column 345 of row 2, so X is 3.45 and Y is 0.02.
float X(int i) { return float(i % SIDE) * 0.01f; }
float Y(int i) { return float(i / SIDE) * 0.01f; }

// Positions, texture coordinates and normals are written as three lists of equal length in the
// same vertex order, which lets a face corner use one number for all three.
void WriteObj(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "w");
  const int n = SIDE * SIDE;
  // The height repeats every 13 vertices between 0 and 0.012, so the surface is not quite flat.
  // WriteDae uses the same formula; change both together or the formats no longer hold the same
  // mesh.
  for (int i = 0; i < n; i++) std::fprintf(f, "v %g %g %g\n", X(i), Y(i), float((i * 7) % 13) * 0.001f);
  for (int i = 0; i < n; i++) std::fprintf(f, "vt %g %g\n", X(i) * 0.1f, Y(i) * 0.1f);
  for (int i = 0; i < n; i++) std::fprintf(f, "vn 0 0 1\n");
  for (int y = 0; y + 1 < SIDE; y++)
    for (int x = 0; x + 1 < SIDE; x++) {
      // OBJ counts from 1, hence the + 1 in a. The first quad is 1, 2, 1002, 1001: along the row,
      // up one row and back, which is counter-clockwise seen from +z and agrees with the normal 0
      // 0 1.
      int a = y * SIDE + x + 1, b = a + 1, c = a + SIDE + 1, d = a + SIDE;
      std::fprintf(f, "f %d/%d/%d %d/%d/%d %d/%d/%d %d/%d/%d\n", a, a, a, b, b, b, c, c, c, d, d, d);
    }
  std::fclose(f);
}

// The same grid as one polylist of quads; skinned: a bone chain along y with two weights per
// vertex, and a rotation animation of every bone.
void WriteDae(const std::string& path, bool skinned) {
  FILE* f = std::fopen(path.c_str(), "w");
  // The quad count goes into the polylist's count attribute and sets the number of vcount entries,
  // so it must equal the number of quads the nested loops below write.
  const int n = SIDE * SIDE, quads = (SIDE - 1) * (SIDE - 1);
  std::fprintf(f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">\n"
                  "<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
                  "<library_geometries><geometry id=\"grid\" name=\"grid\"><mesh>\n");
  std::fprintf(f, "<source id=\"pos\"><float_array id=\"pos-a\" count=\"%d\">", 3 * n);
  for (int i = 0; i < n; i++) std::fprintf(f, "%g %g %g\n", X(i), Y(i), float((i * 7) % 13) * 0.001f);
  std::fprintf(f, "</float_array><technique_common><accessor source=\"#pos-a\" count=\"%d\" stride=\"3\">"
                  "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                  "type=\"float\"/></accessor></technique_common></source>\n", n);
  std::fprintf(f, "<source id=\"nrm\"><float_array id=\"nrm-a\" count=\"%d\">", 3 * n);
  for (int i = 0; i < n; i++) std::fprintf(f, "0 0 1\n");
  std::fprintf(f, "</float_array><technique_common><accessor source=\"#nrm-a\" count=\"%d\" stride=\"3\">"
                  "<param name=\"X\" type=\"float\"/><param name=\"Y\" type=\"float\"/><param name=\"Z\" "
                  "type=\"float\"/></accessor></technique_common></source>\n", n);
  std::fprintf(f, "<source id=\"uv\"><float_array id=\"uv-a\" count=\"%d\">", 2 * n);
  for (int i = 0; i < n; i++) std::fprintf(f, "%g %g\n", X(i) * 0.1f, Y(i) * 0.1f);
  std::fprintf(f, "</float_array><technique_common><accessor source=\"#uv-a\" count=\"%d\" stride=\"2\">"
                  "<param name=\"S\" type=\"float\"/><param name=\"T\" type=\"float\"/></accessor>"
                  "</technique_common></source>\n", n);
  std::fprintf(f, "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>\n"
                  "<polylist count=\"%d\"><input semantic=\"VERTEX\" source=\"#verts\" offset=\"0\"/>"
                  "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
                  "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/>\n<vcount>", quads);
  // One "4" per quad, with a line break after every 64 entries to keep the lines short. COLLADA
  // lists are separated by any white space, so the breaks don't change the data.
  for (int q = 0; q < quads; q++) std::fprintf(f, q % 64 == 63 ? "4\n" : "4 ");
  std::fprintf(f, "</vcount>\n<p>");
  for (int y = 0; y + 1 < SIDE; y++)
    for (int x = 0; x + 1 < SIDE; x++) {
      // COLLADA counts from 0, so there is no + 1 as in WriteObj: the first quad is 0, 1, 1001,
      // 1000. Each index is written three times, once for each of the offsets 0, 1 and 2 declared
      // in the polylist (position, normal, texture coordinate).
      int a = y * SIDE + x, b = a + 1, c = a + SIDE + 1, d = a + SIDE;
      std::fprintf(f, "%d %d %d %d %d %d %d %d %d %d %d %d\n", a, a, a, b, b, b, c, c, c, d, d, d);
    }
  std::fprintf(f, "</p></polylist></mesh></geometry></library_geometries>\n");

  // 1000 x 0.01 / 20 = 0.5 units. The inverse bind matrices, the weights, the joint indexes and
  // the node offsets are all derived from this length, which keeps them consistent with each
  // other.
  const float boneLength = float(SIDE) * 0.01f / BONES;
  if (skinned) {
    std::fprintf(f, "<library_controllers><controller id=\"skin\"><skin source=\"#grid\">\n"
                    "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n"
                    "<source id=\"joints\"><Name_array id=\"joints-a\" count=\"%d\">", BONES);
    for (int b = 0; b < BONES; b++) std::fprintf(f, "b%d ", b);
    std::fprintf(f, "</Name_array><technique_common><accessor source=\"#joints-a\" count=\"%d\" stride=\"1\">"
                    "<param name=\"JOINT\" type=\"name\"/></accessor></technique_common></source>\n", BONES);
    std::fprintf(f, "<source id=\"binds\"><float_array id=\"binds-a\" count=\"%d\">", 16 * BONES);
    // The inverse bind matrix of bone b moves its rest position back to the origin. The
    // translation is in the fourth column, as COLLADA writes matrices: bone 3 rests at y = 1.5 and
    // gets -1.5. It must match the sum of the node offsets written in the visual scene.
    for (int b = 0; b < BONES; b++) std::fprintf(f, "1 0 0 0 0 1 0 %g 0 0 1 0 0 0 0 1\n", -b * boneLength);
    std::fprintf(f, "</float_array><technique_common><accessor source=\"#binds-a\" count=\"%d\" stride=\"16\">"
                    "<param name=\"TRANSFORM\" type=\"float4x4\"/></accessor></technique_common></source>\n",
                 BONES);
    std::fprintf(f, "<source id=\"weights\"><float_array id=\"weights-a\" count=\"%d\">", 2 * n);
    for (int i = 0; i < n; i++) {
      // t is the height measured in bones, and its fraction blends from the bone below to the next
      // one. At Y = 1.2, t is 2.4, so the weights are 0.6 and 0.4. They add up to 1, and vertex i
      // owns entries 2i and 2i + 1.
      float t = Y(i) / boneLength;
      float w = t - float(int(t));
      std::fprintf(f, "%g %g\n", 1 - w, w);
    }
    std::fprintf(f, "</float_array><technique_common><accessor source=\"#weights-a\" count=\"%d\" stride=\"1\">"
                    "<param name=\"WEIGHT\" type=\"float\"/></accessor></technique_common></source>\n", 2 * n);
    std::fprintf(f, "<joints><input semantic=\"JOINT\" source=\"#joints\"/>"
                    "<input semantic=\"INV_BIND_MATRIX\" source=\"#binds\"/></joints>\n"
                    "<vertex_weights count=\"%d\"><input semantic=\"JOINT\" source=\"#joints\" offset=\"0\"/>"
                    "<input semantic=\"WEIGHT\" source=\"#weights\" offset=\"1\"/>\n<vcount>", n);
    for (int i = 0; i < n; i++) std::fprintf(f, i % 64 == 63 ? "2\n" : "2 ");
    std::fprintf(f, "</vcount>\n<v>");
    for (int i = 0; i < n; i++) {
      // The whole part of the same quotient picks the lower bone: at Y = 1.2 it is bone 2 with
      // weight 0.6, and bone 3 takes the 0.4. The last bone has no successor, so its vertices name
      // bone 19 twice and the two weights still add up to 1.
      int b = int(Y(i) / boneLength);
      if (b >= BONES) b = BONES - 1;
      std::fprintf(f, "%d %d %d %d\n", b, 2 * i, b + 1 < BONES ? b + 1 : b, 2 * i + 1);
    }
    std::fprintf(f, "</v></vertex_weights></skin></controller></library_controllers>\n");
  }

  std::fprintf(f, "<library_visual_scenes><visual_scene id=\"scene\">\n");
  if (skinned) {
    // The nodes are left open here and closed together by the next loop, so each bone is the child
    // of the one before it. The root sits at 0 and the others are one bone length above their
    // parent, which puts bone b at b x 0.5.
    for (int b = 0; b < BONES; b++)
      std::fprintf(f, "<node id=\"b%d\" sid=\"b%d\" name=\"b%d\" type=\"JOINT\"><translate sid=\"translate\">0 %g 0"
                      "</translate><rotate sid=\"rotateZ\">0 0 1 0</rotate>\n", b, b, b, b ? boneLength : 0.f);
    for (int b = 0; b < BONES; b++) std::fprintf(f, "</node>");
    std::fprintf(f, "\n<node id=\"mesh\" name=\"mesh\"><instance_controller url=\"#skin\"><skeleton>#b0</skeleton>"
                    "</instance_controller></node>\n");
  } else {
    std::fprintf(f, "<node id=\"mesh\" name=\"mesh\"><instance_geometry url=\"#grid\"/></node>\n");
  }
  std::fprintf(f, "</visual_scene></library_visual_scenes>\n"
                  "<scene><instance_visual_scene url=\"#scene\"/></scene>\n");
  if (skinned) {
    std::fprintf(f, "<library_animations>\n");
    for (int b = 0; b < BONES; b++) {
      std::fprintf(f, "<animation id=\"a%d\"><source id=\"a%d-t\"><float_array id=\"a%d-ta\" count=\"%d\">", b, b, b,
                   KEYS);
      // Thirty keys, 1/30 second apart, run from 0 to 29/30 of a second.
      for (int k = 0; k < KEYS; k++) std::fprintf(f, "%g ", k / 30.0);
      std::fprintf(f, "</float_array><technique_common><accessor source=\"#a%d-ta\" count=\"%d\" stride=\"1\">"
                      "<param name=\"TIME\" type=\"float\"/></accessor></technique_common></source>\n", b, KEYS);
      std::fprintf(f, "<source id=\"a%d-o\"><float_array id=\"a%d-oa\" count=\"%d\">", b, b, KEYS);
      // Angles in degrees, as COLLADA's rotate takes them, swinging within 10 either way. Adding b
      // shifts the phase, so the bones don't all carry the same curve.
      for (int k = 0; k < KEYS; k++) std::fprintf(f, "%g ", 10.0 * std::sin(k * 0.2 + b));
      std::fprintf(f, "</float_array><technique_common><accessor source=\"#a%d-oa\" count=\"%d\" stride=\"1\">"
                      "<param name=\"ANGLE\" type=\"float\"/></accessor></technique_common></source>\n", b, KEYS);
      // The target is the node's id, then the sid of its rotate element, then the ANGLE member.
      // The ids b0 to b19 and the sid rotateZ must stay as the visual scene writes them, or the
      // channel points at nothing.
      std::fprintf(f, "<sampler id=\"a%d-s\"><input semantic=\"INPUT\" source=\"#a%d-t\"/>"
                      "<input semantic=\"OUTPUT\" source=\"#a%d-o\"/></sampler>"
                      "<channel source=\"#a%d-s\" target=\"b%d/rotateZ.ANGLE\"/></animation>\n", b, b, b, b, b);
    }
    std::fprintf(f, "</library_animations>\n");
  }
  std::fprintf(f, "</COLLADA>\n");
  std::fclose(f);
}

// The figures of several rounds of one importer. The two minima are kept apart, so best and
// bestCpu can come from different rounds.
struct Result {
  double best = 0;     // wall-clock seconds of the best round
  double bestCpu = 0;  // processor seconds of the process in the round of least
  long tris = 0;
  // Starts true so that rounds can be combined with &&. A Result that was never filled in
  // therefore counts as a success, which main relies on when it runs without assimp.
  bool ok = true;
};

// This clock adds up the time of all threads of the process, so work spread over several threads
// can show more processor time than wall-clock time.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Calls run once per round; run sets the triangle count and returns whether the import worked.
// Objects local to run are destroyed before it returns, so freeing the imported data is part of
// the measured time.
template <typename F>
Result Rounds(F&& run, int rounds) {
  Result r;
  for (int i = 0; i < rounds; i++) {
    auto start = std::chrono::steady_clock::now();
    double cpu = CpuSeconds();
    long tris = 0;
    bool ok = run(tris);
    double t = Seconds(start);
    cpu = CpuSeconds() - cpu;
    // The first round is taken unconditionally because best starts at 0, which no measured time
    // could beat.
    if (i == 0 || t < r.best) r.best = t;
    if (i == 0 || cpu < r.bestCpu) r.bestCpu = cpu;
    r.tris = tris;
    r.ok = r.ok && ok;
  }
  return r;
}

// FNV-1a of the vertex and triangle arrays of every part of the first level (for checking that
// a change to the importer keeps what it imports).
unsigned long long Digest(const OE::Mesh& mesh) {
  // The hash relies on unsigned 64-bit arithmetic wrapping around. It covers the arrays' raw
  // bytes, so a change to the element types' layout changes the digest even if the imported values
  // stay equal.
  unsigned long long h = 14695981039346656037ull;
  auto add = [&h](const void* data, long bytes) {
    const unsigned char* b = static_cast<const unsigned char*>(data);
    // A null array adds nothing, so a mesh without, say, bone data can still be hashed.
    for (long i = 0; data && i < bytes; i++) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (OE::Int p = 0; p < mesh.parts.count; p++) {
    const OE::MeshBase& m = mesh.parts[p].base;
    // The counts go in before the arrays, so the same data split differently between parts gives a
    // different digest.
    OE::Int counts[2] = {m.vtxs, m.tris};
    add(counts, sizeof(counts));
    add(m.vtxPos, long(sizeof(*m.vtxPos)) * m.vtxs), add(m.vtxNrm, long(sizeof(*m.vtxNrm)) * m.vtxs);
    add(m.vtxTex0, long(sizeof(*m.vtxTex0)) * m.vtxs), add(m.vtxBone, long(sizeof(*m.vtxBone)) * m.vtxs);
    add(m.vtxBlend, long(sizeof(*m.vtxBlend)) * m.vtxs), add(m.triInd, long(sizeof(*m.triInd)) * m.tris);
  }
  return h;
}

// Each round imports into new, empty objects, so nothing carries over from the round before. bones
// and digest are overwritten each time and hold the last round's values.
Result Ours(const std::string& path, int& bones, int rounds = ROUNDS, unsigned long long* digest = nullptr) {
  return Rounds([&](long& tris) {
    OE::Mesh mesh;
    OE::Skeleton skeleton;
    OE::_Memc<OE::ImportAnimation> animations;
    OE::_Memc<OE::ImportMaterial> materials;
    OE::_Memc<OE::Int> parts;
    bool ok = OE::Import(OE::Str(path.c_str()), &mesh, &skeleton, &animations, &materials, &parts);
    tris = mesh.trisTotal();
    bones = skeleton.bones.count;
    if (digest) *digest = Digest(mesh);
    return ok;
  }, rounds);
}

// A new Importer per round owns the scene it reads and frees it when the round ends. What is
// counted is faces: with flags 0 a quad stays one face, so the grid counts 998,001, against
// 1,996,002 after triangulation.
Result Peer(const std::string& path, unsigned flags, int rounds = ROUNDS) {
  return Rounds([&](long& tris) {
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(path, flags);
    tris = 0;
    if (!scene) {
      std::fprintf(stderr, "assimp: %s\n", importer.GetErrorString());
      return false;
    }
    for (unsigned m = 0; m < scene->mNumMeshes; m++) tris += long(scene->mMeshes[m]->mNumFaces);
    return true;
  }, rounds);
}

}  // namespace

int main(int argc, char** argv) {
  // "--import FILE": best of three imports of FILE by this project alone (for profiling it).
  // "--compare FILE [N]": N rounds (default 5), each this project's import and then assimp's
  // processed one; the best of each.
  if (argc > 2 && (std::string(argv[1]) == "--import" || std::string(argv[1]) == "--compare")) {
    OE::LoadMaterialEnums();
    const bool compare = std::string(argv[1]) == "--compare";
    // With --import the loop runs once because Ours does all ROUNDS itself. With --compare each
    // pass runs one round of each importer in turn, so a change in the machine's load tends to
    // touch both sides.
    const int rounds = compare ? (argc > 3 ? std::atoi(argv[3]) : 5) : 1;
    const double mb = double(FileSize(argv[2])) / 1e6;
    Result ours, peer;
    int bones = 0;
    unsigned long long digest = 0;
    for (int i = 0; i < rounds; i++) {
      Result o = Ours(argv[2], bones, compare ? 1 : ROUNDS, &digest);
      if (i == 0 || o.best < ours.best) ours.best = o.best, ours.tris = o.tris, ours.ok = ours.ok && o.ok;
      if (i == 0 || o.bestCpu < ours.bestCpu) ours.bestCpu = o.bestCpu;
      // Leaves peer at its defaults, where ok is true, so the exit status then depends on this
      // project's import alone.
      if (!compare) break;
      Result q = Peer(argv[2], aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_JoinIdenticalVertices, 1);
      if (i == 0 || q.best < peer.best) peer.best = q.best, peer.tris = q.tris, peer.ok = peer.ok && q.ok;
      if (i == 0 || q.bestCpu < peer.bestCpu) peer.bestCpu = q.bestCpu;
    }
    // Processor time beside the wall clock: on a busy machine it leaves out the time spent
    // waiting for a core, which the wall clock of either side gets by chance.
    std::printf("%s, %.0f MB: OE::Import %.1f ms (%.1f MB/s; processor %.1f ms), %ld triangles, %d bones, "
                "mesh digest %016llx\n",
                argv[2], mb, ours.best * 1e3, mb / ours.best, ours.bestCpu * 1e3, ours.tris, bones, digest);
    if (compare)
      std::printf("assimp triangulate + normals + join %.1f ms (%.1f MB/s; processor %.1f ms), %ld triangles; "
                  "ratio %.2f (processor %.2f)\n",
                  peer.best * 1e3, mb / peer.best, peer.bestCpu * 1e3, peer.tris, peer.best / ours.best,
                  peer.bestCpu / ours.bestCpu);
    return ours.ok && peer.ok ? 0 : 1;
  }
  // With a folder argument: only write the files there (for profiling the import alone).
  if (argc > 1) {
    // The folder must already exist, since fopen creates files but not directories.
    WriteObj(std::string(argv[1]) + "/grid.obj");
    WriteDae(std::string(argv[1]) + "/grid.dae", false);
    WriteDae(std::string(argv[1]) + "/skinned.dae", true);
    return 0;
  }
  // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
  // literal.
  char folder[] = "/tmp/oe-bench-import-XXXXXX";
  if (!mkdtemp(folder)) return 1;
  OE::LoadMaterialEnums();
  struct File {
    const char* title;
    std::string path;
    double goal;  // ratio to assimp's processed import, 0 for none
  } files[] = {
      {"OBJ grid", std::string(folder) + "/grid.obj", 1.5},
      {"COLLADA grid", std::string(folder) + "/grid.dae", 1.5},
      {"COLLADA skinned grid with animation", std::string(folder) + "/skinned.dae", 0},
  };
  // The calls follow the order of the files array: an entry's path has to go to the writer of its
  // format.
  WriteObj(files[0].path);
  WriteDae(files[1].path, false);
  WriteDae(files[2].path, true);

  const unsigned processed = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_JoinIdenticalVertices;
  int status = 0;
  for (const File& f : files) {
    // A megabyte is 1,000,000 bytes here. The unit cancels out in the ratios.
    double mb = double(FileSize(f.path)) / 1e6;
    int bones = 0;
    Result ours = Ours(f.path, bones);
    Result raw = Peer(f.path, 0), full = Peer(f.path, processed);
    // All three speeds divide the same file size, so their ratio is the inverse ratio of the
    // times: 0.5 s against assimp's 1.0 s gives 2.00.
    double speed = mb / ours.best, rawSpeed = mb / raw.best, fullSpeed = mb / full.best;
    std::printf("%s, %.0f MB: OE::Import %.1f MB/s (%ld triangles, %d bones), assimp flags 0 %.1f MB/s, "
                "assimp triangulate + normals + join %.1f MB/s (%ld triangles)\n",
                f.title, mb, speed, ours.tris, bones, rawSpeed, fullSpeed, full.tris);
    // Compared with the processed import only, since without triangulation assimp's count is of
    // quads.
    const char* same = ours.tris == full.tris ? "same triangles" : "triangle counts differ";
    std::printf("ROW | %s import, %.0f MB | %.1f MB/s | assimp flags 0 %.1f MB/s | %.2f | - | - | -\n", f.title, mb,
                speed, rawSpeed, speed / rawSpeed);
    // The grids' goal: 1.5 times assimp's processed import; the skinned file has none.
    double ratio = speed / fullSpeed;
    // Both cells stay "-" for a file with no goal, so its row keeps the same number of columns.
    char goal[16] = "-", met[16] = "-";
    if (f.goal > 0) {
      std::snprintf(goal, sizeof(goal), ">= %.2f", f.goal);
      std::snprintf(met, sizeof(met), "%s", ratio >= f.goal ? "met" : "not met");
    }
    std::printf("ROW | %s import, %.0f MB | %.1f MB/s | assimp triangulate, normals, join %.1f MB/s | %.2f | %s | %s | "
                "%s\n",
                f.title, mb, speed, fullSpeed, ratio, goal, met, same);
    // A failure is reported but the loop goes on, so the other files are still measured and
    // removed. Only a failed import sets the status; a missed goal is just printed.
    if (!ours.ok || !raw.ok || !full.ok) {
      std::fprintf(stderr, "%s: an import failed (ours %d, assimp %d/%d)\n", f.title, ours.ok, raw.ok, full.ok);
      status = 1;
    }
    unlink(f.path.c_str());
  }
  // rmdir removes only an empty folder, so it has to come after the loop has unlinked the files.
  rmdir(folder);
  return status;
}
