// Writes the seed inputs of every fuzz target: files made by the engine's own writers, the
// unit tests' fixture builders, and the entries of the data packs.
//   fuzz_seeds <seed folder> <pak>...
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/app/gpu_buffer.h"
#include "engine/core/chunk.h"
#include "engine/core/compress.h"
#include "engine/core/enum.h"
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "engine/core/secure.h"
#include "engine/core/text_file.h"
#include "engine/core/xml.h"
#include "engine/graphics/image.h"
#include "engine/graphics/material.h"
#include "engine/render/water.h"
#include "engine/math/shape.h"
#include "engine/mesh/mesh.h"
#include "engine/app/display.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_obj.h"
#include "engine/gui/text.h"
#include "engine/gui/window.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/area_objects.h"
#include "engine/mesh/mesh_base.h"
#include "engine/mesh/mesh_overlay.h"
#include "engine/mesh/object.h"
#include "engine/mesh/phys_body.h"
#include "editor/assets/destructible.h"
#include "engine/mesh/skeleton.h"
#include "engine/mesh/waypoint.h"
#include "engine/mesh/world_settings.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/os/utf.h"
#include "tests/engine/app/sound_fixtures.h"
#include "tests/engine/core/pak_test_helpers.h"
#include "tests/engine/graphics/font_fixture.h"
#include "tests/engine/import/actorx_fixture.h"
#include "tests/engine/import/skin_fixture.h"
#include "tests/engine/import/x_fixture.h"
#include "tests/engine/import/text_fixtures.h"
#include "tests/engine/graphics/shader_fixture.h"
#include "tests/engine/mesh/anim_fixture.h"
#include "tests/game/frame/save_fixture.h"
#include "tests/game/park/description_texts.h"
#include "tests/support/replay.h"
#include "editor/world/heightmap.h"
#include "tests/editor/world/world_files_fixture.h"
#include "tools/prtc_write/prtc_writer.h"
#include "game/frame/define_globals.h"
#include "game/frame/profiles.h"
#include "game/park/game_loader.h"
#include "game/frame/settings.h"
#include "server/sync_store.h"

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

using namespace OE;
using Blob = std::vector<Byte>;

namespace {

// Output folder, set by main from its first argument before any builder runs. Seed puts one folder
// per fuzz target beneath it.
std::string Root;
// The limit is 262144 bytes, compared with the file as written, prefix byte included.
constexpr size_t kMaxSeed = 256 << 10;  // larger files would make every input that long
// Files written so far, by target. main prints the counts at the end, and the loops that have no
// names of their own use the current count as the next file name ("0", "1", ...).
std::map<std::string, int> Written;

// Writes one input as Root/target/name. A prefix of 0 or more becomes a single byte in front of
// the data, by which a target with several readers picks one; the default -1 adds nothing. An
// oversized input or a file that can't be opened is dropped without a message and isn't counted.
// The name is used as it stands, so it must hold no slash, and a repeated name replaces the
// earlier file.
void Seed(const std::string& target, const std::string& name, const Blob& b, int prefix = -1) {
  Blob out;
  if (prefix >= 0) out.push_back(Byte(prefix));
  out.insert(out.end(), b.begin(), b.end());
  // Checked after the prefix went in: 262144 bytes of data pass alone, but are dropped once a
  // prefix makes them 262145.
  if (out.size() > kMaxSeed) return;
  std::string dir = Root + "/" + target;
  // The result is ignored because the folder exists from the target's second seed on. mkdir makes
  // just this last level, so Root must be there already.
  mkdir(dir.c_str(), 0755);
  std::string path = dir + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (!out.empty()) std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
    Written[target]++;
  }
}

// Copies a whole engine file into a blob, wherever its position stands. The builders call it right
// after writing, when the position is at the end, hence the seek back to 0.
Blob All(File& f) {
  Blob b(size_t(f.size));
  f.seek(0);
  if (!b.empty()) f.get(b.data(), Int(b.size()));
  return b;
}

// Reads a file from disk in pieces of 64 KB. A path that can't be opened gives an empty blob,
// which Seed still writes: as an empty file, or as the prefix byte alone.
Blob ReadPath(const std::string& path) {
  Blob b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    Byte buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) b.insert(b.end(), buf, buf + n);
    std::fclose(f);
  }
  return b;
}

// A path in the one scratch folder all builders share. A name used again replaces the earlier
// file, so its bytes have to be read back before the next write, as Texts does with seed.txt on
// each round.
std::string Tmp(const char* name) { return OEFuzz::TempFolder() + "/" + name; }
Str Name(const std::string& s) { return Str(s.c_str()); }

// Takes a C string without its closing NUL. A NUL inside the text would end the blob there, so
// inputs that hold zero bytes are built from byte lists or engine files instead.
Blob Chars(const char* t) { return Blob(t, t + std::strlen(t)); }

// ---------------------------------------------------------------- core

void Paks() {
  // The same files go into two paks, one of them enciphered. The leading byte tells them apart: 0
  // with the plain pak, 1 with the enciphered one.
  std::string plain = Tmp("seed.pak"), secret = Tmp("secret.pak");
  // The four entries cover a file at the top, one in a folder, one two folders deep and one
  // without content.
  std::initializer_list<PakFileSpec> files = {
      {u"readme.txt", "a text"}, {u"gfx\\one.gfx", std::string(40, 'x')}, {u"gfx\\deep\\two", "22"}, {u"empty", ""}};
  if (WriteTestPak(plain, files)) {
    Seed("pak_memory", "plain", ReadPath(plain), 0);
    Seed("pak_registry", "plain", ReadPath(plain), 0);
  }
  if (WriteTestPak(secret, files, &OEFuzz::Cipher())) {
    Seed("pak_memory", "enciphered", ReadPath(secret), 1);
    Seed("pak_registry", "enciphered", ReadPath(secret), 1);
  }
}

void Compressed() {
  std::string text;
  // Each line repeats the same words and differs only in its number, 0, 7, 14 up to 1393, so the
  // packers find long matches with small breaks between them.
  for (int i = 0; i < 200; i++) text += "savanna grass " + std::to_string(i * 7) + "\n";
  const char* names[] = {"none", "zlib", "lzma"};
  // The method also indexes names, so the three constants must be 0, 1 and 2 in this order for the
  // seeds to carry the right names.
  for (UInt method : {COMPRESS_NONE, COMPRESS_ZLIB, COMPRESS_LZMA}) {
    File src, dest;
    src.openMemory(text.data(), Int(text.size()));
    dest.openGrowingMemory(4096);
    if (Compress(src, dest, method, 5)) Seed("compress", names[method], All(dest));
  }
}

void Chunks() {
  File f;
  f.openGrowingMemory(256);
  {
    // The writer lives in its own block, so it is finished with f before All reads the bytes. The
    // three chunks hold a number, ten raw bytes, and nothing at all under an empty name with
    // version 0.
    ChunkWriter w(f);
    w.beginChunk("header", 1)->putInt(7);
    w.beginChunk("body", 2)->put("some bytes", 10);
    w.beginChunk("", 0);
    w.endChunk();
  }
  Seed("chunk", "three", All(f));
}

void Enums() {
  const char* header = "// animals\nenum ANIMAL\n{\n   LION,\n   ZEBRA, // striped\n   GIRAFFE\n}\n";
  // The header text goes to disk as well, because Enum::create takes a file name. The texts are
  // seeded behind byte 1 and the binary form that save writes behind byte 0.
  std::string h = Tmp("Animal.enum.h");
  if (FILE* f = std::fopen(h.c_str(), "wb")) {
    std::fputs(header, f);
    std::fclose(f);
  }
  Seed("enum_file", "header", Chars(header), 1);
  Seed("enum_file", "assigned", Chars("enum E\n{\n   RED = 1,\n}\n"), 1);
  Enum e;
  // If the header can't be parsed, only the two text seeds are left.
  if (e.create(Name(h))) {
    File f;
    f.openGrowingMemory(256);
    if (e.save(f)) Seed("enum_file", "saved", All(f), 0);
  }
}

void StrTables() {
  // Version 0, flag, two texts (an 8-bit one and a UTF-16 one), then indexes into them
  // and one text following in the stream.
  File f;
  // Built by hand, field by field. "abc" with its NUL takes bytes 0 to 3 of the text data, so "xy"
  // starts at byte 4; the two numbers before the texts are those offsets, 0 and 4, the second with
  // its top bit set for the UTF-16 text.
  f.openGrowingMemory(64);
  f.putVarUInt(0);
  f.put("\1", 1);
  f.putInt(2);
  f.putInt(12);
  f.putInt(0);
  f.putInt(Int(0x80000000u | 4));
  f.put("abc", 4);
  f.put(u"xy", 6);
  // One byte per index. 0 and 1 name the two texts; 7 lies past the end of the table, so the seed
  // also takes a reader to its out-of-range case.
  f.put("\0\1\7", 3);
  f.putString(u"after");
  Seed("str_table", "two", All(f));
}

void Texts() {
  const char* names[] = {"8bit", "utf16", "utf8"};
  // The encoding indexes names too, so the three constants must be 0, 1 and 2 in this order.
  for (UInt enc : {TEXT_8BIT, TEXT_UTF16, TEXT_UTF8}) {
    std::string path = Tmp("seed.txt");
    {
      // The block ends tf before the file is read back below, so that everything written has
      // reached the disk by then.
      TextFile tf;
      // A failed open skips the XML seeds of this encoding as well, since continue leaves the
      // whole round.
      if (!tf.openWrite(Name(path), enc)) continue;
      // The first letter lies outside Latin-1 and the value holds quotes, so this one line tests
      // both the encoding and the escaping.
      tf.putLine("name", Str(u"Żyrafa \"long neck\""));
      tf.putLine("count", 12);
      tf.putLine("speed", 2.5f);
      tf.putLine("{");
      // indent is a plain counter that the caller keeps; it has to come down again before the
      // closing brace is written.
      tf.indent++;
      tf.putLine("inner 1 2 3 4");
      tf.indent--;
      tf.putLine("}");
    }
    Seed("text_file", names[enc], ReadPath(path));

    XmlDocument doc;
    XmlElement& e = *doc.elements.addNew();
    e.setName("park");
    // The value holds the characters that XML must escape, so the saved file contains entities for
    // the readers to undo.
    e.attributes.addNew()->set("name", u"Ngoro & <Co>");
    XmlElement& c = *e.children.addNew();
    c.setName("animal");
    c.attributes.addNew()->set("kind", "lion");
    *c.data.addNew() = "sleeps";
    *c.data.addNew() = "a lot";
    e.children.addNew()->setName("empty");
    std::string xml = Tmp("seed.xml");
    if (doc.save(Name(xml), enc == TEXT_UTF16, enc)) {
      // The same bytes serve two targets: the one that builds a document and the one that reads
      // piece by piece.
      Seed("xml_document", names[enc], ReadPath(xml));
      Seed("xml_reader", names[enc], ReadPath(xml));
    }
  }
  // Written by hand for constructs the saved document above doesn't promise: a declaration, a
  // comment, both kinds of quotes around values, an empty element and a CDATA section.
  Seed("xml_reader", "declaration",
       Chars("<?xml version=\"1.0\"?>\n<!-- c --><a b='1' c=\"&amp;&lt;\"><d/><e>x y</e><![CDATA[z]]></a>"));
  // Between them the expressions use precedence, unary minus, functions with one and several
  // arguments, vectors, shifts, comparisons, an exponent, a comment and a hex number. i and x
  // stand for values the text doesn't define.
  for (const char* c : {"1+2*x", "sin(pi/2)+cos(0)", "Vec(1,2,3)*2", "(i<<3)|5 % 4", "-x^2/3", "1e10>=i && !0",
                        "Max(1, 2.5, i)", "/* c */ 0x1F"})
    Seed("calc", std::to_string(Written["calc"]), Chars(c));
}

