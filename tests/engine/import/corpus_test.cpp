// The damaged-input corpus of the importers: mutants of seed files (the fixtures below and the
// sample package's files of each format) are imported in child processes with every output
// given. A case passes when the import returns within 2 s, stays under a memory cap
// proportional to its input, and, when it succeeds, leaves outputs that pass the shared check.
//
// OE_CORPUS_SCALE multiplies the number of cases, OE_CORPUS_SEED chooses other mutants
// (`make import-corpus` runs twenty times as many). A failing mutant is kept under the build
// folder's "import-corpus-failures" to become a regression fixture in regressions/ beside
// this file, whose files are imported as they are on every run.

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/app/app.h"
#include "engine/core/chars.h"
#include "engine/core/memory.h"
#include "engine/graphics/material.h"
#include "engine/import/import.h"
#include "engine/import/import_check.h"
#include "engine/math/ball.h"
#include "engine/mesh/mesh.h"
#include "actorx_fixture.h"
#include "import_fixture.h"
#include "samples.h"
#include "skin_fixture.h"
#include "x_fixture.h"
#include "text_fixtures.h"

using namespace OE;

namespace {

// RunCase chooses by ext how the bytes reach the importer: "mtl" and "skeleton" go through a
// carrier file that refers to them, the others are imported directly.
struct Seed {
  std::string name;  // where it came from
  std::string ext;   // the extension its mutants are imported under
  std::vector<Byte> bytes;
  bool mutate = true;  // regression fixtures run as they are
};

// The text flag opens the mutation kinds that need numbers, lines and braces. The title names the
// kept failures, and its length goes into the random seed.
struct Format {
  std::string title;
  bool text;
  std::vector<Seed> seeds;
};

std::vector<Byte> Bytes(const std::string& s) { return std::vector<Byte>(s.begin(), s.end()); }

// ---------------------------------------------------------------------------------------------
// Seeds

const char* BvhFixture =
    "HIERARCHY\nROOT Hips\n{\n\tOFFSET 0 0 0\n\tCHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation Yrotation\n"
    "\tJOINT Chest\n\t{\n\t\tOFFSET 0 5 0\n\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\tJOINT Head\n\t\t{\n\t\t\tOFFSET 0 3 0\n\t\t\tCHANNELS 3 Zrotation Xrotation Yrotation\n"
    "\t\t\tEnd Site\n\t\t\t{\n\t\t\t\tOFFSET 0 1 0\n\t\t\t}\n\t\t}\n\t}\n"
    "\tJOINT Leg\n\t{\n\t\tOFFSET 1 -1 0\n\t\tCHANNELS 3 Xrotation Yrotation Zrotation\n\t}\n}\n"
    "MOTION\nFrames: 4\nFrame Time: 0.0333333\n"
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n1 2 3 10 20 30 5 5 5 1 2 3 9 8 7\n"
    "2 4 6 20 40 60 10 10 10 2 4 6 18 16 14\n3 6 9 30 60 90 15 15 15 3 6 9 27 24 21\n";

// Covers the index forms v, v/vt/vn, v//vn and negative indexes, polygons of three to five
// corners, a line element, a group without faces and a material name that the library does not
// define.
const char* ObjFixture =
    "# fixture\nmtllib fixture.mtl\no thing\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0.5 1.5 0\nv 0 0 1\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nvn 0 1 0\n"
    "g one\nusemtl red\nf 1/1/1 2/2/1 3/3/1\nf 1/1/1 3/3/1 4/4/1 6/1/2\n"
    "g two\nusemtl blue\ns 1\nf 1 2 3 5 4\nf 1//2 2//2 6//2\nusemtl none\nf -1 -2 -3\nl 1 2\ng last\n";

// Used twice: as a seed of its own, and as the fixture.mtl that ObjFixture asks for. The name
// "red" is also the one the carrier OBJ in RunCase uses.
const char* MtlFixture =
    "newmtl red\nKd 1 0 0\nKs 0.5 0.5 0.5\nKe 0.1 0 0\nmap_Kd red.tga\nmap_bump -bm 0.5 bump.tga\n"
    "newmtl blue\nKd 0 0 1\nmap_Ks spec.tga\nmap_Ke glow.tga\n";

// The first shape has a triangle and a quad with separate index lists for positions, normals and
// texture coordinates. The second lies under nested transforms with an uneven scale.
const char* VrmlFixture =
    "#VRML V2.0 utf8\nTransform {\n translation 1 0 0\n rotation 0 1 0 0.5\n scale 2 2 2\n children [\n"
    "  Shape {\n   appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
    "   geometry IndexedFaceSet {\n    coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "    coordIndex [ 0 1 2 -1 2 3 0 1 -1 ]\n    normal Normal { vector [ 0 0 1, 0 1 0 ] }\n"
    "    normalIndex [ 0 0 0 -1 1 1 1 1 -1 ]\n    texCoord TextureCoordinate { point [ 0 0, 1 0, 1 1 ] }\n"
    "    texCoordIndex [ 0 1 2 -1 0 1 2 0 -1 ]\n   }\n  }\n"
    "  Group { children [ Transform { scale 1 2 1 children [ Shape { geometry IndexedFaceSet {\n"
    "    coord Coordinate { point [ 0 0 0 1 0 0 0 1 0 ] } coordIndex [ 0 1 2 -1 ] } } ] } ] }\n ]\n}\n";

// COLLADA: a skinned quad on two joints with an animation, a material with a texture and
// a rigid triangle under a joint.
const char* DaeFixture =
    "<?xml version=\"1.0\"?>\n<COLLADA version=\"1.4.1\">\n<asset><unit meter=\"0.01\"/><up_axis>Z_UP</up_axis></asset>\n"
    "<library_images><image id=\"img\"><init_from>wood.png</init_from></image></library_images>\n"
    "<library_effects><effect id=\"fx\"><profile_COMMON>\n"
    "<newparam sid=\"surf\"><surface><init_from>img</init_from></surface></newparam>\n"
    "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>\n"
    "<technique><blinn><diffuse><texture texture=\"samp\"/></diffuse><specular><color>1 0 0 1</color></specular></blinn>\n"
    "</technique></profile_COMMON></effect></library_effects>\n"
    "<library_materials><material id=\"m\" name=\"Wood\"><instance_effect url=\"#fx\"/></material></library_materials>\n"
    "<library_geometries><geometry id=\"g\" name=\"Quad\"><mesh>\n"
    "<source id=\"p\"><float_array>0 0 0 1 0 0 1 1 0 0 1 0</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>\n"
    "<source id=\"uv\"><float_array>0 0 1 0 1 1 0 1</float_array><technique_common><accessor stride=\"2\"/></technique_common></source>\n"
    "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
    "<polylist material=\"mat\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>\n"
    "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\" set=\"0\"/><vcount>4</vcount><p>0 0 1 1 2 2 3 3</p></polylist>\n"
    "<triangles material=\"mat\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>\n"
    "</mesh></geometry></library_geometries>\n"
    "<library_controllers><controller id=\"c\"><skin source=\"#g\">\n"
    "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>\n"
    "<source id=\"j\"><Name_array>root arm</Name_array></source>\n"
    "<source id=\"ib\"><float_array>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1</float_array>"
    "<technique_common><accessor stride=\"16\"/></technique_common></source>\n"
    "<source id=\"w\"><float_array>1 0.6 0.4</float_array></source>\n"
    "<joints><input semantic=\"JOINT\" source=\"#j\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#ib\"/></joints>\n"
    "<vertex_weights><input semantic=\"JOINT\" source=\"#j\" offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/>\n"
    "<vcount>1 2 2 1</vcount><v>0 0 0 1 1 2 0 1 1 2 1 0</v></vertex_weights></skin></controller></library_controllers>\n"
    "<library_visual_scenes><visual_scene id=\"s\">\n"
    "<node id=\"root\" sid=\"root\" name=\"Root\" type=\"JOINT\"><rotate sid=\"rotateZ\">0 0 1 30</rotate>"
    "<rotate sid=\"rotateX\">1 0 0 0</rotate>\n"
    "<node id=\"arm\" sid=\"arm\" name=\"Arm\" type=\"JOINT\"><translate>1 0 0</translate>"
    "<node id=\"hand\" name=\"Hand\"><instance_geometry url=\"#g\"/></node></node></node>\n"
    "<node id=\"skin\"><scale>1 1 -1</scale><instance_controller url=\"#c\"><bind_material><technique_common>"
    "<instance_material symbol=\"mat\" target=\"#m\"/></technique_common></bind_material></instance_controller></node>\n"
    "<extra><technique profile=\"FCOLLADA\"><end_time>2</end_time></technique></extra></visual_scene></library_visual_scenes>\n"
    "<library_animations><animation>\n"
    "<source id=\"t\"><float_array>0 0.5 1</float_array></source>\n"
    "<source id=\"o\"><float_array>0 45 90</float_array></source>\n"
    "<sampler id=\"sa\"><input semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" source=\"#o\"/></sampler>\n"
    "<channel source=\"#sa\" target=\"root/rotateX.ANGLE\"/>\n"
    "<animation><source id=\"t2\"><float_array>0 1</float_array></source>\n"
    "<source id=\"o2\"><float_array>1 0 0 2 0 0</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>\n"
    "<sampler id=\"sb\"><input semantic=\"INPUT\" source=\"#t2\"/><input semantic=\"OUTPUT\" source=\"#o2\"/></sampler>\n"
    "<channel target=\"arm/translation\" source=\"#sb\"/></animation></animation></library_animations>\n"
    "</COLLADA>\n";

// 3DS: a material with a texture and an object with points, texture coordinates, faces and
// two material groups.
std::vector<Byte> Fixture3ds() {
  // A byte writer whose calls chain. Numbers go out low byte first, whatever the byte order of the
  // machine.
  struct W {
    std::vector<Byte> b;
    W& u8(int v) { b.push_back(Byte(v)); return *this; }
    W& u16(int v) { return u8(v & 255).u8(v >> 8 & 255); }
    W& u32(unsigned v) { return u16(int(v & 0xFFFF)).u16(int(v >> 16)); }
    W& f32(float f) { unsigned u; std::memcpy(&u, &f, 4); return u32(u); }
    W& str(const char* s) { for (; *s; s++) u8(*s); return u8(0); }
    W& add(const W& w) { b.insert(b.end(), w.b.begin(), w.b.end()); return *this; }
    // A chunk is a 2-byte id, a 4-byte size and the body, and the size counts its own 6-byte
    // header: the name "Wood" with its zero is 5 bytes, so its chunk says 11.
    static W of(int id, const W& body) { W w; w.u16(id).u32(unsigned(body.b.size() + 6)).add(body); return w; }
  };
  W mat = W::of(0xA000, W().str("Wood"));
  mat.add(W::of(0xA020, W::of(0x0011, W().u8(200).u8(100).u8(50))));
  mat.add(W::of(0xA200, W::of(0xA300, W().str("WOOD.TGA"))));
  W pts;
  pts.u16(5);
  float p[5][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 1}};
  for (auto& v : p) pts.f32(v[0]).f32(v[1]).f32(v[2]);
  W uv;
  uv.u16(5);
  for (int i = 0; i < 5; i++) uv.f32(0.25f * i).f32(0.75f);
  W faces;
  faces.u16(4);
  int f[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 1, 4}, {2, 3, 4}};
  // Each face is three vertex indexes and a fourth word, 8 bytes in all.
  for (auto& v : f) faces.u16(v[0]).u16(v[1]).u16(v[2]).u16(7);
  // The groups are nested in the face chunk, after the face list. "Wood" takes faces 0 and 1 and
  // "Stone" face 3, so face 2 belongs to no group, and no material chunk defines "Stone".
  faces.add(W::of(0x4130, W().str("Wood").u16(2).u16(0).u16(1)));
  faces.add(W::of(0x4130, W().str("Stone").u16(1).u16(3)));
  W tri = W::of(0x4110, pts);
  tri.add(W::of(0x4140, uv));
  tri.add(W::of(0x4120, faces));
  // Three unit axes and a zero origin: the identity transform.
  tri.add(W::of(0x4160, W().f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0)));
  W obj = W::of(0x4000, W().str("Box").add(W::of(0x4100, tri)));
  W ed = W::of(0xAFFF, mat);
  ed.add(obj);
  return W::of(0x4D4D, W::of(0x3D3D, ed)).b;
}

