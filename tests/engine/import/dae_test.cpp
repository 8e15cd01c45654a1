/*
 * Builds small COLLADA documents as text, imports them and compares the result with values worked
 * out by hand. The string builders nest into one another up to a whole document, which a test
 * writes to disk through its fixture. From there a test takes one of two paths: Load reads and
 * links only the document model, so that nodes, effects and channels can be inspected, while
 * Outputs runs the full import and collects mesh, skeleton, animation and materials. The builders
 * agree on derived ids, so the id given to a geometry or an animation must match the one used in
 * the references to it. The last test runs the full import over the sample package instead of
 * built text.
 */
#include <cmath>
#include <string>

#include "engine/import/dae.h"
#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "import_fixture.h"
#include "samples.h"

using namespace OE;

using Dae = ImportFiles;

namespace {

constexpr float DEG = 0.017453292519943295f;

// A document: the asset (Y up unless given), then the libraries.
std::string Doc(const std::string& body, const std::string& asset = "<up_axis>Y_UP</up_axis>") {
  // The asset argument replaces the default as a whole. A caller that sets a unit must repeat the
  // up axis, and passing an empty string gives an asset with neither, which the unit and axis test
  // uses to see what a silent document means.
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<COLLADA version=\"1.4.1\">\n<asset>" + asset +
         "</asset>\n" + body + "</COLLADA>\n";
}

// The stride is the number of values in one element: "1 0 0 3 0 0" with stride 3 holds two
// vectors. No count attribute is written, so the reader has only the text itself to tell how many
// values there are.
std::string Src(const std::string& id, const std::string& values, int stride) {
  return "<source id=\"" + id + "\"><float_array>" + values +
         "</float_array><technique_common><accessor stride=\"" + std::to_string(stride) +
         "\"/></technique_common></source>\n";
}

std::string NameSrc(const std::string& id, const std::string& names) {
  return "<source id=\"" + id + "\"><Name_array>" + names + "</Name_array></source>\n";
}

// A geometry with positions "pos" behind vertices "v" and the given primitive lists.
std::string Geo(const std::string& id, const std::string& positions, const std::string& prims,
                const std::string& more = "") {
  // The id "g" yields the source "g-pos" and the vertices "g-v", so the primitive lists passed in
  // must refer to "#g-v". Further sources go before the vertices element, and the name "gName"
  // differs from the id so that a test can tell which of the two names a mesh part.
  return "<geometry id=\"" + id + "\" name=\"" + id + "Name\"><mesh>" + Src(id + "-pos", positions, 3) + more +
         "<vertices id=\"" + id + "-v\"><input semantic=\"POSITION\" source=\"#" + id +
         "-pos\"/></vertices>" + prims + "</mesh></geometry>\n";
}

// The single input at offset 0 makes each index in p one corner, so three indexes give one
// triangle. The material is only a symbol here; it takes an instance_material in the scene to tie
// it to a real material.
std::string Tri(const std::string& id, const std::string& p, const std::string& material = "") {
  return "<triangles material=\"" + material + "\"><input semantic=\"VERTEX\" source=\"#" + id +
         "-v\" offset=\"0\"/><p>" + p + "</p></triangles>";
}

// Counterclockwise in the z = 0 plane: (1, 0, 0) x (0, 1, 0) = (0, 0, 1). The winding tests rely
// on this when they read the sign of z.
const char* OneTriangle = "0 0 0  1 0 0  0 1 0";

// The name is inserted as given, including its case, so a test can ask for "Images" to see that
// library names match regardless of case.
std::string Lib(const std::string& name, const std::string& content) {
  return "<library_" + name + ">" + content + "</library_" + name + ">\n";
}

std::string Scene(const std::string& nodes) {
  return Lib("visual_scenes", "<visual_scene id=\"s\">" + nodes + "</visual_scene>");
}

// One animation with a single channel: a time source with one value per key and an output source
// with stride values per key. The ids derive from the last argument, so a document with several
// animations must give each its own id, or their sampler references would collide. targetFirst
// swaps the two attributes of the channel without changing its meaning.
std::string Anim(const std::string& target, const std::string& times, const std::string& values,
                 int stride = 1, bool targetFirst = false, const std::string& id = "a") {
  std::string ch = targetFirst ? "<channel target=\"" + target + "\" source=\"#" + id + "-s\"/>"
                               : "<channel source=\"#" + id + "-s\" target=\"" + target + "\"/>";
  return "<animation>" + Src(id + "-t", times, 1) + Src(id + "-o", values, stride) + "<sampler id=\"" + id +
         "-s\"><input semantic=\"INPUT\" source=\"#" + id + "-t\"/><input semantic=\"OUTPUT\" source=\"#" + id +
         "-o\"/></sampler>" + ch + "</animation>";
}

struct Loaded {
  DAE::Document doc;
  Bool ok = false;
};

// Reads and links a document the way the import entry does.
void Load(Loaded& l, const Str& name) {
  XmlReader x;
  ASSERT_TRUE(x.open(name));
  x.enterElement();
  while (x.next())
    if (x.kind == XML_ELEMENT && x.nameIs(u"COLLADA")) {
      l.ok = l.doc.read(x);
      l.doc.link();
      return;
    }
  FAIL() << "no COLLADA element";
}

// Depth first, a node before its children, so the first match in document order wins. The
// comparison is exact in case, unlike the lookups of the document under test. A null result means
// no match, and the tests use the pointer without checking it, so the id must exist.
DAE::Node* FindNode(DAE::Node& n, const char* id) {
  if (Text(n.id) == id) return &n;
  for (Int i = 0; i < n.children.count; i++)
    if (DAE::Node* f = FindNode(n.children[i], id)) return f;
  return nullptr;
}

DAE::Node* FindNode(DAE::Document& d, const char* id) {
  for (Int s = 0; s < d.scenes.count; s++)
    for (Int i = 0; i < d.scenes[s].nodes.count; i++)
      if (DAE::Node* f = FindNode(d.scenes[s].nodes[i], id)) return f;
  return nullptr;
}

// The vector is multiplied from the left as a point, so the matrix's translation counts too. The
// work is done on a copy because the operator changes its operand.
Vec Apply(const Vec& v, const Matrix& m) {
  Vec r = v;
  r *= m;
  return r;
}

// Not normalized, so only the direction is meaningful. Swapping two corners of the triangle flips
// the sign, which is how the tests notice a changed winding.
Vec FaceNormal(const MeshBase& b, int t) {
  const VecI& f = b.triInd[t];
  return Cross(b.vtxPos[f.y] - b.vtxPos[f.x], b.vtxPos[f.z] - b.vtxPos[f.x]);
}

std::string FileText(const std::string& path) {
  std::vector<Byte> b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// A full set of outputs for one import. parts holds one material index per mesh part, with -1 for
// a part that has none. Some tests call ImportDAE directly and pass null for the outputs they want
// left out.
struct Outputs {
  Mesh mesh;
  Skeleton skel;
  Animation anim;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;
  Bool import(const Str& name) { return ImportDAE(name, &mesh, &skel, &anim, &mats, &parts); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Document model and reading

TEST_F(Dae, LookupsTakeTheLastDuplicateAndSourcesCheckTheirRanges) {
  write("d.dae", Doc(Lib("images", "<image id=\"img\"><init_from>first.png</init_from></image>"
                                   "<image id=\"IMG\"><init_from>second.png</init_from></image>") +
                     Lib("materials", "<material id=\"m0\"/><material id=\"m1\"/>")));
  Loaded l;
  Load(l, name("d.dae"));
  EXPECT_EQ(Text(l.doc.findImage(u"img")->file), "second.png");
  EXPECT_EQ(l.doc.findImage(u"other"), nullptr);

  // Bindings: the later one decides when its target exists, else the earlier is tried.
  DAE::List<DAE::InstanceMaterial> b;
  auto bind = [&](const char16_t* symbol, const char16_t* target) {
    DAE::InstanceMaterial& m = *b.addNew();
    m.symbol = symbol;
    m.target = target;
  };
  bind(u"s", u"m0");
  bind(u"S", u"m1");
  bind(u"t", u"m1");
  bind(u"t", u"missing");
  // The materials m0 and m1 have the indexes 0 and 1. For "s" the later entry "S" matches as well
  // and gives 1. For "t" the later entry names a material that does not exist, so the search falls
  // back to the earlier one, again 1. A symbol with no entry gives -1.
  EXPECT_EQ(l.doc.boundMaterialI(u"s", b), 1);
  EXPECT_EQ(l.doc.boundMaterialI(u"t", b), 1);
  EXPECT_EQ(l.doc.boundMaterialI(u"u", b), -1);

  DAE::Source s;
  s.stride = 3;
  // The values are 0 to 6 in steps of three. Element 1 covers values 3 to 5; element 2 would need
  // 6 to 8 and is refused as a whole, not filled partly. value(2) needs only the first number of
  // its element, at 2 * 3 = 6, and so still succeeds, while value(3) would start at 9 and gives 0.
  for (int i = 0; i < 7; i++) *s.floats.addNew() = float(i);
  EXPECT_TRUE(Near(s.vec(1), Vec(3, 4, 5)));
  EXPECT_TRUE(Near(s.vec(2), Vec(0, 0, 0))) << "value 8 lies beyond the 7 values";
  EXPECT_TRUE(Near(s.vec(-1), Vec(0, 0, 0)));
  EXPECT_EQ(s.value(2), 6);
  EXPECT_EQ(s.value(3), 0);

  DAE::Source m;
  m.stride = 12;
  // The first twelve values form the rows (1 2 3 4), (5 6 7 8) and (9 10 11 12). The engine's x
  // axis is the first column, 1 5 9, and the position is the fourth, 4 8 12. Element 1 would need
  // values 13 to 24, but they end at 23.
  for (int i = 0; i < 23; i++) *m.floats.addNew() = float(i + 1);
  Matrix first = m.matrix(0), second = m.matrix(1);
  EXPECT_TRUE(Near(first.x, Vec(1, 5, 9)) && Near(first.pos, Vec(4, 8, 12))) << "rows of a row-major matrix";
  EXPECT_TRUE(Near(second.x, Vec(1, 0, 0)) && Near(second.pos, Vec(0, 0, 0))) << "11 values: the identity";
}

TEST_F(Dae, ReadsImagesEffectsAndTheirProfileGatedExtras) {
  std::string effects =
      // blinn with a texture through sampler -> surface -> image, extras of a known profile
      "<effect id=\"fx1\"><profile_COMMON>"
      "<newparam sid=\"surf\"><surface><init_from>img1</init_from></surface></newparam>"
      "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
      "<technique><blinn><diffuse><color>0.5 0.25 1 1</color></diffuse>"
      "<specular><color>1 0 0 1</color></specular>"
      "<transparent><texture texture=\"samp\"/></transparent></blinn>"
      "<extra><technique profile=\"OpenCOLLADA3dsMax\"><specularLevel><float>0.4</float></specularLevel>"
      "<bump><texture texture=\"samp\"/></bump></technique></extra></technique></profile_COMMON>"
      "<extra><technique profile=\"MAX3D\"><double_sided>0 1</double_sided></technique></extra></effect>"
      // lambert keeps the defaults; an extra of another profile is ignored
      "<effect id=\"fx2\"><profile_COMMON>"
      "<newparam sid=\"surf\"><surface><init_from>img1</init_from></surface></newparam>"
      "<technique><lambert><diffuse><color>0 0 0 1</color></diffuse></lambert>"
      "<extra><technique profile=\"Other\"><specularLevel><float>0.7</float></specularLevel></technique></extra>"
      "</technique></profile_COMMON></effect>"
      // the sampler before its surface: not found
      "<effect id=\"fx3\"><profile_COMMON>"
      "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
      "<newparam sid=\"surf\"><surface><init_from>img1</init_from></surface></newparam>"
      "<technique><Phong><diffuse><texture texture=\"samp\"/></diffuse></Phong></technique>"
      "</profile_COMMON></effect>";
  // The library elements are written here with capitals in odd places, and the counts below hold
  // only if element names are compared regardless of case.
  write("d.dae", Doc(Lib("Images", "<image id=\"img1\"><init_from>file:///C:/maps/wood%20dark.png</init_from></image>"
                                   "<image id=\"img2\"><init_from>maps/wood dark.png</init_from></image>") +
                     "<Library_Effects>" + effects + "</Library_Effects>"));
  Loaded l;
  Load(l, name("d.dae"));
  // A file URL loses its scheme and has %20 turned back into a space. The second path has a plain
  // space, which ends the word, so a document must escape spaces to keep the whole path.
  EXPECT_EQ(Text(l.doc.images[0].file), "C:/maps/wood dark.png");
  EXPECT_EQ(Text(l.doc.images[1].file), "maps/wood") << "the first word only";
  ASSERT_EQ(l.doc.effects.count, 3);

  const DAE::Effect& a = l.doc.effects[0];
  EXPECT_TRUE(Near(a.diffuse, Vec(0.5f, 0.25f, 1)));
  EXPECT_TRUE(Near(a.specular, Vec(1, 0, 0)));
  // The texture names the sampler, the sampler names the surface and the surface names the image.
  // What the effect keeps is the image's id, not yet its file. In the third effect the same chain
  // breaks because the sampler comes before the surface it refers to.
  EXPECT_EQ(Text(a.transparentMap), "img1");
  EXPECT_EQ(Text(a.bumpMap), "img1");
  EXPECT_FLOAT_EQ(a.specularLevel, 0.4f);
  EXPECT_TRUE(a.doubleSided) << "the last word decides";

  const DAE::Effect& b = l.doc.effects[1];
  // The black diffuse color of the file does not reach the effect, which stays at white. A
  // specular level of -1 means that none was given: the 0.7 in the file sits under a profile that
  // is not recognized.
  EXPECT_TRUE(Near(b.diffuse, Vec(1, 1, 1)));
  EXPECT_EQ(b.specularLevel, -1);
  EXPECT_FALSE(b.doubleSided);

  EXPECT_EQ(Text(l.doc.effects[2].diffuseMap), "");
}

TEST_F(Dae, ReadsInputsAccessorsTransformsAndChannels) {
  std::string geo =
      "<geometry id=\"g\"><mesh>" + Src("pos", "0 0 0 1 0 0 0 1 0", 3) +
      "<source id=\"zero\"><float_array>1 2</float_array><technique_common><accessor stride=\"0\"/>"
      "</technique_common></source>"
      "<vertices id=\"verts\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
      "<triangles><input source=\"#verts\" semantic=\"VERTEX\" offset=\"2\" set=\"1\"/><p>0 1 2</p></triangles>"
      "</mesh></geometry>";
  std::string nodes =
      "<node id=\"T\" sid=\"t\"><translate>1 2 3</translate><scale>2 2 2</scale></node>"
      "<node id=\"Bone02\" name=\"Bone02\"><node id=\"L\" sid=\"l_hand\" type=\"joint\"/></node>";
  std::string skin =
      "<controller id=\"c\"><skin source=\"#g\">" + NameSrc("jn", "L_Hand") +
      "<joints><input semantic=\"JOINT\" source=\"#jn\"/></joints></skin></controller>";
  write("d.dae", Doc(Lib("geometries", geo) + Lib("controllers", skin) + Scene(nodes) +
                     Lib("animations", Anim("Bone02/translate", "0 1.5", "0 1"))));
  Loaded l;
  Load(l, name("d.dae"));
  ASSERT_TRUE(l.ok);

  const DAE::Mesh& mesh = l.doc.geometries[0].meshes[0];
  EXPECT_EQ(mesh.sources[1].stride, 1) << "stride 0 reads as 1";
  // The triangles refer to the vertices element, which only forwards to a real source. The input
  // therefore takes semantic and source from the vertices' POSITION input but keeps its own offset
  // and set, without which the index list could not be split correctly.
  const DAE::Input& in = mesh.triangles[0].inputs[0];
  EXPECT_EQ(in.semantic, DAE::SEM_POSITION) << "a copy of the vertices' first input";
  EXPECT_EQ(in.source, &mesh.sources[0]);
  EXPECT_EQ(in.offset, 2);
  EXPECT_EQ(in.set, 1);
  // The file refers from the skin to the geometry; the link in the other direction exists only
  // after link has run.
  EXPECT_EQ(l.doc.geometries[0].skin, &l.doc.controllers[0].skins[0]);

  DAE::Node* t = FindNode(l.doc, "T");
  EXPECT_TRUE(Near(Apply(Vec(1, 0, 0), t->local), Vec(3, 2, 3))) << "scaled first, then moved";

  // An attribute the channel table does not know: a bone with key times and no values.
  DAE::Node* b = FindNode(l.doc, "Bone02");
  EXPECT_TRUE(b->joint);
  EXPECT_EQ(b->bone, 0);
  ASSERT_EQ(b->channels.count, 1);
  const DAE::Channel& c = *b->channels[0];
  EXPECT_TRUE(c.times && !c.translation && !c.matrix);
  EXPECT_FLOAT_EQ(l.doc.maxTime, 1.5f);

  // Joints bind by sid, regardless of case.
  DAE::Node* hand = FindNode(l.doc, "L");
  EXPECT_EQ(hand->bone, 1);
  ASSERT_EQ(l.doc.controllers[0].skins[0].jointBones.count, 1);
  EXPECT_EQ(l.doc.controllers[0].skins[0].jointBones[0], 1);
}

// ---------------------------------------------------------------------------------------------
// Skeleton and animation

TEST_F(Dae, SamplesChannelsIntoKeys) {
  std::string nodes =
      "<node id=\"Root\" name=\"Root\" type=\"JOINT\"><translate>1 0 0</translate>"
      "<node id=\"Child\" name=\"ChildBoneWithAVeryLongNameOfFortyChars\" type=\"JOINT\">"
      "<translate>0 1 0</translate></node></node>"
      "<node id=\"S\" name=\"S\"/><node id=\"Q\" name=\"Q\"/>";
  // The tracks differ in key times and in target spelling on purpose. Root gets two tracks whose
  // keys must be merged, S has one value per key for a uniform scale, and Q animates a single
  // axis.
  std::string anims = Anim("Root/translation", "0 1", "1 0 0  3 0 0", 3, false, "a1") +
                      Anim("Root/transparency", "0 0.5 1", "1 0.5 0", 1, false, "a2") +
                      Anim("Child/translation", "0 1", "0 1 0  0 1 1", 3, false, "a3") +
                      Anim("S/scale", "0 1", "1 2", 1, false, "a4") +
                      Anim("Q/translate.X", "0 2", "0 8", 1, false, "a5");
  std::string extra = "<extra><technique profile=\"FCOLLADA\"><end_time>3</end_time></technique></extra>";
  for (bool withEnd : {false, true}) {
    SCOPED_TRACE(withEnd);
    std::string scene = Lib("visual_scenes", "<visual_scene>" + nodes + (withEnd ? extra : "") + "</visual_scene>");
    // The sixth track does not move anything, as both its values are 0, but its last key at 2.5 is
    // the latest of the document. That gives the length when no end_time is present; with the
    // extra the length is 3.
    write("d.dae", Doc(scene + Lib("animations", anims + Anim("Q/translate.Y", "0 2.5", "0 0", 1, false, "a6"))));
    Loaded l;
    Load(l, name("d.dae"));
    Skeleton skel;
    Animation anim;
    l.doc.buildSkeleton(skel, &anim);
    EXPECT_FLOAT_EQ(anim.length, withEnd ? 3 : 2.5f);
    if (withEnd) continue;

    ASSERT_EQ(skel.bones.count, 4);
    // The field keeps 31 characters and the terminating zero. Cutting can make two long names
    // equal, so names that must stay distinct have to differ early.
    EXPECT_STREQ(skel.bones[1].name, "ChildBoneWithAVeryLongNameOfFor") << "cut to the name field";
    EXPECT_EQ(skel.bones[1].parent, 0);
    // Bone positions are in the space of the whole skeleton, not relative to the parent: root (1,
    // 0, 0) plus the child's (0, 1, 0).
    EXPECT_TRUE(Near(skel.bones[1].pos, Vec(1, 1, 0)));

    // Root: key union 0, 0.5, 1; position keys relative to the rest position.
    ASSERT_EQ(anim.bones.count, 4);
    // The translation has keys at 0 and 1 and the transparency at 0, 0.5 and 1, so the bone gets
    // three keys. At 0.5 the translation is interpolated to (2, 0, 0), and taking off the rest
    // position (1, 0, 0) leaves (1, 0, 0).
    const AnimKeys& root = anim.bones[0].keys;
    ASSERT_EQ(root.poss.count, 3);
    EXPECT_FLOAT_EQ(root.poss[1].time, 0.5f);
    EXPECT_TRUE(Near(root.poss[0].pos, Vec(0, 0, 0)));
    EXPECT_TRUE(Near(root.poss[1].pos, Vec(1, 0, 0))) << Show(root.poss[1].pos);
    EXPECT_TRUE(Near(root.poss[2].pos, Vec(2, 0, 0)));
    EXPECT_FLOAT_EQ(root.factors[1].factor.w, 0.5f);

    // Child: moved along the scene's z, which is -x of the root bone's frame (x along the
    // bone's Cross(perp, dir) = -z).
    const AnimKeys& child = anim.bones[1].keys;
    ASSERT_EQ(child.poss.count, 2);
    EXPECT_TRUE(Near(child.poss[1].pos, Vec(-1, 0, 0))) << Show(child.poss[1].pos);

    // A uniform scale of 2 gives the scale amount 1 on every axis.
    const AnimKeys& s = anim.bones[2].keys;
    ASSERT_EQ(s.scales.count, 2);
    EXPECT_TRUE(Near(s.scales[1].scale, Vec(1, 1, 1))) << Show(s.scales[1].scale);

    // Holding outside the keys and linear in between (keys at 0 and 2: a quarter at 0.5).
    DAE::Node* q = FindNode(l.doc, "Q");
    for (auto [t, x] : {std::pair{-1.f, 0.f}, {0.5f, 2.f}, {1.f, 4.f}, {9.f, 8.f}}) {
      // sample leaves its result in animLocal, so it must run before each read. The times need not
      // rise from call to call.
      q->sample(t);
      EXPECT_FLOAT_EQ(q->animLocal.pos.x, x) << t;
    }
  }
}

TEST_F(Dae, AnimatedAngleKeepsTheRestRotationOfTheOtherElements) {
  std::string nodes =
      "<node id=\"R\" name=\"R\" type=\"JOINT\"><rotate sid=\"rotateZ\">0 0 1 90</rotate>"
      "<rotate sid=\"rotateY\">0 1 0 0</rotate><rotate sid=\"rotateX\">1 0 0 0</rotate></node>"
      "<node id=\"P\" name=\"P\" type=\"JOINT\"><translate>0 0 0</translate></node>";
  write("d.dae", Doc(Scene(nodes) + Lib("animations", Anim("R/rotateX.ANGLE", "0 1", "0 90", 1, false, "a") +
                                                          Anim("P/rotationX.ANGLE", "0 1", "0 90", 1, false, "b"))));
  Loaded l;
  Load(l, name("d.dae"));
  DAE::Node* r = FindNode(l.doc, "R");
  // The X angle applies first, then the Z rest rotation.
  struct Case {
    float t;
    Vec x, z;
  } cases[] = {{0, Vec(0, 1, 0), Vec(0, 0, 1)}, {1, Vec(0, 1, 0), Vec(1, 0, 0)}};
  // At time 1 the X angle is 90: (0, 0, 1) first turns to (0, -1, 0) and the Z rotation then takes
  // it to (1, 0, 0). The x axis is untouched by the X angle, so it ends at (0, 1, 0) both times.
  // If the animated angle replaced the whole rotation, the Z part would be lost and x would stay
  // (1, 0, 0).
  for (const Case& c : cases) {
    r->sample(c.t);
    EXPECT_TRUE(Near(Apply(Vec(1, 0, 0), r->animLocal), c.x)) << c.t << Show(Apply(Vec(1, 0, 0), r->animLocal));
    EXPECT_TRUE(Near(Apply(Vec(0, 0, 1), r->animLocal), c.z)) << c.t << Show(Apply(Vec(0, 0, 1), r->animLocal));
  }
  // A node without rotate elements: the angle alone.
  DAE::Node* p = FindNode(l.doc, "P");
  // This channel is spelled rotationX where the other one says rotateX, and both must be
  // understood. The node has no element of that sid to take an axis from, so the axis follows from
  // the target's name.
  p->sample(1);
  EXPECT_TRUE(Near(Apply(Vec(0, 0, 1), p->animLocal), Vec(0, -1, 0)));
}

TEST_F(Dae, ChannelAttributesInEitherOrder) {
  for (bool targetFirst : {false, true}) {
    write("d.dae", Doc(Scene("<node id=\"B\" name=\"B\"/>") +
                       Lib("animations", Anim("B/translation", "0 1", "0 0 0 0 2 0", 3, targetFirst))));
    Outputs o;
    // Only the animation is asked for, so the bone tracks must come out without a skeleton output.
    // The node has no joint type; being the target of a channel is enough to give it a track.
    ASSERT_TRUE(ImportDAE(name("d.dae"), nullptr, nullptr, &o.anim, nullptr, nullptr));
    ASSERT_EQ(o.anim.bones.count, 1) << targetFirst;
    ASSERT_EQ(o.anim.bones[0].keys.poss.count, 2);
    EXPECT_TRUE(Near(o.anim.bones[0].keys.poss[1].pos, Vec(0, 2, 0))) << targetFirst;
  }
}

// ---------------------------------------------------------------------------------------------
// Mesh and materials

TEST_F(Dae, PrimitiveListsBecomeTriangulatedParts) {
  // Pentagon corners 0-4 and two more for the 2-corner polygon.
  std::string pent;
  // to_string writes six decimals, so the corners in the file are slightly rounded. The comparison
  // further down allows 1e-3 for that reason.
  for (int i = 0; i < 5; i++)
    pent += std::to_string(std::cos(i * 72 * DEG)) + " " + std::to_string(std::sin(i * 72 * DEG)) + " 0 ";
  pent += "5 5 0 6 6 0";
  std::string poly = "<polylist><input semantic=\"VERTEX\" source=\"#p-v\" offset=\"0\"/>"
                     "<vcount>5 2 0</vcount><p>0 1 2 3 4 5 6</p></polylist>"
                     "<polygons><input semantic=\"VERTEX\" source=\"#p-v\" offset=\"0\"/><p>0 1</p><p>2 3 4</p></polygons>";
  // 4 inputs over 24 indexes: 2 triangles; texture sets 0 and 2 become slots 0 and 1.
  std::string tris =
      "<triangles><input semantic=\"VERTEX\" source=\"#t-v\" offset=\"0\"/>"
      "<input semantic=\"NORMAL\" source=\"#t-n\" offset=\"1\"/>"
      "<input semantic=\"TEXCOORD\" source=\"#t-uv\" offset=\"2\" set=\"2\"/>"
      "<input semantic=\"TEXCOORD\" source=\"#t-uv0\" offset=\"3\" set=\"0\"/>"
      "<p>0 0 0 0  1 0 0 0  2 0 0 0  0 0 1 0  2 0 1 0  3 0 1 0</p></triangles>";
  std::string more = Src("t-n", "0 0 1", 3) + Src("t-uv", "0.25 0.75 0.5 0.5", 2) + Src("t-uv0", "0 0", 2);
  write("d.dae", Doc(Lib("geometries", Geo("p", pent, poly) + Geo("t", "0 0 0 1 0 0 1 1 0 0 1 0", tris, more)) +
                     Scene("<node><instance_geometry url=\"#p\"/><instance_geometry url=\"#t\"/></node>")));
  Outputs o;
  ASSERT_TRUE(o.import(name("d.dae")));
  // Each primitive list becomes a part of its own: the polylist, the polygons and the triangles. A
  // part takes the name attribute of its geometry, not the id.
  ASSERT_EQ(o.mesh.parts.count, 3);
  EXPECT_STREQ(o.mesh.parts[0].name, "pName");

  const MeshBase& fan = o.mesh.parts[0].base;
  ASSERT_EQ(fan.tris, 3);
  for (int t = 0; t < 3; t++) {
    // Fan (0, 1, 2), (0, 2, 3), (0, 3, 4): corner angles 0, 72(t+1), 72(t+2).
    const VecI& f = fan.triInd[t];
    EXPECT_TRUE(Near(fan.vtxPos[f.x], Vec(1, 0, 0)));
    float a = (t + 1) * 72 * DEG, b = (t + 2) * 72 * DEG;
    EXPECT_TRUE(Near(fan.vtxPos[f.y], Vec(std::cos(a), std::sin(a), 0), 1e-3f)) << t;
    EXPECT_TRUE(Near(fan.vtxPos[f.z], Vec(std::cos(b), std::sin(b), 0), 1e-3f)) << t;
  }
  EXPECT_EQ(o.mesh.parts[1].base.tris, 1) << "the 2-corner polygon is consumed, giving nothing";

  const MeshBase& t = o.mesh.parts[2].base;
  EXPECT_EQ(t.tris, 2);
  ASSERT_TRUE(t.vtxTex0 && t.vtxTex1);
  EXPECT_EQ(t.vtxTex2, nullptr);
  bool found = false;
  // The search over all vertices avoids relying on the order in which the import stores them. The
  // set numbers are sorted and packed: set 0 goes to the first slot and set 2 to the second,
  // although the file lists set 2 first.
  for (int v = 0; v < t.vtxs; v++) found |= Near(Vec(t.vtxTex1[v].x, t.vtxTex1[v].y, 0), Vec(0.25f, -0.75f, 0));
  EXPECT_TRUE(found) << "(0.25, 0.75) of the file ends as (0.25, -0.75)";
  EXPECT_TRUE(Near(t.vtxNrm[0], Vec(0, 0, 1)));
  EXPECT_EQ(o.parts.count, 3);
}

TEST_F(Dae, NodesPlaceInstancesAndMirroringKeepsTheFacing) {
  std::string mats = Lib("materials", "<material id=\"m0\" name=\"Red\"/><material id=\"m1\" name=\"Blue\"/>");
  std::string bind = "<bind_material><technique_common><instance_material symbol=\"sym\" target=\"#m1\"/>"
                     "</technique_common></bind_material>";
  std::string nodes = "<node><translate>10 0 0</translate><instance_geometry url=\"#g\">" + bind +
                      "</instance_geometry></node>"
                      "<node><translate>0 10 0</translate><instance_geometry url=\"#g\"/></node>"
                      "<node><scale>-1 1 1</scale><instance_geometry url=\"#g\"/></node>";
  write("d.dae", Doc(mats + Lib("geometries", Geo("g", OneTriangle, Tri("g", "0 1 2", "sym"))) + Scene(nodes)));
  Outputs o;
  ASSERT_TRUE(o.import(name("d.dae")));
  ASSERT_EQ(o.mesh.parts.count, 3);
  ASSERT_EQ(o.mats.count, 2) << "every document material";
  // The value is the index of m1 in the document's material list. The same geometry appears three
  // times and each instance gets its own part, so the binding of the first instance must not leak
  // into the others.
  EXPECT_EQ(o.parts[0], 1);
  EXPECT_EQ(o.parts[1], -1) << "no binding for the symbol";
  Box b0, b1;
  o.mesh.parts[0].base.getBox(b0);
  o.mesh.parts[1].base.getBox(b1);
  EXPECT_TRUE(Near(b0.min, Vec(10, 0, 0)));
  EXPECT_TRUE(Near(b1.min, Vec(0, 10, 0)));
  // In the third part x is negated, which by itself would turn the normal to -z. The corner order
  // must be reversed along with it for z to stay positive.
  for (int p = 0; p < 3; p++) EXPECT_GT(FaceNormal(o.mesh.parts[p].base, 0).z, 0) << "part " << p;
}

TEST_F(Dae, SkinsBindWeightsJointsAndRigidNodes) {
  // Joints A, B, C (sids) under a mirrored node; every vertex has weights 0.5, 0.3, 0.2 on
  // joints 1, 2, 0. The inverse bind matrices all mirror x.
  std::string mirror = "-1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
  std::string skin =
      "<controller id=\"c\"><skin source=\"#g\">" + NameSrc("jn", "a B c") +
      Src("ib", mirror + mirror + mirror, 16) + Src("w", "0.5 0.3 0.2", 1) +
      "<joints><input semantic=\"JOINT\" source=\"#jn\"/><input semantic=\"INV_BIND_MATRIX\" source=\"#ib\"/></joints>"
      "<vertex_weights><input semantic=\"JOINT\" source=\"#jn\" offset=\"0\"/>"
      "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>3 3 3</vcount>"
      "<v>1 0 2 1 0 2  1 0 2 1 0 2  1 0 2 1 0 2</v></vertex_weights></skin></controller>";
  std::string nodes =
      "<node id=\"Arm\" name=\"Arm\"><node id=\"A\" sid=\"A\" name=\"A\" type=\"JOINT\"/>"
      "<node id=\"B\" sid=\"b\" name=\"B\" type=\"JOINT\"/><node id=\"C\" sid=\"C\" name=\"C\" type=\"JOINT\"/></node>"
      "<node><scale>-1 1 1</scale><instance_controller url=\"#c\"/></node>"
      "<node id=\"Hand\" name=\"Hand\" type=\"JOINT\"><node><instance_geometry url=\"#r\"/></node></node>";
  write("d.dae", Doc(Lib("geometries", Geo("g", OneTriangle, Tri("g", "0 1 2")) +
                                         Geo("r", OneTriangle, Tri("r", "0 1 2"))) +
                     Lib("controllers", skin) + Scene(nodes)));
  Outputs o;
  ASSERT_TRUE(o.import(name("d.dae")));
  ASSERT_EQ(o.skel.bones.count, 4);
  ASSERT_EQ(o.mesh.parts.count, 2);

  const MeshBase& s = o.mesh.parts[0].base;
  ASSERT_TRUE(s.vtxBone && s.vtxBlend);
  for (int v = 0; v < s.vtxs; v++) {
    // Only the two strongest weights of a vertex are kept, 0.5 and 0.3, and they are scaled to a
    // sum of 1: 0.5 / 0.8 = 0.625 for the first bone, the rest for the second. The order in which
    // the file lists the joints does not decide which ones survive.
    EXPECT_EQ(s.vtxBone[v].x, 2) << "joint B: bone 1, + 1";
    EXPECT_EQ(s.vtxBone[v].y, 3) << "joint C: bone 2, + 1";
    EXPECT_FLOAT_EQ(s.vtxBlend[v], 0.625f);
  }
  // Deformed by the mirroring matrices; the mirrored node turns the winding back: the file's.
  EXPECT_LT(FaceNormal(s, 0).z, 0);
  Box box;
  s.getBox(box);
  // The inverse bind matrices move x = 1 to -1. If the scale of the instancing node were applied
  // to the positions too, x would return to 1 and the box would start at 0, so that node affects
  // the winding only.
  EXPECT_TRUE(Near(box.min, Vec(-1, 0, 0)));

  const MeshBase& r = o.mesh.parts[1].base;
  ASSERT_TRUE(r.vtxBone && r.vtxBlend);
  for (int v = 0; v < r.vtxs; v++) {
    EXPECT_EQ(r.vtxBone[v].x, 4) << "the nearest bone node, Hand";
    EXPECT_EQ(r.vtxBlend[v], 1);
  }
  EXPECT_EQ(Text(ImportCheck(name("d.dae"), &o.mesh, &o.skel, nullptr, &o.mats, &o.parts)), "");
}

TEST_F(Dae, MaterialsFromEffectsAndImages) {
  std::string effects =
      "<effect id=\"fx\"><profile_COMMON>"
      "<newparam sid=\"surf\"><surface><init_from>img</init_from></surface></newparam>"
      "<newparam sid=\"samp\"><sampler2D><source>surf</source></sampler2D></newparam>"
      "<technique><phong><diffuse><texture texture=\"samp\"/></diffuse><specular><color>1 0 0 1</color></specular></phong>"
      "<extra><technique profile=\"FCOLLADA\"><spec_level><float>0.4</float></spec_level></technique></extra>"
      "</technique></profile_COMMON>"
      "<extra><technique profile=\"MAX3D\"><double_sided>1</double_sided></technique></extra></effect>";
  write("wood.png", "not read");
  write("d.dae", Doc(Lib("images", "<image id=\"img\"><init_from>wood.png</init_from></image>") +
                     Lib("effects", effects) +
                     Lib("materials", "<material id=\"m\" name=\"Wood\"><instance_effect url=\"#fx\"/></material>"
                                      "<material id=\"n\" name=\"Loose\"/>")));
  Outputs o;
  ASSERT_TRUE(ImportDAE(name("d.dae"), nullptr, nullptr, nullptr, &o.mats, &o.parts));
  ASSERT_EQ(o.mats.count, 2);
  const ImportMaterial& m = o.mats[0];
  EXPECT_EQ(Text(m.name), "Wood");
  // The file's specular color is pure red with a level of 0.4, but the material gets 0.4 in every
  // channel: the level survives and the hue does not.
  EXPECT_TRUE(Near(m.specularColor, Vec(0.4f, 0.4f, 0.4f)));
  EXPECT_EQ(m.cull, 0) << "double-sided";
  // The document gives a bare file name, and the material gets the full name of the file beside
  // the document.
  EXPECT_EQ(Text(m.textures[0]), Text(name("wood.png")));
  EXPECT_EQ(Text(o.mats[1].name), "") << "no effect: the defaults";
  EXPECT_EQ(o.parts.count, 0) << "no mesh output, no part materials";
}

// ---------------------------------------------------------------------------------------------
// The import entry

TEST_F(Dae, EntryConvertsUnitsAndUpAxis) {
  std::string body = Lib("geometries", Geo("g", "0 0 0  0 1 0  0 0 1", Tri("g", "0 1 2"))) +
                     Scene("<node id=\"B\" name=\"B\" type=\"JOINT\"><translate>1 2 3</translate>"
                           "<instance_geometry url=\"#g\"/></node>") +
                     Lib("animations", Anim("B/translation", "0 1", "1 2 3 1 2 13", 3));
  struct Case {
    const char* asset;
    Vec first;  // the node's position (1, 2, 3) and the first vertex after the import
    float unit;
  } cases[] = {
      {"<up_axis>Y_UP</up_axis>", Vec(1, 2, 3), 1},
      {"<up_axis>X_UP</up_axis>", Vec(1, 2, 3), 1},
      {"", Vec(-1, 3, -2), 1},
      {"<up_axis>Z_UP</up_axis>", Vec(-1, 3, -2), 1},
      {"<unit meter=\"0.01\"/><up_axis>Y_UP</up_axis>", Vec(0.01f, 0.02f, 0.03f), 0.01f},
      {"<unit meter=\"1\"/><up_axis>Y_UP</up_axis>", Vec(1, 2, 3), 1},
      {"<unit meter=\"0.0001\"/><up_axis>Y_UP</up_axis>", Vec(1, 2, 3), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asset);
    write("d.dae", Doc(body, c.asset));
    Outputs o;
    ASSERT_TRUE(o.import(name("d.dae")));
    ASSERT_EQ(o.mesh.parts.count, 1);
    bool found = false;
    const MeshBase& b = o.mesh.parts[0].base;
    for (int v = 0; v < b.vtxs; v++) found |= Near(b.vtxPos[v], c.first);
    EXPECT_TRUE(found) << Show(b.vtxPos[0]);
    EXPECT_TRUE(Near(o.skel.bones[0].pos, c.first));
    // The key moves the node from z = 3 to z = 13, so the offset is 10 units long. Its direction
    // depends on the up axis and the bone's frame, and comparing the length avoids both.
    EXPECT_NEAR(o.anim.bones[0].keys.poss[1].pos.length(), 10 * c.unit, 1e-4f);

    // The animation without a skeleton output: built and scaled, not turned.
    Animation alone;
    ASSERT_TRUE(ImportDAE(name("d.dae"), nullptr, nullptr, &alone, nullptr, nullptr));
    EXPECT_TRUE(Near(alone.bones[0].keys.poss[1].pos, Vec(0, 0, 10 * c.unit)));
  }
}

TEST_F(Dae, EntryResultsForRootsAndEmptyFiles) {
  Outputs o;
  EXPECT_FALSE(o.import(name("missing.dae")));
  // COLLADA is present but one level too deep, since only top-level elements are looked at.
  write("x.dae", "<?xml version=\"1.0\"?><other><COLLADA/></other>");
  EXPECT_FALSE(o.import(name("x.dae"))) << "no COLLADA element at the top level";

  write("lower.dae", "<?xml version=\"1.0\"?><collada><asset><up_axis>Y_UP</up_axis></asset>" +
                         Lib("geometries", Geo("g", OneTriangle, Tri("g", "0 1 2"))) +
                         Scene("<node><instance_geometry url=\"#g\"/></node>") + "</collada>");
  ASSERT_TRUE(o.import(name("lower.dae")));
  EXPECT_EQ(o.mesh.parts.count, 1);

  // The same Outputs object still holds the mesh of the import before. The checks for zero parts
  // and an empty box therefore also show that an import clears what an earlier one left behind.
  write("joints.dae", Doc(Scene("<node id=\"a\" name=\"a\" type=\"JOINT\"><translate>0 1 0</translate>"
                                "<node id=\"b\" name=\"b\" type=\"JOINT\"/></node>")));
  ASSERT_TRUE(o.import(name("joints.dae")));
  EXPECT_EQ(o.skel.bones.count, 2);
  EXPECT_EQ(o.mesh.parts.count, 0);
  EXPECT_TRUE(Near(o.mesh.box.min, Vec(0, 0, 0)) && Near(o.mesh.box.max, Vec(0, 0, 0)));
  EXPECT_FALSE(o.anim.is());

  // Through the dispatch: no animation data leaves the list empty.
  _Memc<ImportAnimation> anims;
  ASSERT_TRUE(Import(name("joints.dae"), nullptr, nullptr, &anims, nullptr, nullptr));
  EXPECT_EQ(anims.count, 0);
}

TEST_F(Dae, LimitsOfBonesAndNesting) {
  std::string many;
  for (int i = 0; i < 300; i++)
    many += "<node id=\"j" + std::to_string(i) + "\" name=\"j" + std::to_string(i) + "\" sid=\"j" +
            std::to_string(i) + "\" type=\"JOINT\"/>";
  // The first joint of the skin, j299, lies past the bone limit, so the vertex using it refers to
  // a joint without a bone. j254 is the last node that gets one. The import must still give
  // outputs that pass the check.
  std::string skin = "<controller id=\"c\"><skin source=\"#g\">" + NameSrc("jn", "j299 j254 j0") +
                     Src("w", "1", 1) +
                     "<joints><input semantic=\"JOINT\" source=\"#jn\"/></joints>"
                     "<vertex_weights><input semantic=\"JOINT\" source=\"#jn\" offset=\"0\"/>"
                     "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>1 1 1</vcount>"
                     "<v>0 0 1 0 2 0</v></vertex_weights></skin></controller>";
  write("many.dae", Doc(Lib("geometries", Geo("g", OneTriangle, Tri("g", "0 1 2"))) + Lib("controllers", skin) +
                        Scene("<node>" + many + "</node><node><instance_controller url=\"#c\"/></node>")));
  Outputs o;
  ASSERT_TRUE(o.import(name("many.dae")));
  EXPECT_EQ(o.skel.bones.count, 255) << "bone nodes past the 255th get no bone";
  EXPECT_STREQ(o.skel.bones[254].name, "j254");
  EXPECT_EQ(Text(ImportCheck(name("many.dae"), &o.mesh, &o.skel, nullptr, &o.mats, &o.parts)), "");

  // Too many bones are tolerated by leaving some out, but nesting that is too deep fails the whole
  // import. 300 levels exceed the limit for nodes as well as for animations; the tests do not pin
  // down the exact limit.
  std::string deep;
  for (int i = 0; i < 300; i++) deep += "<node>";
  for (int i = 0; i < 300; i++) deep += "</node>";
  write("deep.dae", Doc(Scene(deep)));
  EXPECT_FALSE(o.import(name("deep.dae")));
  std::string nested;
  for (int i = 0; i < 300; i++) nested += "<animation>";
  for (int i = 0; i < 300; i++) nested += "</animation>";
  write("nested.dae", Doc(Lib("animations", nested)));
  EXPECT_FALSE(o.import(name("nested.dae")));
}

TEST_F(Dae, DamagedDocumentsFailCleanlyOrImportValid) {
  // Each part of the skin is wrong in its own way: one matrix for two joints, counts that ask for
  // far more pairs than there are and whose sum overflows 32 bits, and indexes such as 5 and -3
  // outside their lists. The geometry and the animation below add a negative offset, a vertex
  // index of 99 and a time that is not a number.
  std::string skin = "<controller id=\"c\"><skin source=\"#g\">" + NameSrc("jn", "a b") + Src("w", "0.7 0.3", 1) +
                     Src("ib", "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", 16) +
                     "<joints><input semantic=\"JOINT\" source=\"#jn\"/><input semantic=\"INV_BIND_MATRIX\" "
                     "source=\"#ib\"/></joints><vertex_weights><input semantic=\"JOINT\" source=\"#jn\" offset=\"0\"/>"
                     "<input semantic=\"WEIGHT\" source=\"#w\" offset=\"1\"/><vcount>2 9 2147483647</vcount>"
                     "<v>0 0 1 1 0 0 1 1 5 0 -3</v></vertex_weights></skin></controller>";
  std::string poly = "<polylist><input semantic=\"VERTEX\" source=\"#g-v\" offset=\"0\"/><input semantic=\"NORMAL\" "
                     "source=\"#g-v\" offset=\"-7\"/><vcount>3 2147483647 4</vcount><p>0 1 2 9 -1 1</p></polylist>";
  std::string text = Doc(Lib("geometries", Geo("g", OneTriangle, poly + Tri("g", "0 1 2 2 1 99"))) +
                         Lib("controllers", skin) +
                         Scene("<node id=\"a\" sid=\"a\" type=\"JOINT\"><node id=\"b\" sid=\"b\" type=\"JOINT\">"
                               "<instance_controller url=\"#c\"/></node></node>") +
                         Lib("animations", Anim("a/matrix", "0 1 nan", "1 2 3", 12)));
  // The full text tests the bad values and the cuts test broken structure. 60 characters end
  // inside the COLLADA start tag, and leaving off 20 ends inside the closing tag of the last
  // library. Either outcome is accepted, a refusal or an import that passes the check; which one
  // it is does not matter here.
  for (size_t cut : {text.size(), text.size() / 3, text.size() / 2, text.size() - 20, size_t(60)}) {
    SCOPED_TRACE(cut);
    write("d.dae", text.substr(0, cut));
    Outputs o;
    if (!o.import(name("d.dae"))) continue;
    EXPECT_EQ(Text(ImportCheck(name("d.dae"), &o.mesh, &o.skel, nullptr, &o.mats, &o.parts)), "");
  }
}

// ---------------------------------------------------------------------------------------------
// The sample package

TEST(DaeSamples, EveryColladaFileImportsValid) {
  REQUIRE_SAMPLES();
  std::vector<std::string> files = SampleFiles("dae");
  // This file is a COLLADA document with another extension, so the search by extension does not
  // find it and it is added by its path.
  for (const std::string& f : SamplePackageFiles())
    if (f.find("/Collada/AsXML.xml") != std::string::npos) files.push_back(f);
  // The exact count also keeps the test from passing with an empty list, where the loop would
  // check nothing.
  EXPECT_EQ(files.size(), 26u);
  int skinned = 0, animated = 0;
  for (const std::string& path : files) {
    SCOPED_TRACE(path);
    Str n = EngineName(path);
    Outputs o;
    ASSERT_TRUE(o.import(n));
    EXPECT_EQ(Text(ImportCheck(n, &o.mesh, &o.skel, nullptr, &o.mats, &o.parts)), "");
    std::string text = FileText(path);
    // The raw text serves as a second opinion, independent of the importer: a document that
    // contains a controller must yield bones and at least one part with weights. The leading
    // bracket keeps library_controllers from matching, so an empty library does not count.
    if (text.find("<controller") != std::string::npos) {
      skinned++;
      EXPECT_GT(o.skel.bones.count, 0);
      bool weights = false;
      for (int p = 0; p < o.mesh.parts.count; p++) weights |= o.mesh.parts[p].base.vtxBlend != nullptr;
      EXPECT_TRUE(weights);
    }
    if (text.find("<animation") != std::string::npos) {
      animated++;
      EXPECT_GT(o.anim.length, 0);
    }
  }
  EXPECT_EQ(skinned, 2);
  EXPECT_EQ(animated, 3);
}
