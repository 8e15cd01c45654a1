/*
 * Runs the engine's Import on small files written by each test and checks which outputs are
 * filled, emptied or refused. The first tests cover the choice of reader by extension and OBJ
 * geometry; later ones save skeletons, animations, meshes and materials with the engine itself and
 * read them back. Outputs bundles the results other than the mesh, and its dirty() plants
 * leftovers so that a call that forgets to empty a list is caught. The last test drives the XML
 * reader directly.
 */
#include <string>

#include "engine/core/xml.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/import/import.h"
#include "engine/mesh/mesh.h"
#include "import_fixture.h"

using namespace OE;

using Dispatch = ImportFiles;

namespace {

struct Outputs {
  Skeleton skel;
  _Memc<ImportAnimation> anims;
  _Memc<ImportMaterial> mats;
  _Memc<Int> parts;

  // Leftovers of an earlier import, which every call must empty.
  void dirty() {
    skel.setBones(2);
    anims.addNew()->name = u"old";
    mats.addNew();
    parts.add(7);
  }
  Bool import(const Str& name, Bool withAnims = true) {
    // The mesh is null here, so these calls also show that a reader works without a place for
    // geometry.
    return Import(name, nullptr, &skel, withAnims ? &anims : nullptr, &mats, &parts);
  }
  void expectEmpty() const {
    EXPECT_EQ(skel.bones.count, 0);
    EXPECT_EQ(anims.count, 0);
    EXPECT_EQ(mats.count, 0);
    EXPECT_EQ(parts.count, 0);
  }
};

// One root joint with three rotation channels and no MOTION block, so it yields a skeleton of one
// bone and no animation.
const char* SmallBvh =
    "HIERARCHY\nROOT a\n{\nOFFSET 0 0 0\nCHANNELS 3 Xrotation Yrotation Zrotation\n"
    "End Site\n{\nOFFSET 0 1 0\n}\n}\n";

}  // namespace