std::vector<Byte> FileBytes(const std::string& path) { return ReadBytes(path); }

// Samples listed as invalid are seeds too. The extension searched for and the one the mutants are
// imported under are given separately.
void AddPackageSeeds(Format& f, const std::string& ext, const std::string& as) {
  for (bool invalid : {false, true})
    for (const std::string& path : SampleFiles(ext, invalid))
      f.seeds.push_back({path, as, FileBytes(path)});
}

// A missing folder adds nothing. The files are marked not to be mutated, so MakeCases gives each
// one a single case with its bytes as they are.
void AddRegressions(Format& f, const std::vector<std::string>& exts) {
  std::string folder = std::string(OE_TEST_DIR) + "/regressions";
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = readdir(d)) names.push_back(e->d_name);
  closedir(d);
  // readdir gives no fixed order. Sorting keeps the case indexes, and with them the names of kept
  // failures, the same from run to run.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::string ext = LowerExtension(n);
    if (std::find(exts.begin(), exts.end(), ext) == exts.end()) continue;
    f.seeds.push_back({"regressions/" + n, ext, FileBytes(folder + "/" + n), false});
  }
}

// Engine files written by the engine's own writers.
std::vector<Seed> EngineSeeds(const TempFolder& dir) {
  // A file that could not be saved is left out here. The EngineFiles test expects four seeds and
  // so reports it.
  std::vector<Seed> out;
  Skeleton s;
  s.setBones(3);
  s.bones[1].parent = 0;
  s.bones[2].parent = 1;
  s.setSlots(1);
  std::string skel = dir / "s.skel";
  if (s.save(EngineName(skel))) out.push_back({"engine skeleton", "skel", FileBytes(skel)});
  Animation a;
  a.setBones(2);
  a.bones[0].setName("a");
  // One bone gets only position keys and the other only an orientation key, so that both kinds are
  // in the file.
  a.bones[0].keys.poss.setCount(2);
  a.bones[0].keys.poss[1].time = 1;
  a.bones[1].setName("b");
  a.bones[1].keys.orns.setCount(1);
  a.bones[1].keys.orns[0].orn = Orientation().identity();
  a.setEvents(1);
  a.setLength(1, false);
  std::string anim = dir / "a.anim";
  if (a.save(EngineName(anim))) out.push_back({"engine animation", "anim", FileBytes(anim)});
  Mesh mesh;
  mesh.create(2);
  mesh.parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)));
  mesh.parts[1].base.createBall(Ball(0.5f, Vec(0, 1, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 6, 4);
  mesh.setBox();
  std::string meshFile = dir / "m.mesh";
  if (mesh.save(EngineName(meshFile))) out.push_back({"engine mesh", "mesh", FileBytes(meshFile)});
  LoadMaterialEnums();
  Material m;
  m.reset();
  m.color = Vec4(0.5f, 0.4f, 0.3f, 1);
  std::string mtrl = dir / "m.mtrl";
  if (m.save(EngineName(mtrl))) out.push_back({"engine material", "mtrl", FileBytes(mtrl)});
  return out;
}

// ---------------------------------------------------------------------------------------------
// Mutants

struct Rng {
  // The output of this generator is fixed by the C++ standard, that of the standard distributions
  // is not. With the plain remainder below, a corpus seed gives the same sequence of numbers with
  // each standard library.
  std::mt19937_64 g;
  explicit Rng(unsigned long long seed) : g(seed) {}
  // An empty range gives 0 and uses up no random number.
  size_t below(size_t n) { return n ? size_t(g() % n) : 0; }
};

// A sign or point counts only when a digit follows: "-5" and ".5" start numbers, a lone "-" does
// not. The index must lie within the bytes.
bool IsNumberStart(const std::vector<Byte>& b, size_t i) {
  return (b[i] >= '0' && b[i] <= '9') ||
         ((b[i] == '-' || b[i] == '.') && i + 1 < b.size() && b[i + 1] >= '0' && b[i + 1] <= '9');
}

// The positions come in ascending order, which the line mutation in Mutate needs to find where a
// line starts.
std::vector<size_t> Positions(const std::vector<Byte>& b, const char* chars) {
  std::vector<size_t> out;
  for (size_t i = 0; i < b.size(); i++)
    if (std::strchr(chars, b[i])) out.push_back(i);
  return out;
}

// One mutant of the seed and what was done.
std::vector<Byte> Mutate(const std::vector<Byte>& seed, bool text, Rng& rng, std::string& what) {
  std::vector<Byte> b = seed;
  // Binary seeds use only the first four kinds. Three of these flip bits, so about 3 in 4 binary
  // mutants and 3 in 7 text mutants are bit flips.
  int kinds = text ? 7 : 4;
  int kind = int(rng.below(size_t(kinds)));
  switch (kind) {
    case 0: {  // truncations: empty, one short, anywhere
      // Each of the three truncations has about one chance in three. The last can also pick the
      // full size, which leaves the seed whole.
      size_t n = rng.below(3) == 0 ? 0 : rng.below(2) == 0 && !b.empty() ? b.size() - 1 : rng.below(b.size() + 1);
      b.resize(n);
      what = "cut to " + std::to_string(n);
      break;
    }
    case 1:
    case 2:
    case 3: {  // 1 to 8 bit flips
      // Leaving early keeps the description empty, and it then becomes "unchanged" at the end. The
      // other kinds do the same when they find nothing to change.
      if (b.empty()) break;
      int flips = 1 + int(rng.below(8));
      what = std::to_string(flips) + " bit flips at";
      for (int i = 0; i < flips; i++) {
        size_t at = rng.below(b.size());
        // The same bit can be drawn twice, which restores it, so fewer bits may differ than the
        // description lists.
        b[at] ^= Byte(1 << rng.below(8));
        what += " " + std::to_string(at);
      }
      break;
    }
    case 4: {  // a number replaced
      std::vector<size_t> starts;
      // Only the first character of a run counts: "-12.5" gives one start, at the sign. The "e"
      // ends a run here, so the exponent in "1e5" is a start of its own.
      for (size_t i = 0; i < b.size(); i++)
        if (IsNumberStart(b, i) && (i == 0 || !IsNumberStart(b, i - 1))) starts.push_back(i);
      if (starts.empty()) break;
      // Zero, a negative, the largest signed and unsigned 32-bit integers, a value above the range
      // of float, and no number at all: the values most likely to upset counts, indexes and sizes.
      static const char* values[] = {"0", "-1", "2147483647", "4294967295", "1e39", "nan"};
      // The end moves over digits, points, exponents and inner signs, so "2e-4" is replaced as a
      // whole when its first digit is chosen.
      size_t at = starts[rng.below(starts.size())], end = at + 1;
      while (end < b.size() && (IsNumberStart(b, end) || b[end] == '.' || b[end] == 'e')) end++;
      const char* v = values[rng.below(6)];
      b.erase(b.begin() + long(at), b.begin() + long(end));
      b.insert(b.begin() + long(at), v, v + std::strlen(v));
      what = std::string("number at ") + std::to_string(at) + " -> " + v;
      break;
    }
    case 5: {  // a line removed or doubled
      std::vector<size_t> ends = Positions(b, "\n");
      if (ends.empty()) break;
      size_t li = rng.below(ends.size());
      // A line runs from just after the previous newline through its own, and the first starts at
      // 0. Text after the last newline is not chosen.
      size_t start = li ? ends[li - 1] + 1 : 0, end = ends[li] + 1;
      // Copied first, because inserting a vector's own range into itself is not allowed: the
      // insertion may move the bytes it reads from.
      std::vector<Byte> line(b.begin() + long(start), b.begin() + long(end));
      bool twice = rng.below(2);
      if (twice)
        b.insert(b.begin() + long(end), line.begin(), line.end());
      else
        b.erase(b.begin() + long(start), b.begin() + long(end));
      what = std::string(twice ? "line doubled " : "line removed ") + std::to_string(li);
      break;
    }
    case 6: {  // a brace or bracket removed or doubled
      std::vector<size_t> at = Positions(b, "{}[]");
      if (at.empty()) break;
      size_t i = at[rng.below(at.size())];
      // Either change upsets the balance, so the blocks after it are read at the wrong depth or
      // the file ends inside one.
      bool twice = rng.below(2);
      if (twice)
        b.insert(b.begin() + long(i), b[i]);
      else
        b.erase(b.begin() + long(i));
      what = std::string(twice ? "brace doubled at " : "brace removed at ") + std::to_string(i);
      break;
    }
  }
  if (what.empty()) what = "unchanged";
  return b;
}

// ---------------------------------------------------------------------------------------------
// Running

enum : int { CASE_STARTED, CASE_IMPORTED, CASE_REFUSED, CASE_INVALID, CASE_OVER_MEMORY, CASE_FATAL_EXIT };

// Goes through the pipe as raw bytes. That works because the child is a fork of the same program
// and has the same layout.
struct Message {
  int index;
  int code;
  long long peak;
  char text[236];
};
// POSIX writes up to PIPE_BUF bytes to a pipe in one piece. RunFormat depends on it: it takes
// anything but a full message as the end of the child.
static_assert(sizeof(Message) <= PIPE_BUF);

struct Case {
  const Seed* seed;
  std::vector<Byte> bytes;
  std::string what;
};

struct Totals {
  int cases = 0, imported = 0, refused = 0, crashes = 0, hangs = 0, invalid = 0, overMemory = 0,
      fatalExits = 0;
  long long peak = 0;
  std::vector<std::string> failures;
};

// Set in the child only. They are globals because FatalExit is called back with nothing but the
// text and still has to report which case ended.
int ChildPipe = -1;
int ChildCase = -1;

// Text too long for the message is cut to 235 characters and a zero.
void Send(int index, int code, long long peak, const std::string& text) {
  Message m{};
  m.index = index;
  m.code = code;
  m.peak = peak;
  std::snprintf(m.text, sizeof m.text, "%s", text.c_str());
  // Written straight to the pipe and not through a stdio buffer, whose contents would be lost if
  // the import crashes next.
  ssize_t w = write(ChildPipe, &m, sizeof m);
  (void)w;
}

// Characters outside ASCII become '?', so the result can go into the message and the log byte by
// byte.
std::string Narrow(const Str& s) {
  std::string out;
  for (Int i = 0; i < s.length; i++) out += s[i] < 128 ? char(s[i]) : '?';
  return out;
}

// The fatal exit: the allocation limit, or a reader that ends the program by its own rule
// (a cache's require of a missing resource), which counts as a refusal.
void FatalExit(const Char* text) {
  // The allocation limit is recognised only by how its message begins. If that wording changes,
  // cases over the cap will be counted as refusals.
  Bool memory = Starts(text, u"Can't allocate");
  Send(ChildCase, memory ? CASE_OVER_MEMORY : CASE_FATAL_EXIT, (long long)PeakAllocatedBytes(),
       Narrow(Str(text)));
  // Leaves without exit handlers or flushing, which belong to the parent. The message has already
  // been sent, so the parent doesn't take this exit for a crash.
  _exit(3);
}

// Runs one case in the child: writes the input, announces the case, imports under the memory cap
// and sends the verdict. The file names are the same for each case of a kind, so the next one
// overwrites them.
void RunCase(const Case& c, const std::string& folder, int index) {
  std::string file = folder + "/case." + c.seed->ext;
  if (c.seed->ext == "mtl") {
    WriteBytes(folder + "/fuzz.mtl", c.bytes);
    file = folder + "/case.obj";
    // A material library is read only through an OBJ file, so one triangle that uses "red" carries
    // it.
    WriteBytes(file, Bytes("mtllib fuzz.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n"));
  } else if (c.seed->ext == "skeleton") {
    // An Ogre skeleton: read through the link of the fixture mesh.
    WriteBytes(folder + "/fuzz.skeleton.xml", c.bytes);
    file = folder + "/case.xml";
    std::string mesh = OgreMeshXml;
    // 14 is the length of "thing.skeleton". The link leaves out the .xml that the file on disk
    // has.
    mesh.replace(mesh.find("thing.skeleton"), 14, "fuzz.skeleton");
    WriteBytes(file, Bytes(mesh));
  } else {
    WriteBytes(file, c.bytes);
  }
  Str name = EngineName(file);
  // Must be set before the limit below, since FatalExit reports under this index.
  ChildCase = index;
  // Sent before the import, so that the parent knows which case to blame if no verdict follows.
  Send(index, CASE_STARTED, 0, "");
  // What the child already holds, the inherited cases included, is not charged to the import. Both
  // the cap and the reported peak are counted from here.
  ULong base = AllocatedBytes();
  ResetPeakAllocatedBytes();
  // 16 MiB and 512 bytes for each byte of input: a mutant of 64 KiB may use 48 MiB. The fixed part
  // lets tiny files have their buffers, the other part ties the use to the real size and not to
  // counts claimed in the file.
  SetAllocationLimit(base + (ULong(16) << 20) + ULong(512) * c.bytes.size());
  Mesh mesh;
  Skeleton skel;
  _Memc<ImportAnimation> anims;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;
  Bool ok = Import(name, &mesh, &skel, &anims, &mats, &parts);
  Str fault;
  // Outputs are checked only after a success. A refused import may leave them in any state.
  if (ok) fault = ImportCheck(name, &mesh, &skel, &anims, &mats, &parts);
  SetAllocationLimit(0);
  long long peak = (long long)(PeakAllocatedBytes() - base);
  if (fault.length)
    Send(index, CASE_INVALID, peak, Narrow(fault));
  else
    Send(index, ok ? CASE_IMPORTED : CASE_REFUSED, peak, "");
}

void KeepFailure(const Format& f, const Case& c, int index, const std::string& what, Totals& t) {
  std::string dir = std::string(OE_BINARY_DIR) + "/import-corpus-failures";
  mkdir(dir.c_str(), 0755);
  std::string title = f.title;
  // Makes the title fit for a file name: "DirectX .X" becomes "directx--x".
  for (char& ch : title) ch = std::isalnum(static_cast<unsigned char>(ch)) ? char(std::tolower(ch)) : '-';
  // Keeping the extension lets AddRegressions choose the right format when the file is copied to
  // the regressions folder.
  std::string kept = dir + "/" + title + "-" + std::to_string(index) + "." + c.seed->ext;
  WriteBytes(kept, c.bytes);
  t.failures.push_back(what + ": seed " + c.seed->name + ", mutant " + std::to_string(index) + " (" +
                       c.what + "), kept as " + kept);
}

// Forks a child for each batch and follows it through its messages. When a case ends the child,
// the verdict is recorded and a new child goes on with the case after it, so one bad mutant costs
// only itself.
Totals RunFormat(const Format& f, const std::vector<Case>& cases) {
  Totals t;
  TempFolder work;
  // Material libraries beside the cases, so that OBJ mutants find theirs.
  for (const Seed& s : f.seeds)
    if (s.ext == "mtl") {
      // Seeds from the package are named by their path, but the cases all lie in one folder, so
      // only the file name is kept.
      size_t slash = s.name.rfind('/');
      WriteBytes(work / s.name.substr(slash == std::string::npos ? 0 : slash + 1), s.bytes);
    }
  WriteBytes(work / "fixture.mtl", Bytes(MtlFixture));
  // The skeleton that the mesh fixture links to. Without it, mutants of the mesh would not reach
  // the skeleton reader.
  WriteBytes(work / "thing.skeleton.xml", Bytes(OgreSkeletonXml));
  // Forking for each case would be slow, and the batch bounds how much one child can pile up.
  constexpr int BATCH = 256;
#if defined(__SANITIZE_ADDRESS__)
  constexpr int TIMEOUT_MS = 20000;  // the sanitizer build runs many times slower
#else
  // The wait for a single message, so the limit applies to each case and not to the batch.
  constexpr int TIMEOUT_MS = 2000;
#endif
  size_t next = 0;
  while (next < cases.size()) {
    int fds[2];
    if (pipe(fds) != 0) {
      t.failures.push_back("no pipe");
      return t;
    }
    size_t end = std::min(cases.size(), next + BATCH);
    // Output still in the buffers would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      ChildPipe = fds[1];
      TheApp.exitCallback = FatalExit;
      for (size_t i = next; i < end; i++) RunCase(cases[i], work.path, int(i));
      // The child must not return from here, or it would go on through the rest of the test
      // program beside its parent.
      _exit(0);
    }
    // While the parent holds a write end, the pipe has no end of file, and the death of the child
    // would show only as a timeout.
    close(fds[1]);
    // The case that has started and has no verdict yet, or -1 between cases. It tells a crash or
    // hang in a case from the normal end of a batch.
    int current = -1;
    bool done = false;
    while (!done) {
      pollfd p{fds[0], POLLIN, 0};
      int r = poll(&p, 1, TIMEOUT_MS);
      if (r == 0) {
        // SIGKILL can't be caught or blocked, so it also ends a child stuck in a loop. The process
        // is collected after the loop.
        kill(pid, SIGKILL);
        if (current >= 0) {
          t.hangs++;
          t.cases++;
          KeepFailure(f, cases[size_t(current)], current, "hang", t);
          next = size_t(current) + 1;
        }
        done = true;
        break;
      }
      Message m;
      ssize_t n = read(fds[0], &m, sizeof m);
      if (n != ssize_t(sizeof m)) {
        // The child ended: after its last case, or in the middle of one.
        int status = 0;
        waitpid(pid, &status, 0);
        // Already collected, so the waitpid after the loop must be skipped.
        pid = -1;
        // With no case open the child has finished its batch or left through FatalExit, and
        // neither is a crash. Any other exit in the middle of a case is one, even with code 0.
        if (current >= 0) {
          t.crashes++;
          t.cases++;
          std::string how = WIFSIGNALED(status) ? "crash (signal " + std::to_string(WTERMSIG(status)) + ")"
                                                : "crash (exit " + std::to_string(WEXITSTATUS(status)) + ")";
          KeepFailure(f, cases[size_t(current)], current, how, t);
          next = size_t(current) + 1;
        }
        done = true;
        break;
      }
      if (m.code == CASE_STARTED) {
        current = m.index;
        continue;
      }
      current = -1;
      t.cases++;
      t.peak = std::max(t.peak, m.peak);
      if (m.code == CASE_IMPORTED) t.imported++;
      if (m.code == CASE_REFUSED) t.refused++;
      // Counted as a refusal too, so this total is a part of the refused ones and not an addition
      // to them.
      if (m.code == CASE_FATAL_EXIT) {
        t.refused++;
        t.fatalExits++;
      }
      if (m.code == CASE_INVALID) {
        t.invalid++;
        KeepFailure(f, cases[size_t(m.index)], m.index, std::string("invalid outputs: ") + m.text, t);
      }
      if (m.code == CASE_OVER_MEMORY) {
        t.overMemory++;
        KeepFailure(f, cases[size_t(m.index)], m.index, "over the memory cap", t);
      }
      // Moved on after each verdict, so that a child that ends early is followed by one that
      // starts at the next case.
      next = size_t(m.index) + 1;
    }
    close(fds[0]);
    // Collects the killed child, which would otherwise stay as a zombie.
    if (pid > 0) waitpid(pid, nullptr, 0);
  }
  return t;
}