// Code editor sources; the last eight bytes of each choose the edits that follow.
void CodeSources() {
  // Each source ends in four to eight bytes that are not program text, none of them zero, since
  // Chars would stop there. The texts go for the awkward corners of the preprocessor: a macro
  // undefined again, "F (x)" with a space, which makes a plain macro, names that expand into each
  // other, ## pasting, arguments spread over lines, and a #define inside an open comment.
  const char* sources[] = {
      "#define N 10\nint a[N];\n#undef N\nN\n\x01\x02\x04\x05",
      "#define F(x) x+1\nF(2)\nF + 2\n#define F (x) x\nF\n\x03\x01\x03\x02",
      "#define CAT(a,b) a##b\nCAT(x,y) CAT(CAT(1,2),3)\n#define A B\n#define B A\nA B\n\x02\x01\x03\x04",
      "#define F(a,b) a+b\nx F(1,\n\n2) * 3\ny\n\x02\x02\x05\x01\x03\x03",
      "/* open\n#define X 1 \\\n  2\n*/ X \"s\\\"\" 'c' 1.5f 0x1F a->*b a===b x<<=2 // c\n\x03\x03\x06\x01",
      "#define f g\n#define g(x) (x)*(x)\n#if defined(f)\nf(f(3));\n#endif\n\x01\x03\x02\x02",
  };
  // The count is read before Seed raises it, so the six files are named "0" to "5".
  for (const char* c : sources) Seed("code_source", std::to_string(Written["code_source"]), Chars(c));
  Seed("code_source", "declarations",
       Chars("namespace N { template<typename T, int M> class A : public B { T x[M]; A() : x() {} }; }\n"
             "typedef int* P; enum { R, G = 2 };\nint f(int a, int b = 3) { int i; { float j; } return a; }\n"
             "\x02\x01\x03\x02\x01\x05\x02\x03"));
  // These two come from the source tree and the build tree, whose paths are fixed when this tool
  // is compiled.
  Seed("code_keywords", "keywords.txt", ReadPath(std::string(OE_SOURCE_DIR) + "/data/code/keywords.txt"));
  Seed("code_data", "shipped", ReadPath(std::string(OE_BINARY_DIR) + "/data/engine/Code Editor.dat"));
}

void Shapes() {
  File f;
  f.openGrowingMemory(256);
  // One file holds every shape type back to back, so a reader that takes the wrong number of bytes
  // for one type goes astray on the next. The loop relies on the type values having no gap between
  // SHAPE_NONE and SHAPE_TORUS.
  for (UInt t = SHAPE_NONE; t <= SHAPE_TORUS; t++) {
    Shape s;
    // Only the type is set; the sizes keep whatever a new Shape holds.
    s.type = t;
    s.save(f);
  }
  Seed("shape", "every_type", All(f));
}

// Particle files of version 3 by the writer tool's code, the older forms cut from them (no
// paletteIndex byte, version 0 without hasData), and an atlas file.
void ParticleFiles() {
  Particles p;
  p.emit = 1, p.source = PARTICLE_SOURCE_SHAPE, p.life = 1, p.radius = 0.1f, p.sizeBase = 1;
  p.jitterRadius = 0.01f, p.follow = 0.5f, p.matrix.identity();
  // The type has to agree with the member filled on the next line, since the type says which one
  // is in use.
  p.shape.type = SHAPE_BALL;
  p.shape.ball = Ball(1, Vec(0, 0, 0));
  p.setCount(3);
  const Color pairs[4] = {Color(255, 0, 0, 255), Color(0, 0, 255, 0), Color(0, 255, 0, 255), Color(0, 0, 0, 0)};
  p.setPalette(pairs, 2);
  File f;
  f.openGrowingMemory(1024);
  PrtcWriter::Write(f, p, Str(u"fx/spark.gfx"), true, true);
  // Kept as the master copy from which the loop below cuts the older forms.
  const Blob v3 = All(f);
  Seed("particles", "v3", v3, 0);
  for (Byte version : {0, 2}) {
    // Bytes 0 to 3 are the tag, byte 4 the version, byte 5 hasData and byte 9 paletteIndex.
    // Version 2 gets its own version byte, a 1 for hasData, bytes 6 to 8 and everything from byte
    // 10, one byte shorter than version 3. Version 0 also goes without hasData and is two bytes
    // shorter. A change to the start of the version 3 layout must be followed here.
    Blob old(v3.begin(), v3.begin() + 4);
    old.push_back(version);
    if (version) old.push_back(1);
    old.insert(old.end(), v3.begin() + 6, v3.begin() + 9);
    old.insert(old.end(), v3.begin() + 10, v3.end());
    Seed("particles", "v" + std::to_string(version), old, 0);
  }
  File e;
  e.openGrowingMemory(64);
  PrtcWriter::Write(e, p, Str(u""), false);
  Seed("particles", "empty", All(e), 0);
  const Byte atlas[] = {'I', 'M', 'G', 'A', 0, 4, 0, 2, 0};
  // Byte 1 in front marks the atlas form; the particle files above have 0.
  Seed("particles", "atlas", Blob(atlas, atlas + sizeof atlas), 1);
}