TEST_F(Dispatch, ExtensionsChooseTheReader) {
  write("tri.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  // The folder name holds a dot, so a search for the last dot over the whole path would take
  // "2/model" for an extension.
  mkdir((dir / "v1.2").c_str(), 0755);
  write("v1.2/model", "v 0 0 0\n");
  write("walk.bvh", SmallBvh);
  struct Case {
    std::string file;
    bool result;
    int parts;  // part-material entries: the OBJ reader ran
  } cases[] = {
      {"tri.obj", true, 1},
      {"TRI.OBJ", true, 1},       // extension without case; the file found without case
      {"v1.2/model", false, 0},   // the last dot lies in a folder name: no extension
      {"tri", false, 0},
      {"tri.unknown", false, 0},
      {"missing.obj", false, 0},
      {"walk.bvh", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Outputs o;
    o.dirty();
    EXPECT_EQ(o.import(name(c.file)), c.result);
    EXPECT_EQ(o.parts.count, c.parts);
    // Successful cases are left out because they fill something: walk.bvh, for one, leaves a bone
    // in the skeleton.
    if (!c.result) o.expectEmpty();
  }
}

TEST_F(Dispatch, GeometryFillsTheMesh) {
  write("m.mtl", "newmtl red\nKd 1 0 0\n");
  // Two triangles in two parts: the first uses red, material 0 of the library, the second uses x,
  // which the library does not define and which therefore maps to -1.
  write("two.obj", "mtllib m.mtl\nv 1 2 3\nv 4 2 3\nv 1 5 3\nv 1 2 9\nusemtl red\nf 1 2 3\ng b\nusemtl x\nf 1 2 4\n");
  Mesh mesh;
  _Memc<ImportMaterial> mats;
  _Memc<Int> partMats;
  ASSERT_TRUE(Import(name("two.obj"), &mesh, nullptr, nullptr, &mats, &partMats));
  ASSERT_EQ(mesh.parts.count, 2);
  EXPECT_EQ(partMats.count, 2);
  EXPECT_EQ(partMats[0], 0);
  EXPECT_EQ(partMats[1], -1);
  // The x values 1 to 4 become -4 to -1, so minimum and maximum trade places; y and z keep their
  // ranges 2 to 5 and 3 to 9.
  EXPECT_TRUE(Near(mesh.box.min, Vec(-4, 2, 3)));  // mirrored in X, the box set last
  EXPECT_TRUE(Near(mesh.box.max, Vec(-1, 5, 9)));
  EXPECT_EQ(Text(ImportCheck(name("two.obj"), &mesh, nullptr, nullptr, &mats, &partMats)), "")
      << Text(ImportDescribe(&mesh, nullptr, nullptr, &mats, &partMats));

  // No part-material list: the mesh and the materials are still filled; a failed import
  // empties the mesh.
  ASSERT_TRUE(Import(name("two.obj"), &mesh, nullptr, nullptr, &mats, nullptr));
  EXPECT_EQ(mesh.parts.count, 2);
  EXPECT_EQ(mats.count, 1);
  // Coordinates beyond the float range are damage: refused, the mesh left empty.
  write("inf.obj", "v 1e39 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\n");
  // Filled again first, so that the zero part count after the refused file proves the mesh was
  // emptied.
  ASSERT_TRUE(Import(name("two.obj"), &mesh, nullptr, nullptr, &mats, nullptr));
  EXPECT_FALSE(Import(name("inf.obj"), &mesh, nullptr, nullptr, &mats, nullptr));
  EXPECT_EQ(mesh.parts.count, 0);
  EXPECT_FALSE(Import(name("two.unknown"), &mesh, nullptr, nullptr, &mats, nullptr));
  EXPECT_EQ(mesh.parts.count, 0);
  EXPECT_EQ(mats.count, 0);
}

TEST_F(Dispatch, EngineFilesAndNaming) {
  // A skeleton and an animation written by the engine come back through the dispatch.
  Skeleton s;
  s.setBones(3);
  ASSERT_TRUE(s.save(name("body.skel")));
  Animation a;
  a.setBones(1);
  a.bones[0].setName("root");
  a.bones[0].keys.poss.setCount(1);
  a.bones[0].keys.poss[0].time = 0;
  a.setLength(2, false);
  ASSERT_TRUE(a.save(name("Walk Fast.anim")));

  Mesh box;
  box.create(1);
  box.parts[0].base.createBox(Box(Vec(0, 0, 0), Vec(1, 2, 3)));
  box.setBox();
  ASSERT_TRUE(box.save(name("box.mesh")));
  Mesh mesh;
  ASSERT_TRUE(Import(name("box.mesh"), &mesh, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(mesh.parts.count, 1);
  EXPECT_EQ(mesh.box.max.y, 2);
  EXPECT_FALSE(Import(name("box.mesh"), nullptr, nullptr, nullptr, nullptr, nullptr));

  Outputs o;
  o.dirty();
  ASSERT_TRUE(o.import(name("body.skel")));
  EXPECT_EQ(o.skel.bones.count, 3);
  EXPECT_EQ(o.anims.count, 0);
  EXPECT_EQ(o.mats.count, 0);

  o.dirty();
  ASSERT_TRUE(o.import(name("Walk Fast.anim")));
  ASSERT_EQ(o.anims.count, 1);
  EXPECT_EQ(Text(o.anims[0].name), "Walk Fast");
  EXPECT_EQ(o.anims[0].animation.length, 2);
  // dirty() had set two bones, so zero shows that an animation file also clears the skeleton.
  EXPECT_EQ(o.skel.bones.count, 0);

  // A skeleton file whose parents form a cycle is refused.
  Skeleton cycle;
  // Each bone names the other as its parent, so a walk towards the root would never end.
  cycle.setBones(2);
  cycle.bones[0].parent = 1;
  cycle.bones[1].parent = 0;
  ASSERT_TRUE(cycle.save(name("cycle.skel")));
  EXPECT_FALSE(o.import(name("cycle.skel")));
  EXPECT_EQ(o.skel.bones.count, 0);

  // An engine file whose output is not given: false.
  EXPECT_FALSE(o.import(name("Walk Fast.anim"), false));
  EXPECT_FALSE(Import(name("body.skel"), nullptr, nullptr, nullptr, nullptr, nullptr));

  // One-animation formats: the element is named after the file when it holds motion, and the
  // list stays empty when it does not.
  write("still.bvh", SmallBvh);
  // Two frames of 0.5 s give a length of 1 s: each frame counts for its full time, not just the
  // gap between the two.
  write("moving.bvh", std::string(SmallBvh) + "MOTION\nFrames: 2\nFrame Time: 0.5\n0 0 0\n0 90 0\n");
  ASSERT_TRUE(o.import(name("still.bvh")));
  EXPECT_EQ(o.anims.count, 0);
  EXPECT_EQ(o.skel.bones.count, 1);
  ASSERT_TRUE(o.import(name("moving.bvh")));
  ASSERT_EQ(o.anims.count, 1);
  EXPECT_EQ(Text(o.anims[0].name), "moving");
  EXPECT_NEAR(o.anims[0].animation.length, 1, 1e-6f);
  // Unlike the .anim file above, a BVH still has a skeleton to deliver, so a missing animation
  // list does not make it fail.
  ASSERT_TRUE(o.import(name("moving.bvh"), false)) << "the animation list is optional";
  EXPECT_EQ(o.skel.bones.count, 1);
}

TEST_F(Dispatch, MaterialFileBecomesOneImportMaterial) {
  LoadMaterialEnums();
  Image img;
  img.createSoft(4, 2, IMAGE_L8);
  ASSERT_TRUE(img.save(name("wood.gfx")));
  ASSERT_TRUE(img.save(name("wood.n.gfx")));
  ASSERT_TRUE(img.save(name("detail.gfx")));
  {
    // The block destroys m before the caches are emptied at the end of the test.
    Material m;
    m.reset();
    m.color = Vec4(0.1f, 0.2f, 0.3f, 0.4f);
    m.lightMapColor = Vec(0.5f, 0.6f, 0.7f);
    m.specular = 0.8f;
    m.cull = false;
    m.technique = 1;
    m.base0.require(name("wood.gfx"));
    m.base1.require(name("wood.n.gfx"));
    m.detailMap.require(name("detail.gfx"));
    m.validate();
    ASSERT_TRUE(m.save(name("Bark.mtrl")));
  }
  Outputs o;
  o.dirty();
  ASSERT_TRUE(o.import(name("Bark.mtrl")));
  ASSERT_EQ(o.mats.count, 1);
  const ImportMaterial& im = o.mats[0];
  EXPECT_EQ(Text(im.name), "Bark");
  EXPECT_EQ(im.color.x, 0.1f);
  EXPECT_EQ(im.color.w, 0.4f);
  EXPECT_TRUE(Near(im.lightColor, Vec(0.5f, 0.6f, 0.7f)));
  // The material holds a single specular number, which is spread over the three colour channels.
  EXPECT_TRUE(Near(im.specularColor, Vec(0.8f, 0.8f, 0.8f)));
  EXPECT_EQ(im.cull, 0);
  EXPECT_EQ(im.technique, 1u);
  // Only the file name is searched for, so the folder part of the stored path does not matter.
  // base0 lands in slot 0 and base1 in slot 5.
  EXPECT_NE(Text(im.textures[0]).find("wood.gfx"), std::string::npos) << Text(im.textures[0]);
  EXPECT_NE(Text(im.textures[5]).find("wood.n.gfx"), std::string::npos) << Text(im.textures[5]);
  for (int t : {1, 2, 3, 4, 6, 7}) EXPECT_EQ(im.textures[t].length, 0) << "slot " << t << ": detail dropped";
  EXPECT_EQ(o.anims.count, 0);
  MaterialCache.del();
  Images.del();
}

TEST_F(Dispatch, XmlNamesMatchWithoutCaseAndUnreadElementsAreSkipped) {
  write("m.xml",
        "<Root mesh=\"attr\"><MESH><sub><mesh/><x/></sub></MESH><skipped><mesh>1 2</mesh></skipped>"
        "<After/></Root>");
  XmlReader r;
  ASSERT_TRUE(r.open(name("m.xml")));
  // The first call enters the document so that next() can reach Root; the second enters Root
  // itself, whose attribute and children the loop then visits.
  r.enterElement();
  ASSERT_TRUE(r.next());
  ASSERT_EQ(r.kind, XML_ELEMENT);
  r.enterElement();
  std::string seen;
  while (r.next()) {
    // The attribute named like the wanted element is not taken for it: kind first.
    if (r.kind == XML_ELEMENT && r.nameIs(u"mesh")) {
      seen += "[mesh]";
      r.enterElement();
      while (r.next()) seen += r.kind == XML_ELEMENT ? "<" + Text(r.file.text) + ">" : "";
    } else if (r.kind == XML_ELEMENT) {
      seen += Text(r.file.text) + " ";  // not entered: skipped whole
    } else if (r.kind == XML_ATTRIBUTE && r.nameIs(u"MESH")) {
      seen += "attr=" + Text(r.value) + " ";
    }
  }
  // The mesh inside skipped would have added a second [mesh] if unentered elements were not passed
  // over whole.
  EXPECT_EQ(seen, "attr=attr [mesh]<sub>skipped After ");
}