// An empty variable counts as unset. Text that is no number gives 0, which RunCorpus raises to 1
// for the scale.
int EnvInt(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

// Each seed first gives its own cases, even beyond the budget, and mutants of the small seeds fill
// the rest. The cases point into the seeds of the format, which must stay in place until the run
// is over.
std::vector<Case> MakeCases(const Format& f, int budget, unsigned long long seed) {
  std::vector<Case> cases;
  Rng rng(seed);
  constexpr size_t BIG = 65536;
  std::vector<const Seed*> small;
  for (const Seed& s : f.seeds) {
    if (!s.mutate) {
      cases.push_back({&s, s.bytes, "as kept"});
    } else if (s.bytes.size() > BIG) {
      // Large seeds: prefixes of at most 64 KiB, as they are and mutated.
      for (int i = 0; i < 4; i++) {
        // Between 1 and 65536 bytes. The first of the four prefixes is kept as cut, the other
        // three are mutated as well.
        std::vector<Byte> cut(s.bytes.begin(), s.bytes.begin() + long(1 + rng.below(BIG)));
        std::string what = "cut to " + std::to_string(cut.size());
        if (i) {
          std::string more;
          cut = Mutate(cut, f.text, rng, more);
          what += ", " + more;
        }
        cases.push_back({&s, cut, what});
      }
    } else {
      small.push_back(&s);
      cases.push_back({&s, s.bytes, "unchanged"});
    }
  }
  // Takes the small seeds in turn, so each gets an equal share: two seeds and a budget of 2500
  // give 2 unchanged cases and 1249 mutants of each. With large seeds only, nothing is added.
  for (int i = 0; !small.empty() && int(cases.size()) < budget; i++) {
    const Seed* s = small[size_t(i) % small.size()];
    std::string what;
    std::vector<Byte> b = Mutate(s->bytes, f.text, rng, what);
    cases.push_back({s, b, what});
  }
  return cases;
}

void RunCorpus(Format f) {
  int scale = std::max(1, EnvInt("OE_CORPUS_SCALE", 1));
  unsigned long long seed = (unsigned long long)EnvInt("OE_CORPUS_SEED", 1);
  // The large factor keeps neighbouring corpus seeds far apart. Titles of equal length, such as
  // BVH and OBJ, draw the same random numbers but apply them to different files.
  std::vector<Case> cases = MakeCases(f, 2500 * scale, seed * 1000003ull + f.title.size());
  Totals t = RunFormat(f, cases);
  int seeds = 0;
  // Adds 1 for each seed that is mutated, so regression files are not in the printed number.
  for (const Seed& s : f.seeds) seeds += s.mutate;
  std::printf("corpus %-12s %3d seed files, %6d cases, %6d imported, %6d refused (%d by the fatal exit), "
              "%d crashes, %d hangs, peak memory %.1f MB\n",
              f.title.c_str(), seeds, t.cases, t.imported, t.refused, t.fatalExits, t.crashes, t.hangs,
              double(t.peak) / (1 << 20));
  for (const std::string& s : t.failures) ADD_FAILURE() << s;
  EXPECT_EQ(t.crashes + t.hangs + t.invalid + t.overMemory, 0);
  // An importer that refuses everything would pass the check above, so at least one case has to
  // succeed.
  EXPECT_GT(t.imported, 0) << "the seeds must import";
  // Each case must have had exactly one verdict: a case skipped or counted twice when a child is
  // replaced would show here.
  EXPECT_EQ(t.cases, int(cases.size()));
}

}  // namespace