void Meshes() {
  MeshBase ball, grid;
  // The ball carries normals and texture coordinates, the grid texture coordinates alone, so the
  // two files differ in which vertex arrays are present.
  ball.createBall(Ball(1, Vec(0, 1, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0, 6, 4);
  grid.createGrid(3, 2, MESH_VTX_UV0);
  for (auto* m : {&ball, &grid}) {
    File f;
    f.openGrowingMemory(1024);
    if (m->save(f)) Seed("mesh_base", m == &ball ? "ball" : "grid", All(f));
  }
  // A mesh of two LODs with render data and a bone map, its group and its single records
  // (first byte odd: a mesh file, even: a group file).
  if (OEFuzz::Device()) {
    // While the render data is made, these hooks answer each technique look-up with null, so the
    // mesh needs no shader files. They sit on the global device object and would affect all later
    // meshes, hence the reset at the end of the block.
    D.meshTechHook = [](Int, const Material* const*, UInt, Int, Byte) -> ShaderTech* { return nullptr; };
    D.forwardSetHook = [](const Material* const*, UInt, Int, Byte) -> ForwardTechSet* { return nullptr; };
    D.blendLightSetHook = [](const Material* const*, UInt, Int, Byte) -> BlendLightTechSet* { return nullptr; };
    Mesh mesh;
    mesh.create(2);
    mesh.parts[0].base.create(ball);
    // The bone arrays must be added before the next line can fill them.
    mesh.parts[0].base.include(MESH_VTX_BONE_INDEXES | MESH_VTX_BONE_WEIGHT);
    // Even vertices name bone 1 and odd ones bone 2, with the other three slots 0. Both numbers
    // stay within the map of two bones set below.
    for (Int i = 0; i < mesh.parts[0].base.vtxs; i++) mesh.parts[0].base.vtxBone[i] = ByteVec4(Byte(1 + i % 2), 0, 0, 0);
    mesh.parts[0].setRender(true);
    mesh.parts[1].base.create(grid);
    // The second level of detail has one part, where the first has two, and a distance of 100.
    mesh.addLod().create(1);
    mesh.lod(1).dist = 100;
    mesh.lod(1).parts[0].base.create(grid);
    mesh.lod(1).parts[0].setRender(false);
    const char* names[2] = {"a", "b"};
    // "a" is the root and "b" hangs from index 0, which is "a".
    const Byte parents[2] = {BONE_NONE, 0};
    mesh.setBoneMap(names, parents, 2);
    // Comes after the parts of both levels are in place and before saving, so the stored box fits
    // the finished mesh.
    mesh.setBox();
    File f;
    f.openGrowingMemory(4096);
    if (mesh.save(f, u"")) Seed("mesh", "two_lods", All(f), 1);
    MeshGroup group;
    group.addMesh().create(mesh);
    // This second copy keeps just positions and triangle indexes, so the group holds a full mesh
    // next to a bare one.
    group.addMesh().create(mesh, MESH_VTX_POSITION | MESH_TRI_INDEXES);
    group.setBox(true);
    // f is opened afresh before each save, here and in the other builders that reuse one file, so
    // that every seed holds a single record.
    f.openGrowingMemory(4096);
    if (group.save(f, u"")) {
      Seed("mesh", "group", All(f), 0);
      // The same group bytes once more, but behind the odd byte, so the mesh reader meets a file
      // of the wrong kind.
      Seed("mesh", "group_as_mesh", All(f), 1);
    }
    f.openGrowingMemory(4096);
    if (mesh.parts[0].render.save(f)) Seed("mesh", "render", All(f), 1);
    // The hooks go back to null, not to an earlier value, so this block must not run inside code
    // that has set hooks of its own.
    D.meshTechHook = nullptr;
    D.forwardSetHook = nullptr;
    D.blendLightSetHook = nullptr;
  }
  Skeleton skel;
  skel.bones.setCount(3);
  for (Int i = 0; i < 3; i++) {
    // reset comes before the parent is set, so that it can't undo it. The parents form a chain:
    // bone 0 has none, 1 hangs from 0 and 2 from 1.
    skel.bones[i].reset();
    skel.bones[i].parent = i ? Byte(i - 1) : BONE_NONE;
  }
  File f;
  f.openGrowingMemory(1024);
  if (skel.save(f)) Seed("skeleton", "three_bones", All(f));
}

void Animations() {
  // One file of each format version, 0 to 5, from the tests' fixture.
  for (Byte v = 0; v <= 5; v++) Seed("animation", "version" + std::to_string(v), animfx::Fixture(v));
  // Two bones with several keys of every kind on a loop, and an event.
  Animation a;
  a.flags = ANIM_LOOP;
  a.length = 2;
  a.setBones(2);
  a.bones[0].setName("Hip");
  a.bones[1].setName("Leg");
  // Key times are 0, 0.75 and 1.5, all inside the length of 2. The whole animation gets a position
  // key each time, while k % 2 deals the bone keys out: "Hip" has those at 0 and 1.5, "Leg" the
  // one at 0.75.
  for (Int k = 0; k < 3; k++) {
    const float t = float(k) * 0.75f;
    a.keys.poss(k) = {t, Vec(float(k), 0, 0), Vec(0, 0, 0)};
    AnimKeys& b = a.bones[k % 2].keys;
    // Indexing at the current count is what appends here: the call operator has to grow the list
    // by one element.
    AnimKeys::OrientKey& o = b.orns(b.orns.count);
    o.time = t;
    o.orn.identity();
    b.scales(b.scales.count) = {t, Vec(1, 1 + t, 1), Vec(0, 0, 0)};
  }
  // A factor key on "Leg" alone, so one bone has this kind of key and the other has an empty list.
  a.bones[1].keys.factors(0) = {0.5f, Vec4(1, 2, 1, 1), Vec4(0, 0, 0, 0)};
  a.setEvents(1);
  a.events[0].name[0] = 'S';
  a.events[0].time = 1;
  // Must follow the last key. The keys above are entered with zeros in their last member and are
  // saved only after this step.
  a.setTangents();
  File f;
  f.openGrowingMemory(1024);
  if (a.save(f)) Seed("animation", "saved", All(f));
}

// ---------------------------------------------------------------- graphics

void GfxFiles() {
  struct {
    const char* name;
    Int w, h, d;
    ImageType type;
    ImageMode mode;
    Int mips;
  } kinds[] = {{"soft_l8", 4, 3, 1, IMAGE_L8, IMAGE_MODE_SOFT, 1},
               {"texture", 8, 8, 1, IMAGE_B8G8R8A8, IMAGE_MODE_TEXTURE, 0},
               {"dxt5", 8, 4, 1, IMAGE_DXT5, IMAGE_MODE_TEXTURE, 0},
               {"cube", 4, 4, 1, IMAGE_A8, IMAGE_MODE_CUBE, 0},
               {"volume", 4, 2, 2, IMAGE_F16_2, IMAGE_MODE_VOLUME, 0},
               {"soft_rgb", 3, 2, 2, IMAGE_R8G8B8, IMAGE_MODE_SOFT, 1}};
  // The table varies size, depth, pixel type and mode: plain and block-compressed, cube, volume
  // and in-memory images. A kind that can't be created is skipped without ending the loop.
  for (auto& k : kinds) {
    Image img;
    if (!img.create(k.w, k.h, k.d, k.type, k.mode, k.mips)) continue;
    File f;
    f.openGrowingMemory(1024);
    if (img.save(f)) Seed("gfx", k.name, All(f));
  }
  // A block-compressed texture of the largest height: its level sizes once overflowed.
  Blob tall = {0x47, 0x46, 0x58, 0x00, 3, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 0, 0, 0, Byte(IMAGE_DXT3),
               Byte(IMAGE_MODE_TEXTURE), 1};
  // Only 64 zero bytes follow the header, while a single column of 4 x 4 blocks of that height
  // takes 536870912 blocks of 16 bytes, about 8.6 billion bytes. A reader has to compare the
  // claimed size with what is left in the file.
  tall.resize(tall.size() + 64, 0);
  Seed("gfx", "dxt3_tallest", tall);
}

// Makes a patterned image and encodes it with stb_image_write in the named format. A name that
// matches none of the five formats gives an empty blob.
Blob Encoded(const char* kind, int w, int h) {
  std::vector<Byte> rgba(size_t(w) * h * 4);
  // A pattern that doesn't repeat from row to row; the sum wraps at 256. Byte 16, for example, is
  // 592 + 1 = 593, stored as 81.
  for (size_t i = 0; i < rgba.size(); i++) rgba[i] = Byte(i * 37 + (i >> 4));
  Blob out;
  // The encoder may hand over its output in several pieces, so each call appends to the blob
  // passed as ctx.
  auto sink = [](void* ctx, void* data, int n) {
    static_cast<Blob*>(ctx)->insert(static_cast<Blob*>(ctx)->end(), static_cast<Byte*>(data),
                                     static_cast<Byte*>(data) + n);
  };
  if (!std::strcmp(kind, "png")) stbi_write_png_to_func(sink, &out, w, h, 4, rgba.data(), w * 4);
  // BMP and JPG are written with three channels from the same buffer, read as packed triples. For
  // 7 x 5 pixels that is the first 105 of its 140 bytes, so the colours differ from the PNG of the
  // same size.
  if (!std::strcmp(kind, "bmp")) stbi_write_bmp_to_func(sink, &out, w, h, 3, rgba.data());
  if (!std::strcmp(kind, "tga")) stbi_write_tga_to_func(sink, &out, w, h, 4, rgba.data());
  if (!std::strcmp(kind, "jpg")) stbi_write_jpg_to_func(sink, &out, w, h, 3, rgba.data(), 80);
  if (!std::strcmp(kind, "hdr")) {
    // HDR takes floats. The bytes are converted as they are, giving values from 0 to 255 and not 0
    // to 1.
    std::vector<float> f(rgba.begin(), rgba.end());
    stbi_write_hdr_to_func(sink, &out, w, h, 4, f.data());
  }
  return out;
}

// Appends the low byte first, whatever the byte order of the machine.
void Put32(Blob& b, uint32_t v) { b.insert(b.end(), {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}); }

// Builds a DDS file of 4 bytes of magic, a 124-byte header and payload bytes of filler. The caller
// works out payload from size, format and mip count; nothing here checks that they agree, so a
// wrong number makes a file that is too short or too long.
Blob Dds(uint32_t w, uint32_t h, uint32_t mips, uint32_t caps2, uint32_t pf, uint32_t fourcc, uint32_t bits,
          size_t payload) {
  Blob f(128 + payload, 0);
  // Copies the number in the machine's own order, so the header comes out right on little-endian
  // machines.
  auto put = [&](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
  std::memcpy(f.data(), "DDS ", 4);
  // The flag for a mip count is set only when there is more than one level, though the count
  // itself is always stored.
  put(4, 124), put(8, 0x1007 | (mips > 1 ? 0x20000 : 0)), put(12, h), put(16, w), put(28, mips);
  // The colour masks are written for every format. They matter to uncompressed pixels; a
  // four-character code names its layout by itself.
  put(76, 32), put(80, pf), put(84, fourcc), put(88, bits), put(92, 0xFF0000), put(96, 0xFF00), put(100, 0xFF);
  put(104, 0xFF000000), put(108, 0x1000), put(112, caps2);
  for (size_t i = 128; i < f.size(); i++) f[i] = Byte(i * 13);
  return f;
}

// Builds a BMP with the 40-byte info header. The pixel bytes are stored as given, so the caller
// supplies row padding or run-length codes. A negative height, which means rows from the top down,
// keeps its bits through the cast to unsigned.
Blob Bmp(int32_t w, int32_t h, uint16_t bits, uint32_t compression, int colors, const Blob& pixels) {
  Blob f = {'B', 'M'};
  // 54 is the 14-byte file header plus the info header, and each palette entry adds 4. The 4 x 3
  // run-length seed has 4 colours and 18 data bytes: its pixels start at 54 + 16 = 70 and the file
  // is 88 bytes long.
  Put32(f, uint32_t(54 + 4 * colors + pixels.size())), Put32(f, 0), Put32(f, uint32_t(54 + 4 * colors));
  Put32(f, 40), Put32(f, uint32_t(w)), Put32(f, uint32_t(h));
  f.insert(f.end(), {1, 0, Byte(bits), 0});
  Put32(f, compression), Put32(f, uint32_t(pixels.size())), Put32(f, 2835), Put32(f, 2835), Put32(f, colors),
      Put32(f, 0);
  // Entry 1 is 0x102030, stored as 30 20 10 00: blue, green, red and an unused byte. Entry 0 is
  // black.
  for (int i = 0; i < colors; i++) Put32(f, uint32_t(i * 0x102030));
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// Builds a flattened Photoshop file, whose numbers are big-endian, unlike those of Put32.
// Channels, depth, mode and compression are each stored as a zero byte and one value byte, so they
// must stay below 256.
Blob Psd(int channels, int w, int h, int depth, int mode, int compression, const Blob& data) {
  Blob b = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, Byte(channels)};
  auto be32 = [&](uint32_t v) { b.insert(b.end(), {Byte(v >> 24), Byte(v >> 16), Byte(v >> 8), Byte(v)}); };
  be32(uint32_t(h)), be32(uint32_t(w));
  b.insert(b.end(), {0, Byte(depth), 0, Byte(mode)});
  // Three sections, each starting with its length, are left empty: colour mode data, image
  // resources and layers. The merged image follows at once.
  be32(0), be32(0), be32(0);
  b.insert(b.end(), {0, Byte(compression)});
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

void ImageFiles() {
  // Seven pixels of three bytes make 21 bytes, which no 4-byte row alignment divides, so the BMP
  // rows need padding.
  for (const char* kind : {"png", "bmp", "tga", "jpg", "hdr"}) Seed("d3dx_image", kind, Encoded(kind, 7, 5));
  // DXT1 takes 8 bytes for each 4 x 4 block: 4 blocks for 8 x 8, then one block each for the 4, 2
  // and 1 pixel levels, 56 bytes in all.
  Seed("d3dx_image", "dds_dxt1_mips", Dds(8, 8, 4, 0, 0x4, MAKEFOURCC('D', 'X', 'T', '1'), 0, 32 + 8 + 8 + 8));
  // DXT5 blocks take 16 bytes, and 8 x 4 pixels are two blocks.
  Seed("d3dx_image", "dds_dxt5", Dds(8, 4, 1, 0, 0x4, MAKEFOURCC('D', 'X', 'T', '5'), 0, 32));
  // Six faces of 4 x 4 pixels at one byte each; 0xFE00 in caps2 marks a cube map with all six
  // faces present.
  Seed("d3dx_image", "dds_cube", Dds(4, 4, 1, 0xFE00, 0x20000, 0, 8, 6 * 16));
  // Two levels of four-byte pixels, 4 x 2 and then 2 x 1: 32 + 8 = 40 bytes.
  Seed("d3dx_image", "dds_argb", Dds(4, 2, 2, 0, 0x41, 0, 32, 4 * 2 * 4 + 2 * 4));
  Seed("d3dx_image", "bmp_rle8", Bmp(4, 3, 8, 1, 4, {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}));
  Seed("d3dx_image", "bmp_rle4", Bmp(4, 2, 4, 2, 4, {4, 0x12, 0, 0, 0, 3, 0x33, 0x10, 0, 1}));
  // Two 4-bit pixels fill one byte and each row is padded to four, hence 8 data bytes for the two
  // rows.
  Seed("d3dx_image", "bmp_top_down_4", Bmp(2, -2, 4, 0, 3, {0x12, 0, 0, 0, 0, 0, 0, 0}));
  // PGM and PPM: a 16-bit 3 x 2 grey map, an 8-bit colour pixel with a comment, and headers
  // that claim far more pixels than follow them.
  auto text = [](const std::string& t) { return Blob(t.begin(), t.end()); };
  Blob pgm16 = text("P5 3 2 65535\n");
  // PGM stores the high byte of a 16-bit sample first. Sample 1 is 40 and 254, that is 0x28FE or
  // 10494.
  for (int i = 0; i < 6; i++) pgm16.push_back(Byte(i * 40)), pgm16.push_back(Byte(0xFF - i));
  Seed("d3dx_image", "pgm_16bit", pgm16);
  Seed("d3dx_image", "ppm_comment", text(std::string("P6\n# c\n1 1\n255\n\x10\x20\x30")));
  // The header asks for 8192 x 8192 x 2 = 134217728 bytes and the next one for 4096 x 4096 x 3 =
  // 50331648, with no pixel data behind either.
  Seed("d3dx_image", "pgm_16bit_header_only", text("P5 8192 8192 65535\n"));
  Seed("d3dx_image", "ppm_header_only", text("P6 4096 4096 255\n"));
  // A fill byte before the start of image and a Huffman table of 510 codes.
  Seed("d3dx_image", "jpg_fill_byte_huffman", {0xFF, 0xFF, 0xD8, 0xFF, 0xC4, 0x00, 0x13, 0x00, 0xFF, 0xFF});
  // A 7 x 5 PNG whose IDAT chunk claims 0x3F000000 bytes.
  Seed("d3dx_image", "png_chunk_past_end",
       {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
        0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x08, 0x06, 0x00, 0x00, 0x00, 0x89, 0x9A, 0xF6,
        0xD8, 0x3F, 0x00, 0x00, 0x00, 0x49, 0x44, 0x41, 0x54, 0x81, 0x5E, 0x63, 0x66, 0x50, 0xF5, 0xCA,
        0x9F, 0xB2, 0x7C, 0xE7, 0x99, 0x7B, 0x1F, 0x99, 0xA7, 0xAD, 0xD8, 0x7D, 0x4C, 0x44, 0x44, 0x53,
        0x20, 0xBC, 0x40, 0xC0, 0x87, 0x04, 0x90, 0xF9, 0x4C, 0x20, 0x71, 0x7C, 0x0A, 0x98, 0x60, 0x49,
        0x45, 0xBA, 0xB0, 0x29, 0x60, 0xC2, 0x65, 0x24, 0x48, 0x1C, 0x00, 0xD5, 0xCF, 0x16, 0xCE, 0xA2,
        0xF7, 0x0B, 0xA7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82});
  // An uncompressed 4-bit BMP header of 4612 x 2562 pixels in 113 bytes.
  Seed("d3dx_image", "bmp_rows_missing",
       {0x42, 0x4D, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x28, 0x00,
        0x00, 0x00, 0x04, 0x12, 0x00, 0x00, 0x02, 0x0A, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0x5A, 0x01, 0x05, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x60, 0x2D,
        0xFF, 0xFF, 0x90, 0x60, 0x30, 0x45, 0x4F, 0x4C, 0x5F, 0x4B, 0x48, 0x52, 0x5F, 0x32, 0x63, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x72, 0x65, 0x61, 0x74, 0x65, 0x5F, 0x63, 0x6F,
        0x6E, 0x74, 0x65, 0x78, 0x74, 0x00, 0x04, 0x12, 0x00, 0x00, 0x00, 0x09, 0x03, 0x33, 0x10, 0x00,
        0x01});
  // Little-endian 5-5-5 pixels: 0x7C00, 0x03E0, 0x001F and 0x7FFF, which are full red, green, blue
  // and white. Two of them make a 4-byte row, so no padding is needed.
  Seed("d3dx_image", "bmp_16", Bmp(2, 2, 16, 0, 0, {0, 0x7C, 0xE0, 3, 0x1F, 0, 0xFF, 0x7F}));
  // A run-length BMP of 2052 x 9987 pixels in 215 bytes (the end-of-bitmap code leaves the rest).
  Seed("d3dx_image", "bmp_rle_large",
       {0x42, 0x4D, 0x58, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46, 0x00, 0x00, 0x00, 0x28, 0x00,
        0x00, 0x00, 0x04, 0x08, 0x00, 0x00, 0x03, 0x27, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x01, 0x00,
        0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x20, 0x10, 0x00, 0x60, 0x40,
        0x20, 0x00, 0x90, 0x60, 0x30, 0x00, 0x02, 0x01, 0x00, 0x03, 0x02, 0x00, 0x00, 0x00, 0x46, 0x00,
        0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0x04, 0x08, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00,
        0x08, 0x00, 0x01, 0x00, 0x00, 0x00, 0x12, 0x00, 0x00, 0x00, 0x13, 0x0B, 0x00, 0x00, 0x13, 0x0B,
        0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x30, 0x20,
        0x10, 0x00, 0x60, 0x40, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x01, 0x03, 0x00,
        0x45, 0x47, 0x44, 0x44, 0x53, 0x20, 0x7C, 0x00, 0x00, 0x00, 0x07, 0x10, 0x00, 0x00, 0x04, 0x00,
        0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4C, 0x5F, 0x4B, 0x48, 0x52, 0x5F, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
  // A run-length TGA header of 2576 x 4112 pixels cut at 17 bytes.
  Seed("d3dx_image", "tga_header_cut_short",
       {0x00, 0x00, 0x0A, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x10, 0x0A, 0x10, 0x10, 0x0F});
  // A JPEG whose scan names Huffman tables 3, which the file never defines.
  {
    Blob jpg = Encoded("jpg", 7, 5);
    // Looks for the start-of-scan marker, FF DA, from just after the two-byte start of image. The
    // bound on i + 6 keeps the byte changed below inside the file.
    for (size_t i = 2; i + 6 < jpg.size(); i++)
      if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA) {
        // After the marker come two length bytes, the component count and the first component's
        // id, so the byte at i + 6 holds its table numbers, DC in the high half and AC in the low
        // one. 0x33 names table 3 for both.
        jpg[i + 6] = 0x33;
        break;
      }
    Seed("d3dx_image", "jpg_undefined_huffman_table", jpg);
  }

  // The import target: the first byte picks extension (bits 0-1) and reader (bits 2-3).
  Seed("image_import", "bmp24", Encoded("bmp", 5, 3), 0 | 0 << 2);
  // Three 8-bit pixels to a row and one byte of padding. The leading byte is 0: first extension,
  // first reader.
  Seed("image_import", "bmp8", Bmp(3, 2, 8, 0, 4, {0, 1, 2, 0, 3, 2, 1, 0}), 0 | 0 << 2);
  // The byte is 1 + 4 = 5, extension 1 with reader 1.
  Seed("image_import", "tga", Encoded("tga", 5, 3), 1 | 1 << 2);
  Blob planes;
  // Photoshop keeps the channels apart, so these 12 bytes are three planes of 2 x 2 pixels: 0 to
  // 60, then 80 to 140, then 160 to 220.
  for (int i = 0; i < 3 * 4; i++) planes.push_back(Byte(i * 20));
  Seed("image_import", "psd", Psd(3, 2, 2, 8, 3, 0, planes), 2 | 2 << 2);
  Blob rle = {0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 0, 2, 1, 7, 9, 1, 7, 9, 1, 7, 9, 1, 7, 9, 1, 7, 9, 1, 7, 9};
  Seed("image_import", "psd_packbits", Psd(3, 2, 2, 8, 3, 1, rle), 2 | 2 << 2);
  // 3 + 12 + 16 = 31. The two texture seeds set bit 4 on top of the extension and reader numbers.
  Seed("image_import", "png_texture", Encoded("png", 4, 4), 3 | 3 << 2 | 16);
  Seed("image_import", "dds_texture", Dds(8, 8, 4, 0, 0x4, MAKEFOURCC('D', 'X', 'T', '1'), 0, 56), 3 | 3 << 2 | 16);
  // The same picture as in the d3dx_image seeds, here behind byte 12: extension 0 with reader 3.
  Seed("image_import", "bmp_rle8", Bmp(4, 3, 8, 1, 4, {2, 1, 0, 3, 2, 3, 2, 0, 0, 0, 0, 2, 1, 1, 1, 3, 0, 1}),
       0 | 3 << 2);
}

void FontFiles() {
  using namespace fonts;
  // One font has a texture page and two glyphs; the other has a glyph but no page at all.
  Image page;
  page.createSoft(8, 8, IMAGE_L8A8);
  Seed("font", "one_page", Font32({MakeGlyph(u'A', 10, 1, 2), MakeGlyph(u'b', 8)}, {GfxBytes(page)}));
  Seed("font", "no_page", Font32({MakeGlyph(u'x', 5)}));
}

void Shaders() {
  ShdrBytes s;
  s.header().u32(1).float4("Color", 1, 0.5f, 0.25f, 1).code({kTestVS, kTestPS});
  Seed("shader", "fixture", s.b);
}

void Materials() {
  Material m;
  // save takes a file name, so the material makes a trip through the scratch folder.
  std::string path = Tmp("seed.mtrl");
  if (m.save(Name(path))) Seed("material", "default", ReadPath(path));
}

// Water materials (first byte 0) and a water surface (first byte 1).
Blob FileBytes(File& f) {
  // Does the same as All, except that it calls get even for an empty file. Its callers have just
  // saved something.
  Blob b(size_t(f.size));
  f.seek(0);
  f.get(b.data(), Int(f.size));
  return b;
}

void Waters() {
  WaterMaterial m;
  File f;
  // Each step runs only if the one before it succeeded, so a failure simply leaves the seed out.
  if (f.openGrowingMemory(256) && m.save(f)) Seed("water", "material", FileBytes(f), 0);
  // The surface's fields set directly: its create step would load the water shader.
  WaterMesh lake;
  // The grid comes first because the condition below makes both the box and the render data from
  // lake.base, and only then saves.
  lake.base.createGrid(3, 3, MESH_VTX_UV0);
  lake.depth = 2;
  File g;
  if (lake.base.getBox(lake.box) && lake.render.render.create(lake.base, MESH_ALL, false, false) &&
      g.openGrowingMemory(1024) && lake.save(g))
    Seed("water", "lake", FileBytes(g), 1);
}

void Styles() {
  for (int version : {0, 3}) {
    File f;
    f.openGrowingMemory(64);
    f.put("TXDS", 4);
    f.putVarUInt(UInt(version));
    Byte r[32];
    // The values wrap at 256: the last is 31 * 9 = 279, stored as 23.
    for (int i = 0; i < 32; i++) r[i] = Byte(i * 9);
    // Version 3 has a fixed block of 31 bytes and version 0 one of 32. An empty name follows,
    // written by putString in version 3 and as a single zero byte in version 0.
    f.put(r, version == 3 ? 31 : 32);
    if (version) f.putString(u"");
    else f.put("\0", 1);
    Seed("text_style", "version" + std::to_string(version), All(f));
  }
}

void Buffers() {
  VtxBuf v;
  // 12 * 4 is the 48 bytes that the loop fills. unlock comes before save, so the buffer is no
  // longer held when it is read.
  if (v.create(12, 4, true)) {
    if (Byte* p = v.lock(BUF_LOCK_WRITE)) {
      for (int i = 0; i < 48; i++) p[i] = Byte(i);
      v.unlock();
    }
    File f;
    f.openGrowingMemory(256);
    if (v.save(f)) Seed("gpu_buffer", "vertices", All(f), 0);
  }
  IndBuf ib;
  if (ib.create(6, true, true)) {
    File f;
    f.openGrowingMemory(64);
    // The leading byte tells the buffers apart: 0 for vertices, 1 for indexes.
    if (ib.save(f)) Seed("gpu_buffer", "indexes", All(f), 1);
  }
}

// An overlay of a ball with two levels of detail, and the empty overlay.
void Overlays() {
  Mesh mesh;
  mesh.create(1);
  mesh.parts[0].base.createBall(Ball(1, Vec(0, 0, 0)), 0, 8, 6);
  mesh.setLods(2);
  // The second level is a coarser ball, 4 x 3 against 8 x 6, with a distance of 20.
  mesh.lod(1).create(1);
  mesh.lod(1).dist = 20;
  mesh.lod(1).parts[0].base.createBall(Ball(1, Vec(0, 0, 0)), 0, 4, 3);
  mesh.setBox();
  Matrix volume;
  volume.identity();
  // The volume is narrowed in x and y and moved to z = 1, the top of the unit ball, so the overlay
  // takes in part of the surface and not the whole ball.
  volume.x *= 0.5f;
  volume.y *= 0.5f;
  volume.pos = Vec(0, 0, 1);
  MeshOverlay o;
  // The empty overlay has to come first, while o is still untouched; the second round fills the
  // same object. If create fails then, the empty seed is already written.
  for (Bool empty : {true, false}) {
    if (!empty && !o.create(mesh, MaterialPtr(), volume, nullptr)) return;
    File f;
    f.openGrowingMemory(4096);
    if (o.save(f)) Seed("mesh_overlay", empty ? "empty" : "ball", All(f));
  }
}

// ---------------------------------------------------------------- GUI

// The first byte picks the record kind of the gui_record target.
void GuiRecords() {
  // Gives the display a size without opening a window: 800 x 600 is 1.333 wide for a height of 1.
  // The GUI works from these numbers, so they are set before it is created.
  D.w = 800.0f / 600.0f;
  D.h = 1;
  D.resW = 800;
  D.resH = 600;
  TheGui.create();
  // Saves one object and seeds it behind the byte of its kind, which must match the type of the
  // object: 0 base, 1 button, 2 text, 3 window, 4 combo box.
  auto saved = [](GuiObj& o, const char* name, int kind) {
    File f;
    f.openGrowingMemory(256);
    o.save(f);
    Seed("gui_record", name, All(f), kind);
  };
  {
    // The objects sit in an inner block so that they are destroyed before TheGui.del ends the GUI
    // they belong to.
    GuiObj o;
    o.rect = Rect(0.1f, -0.2f, 0.3f, 0.4f);
    o.desc = u"tip";
    saved(o, "base", 0);
    Button b;
    b.create(Rect(0, 0, 0.2f, 0.1f), u"Go");
    b.setDesc(u"tip");
    saved(b, "button", 1);
    OE::Text t;
    t.create(Rect(0, 0, 0.5f, 0.1f), u"");
    t.setCode(u"a[col=f00]b[/col]c");
    saved(t, "text", 2);
    Window w;
    w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"Park");
    w.setDesc(u"tip");
    saved(w, "window", 3);
    ComboBox c;
    c.create(Rect(0, 0, 0.4f, 0.06f));
    c.set(u"Zebra", true, true);
    saved(c, "combo_box", 4);
  }
  TheGui.del();
}

void PanelStyles() {
  // Versions 0 to 3: the fixed block, then four image names (none).
  for (int version = 0; version <= 3; version++) {
    File f;
    f.openGrowingMemory(128);
    f.put("GSTL", 4);
    f.putVarUInt(UInt(version));
    // The size of the fixed block by version: 28 bytes in 0, 32 in 1, and 54 in 2 and 3.
    const int block = version >= 2 ? 54 : version == 1 ? 32 : 28;
    for (int i = 0; i < block; i++) {
      // Two bytes of 1, then 0x3F throughout. Wherever four of those are read as a float they give
      // about 0.747, a harmless size or fraction.
      const Byte b = Byte(i < 2 ? 1 : 0x3F);
      f.put(&b, 1);
    }
    for (int i = 0; i < 4; i++) {
      // The form of an empty name changes as well: from version 2 on putString writes it, before
      // that a zero count and a zero byte stand for it.
      if (version >= 2) f.putString(u"");
      else f.putInt(0), f.put("\0", 1);
    }
    Seed("gui_style", "version" + std::to_string(version), All(f));
  }
}

// ---------------------------------------------------------------- game files

void GameFiles() {
  const std::string src = OE_SOURCE_DIR;
  Seed("language", "Language.dat", ReadPath(src + "/data/Language.dat"));
  Seed("gfx_profiles", "GfxProfiles.dat", ReadPath(src + "/data/desc/Desc/GfxProfiles.dat"));
  Seed("strings", "Strings_EN.dat", ReadPath(src + "/data/desc/Desc/Strings EN.dat"));
  // Covers a key without a value, a key of two words, two values on one line and a quote left open
  // at the line's end.
  Seed("strings", "cases", Chars("A = \"one\"\nB\n  C D = \"two\" \"x\"\nE = \"open\nlast = \"lost\""));
  Seed("gui_settings", "GuiSettings.dat", ReadPath(src + "/data/desc/Desc/GuiSettings.dat"));
  Seed("gui_settings", "partial",
       Chars("<button><font/><desc r=\"1\" g=\"2\" width=\"0.5\"/><other/></button><button/>"));
  for (const char* list : {"MenuSprites.dat", "Cursors.dat"})
    Seed("sprite_list", list, ReadPath(src + "/data/desc/Desc/" + list));
  // Three records: a complete one, an empty one, and one with the keyword in lower case and a key
  // in other capitals.
  Seed("sprite_list", "one",
       Chars("Sprite\n{\n\tImage = \"Sprite.gfx\"\n\tTx = 0.25\n\tTy = 0\n\tTw = 0.75\n\tTh = 1\n"
            "\tSx = 0.5\n\tSy = 2\n\tFrames = 4\n\tSpeed = 1.5\n}\nOther\n{\n}\nsprite\n{\n\tSX = 0\n}\n"));

  // Config.dat and Profiles.dat as the game writes them (UTF-16 with CR LF).
  SVGame::Settings = SVGame::GameSettings();
  // This changes the game's global settings, and they stay so for the rest of the run.
  SVGame::Settings.screenWidth = 1680;
  SVGame::Settings.screenHeight = 1050;
  const std::string config = Tmp("Config.dat");
  if (SVGame::SaveConfig(Name(config))) Seed("config", "Config.dat", ReadPath(config));
  Seed("config", "lower_case", Chars("screenheight = 0\nGFXPROFILE = 7\nfullscreen = false\naspect = 1.25\n"));
  SVGame::ProfilesManager p;
  // The path is set by hand, so save writes to the scratch folder and not to the user's game
  // folder.
  p.path = Name(Tmp("Profiles.dat"));
  p.profiles.addNew()->name = u"Amani";
  p.profiles[0].saveFile = u"Amani.sav";
  p.profiles[0].saveFileCopy = u"Amani_copy.sav";
  p.profiles.addNew()->name = u"Zuri";
  // The second profile names save files outside the game folder, one by climbing up and one by an
  // absolute path, so a reader has to deal with such names.
  p.profiles[1].saveFile = u"../../x";
  p.profiles[1].saveFileCopy = u"/abs/Zuri_copy.sav";
  p.active = 1;
  if (p.save()) Seed("profiles", "Profiles.dat", ReadPath(Tmp("Profiles.dat")));

  // The game checks' replays: the committed one and one of every event kind from a save.
  Seed("replay_file", "new_game", ReadPath(std::string(OE_SOURCE_DIR) + "/tests/game/check/new_game.replay"));
  TestSupport::Replay replay;
  replay.save = "task5.sav";
  replay.frames = 9;
  // One event of each kind, 0 to 3, at frames 1, 3, 5 and 7, all below the 9 frames of the replay.
  // Every event has all its fields filled, whichever its kind uses. The cast depends on the kinds
  // being numbered from 0 without a gap.
  for (int k = 0; k < 4; k++) {
    TestSupport::ReplayEvent e;
    e.frame = 2 * k + 1;
    e.kind = TestSupport::ReplayEvent::Kind(k);
    e.x = 0.25f, e.y = -0.5f, e.code = 28, e.down = true, e.text = "Tester";
    replay.events.push_back(e);
  }
  const std::string written = TestSupport::WriteReplay(replay);
  Seed("replay_file", "every_kind", Blob(written.begin(), written.end()));
  // The save tests' park written fresh by the save reader, as a first start writes it.
  save_test::BuildSavePark(SVGame::GameScreen);
  // The path names a file that isn't there yet; loading creates it, and it is read back at once.
  if (SVGame::GameLoader::loadSaveData(Name(Tmp("park.sav")))) Seed("save_file", "park.sav", ReadPath(Tmp("park.sav")));
  // Empties the shared game screen again, so the park doesn't stay behind for the builders that
  // follow.
  SVGame::GameScreen.clear();
}

// ---------------------------------------------------------------- park descriptions

// The park loader's files as its tests write them, each behind the byte that picks its reader.
void ParkDescriptions() {
  // Puts the reader's number in front of a text: 0 for a world, 1 for a camera, 2 for tasks, 3 for
  // a path. The effect is the same as Seed's prefix argument.
  auto picked = [](char pick, const std::string& text) {
    Blob b(1, Byte(pick));
    b.insert(b.end(), text.begin(), text.end());
    return b;
  };
  Seed("park_descriptions", "world", picked(0, park_test::WorldFile()));
  Seed("park_descriptions", "world_extra_level",
       picked(0, park_test::WorldFile(5, "<level><sector type=\"1\"><grid/></sector></level>")));
  Seed("park_descriptions", "camera", picked(1, park_test::CAMERA_FILE));
  // The tasks and the settings share one input, the second text directly behind the first.
  Seed("park_descriptions", "tasks", picked(2, std::string(park_test::TASKS_FILE) + park_test::SETTINGS_FILE));
  Seed("park_descriptions", "animal_path", picked(3, park_test::PATH_FILE));
  Seed("park_descriptions", "boat_path", picked(3, park_test::BOAT_FILE));
}

// ---------------------------------------------------------------- sound and network

void Sounds() {
  using namespace soundfx;
  Blob pcm(TonePcm(8000, 16, 1, 400, 440));
  WaveSpec w;
  Seed("sound_stream", "wave", Wave(w, pcm), 0);
  WaveSpec w8;
  // 8-bit stereo, with an extra chunk that readers must step over. Its body of 5 bytes is odd, the
  // case in which RIFF asks for a pad byte.
  w8.bits = 8, w8.channels = 2, w8.between = Chunk("LIST", Blob(5, 'x'));
  Seed("sound_stream", "wave8_list", Wave(w8, TonePcm(8000, 8, 2, 100, 300)), 0);
  Seed("sound_stream", "sfx", Sfx(11025, 16, 1, pcm), 1);
  Blob ogg = Ogg(8000, 1, 2000, 440);
  // The Ogg builder may come back empty, and an empty seed would be of no use. The bytes 0, 1 and
  // 2 pick wave, sfx and Ogg; PakEntries uses the same 0 and 2.
  if (!ogg.empty()) Seed("sound_stream", "ogg", ogg, 2);
}

void Peer() {
  // The first byte counts what follows it: one type byte, 0, then 8 bytes here and 32 of filler
  // from the loop make 41.
  Blob hs = {41, 0, 'O', 'E', 'N', 'C', 0, 0, 0, 0};
  for (int i = 0; i < 32; i++) hs.push_back(Byte(i * 7 + 1));
  // Appends a packet: length, type, payload. The length is one byte and includes the type, so a
  // payload can have at most 254 bytes. "hello" as type 2 begins with 6, 2.
  auto packet = [&](Blob& b, Byte type, const Blob& payload) {
    b.push_back(Byte(payload.size() + 1));
    b.push_back(type);
    b.insert(b.end(), payload.begin(), payload.end());
  };
  Blob s = hs;
  packet(s, 2, Chars("hello"));
  // The 6, low byte first, equals the bytes in the two type 4 packets that follow, "abc" and
  // "def".
  packet(s, 3, {6, 0, 0, 0});
  packet(s, 4, Chars("abc"));
  packet(s, 4, Chars("def"));
  packet(s, 5, {});
  packet(s, 6, {});
  packet(s, 2, {});
  packet(s, 1, {});
  Seed("connection", "session", s);
  // The same opening with nothing behind it, a session that stops right after the handshake.
  Seed("connection", "handshake_only", hs);
}

// ---------------------------------------------------------------- sync messages

void SyncMessages() {
  auto u32 = [](Blob& b, UInt v) {
    for (int i = 0; i < 4; i++) b.push_back(Byte(v >> (8 * i)));
  };
  // A text is its length in four bytes, low byte first, then its characters with no NUL. "0,0"
  // becomes 3, 0, 0, 0 and three characters.
  auto str = [&](Blob& b, const std::string& t) {
    u32(b, UInt(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  };
  const Blob date = {5, 4, 3, 16, 12, 0xEA, 0x07, 0, 0};
  // Takes its first blob by value and returns it extended, so calls can be nested and the blobs
  // handed in stay unchanged.
  auto with = [](Blob b, const Blob& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  // Requests as the world editor sends them.
  Blob hello = {0, 2, 0, 0, 0};
  // Every message begins with a byte for its kind; the requests below mostly continue with a path
  // as str writes it.
  Blob list = {12};
  str(list, "W\\Edit\\Area");
  Blob history = {12};
  // The history request has the same kind, 12, as the list request. Only the ending of the path
  // sets it apart.
  str(history, "W\\Edit\\Area|versions");
  Blob get = {14};
  str(get, "W\\Edit\\Settings");
  Blob version = {15};
  str(version, "W\\Edit\\Area\\0,0");
  version = with(version, date);
  Blob check = {17};
  str(check, "W\\Edit");
  Blob file = {5};
  str(file, "W\\Edit\\Area\\0,0");
  file = with(with(file, {1, 0, 0}), date);
  file = with(file, Chars("area data"));
  Blob packed = {5};
  str(packed, "W\\Edit\\Area\\0,1");
  // Like the plain file above, but the second of the three bytes is 1, and the content after the
  // date is an LZMA block.
  packed = with(with(packed, {1, 1, 0}), date);
  File raw, block;
  raw.openGrowingMemory(256, nullptr);
  raw.put("savanna savanna savanna", 23);
  // Writing left the position at the end, so the file is wound back before Compress reads it.
  raw.seek(0);
  block.openGrowingMemory(256, nullptr);
  Compress(raw, block, COMPRESS_LZMA, 1, false);
  packed = with(packed, All(block));
  Blob info = {23};
  str(info, "W\\Edit\\Global\\Waypoint.pak");
  Blob set = {21};
  str(set, "W\\Edit\\Global\\Waypoint.pak");
  set.push_back(1);
  // Two entries follow, and the count must agree with them. Each is a 32-digit name, a byte, the
  // size of the data, a date and the data itself.
  u32(set, 2);
  str(set, "0000000000000000000000000000000A");
  set.push_back(1);
  u32(set, 4);
  set = with(with(set, date), Chars("lion"));
  str(set, "0000000000000000000000000000000B");
  set.push_back(1);
  // The second entry has size 0, so its date ends the message.
  u32(set, 0);
  set = with(set, date);
  Blob getSet = {24};
  str(getSet, "W\\Edit\\Global\\Waypoint.pak");
  // One name follows, the first entry of the file set above.
  u32(getSet, 1);
  str(getSet, "0000000000000000000000000000000A");
  const std::pair<const char*, Blob*> requests[] = {{"hello", &hello}, {"list", &list}, {"history", &history},
                                                    {"get", &get}, {"get_version", &version}, {"check", &check},
                                                    {"file", &file}, {"file_packed", &packed}, {"set_info", &info},
                                                    {"file_set", &set}, {"get_file_set", &getSet}};
  for (auto& r : requests) Seed("sync_server", r.first, *r.second);

  // Replies as the server sends them.
  Blob listReply = {3};
  str(listReply, "W\\Edit\\Area");
  listReply.push_back(1);
  listReply.push_back(1);
  listReply.push_back(3);
  str(listReply, "0,0");
  listReply.push_back(0);
  // The single entry ends with 40 zero bytes and two copies of the nine-byte date.
  listReply = with(with(with(listReply, Blob(40, 0)), date), date);
  Blob checkReply = {7};
  str(checkReply, "W");
  checkReply.push_back(1);
  Blob infoReply = {20};
  str(infoReply, "W\\Edit\\Global\\Waypoint.pak");
  infoReply.push_back(1);
  infoReply = with(infoReply, date);
  Pak pak;
  Memb<PakFileUpdate> records(4);
  PakFileUpdate& r = *records.addNew();
  r.name = u"0000000000000000000000000000000A";
  r.data.openGrowingMemory(64, nullptr);
  r.data.put("lion", 4);
  // The reply carries a pak's table of files. It is taken from a real Pak built over one record,
  // so the bytes have the layout that the engine itself writes.
  pak.create(records, Str(u"seed.pak"), PAK_TABLE_ONLY);
  File head;
  head.openGrowingMemory(256, nullptr);
  pak.saveHeader(head);
  infoReply = with(infoReply, All(head));
  Blob setReply = set;
  setReply[0] = 21;
  // File messages are used in both directions, so the request built above serves as the reply too.
  Blob fileReply = file;
  Seed("sync_reply", "list", listReply);
  Seed("sync_reply", "check", checkReply);
  Seed("sync_reply", "set_info", infoReply);
  Seed("sync_reply", "file_set", setReply);
  Seed("sync_reply", "file", fileReply);

  // The server's list index: a folder with a whole newest version and one with none.
  {
    // The first record is filled in, with its newest version 3 equal to the highest number. The
    // second gets a name only and otherwise keeps its defaults, the folder without a whole
    // version.
    std::vector<std::pair<std::string, SyncNewest>> records(2);
    records[0].first = "d_W/d_Area/f_0,0";
    records[0].second.inode = 12;
    records[0].second.highest = 3;
    records[0].second.whole = true;
    records[0].second.version.number = 3;
    records[0].second.version.size = 8;
    records[0].second.version.versionTime.fromUnixTime(1766000000);
    records[1].first = "d_W/d_Area/f_1,0";
    const std::vector<Byte> index = SyncWriteListIndex(records);
    Seed("sync_list_index", "two", Blob(index.begin(), index.end()));
  }

  // The client's checks: a packed file, an area name (UTF-16), a list reply.
  File plain;
  plain.openGrowingMemory(256, nullptr);
  plain.put("an area file, packed by the client", 34);
  plain.seek(0);
  File clientBlock;
  clientBlock.openGrowingMemory(256, nullptr);
  Compress(plain, clientBlock, COMPRESS_LZMA, 1);
  Seed("sync_client", "lzma", All(clientBlock), 0);
  Blob areaName;
  // A zero byte after each character makes UTF-16 with the low byte first, which works because the
  // text is plain ASCII.
  for (char ch : std::string("12, -3")) {
    areaName.push_back(Byte(ch));
    areaName.push_back(0);
  }
  Seed("sync_client", "area_name", areaName, 1);
  // The list reply from above without its kind byte. The leading bytes here are 0 for a packed
  // file, 1 for an area name and 2 for a list.
  Seed("sync_client", "list", Blob(listReply.begin() + 1, listReply.end()), 2);
}

// ---------------------------------------------------------------- data packs

void PakEntries(const std::string& pakPath) {
  // Splits a data pack into seeds. The pack itself goes to pak_memory, if it is under the size
  // limit, even when it can't be loaded; then each entry goes to the target that fits its content.
  Blob whole = ReadPath(pakPath);
  std::string base = pakPath.substr(pakPath.find_last_of('/') + 1);
  Seed("pak_memory", base, whole, 0);
  Pak pak;
  if (!pak.load(Name(pakPath))) return;
  for (Int i = 0; i < pak.files.count; i++) {
    File f;
    if (!f.openRead(pak, pak.files[i])) continue;
    Blob b = All(f);
    // The tag test below reads four bytes, so shorter entries are left out.
    if (b.size() < 4) continue;
    // The path inside the pack becomes a flat file name: "gfx\one.gfx" turns into "gfx_one.gfx".
    // Without this, a slash would point into a folder that Seed doesn't make.
    std::string name = OS::Utf16ToUtf8(pak.entryPath(i).data);
    for (char& c : name)
      if (c == '\\' || c == '/' || c == ' ') c = '_';
    std::string tag(b.begin(), b.begin() + 4);
    // The length is given because this tag ends in a NUL, at which a plain literal would stop
    // after three letters. In the chain below, an ENUM entry loses its tag, as its reader starts
    // behind it, and sound entries get the byte of their format. The ending .xml is tried only
    // when no tag fits, and whatever remains is taken as text.
    if (tag == std::string("GFX\0", 4)) Seed("gfx", name, b);
    else if (tag == "FONT") Seed("font", name, b);
    else if (tag == "SHDR") Seed("shader", name, b);
    else if (tag == "MTRL") Seed("material", name, b);
    else if (tag == "TXDS") Seed("text_style", name, b);
    else if (tag == "ENUM") Seed("enum_file", name, Blob(b.begin() + 4, b.end()), 0);
    else if (tag == "CMPR") Seed("compress", name, b);
    else if (tag == "CHNK") Seed("chunk", name, b);
    else if (tag == "RIFF") Seed("sound_stream", name, b, 0);
    else if (tag == "OggS") Seed("sound_stream", name, b, 2);
    else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".xml") == 0) Seed("xml_document", name, b);
    else Seed("text_file", name, b);
  }
}

}  // namespace

// The model importers: the sample package's files of each format (found through dpkg, when
// it is installed) and a small file of each.
void ModelFiles() {
  // Root with 6 channels and joint with 3 make 9 numbers per frame, for the two frames declared.
  Seed("import_bvh", "small", Chars("HIERARCHY\nROOT a\n{\nOFFSET 0 0 0\nCHANNELS 6 Xposition Yposition "
                                  "Zposition Zrotation Xrotation Yrotation\nJOINT b\n{\nOFFSET 0 1 0\n"
                                  "CHANNELS 3 Zrotation Xrotation Yrotation\nEnd Site\n{\nOFFSET 0 1 0\n}\n}\n}\n"
                                  "MOTION\nFrames: 2\nFrame Time: 0.1\n0 0 0 0 0 0 0 0 0\n1 2 3 4 5 6 7 8 9\n"));
  // Five points and three faces: a triangle with all three indexes, a quad without texture
  // indexes, and a five-sided face with positions alone whose corners are out of order.
  Seed("import_obj", "small", Chars("v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 0 2 0\nvt 0 0\nvn 0 0 1\n"
                                  "g a\nf 1/1/1 2/1/1 3/1/1\nf 1//1 2//1 3//1 4//1\nf 1 2 3 5 4\n"));
  Seed("import_vrml", "small", Chars("#VRML V2.0 utf8\nTransform { scale 2 2 2 children [ Shape { geometry "
                                   "IndexedFaceSet { coord Coordinate { point [ 0 0 0 1 0 0 1 1 0 0 1 0 ] } "
                                   "coordIndex [ 0 1 2 -1 0 2 3 1 -1 ] } } ] }\n"));
  // A skinned quad on two joints, with one animated rotation. The weights per vertex, 1, 2, 1 and
  // 1, make 5 pairs, which is why the v list has 10 numbers; the inverse bind list is two 4 x 4
  // matrices, 32 numbers.
  Seed("import_dae", "small",
       Chars("<COLLADA><asset><up_axis>Z_UP</up_axis></asset><library_geometries><geometry id=\"g\"><mesh>"
             "<source id=\"p\"><float_array>0 0 0 1 0 0 1 1 0 0 1 0</float_array><technique_common>"
             "<accessor stride=\"3\"/></technique_common></source><vertices id=\"v\"><input "
             "semantic=\"POSITION\" source=\"#p\"/></vertices><polylist><input semantic=\"VERTEX\" "
             "source=\"#v\" offset=\"0\"/><vcount>4</vcount><p>0 1 2 3</p></polylist></mesh></geometry>"
             "</library_geometries><library_controllers><controller id=\"c\"><skin source=\"#g\"><source "
             "id=\"j\"><Name_array>a b</Name_array></source><source id=\"w\"><float_array>1 0.5"
             "</float_array></source><source id=\"i\"><float_array>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 1 0 0 0 0 "
             "1 0 0 0 0 1 0 0 0 0 1</float_array><technique_common><accessor stride=\"16\"/>"
             "</technique_common></source><joints><input semantic=\"JOINT\" source=\"#j\"/><input "
             "semantic=\"INV_BIND_MATRIX\" source=\"#i\"/></joints><vertex_weights><input "
             "semantic=\"JOINT\" source=\"#j\" offset=\"0\"/><input semantic=\"WEIGHT\" source=\"#w\" "
             "offset=\"1\"/><vcount>1 2 1 1</vcount><v>0 0 0 1 1 1 1 0 0 0</v></vertex_weights></skin>"
             "</controller></library_controllers><library_visual_scenes><visual_scene><node id=\"a\" "
             "sid=\"a\" type=\"JOINT\"><rotate sid=\"rotateZ\">0 0 1 90</rotate><node id=\"b\" "
             "sid=\"b\" type=\"JOINT\"><translate>0 1 0</translate></node></node><node>"
             "<instance_controller url=\"#c\"/></node></visual_scene></library_visual_scenes>"
             "<library_animations><animation><source id=\"t\"><float_array>0 1</float_array></source>"
             "<source id=\"o\"><float_array>0 90</float_array></source><sampler id=\"s\"><input "
             "semantic=\"INPUT\" source=\"#t\"/><input semantic=\"OUTPUT\" source=\"#o\"/></sampler>"
             "<channel source=\"#s\" target=\"a/rotateZ.ANGLE\"/></animation></library_animations></COLLADA>\n"));
  Seed("import_ogre", "fixture", Chars(OgreMeshXml));
  Seed("import_ase", "fixture", Chars((std::string(AseMaterials) + AseObjects).c_str()));
  // The package has no ActorX files: the tests' fixtures.
  Seed("import_psk", "fixture", SkinnedPsk().bytes().b);
  Seed("import_psa", "fixture", TwoAnimationPsa().b);
  Seed("import_ms3d", "fixture", SkinnedMs3d().bytes().b);
  Seed("import_b3d", "fixture", SkinnedB3d(true).b);
  // The argument is the four-letter format name of an X file header, hence the space that fills up
  // "txt " and "bin ".
  Seed("import_x", "fixture_text", SkinnedX().file("txt "));
  Seed("import_x", "fixture_binary", SkinnedX().file("bin "));
  Seed("import_x", "fixture_compressed", SkinnedX().file("bzip", 300));
  // Asks the package system for the files of the sample package. If it isn't installed the output
  // is empty and the loop ends at once; the small seeds above are written either way.
  FILE* p = popen("dpkg -L assimp-testmodels 2>/dev/null", "r");
  if (!p) return;
  char line[4096];
  while (std::fgets(line, sizeof line, p)) {
    std::string path = line;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    size_t dot = path.rfind('.'), slash = path.rfind('/');
    // Skips lines without an ending, folders mainly, and those whose last dot belongs to a folder
    // name, such as "/a.b/readme".
    if (dot == std::string::npos || slash == std::string::npos || dot < slash) continue;
    std::string ext = path.substr(dot + 1);
    // Endings are compared in lower case. The cast matters because tolower is undefined for
    // negative values, which char can hold.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    // An .xml file counts as a model only beneath an Ogre folder. The 3DS target has no small seed
    // above, so within this function its seeds come from the package alone.
    const char* target = ext == "bvh" ? "import_bvh" : ext == "obj" ? "import_obj" : ext == "3ds" ? "import_3ds"
                       : ext == "wrl" ? "import_vrml" : ext == "dae" ? "import_dae" : ext == "ase" ? "import_ase"
                       : ext == "xml" && path.find("/Ogre/") != std::string::npos ? "import_ogre"
                       : ext == "ms3d" ? "import_ms3d" : ext == "b3d" ? "import_b3d" : ext == "x" ? "import_x"
                       : nullptr;
    // Only the last part of the path is kept, so files of the same name and format in different
    // folders replace one another.
    if (target) Seed(target, path.substr(slash + 1), ReadPath(path));
  }
  pclose(p);
}

// Physical bodies, object templates and the world's records, from their own writers.
void WorldObjects() {
  PhysBody body;
  body.density = 2;
  body.addPart().create(Box(Vec(0, 0, 0), Vec(1, 2, 3)), 1);
  PhysPart& mesh = body.addPart();
  // The order matters: kind and source are set and the quads split into triangles before
  // createPhys builds the physical shape from the source mesh.
  mesh.kind = PHYS_MESH;
  mesh.source = new MeshBase;
  mesh.source->createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  mesh.source->quadsToTris(2.0f);
  mesh.createPhys(true, false, true);
  File f;
  f.openGrowingMemory(1024);
  if (body.save(f)) Seed("phys_body", "two_parts", All(f));
  f.openGrowingMemory(256);
  if (body.parts[0].save(f)) Seed("phys_body", "single_part", All(f));

  Object o;
  o.setType(true, NarrowStr("OBJ_ITEM"));
  o.setModes(true, 1, 2, 3);
  const UInt types[] = {PARAM_BOOL, PARAM_INT, PARAM_REAL, PARAM_STR, PARAM_VEC2, PARAM_VEC, PARAM_VEC4, PARAM_COLOR};
  // One parameter of each of eight types, so the reader goes through every form of value named in
  // the list.
  for (UInt t : types) {
    Param* p = o.params.addNew();
    p->type = t;
    p->name = ParamTypeName(t);
    p->value.text = u"1 2 3";
    p->setInt(1);
  }
  // A sub-object with its own access setting makes the record nest.
  o.subs.addNew()->setAccess(true, 2);
  f.openGrowingMemory(1024);
  // save doesn't write the tag, so it goes in front by hand. In memory, low byte first, it reads
  // "OBJ" and a NUL.
  UInt tag = 0x004A424F;
  if (f.put(&tag, 4) && o.save(f, nullptr)) Seed("object", "params_and_sub", All(f));

  Game::Waypoint w;
  w.setCount(2);
  w.points[0] = {Vec(0, 0, 0), 0};
  // The 5 equals the distance from the first point, as 3 and 4 are the short sides of a right
  // triangle.
  w.points[1] = {Vec(3, 4, 0), 5};
  f.openGrowingMemory(256);
  tag = 0x544E5057;
  if (f.put(&tag, 4) && w.save(f)) Seed("world_records", "waypoint", All(f), 0);
  f.openGrowingMemory(64);
  if (Game::WorldSettings().save(f)) Seed("world_records", "settings", All(f), 1);
  // A batched area resource without render groups (those need a device to load).
  f.openGrowingMemory(256);
  tag = 0x44424653;
  f.put(&tag, 4);
  f.putVarUInt(0);
  // Three points and one face. The arrays below must agree with these counts: 9 floats are 36
  // bytes, and a face of 5 numbers, the three corners first, is 20.
  const UInt counts[2] = {3, 1};
  f.put(counts, 8);
  const float pos[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  f.put(pos, 36);
  const UInt face[5] = {0, 1, 2, 0, 0};
  f.put(face, 20);
  Seed("area_res", "sfbd_no_groups", All(f), 1);

  Game::AreaPath path;
  path.create(8);
  f.openGrowingMemory(1024);
  if (path.save(f)) Seed("world_records", "path_map", All(f), 2);

  // A destructible of two pieces (a box mesh and the box body each) and one link.
  f.openGrowingMemory(1024);
  // Put together by hand: tag, version 0, the number of pieces, each piece as a mesh followed by a
  // body part, then the links. Both counts must match what follows them.
  tag = DSTR_TAG;
  f.put(&tag, 4);
  f.putVarUInt(0);
  UInt pieces = 2;
  f.put(&pieces, 4);
  for (Int i = 0; i < 2; i++) {
    Mesh m;
    m.create(1).parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
    m.save(f, nullptr);
    // Takes the box part of the body built at the top, so that body must stay unchanged until
    // here.
    body.parts[0].save(f);
  }
  UInt links = 1;
  f.put(&links, 4);
  // Eight bytes of filler stand for the content of the single link.
  f.put("linkdata", 8);
  Seed("destructible", "two_pieces", All(f));
}

// The world editor's area files and kind paks, from the world tests' fixture builders.
// An area output file of the world build: an embedded-object record and a small mesh group.
void WorldBuildOutput() {
  File records;
  records.openGrowingMemory(256);
  // The number of records comes first, then the record itself, of which only the matrix is set
  // here.
  const UInt one = 1;
  records.put(&one, 4);
  Game::AreaObj r;
  r.matrix.identity();
  r.save(records);
  Blob body = All(records);
  File meshes;
  meshes.openGrowingMemory(1024);
  Mesh box;
  box.create(1);
  box.parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  box.setBox();
  box.save(meshes, nullptr);
  Blob mesh = All(meshes);
  // The entries are built from iterator pairs because the binary content holds zero bytes, at
  // which a C string would end.
  Seed("world_build_output", "embed_and_mesh",
       AreaFileBytes({{u"Mesh", 0, std::string(mesh.begin(), mesh.end())},
                      {u"Embed Object", 0, std::string(body.begin(), body.end())}}));
}

void WorldFiles() {
  Blob area = AreaFileBytes({{u"Heightmap", 0, "terrain"}, {u"AreaPath", 0, AreaPathBody(16)}, {u"Custom", 3, "kept"}});
  // The first byte picks the reader: 0 for an area file, 1 for a kind pak, and 3, 5 or 7 for the
  // water and waypoint paks below.
  area.insert(area.begin(), 0);
  Seed("world_files", "area_file", area);
  {
    File objects;
    objects.openGrowingMemory(1024);
    // The number of objects, which has to equal the rounds of the loop. The second object stands
    // at x = 70, the first at 0.
    objects.putInt(2);
    for (Int i = 0; i < 2; i++) {
      Object o;
      o.matrix.pos = Vec(70.0f * float(i), 1, 10);
      o.setType(true, NarrowStr("OBJ_ITEM"));
      o.setAccess(true, Byte(i + 2));
      o.save(objects, nullptr);
    }
    Blob body = All(objects);
    Blob withObjects = AreaFileBytes({{u"Object", 0, std::string(body.begin(), body.end())}});
    withObjects.insert(withObjects.begin(), 0);
    Seed("world_files", "area_objects", withObjects);
  }
  {
    // A 5 x 5 heightmap with a colour map and two material names.
    OE::Edit::WorldEdit.settings.heightmapRes = 5;
    // The heightmap is created after the global resolution is set to 5, and the colour map below
    // is given the same 5 x 5 size. The reset at the end of this block puts the settings back for
    // later builders.
    OE::Edit::Area terrainArea(OE::VecI2(0, 0));
    OE::Edit::Heightmap hm;
    hm.create(terrainArea, OE::MaterialPtr(), false);
    hm.colours.mustCreate(5, 5, 1, OE::IMAGE_R8G8B8, OE::IMAGE_MODE_SOFT, 1);
    // One raised point, so the heights aren't all equal.
    hm.height(2, 2) = 0.25f;
    OE::File body;
    body.openGrowingMemory(4096);
    hm.save(body);
    Blob b = All(body);
    b.resize(b.size() - 8);  // the count and the null material's empty name, written again
    OE::File names;
    names.openGrowingMemory(64);
    // The new list: a count of 2, an empty name for no material, and one real name.
    names.putInt(2);
    names.putString(u"");
    names.putString(u"Mat\\Grass");
    Blob n = All(names);
    b.insert(b.end(), n.begin(), n.end());
    Blob withHeightmap = AreaFileBytes({{u"Heightmap", 0, std::string(b.begin(), b.end())}});
    withHeightmap.insert(withHeightmap.begin(), 0);
    Seed("world_files", "area_heightmap", withHeightmap);
    OE::Edit::WorldEdit.settings.reset();
  }
  TempFolder dir;
  const float bounds[4] = {-10, 5, 40, 70};
  // Two entries, one with bounds and content, the other with none.
  if (WriteTestPak(dir / "Tests.pak", {{u"00112233445566778899AABBCCDDEEFF", GlobalEntry(1, bounds, 3)},
                                       {u"0123456789ABCDEF0123456789ABCDEF", ""}})) {
    Blob pak = ReadBytes(dir / "Tests.pak");
    pak.insert(pak.begin(), 1);
    Seed("world_files", "kind_pak", pak);
  }
  // Hostile lake, river and waypoint entries, each alone in a pak of its kind.
  Int n = 0;
  for (const HostileWaterEntry& e : HostileWaterEntries()) {
    const std::string name = dir / ("Hostile" + std::to_string(n) + ".pak");
    if (!WriteTestPak(name, {{u"00112233445566778899AABBCCDDEEFF", e.bytes}})) continue;
    Blob pak = ReadBytes(name);
    const std::u16string kind = e.kind;
    // Lakes get 3, rivers 5, and any other kind, the waypoints, 7.
    pak.insert(pak.begin(), Byte(kind == u"Lakes" ? 3 : kind == u"Rivers" ? 5 : 7));
    // n moves on only when a seed is written, so the numbers have no gaps, and a pak that couldn't
    // be written has its name used again.
    Seed("world_files", "hostile_" + std::to_string(n++), pak);
  }
}

// Two "gobj" files: version 1 with a window holding a button (the child's record first), and
// version 0 with a named text and its description.
void GobjFiles() {
  D.w = 800.0f / 600.0f;
  D.h = 1;
  D.resW = 800;
  D.resH = 600;
  TheGui.create();
  {
    Window w;
    w.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"Panel");
    Button b;
    b.create(Rect(0, 0, 0.2f, 0.1f), u"OK");
    OE::Text t;
    t.create(Rect(0, 0, 0.2f, 0.05f), u"Hi");
    // Appends the low n bytes of v, lowest first. With n = 2 it also serves to write UTF-16
    // characters.
    auto put = [](Blob& out, UInt v, int n) {
      for (int i = 0; i < n; i++) out.push_back(Byte(v >> (8 * i)));
    };
    // An object's data in a gobj file is its type byte followed by what save writes.
    auto saved = [](GuiObj& o) {
      File f;
      f.openGrowingMemory(256);
      const Byte type = Byte(o.type);
      f.put(&type, 1);
      o.save(f);
      return All(f);
    };
    Blob v1 = {'G', 'O', 'B', 'J', 1};
    put(v1, 2, 4);
    const struct {
      const char* name;
      Byte type, parentType;
    } records[2] = {{"ok", GO_BUTTON, GO_WINDOW}, {"panel", GO_WINDOW, 0}};
    for (const auto& r : records) {
      // The name field is always 48 UTF-16 characters, 96 bytes: "ok" takes 4 and zeros fill the
      // other 92. With the four bytes and two numbers below, a version 1 record is 108 bytes.
      for (int c = 0; c < 48; c++) put(v1, c < int(std::strlen(r.name)) ? Byte(r.name[c]) : 0, 2);
      v1.push_back(r.type), v1.push_back(r.parentType), v1.push_back(0), v1.push_back(0);
      put(v1, 0, 4), put(v1, 0, 4);
    }
    // The data must follow in the order of the records above, button first and then window, as
    // nothing but the order links the two.
    for (GuiObj* o : {static_cast<GuiObj*>(&b), static_cast<GuiObj*>(&w)}) {
      const Blob d = saved(*o);
      v1.insert(v1.end(), d.begin(), d.end());
    }
    Seed("gobj", "version1", v1);
    Blob v0 = {'G', 'O', 'B', 'J', 0};
    // The size of the description text that follows: "tip" and its NUL.
    put(v0, 4, 4);
    v0.insert(v0.end(), {'t', 'i', 'p', 0});
    put(v0, 1, 4);
    // Version 0 names are 24 single bytes. With the four bytes and three numbers below, a record
    // takes 40 bytes.
    for (int c = 0; c < 24; c++) v0.push_back(c < 5 ? Byte("label"[c]) : 0);
    v0.push_back(GO_TEXT), v0.push_back(0), v0.push_back(0), v0.push_back(0);
    put(v0, 0, 4), put(v0, 0, 4), put(v0, 0, 4);
    const Blob d = saved(t);
    v0.insert(v0.end(), d.begin(), d.end());
    Seed("gobj", "version0", v0);
  }
  TheGui.del();
}

namespace {

// The world editor's object lists: as the list writes them (UTF-16 with its mark) and as
// hand-written text with lower-case keys and a block.
void ObjLists() {
  const std::u16string saved = u"CollisionRadius = 0.250\r\nObj = \"Obj/Rock.obj\"\r\nObj = \"Obj/tree.obj\"\r\n";
  // The byte order mark for UTF-16 with the low byte first, the order in which the loop stores
  // each character.
  Blob b = {0xFF, 0xFE};
  for (char16_t c : saved) {
    b.push_back(Byte(c & 0xFF));
    b.push_back(Byte(c >> 8));
  }
  Seed("obj_list", "saved", b);
  Seed("obj_list", "text", Chars("collisionradius 1.5\nOther { Obj = \"a.obj\" }\nobj = \"Obj/Bush.obj\"\n"));
}

}  // namespace

// Writes all the seeds and returns 0, or 1 if there was no graphics device and the seeds that need
// one are missing, or 2 if the folder argument wasn't given.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: fuzz_seeds <seed folder> <pak>...\n");
    return 2;
  }
  OEFuzz::Init();
  // Root must be set and its folder made before the first builder, since Seed makes only the
  // folder of the target. The result is ignored, as the folder may exist already.
  Root = argv[1];
  mkdir(Root.c_str(), 0755);
  // A failure here doesn't stop the run: the builders that need no device still write their seeds.
  bool device = AttachBareDevice();
  Paks();
  Compressed();
  Chunks();
  Enums();
  StrTables();
  Texts();
  CodeSources();
  Shapes();
  ParticleFiles();
  Meshes();
  Animations();
  WorldObjects();
  GuiRecords();
  GobjFiles();
  WorldFiles();
  ObjLists();
  WorldBuildOutput();
  PanelStyles();
  GameFiles();
  ParkDescriptions();
  ImageFiles();
  Sounds();
  Peer();
  SyncMessages();
  Styles();
  FontFiles();
  Shaders();
  ModelFiles();
  // These five create images, materials or buffers on the device, so without one they are left out
  // altogether.
  if (device) {
    GfxFiles();
    Materials();
    Waters();
    Buffers();
    Overlays();
  }
  // The remaining arguments are data packs; with none given the loop does nothing.
  for (int i = 2; i < argc; i++) PakEntries(argv[i]);
  for (auto& [target, n] : Written) std::printf("%-14s %d seeds\n", target.c_str(), n);
  return device ? 0 : 1;
}