TEST(Corpus, EngineFiles) {
  TempFolder dir;
  Format f{"engine files", false, EngineSeeds(dir)};
  ASSERT_EQ(f.seeds.size(), 4u);
  AddRegressions(f, {"mesh", "skel", "anim", "mtrl"});
  RunCorpus(f);
}

TEST(Corpus, Bvh) {
  REQUIRE_SAMPLES();
  Format f{"BVH", true, {{"fixture", "bvh", Bytes(BvhFixture)}}};
  AddPackageSeeds(f, "bvh", "bvh");
  AddRegressions(f, {"bvh"});
  RunCorpus(f);
}

TEST(Corpus, Obj) {
  REQUIRE_SAMPLES();
  // The material library is a seed of its own, so it is mutated too and not only read beside the
  // OBJ files.
  Format f{"OBJ", true, {{"fixture", "obj", Bytes(ObjFixture)}, {"fixture material", "mtl", Bytes(MtlFixture)}}};
  AddPackageSeeds(f, "obj", "obj");
  AddPackageSeeds(f, "mtl", "mtl");
  AddRegressions(f, {"obj", "mtl"});
  RunCorpus(f);
}

TEST(Corpus, Max3ds) {
  REQUIRE_SAMPLES();
  Format f{"3DS", false, {{"fixture", "3ds", Fixture3ds()}}};
  AddPackageSeeds(f, "3ds", "3ds");
  AddRegressions(f, {"3ds"});
  RunCorpus(f);
}

TEST(Corpus, Collada) {
  REQUIRE_SAMPLES();
  Format f{"COLLADA", true, {{"fixture", "dae", Bytes(DaeFixture)}}};
  AddPackageSeeds(f, "dae", "dae");
  AddRegressions(f, {"dae"});
  RunCorpus(f);
}

TEST(Corpus, Vrml) {
  REQUIRE_SAMPLES();
  Format f{"VRML", true, {{"fixture", "wrl", Bytes(VrmlFixture)}}};
  AddPackageSeeds(f, "wrl", "wrl");
  AddRegressions(f, {"wrl"});
  RunCorpus(f);
}

TEST(Corpus, OgreXml) {
  REQUIRE_SAMPLES();
  // The "skeleton" extension is a label for RunCase, which writes such a seed as fuzz.skeleton.xml
  // and imports a mesh that links to it.
  Format f{"Ogre XML", true, {{"fixture", "xml", Bytes(OgreMeshXml)}, {"fixture skeleton", "skeleton", Bytes(OgreSkeletonXml)}}};
  // The .xml extension says little about the format, so only samples in an Ogre folder are taken.
  for (const std::string& path : SampleFiles("xml"))
    if (path.find("/Ogre/") != std::string::npos) f.seeds.push_back({path, "xml", FileBytes(path)});
  AddRegressions(f, {"xml", "skeleton"});
  RunCorpus(f);
}

TEST(Corpus, ActorX) {
  // Built from fixtures alone, so it runs without the sample package.
  Format f{"PSK and PSA", false, {{"fixture mesh", "psk", SkinnedPsk().bytes().b}, {"fixture animations", "psa", TwoAnimationPsa().b}}};
  AddRegressions(f, {"psk", "psa"});
  RunCorpus(f);
}

TEST(Corpus, Ase) {
  REQUIRE_SAMPLES();
  // The two fixture texts are joined into one file, materials first.
  Format f{"ASE", true, {{"fixture", "ase", Bytes(std::string(AseMaterials) + AseObjects)}}};
  AddPackageSeeds(f, "ase", "ase");
  AddRegressions(f, {"ase"});
  RunCorpus(f);
}

TEST(Corpus, MilkShape) {
  REQUIRE_SAMPLES();
  Format f{"MilkShape", false, {{"fixture", "ms3d", SkinnedMs3d().bytes().b}}};
  AddPackageSeeds(f, "ms3d", "ms3d");
  AddRegressions(f, {"ms3d"});
  RunCorpus(f);
}

TEST(Corpus, Blitz3D) {
  REQUIRE_SAMPLES();
  Format f{"Blitz3D", false, {{"fixture", "b3d", SkinnedB3d(true).b}}};
  AddPackageSeeds(f, "b3d", "b3d");
  AddRegressions(f, {"b3d"});
  RunCorpus(f);
}

TEST(Corpus, DirectX) {
  REQUIRE_SAMPLES();
  XWriter x = SkinnedX();
  // The same content in three encodings. The format counts as binary, so even the text variant
  // gets only truncations and bit flips.
  Format f{"DirectX .X", false, {{"fixture text", "x", x.file("txt ")}, {"fixture binary", "x", x.file("bin ")},
                                  {"fixture compressed", "x", x.file("bzip", 300)}}};
  AddPackageSeeds(f, "x", "x");
  AddRegressions(f, {"x"});
  RunCorpus(f);
}
