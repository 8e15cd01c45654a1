// Opening files by extension, storing saved resources back into the caches that hold them,
// reloading an object template, where generated files go, and a mesh made ready for saving.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "editor/assets/data_browser.h"
#include "editor/frame/open_file.h"
#include "editor/world/object_properties.h"
#include "tests/engine/core/text_helpers.h"
#include "editor/world/world_editor.h"
#include "engine/core/file_system.h"
#include "engine/graphics/material.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/object.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/app/display_fixture.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/support/wait_for.h"
#include "platform/os/utf.h"
#include "engine/core/file_name.h"

using namespace OE;
using namespace OE::Edit;

TEST_F(EditorTest, FilesOpenInTheEditorOfTheirExtension) {
  TempFolder dir;
  const std::string objFile = dir / "Tree.obj";
  Object tree;
  ASSERT_TRUE(tree.save(EngineName(objFile)));
  const struct {
    std::string name;
    Int mode;            // afterwards; -2 unchanged
    Int modelMode = -2;  // the model editor's mode afterwards; -2 not checked
  } cases[] = {
      {"Folder/A.GFX", 0},
      {"b.Pak", 0},
      {"c.font", 0},
      {"Code/a.ov", 4},  // missing: the code editor says so
      {"p.OVPROJ", 4},
      {"s.txds", -2},
      {"s.gstl", -2},
      {"Gui/g.Gobj", 3},
      {"m.MTRL", -2},
      // The model editor: each open switches to its own mode, also when the file is missing.
      {"a.mesh", 1, 0},
      {"a.MSHG", 1, 0},
      {"a.skel", 1, 1},
      {"a.Anim", 1, 2},
      {"a.phys", 1, 3},
      {"a.particle", 1, 4},
      {objFile, -2, -1},  // an object without pieces opens nothing
      {"Missing.OBJ", 1, 0},  // imported
      {"Worlds/Savanna.world", 2},  // no world folder: an unsaved world
      {"lion.3DS", 1, 0},
      {"world", -2},
      {"notes.txt", -2},
      {"", -2},
  };
  for (const auto& c : cases) {
    SetMode(-1);
    ModelEditor.setMode(-1);
    OpenFile(EngineName(c.name), false);
    EXPECT_EQ(CurrentMode(), c.mode == -2 ? -1 : c.mode) << c.name;
    if (c.modelMode != -2) { EXPECT_EQ(ModelEditor.mode, c.modelMode) << c.name; }
    if (c.mode == 2) {
      EXPECT_TRUE(WorldEdit.worldFolder.length == 0) << c.name;
      EXPECT_NE(OS::Utf16ToUtf8(FileNamePart(WorldEdit.tempFolder).data).rfind("World Editor Temp ", 0),
                std::string::npos) << c.name;
      WorldEdit.del();
    }
  }
  // The browser goes to the file's folder and selects it, with the effects of a mode switch.
  SetMode(1);
  OpenFile(EngineName(dir.path + "/Tree.obj.gfx"), false);
  EXPECT_FALSE(DataBrowser.region.hidden);
  EXPECT_TRUE(ModelEditor.custom.hidden);
  EXPECT_EQ(OS::Utf16ToUtf8(DataBrowser.folder.data), dir.path);
  EXPECT_EQ(OS::Utf16ToUtf8(DataBrowser.folderLine.text.data), dir.path);
  ASSERT_EQ(DataBrowser.files[0].count, 1);
  EXPECT_EQ(OS::Utf16ToUtf8(DataBrowser.files[0][0].name.data), "Tree.obj");

  // The style windows load their files once installed, and come up (also when the file does
  // not load).
  std::vector<Byte> txds = {'T', 'X', 'D', 'S', 3, 1, 77, 0, 10, 20, 30, 40};
  for (float f : {1.0f, -1.0f, 0.1f, 0.2f, 0.3f, 1.5f}) {
    const Byte* p = reinterpret_cast<const Byte*>(&f);
    txds.insert(txds.end(), p, p + 4);
  }
  txds.insert(txds.end(), {0, 0, 0, 0});
  WriteBytes(dir / "Style.TXDS", txds);
  TextStylePropWin text;
  GuiStylePropWin gui;
  text.create(Rect(-0.3f, -0.3f, 0.3f, 0.3f), u"Text");
  gui.create(Rect(-0.3f, -0.3f, 0.3f, 0.3f), u"Gui");
  text.hide();
  gui.hide();
  TextStyleWindow = &text;
  GuiStyleWindow = &gui;
  OpenFile(EngineName(dir / "Style.TXDS"), false);
  OpenFile(EngineName(dir / "Skin.gstl"), false);
  EXPECT_EQ(text.style.shadow, 77);
  EXPECT_EQ(text.style.color.b, 30);
  EXPECT_FALSE(text.hidden);
  EXPECT_FALSE(gui.hidden);
  TextStyleWindow = nullptr;
  GuiStyleWindow = nullptr;
}

// Files of no editor go to the system's opener, which gets the name as one argument whatever
// it holds.
TEST_F(EditorTest, OtherFilesReachTheShellOnlyWhenAsked) {
  TempFolder dir;
  const std::string log = dir / "log.txt";
  const std::string script = "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> '" + log + "'\n";
  WriteBytes(dir / "xdg-open", std::vector<Byte>(script.begin(), script.end()));
  chmod((dir / "xdg-open").c_str(), 0755);
  const std::string oldPath = getenv("PATH");
  setenv("PATH", (dir.path + ":" + oldPath).c_str(), 1);
  const std::string odd = dir / "it's \"odd\"; rm -rf x $(y).txt";
  const std::string dotless = dir / "world";
  OpenFile(EngineName(odd), false);
  OpenFile(EngineName(dotless), false);
  OpenFile(EngineName(odd), true);
  OpenFile(EngineName(dotless), true);
  std::string got;
  TestSupport::WaitFor([&] {
    const std::vector<Byte> bytes = ReadBytes(log);
    got.assign(bytes.begin(), bytes.end());
    return std::count(got.begin(), got.end(), '\n') >= 2;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<Byte> bytes = ReadBytes(log);
  got.assign(bytes.begin(), bytes.end());
  // The two openers run at once: either order.
  const std::string a = "1|" + odd + "\n", b = "1|" + dotless + "\n";
  EXPECT_TRUE(got == a + b || got == b + a) << got;
  setenv("PATH", oldPath.c_str(), 1);
}

namespace {

// The caches of the store-back with files written by the engine's savers, on a display.
class StoreBack : public DisplayTest {
 protected:
  TempFolder dir;

  void SetUp() override {
    DisplayTest::SetUp();
    if (HasFatalFailure()) return;
    D3DDevice = watch->real;  // shaders are made on the real device
  }
  void TearDown() override {
    ClearObjectCache();
    ClearMeshCache();
    ClearMaterialCache();
    ClearAnimCaches();
    ClearPhysBodyCache();
    WorldEdit.reset();
    DisplayTest::TearDown();
  }
  Str name(const char* file) { return EngineName(dir / file); }
};

void Boxes(Mesh& m, Int parts) {
  m.create(parts);
  for (Int i = 0; i < parts; i++) m.parts[i].base.createBox(OE::Box(Vec(0, 0, 0), Vec(1, 1, 1) * float(i + 1)));
  m.setRender();
  m.setBox();
}

}  // namespace

TEST_F(StoreBack, HeldResourcesTakeTheSavedDataInPlace) {
  Mesh mesh;
  Boxes(mesh, 1);
  ASSERT_TRUE(mesh.save(name("a.mesh")));
  Material mat;
  mat.color = Vec4(1, 0, 0, 1);
  ASSERT_TRUE(mat.save(name("a.mtrl")));
  Skeleton skel;
  skel.setBones(1);
  ASSERT_TRUE(skel.save(name("a.skel")));
  PhysBody body;
  body.density = 2;
  ASSERT_TRUE(body.save(name("a.phys")));

  // An object holding all four.
  Object obj;
  MeshPtr m;
  m.require(name("a.mesh"));
  MaterialPtr mt;
  mt.require(name("a.mtrl"));
  PhysBodyPtr pb;
  pb.require(name("a.phys"));
  Skeleton* sk = SkeletonCache.get(name("a.skel"));
  ASSERT_TRUE(m && mt && pb && sk);
  obj.setMesh(true, m).setMaterial(true, mt).setPhysBody(true, pb).setSkeleton(true, sk);
  const Int meshes = MeshCache.elms();

  Mesh mesh2;
  Boxes(mesh2, 3);
  Material mat2;
  mat2.color = Vec4(0, 0, 1, 1);
  Skeleton skel2;
  skel2.setBones(4);
  PhysBody body2;
  body2.density = 7;
  body2.setParts(2);
  // The properties window's quick-select lists list the data folder's files again.
  SetDataFolder(EngineName(dir.path));
  ObjProps.create();
  StoreMesh(mesh2, name("a.mesh"));
  StoreMaterial(mat2, name("a.mtrl"));
  StoreSkeleton(skel2, name("a.skel"));
  StorePhysBody(body2, name("a.phys"));
  EXPECT_EQ(obj.mesh->parts.count, 3);
  EXPECT_EQ(obj.mesh->box.max.x, 3);
  EXPECT_EQ(obj.material->color.z, 1);
  EXPECT_EQ(obj.skeleton->bones.count, 4);
  EXPECT_EQ(obj.physBody->density, 7);
  EXPECT_EQ(obj.physBody->parts.count, 2);
  const Char* const listed[5] = {u"", u"a.mesh", u"a.phys", u"a.mtrl", u"a.skel"};
  for (Int q = 1; q < 5; q++) {
    ASSERT_EQ(ObjProps.quickMenus[q].count(), 1) << q;
    EXPECT_EQ(U(ObjProps.quickMenus[q][0].item.name), listed[q]) << q;
  }

  // A name nobody loaded: no entry made, the list still rebuilt.
  WriteBytes(dir / "never.mesh", {1});
  StoreMesh(mesh2, name("never.mesh"));
  StoreSkeleton(skel2, name("never.skel"));
  EXPECT_EQ(MeshCache.elms(), meshes);
  EXPECT_EQ(SkeletonCache.find(name("never.skel")), nullptr);
  EXPECT_EQ(ObjProps.quickMenus[1].count(), 2);
  obj.del();
  ObjProps.del();
  SetDataFolder(Str());
}

TEST_F(StoreBack, ReloadedTemplateReachesCachedAndPlacedObjects) {
  SetDataFolder(EngineName(dir.path));
  Object base;
  base.setType(true, NarrowStr("Old"));
  ASSERT_TRUE(base.save(name("Base.obj")));
  // A cached template based on it, and a placed object based on it.
  ObjectPtr baseHeld;
  baseHeld.require(u"Base.obj");
  Object derived;
  derived.setBase(baseHeld);
  ASSERT_TRUE(derived.save(name("Derived.obj")));
  ObjectPtr derivedHeld;
  derivedHeld.require(u"Derived.obj");
  EXPECT_TRUE(derivedHeld->type == "Old");
  // Two placed objects in two areas, based on it.
  for (Int i = 0; i < 2; i++) {
    WorldObject& o = *static_cast<WorldObject*>(WorldEdit.worldObjects.addNew());
    o.setBase(baseHeld);
    o.matrix.pos = Vec(1.5f * WorldEdit.settings.areaSize * float(i), 0, 0);
    o.attach(false);
  }
  ASSERT_NE(WorldEdit.areaFind(VecI2(1, 0)), nullptr);

  Object saved;
  saved.setType(true, NarrowStr("New"));
  ObjProps.create();
  ASSERT_EQ(ObjProps.quickMenus[0].count(), 2) << "Base.obj and Derived.obj";
  ASSERT_TRUE(Object().save(name("Third.obj")));
  ReloadObject(saved, name("BASE.obj"));
  EXPECT_TRUE(baseHeld->type == "New");
  EXPECT_TRUE(derivedHeld->type == "New") << "re-derived from its base";
  for (Int i = 0; i < 2; i++) EXPECT_TRUE(static_cast<WorldObject*>(WorldEdit.worldObjects[i])->type == "New") << i;
  EXPECT_EQ(ObjProps.quickMenus[0].count(), 2) << "found: the object list stays";

  // No template of that path: nothing copied, the object list rebuilt.
  Object other;
  other.setType(true, NarrowStr("Other"));
  ReloadObject(other, name("Nobody.obj"));
  EXPECT_TRUE(baseHeld->type == "New");
  EXPECT_EQ(ObjProps.quickMenus[0].count(), 3);
  ObjProps.del();
  WorldEdit.reset();
  derivedHeld.clear();
  baseHeld.clear();
  SetDataFolder(Str());
}

TEST_F(StoreBack, FinalizedMeshKeepsBaseDataOnlyOnLodZero) {
  Mesh m;
  Boxes(m, 2);
  m.parts[0].base.setNormals();
  MeshLod& extra = m.addLod();
  extra.create(1);
  extra.parts[0].base.createBox(OE::Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  m.box = OE::Box(Vec(0, 0, 0), Vec(9, 9, 9));
  const UInt kept = MESH_VTX_POSITION | MESH_QUAD_INDEXES;
  m.parts[0].base.include(MESH_ADJACENCY_DUP | MESH_TRI_ADJ_FACES);
  FinalizeMesh(m);
  for (Int i = 0; i < m.parts.count; i++) {
    EXPECT_EQ(m.parts[i].base.flag() & 0x1C77E00u, 0u) << "editing-only components";
    EXPECT_EQ(m.parts[i].base.flag() & kept, kept);
    EXPECT_GT(m.parts[i].render.vtxs(), 0) << "render data";
  }
  EXPECT_EQ(m.box.max.x, 2) << "box recomputed";
  EXPECT_EQ(m.lods[0].parts[0].base.vtxs, 0) << "extra LOD base freed";
  EXPECT_GT(m.lods[0].parts[0].render.vtxs(), 0);
}

// Generated files stay where they are asked for only inside the data folder or the given
// folder, compared on canonical paths.
TEST(ChooseFolder, InsideByCanonicalPath) {
  TempFolder dir;
  mkdir((dir / "data").c_str(), 0755);
  mkdir((dir / "data/Mesh").c_str(), 0755);
  mkdir((dir / "model").c_str(), 0755);
  mkdir((dir / "outside").c_str(), 0755);
  ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "data/link").c_str()), 0);
  ASSERT_EQ(symlink((dir / "data").c_str(), (dir / "alias").c_str()), 0);
  SetDataFolder(EngineName(dir / "data"));
  const Str model = EngineName(dir / "model");
  const struct {
    std::string path;
    bool kept;
  } cases[] = {
      {dir / "data/Mesh/a.mtrl", true},
      {dir / "data/New/Deeper/a.mtrl", true},     // missing folders inside
      {dir / "model/Textures/a.png", true},       // inside the given folder
      {dir / "model", true},
      {dir / "modelX/a.png", false},              // not at a folder boundary
      {dir / "elsewhere/a.mtrl", false},
      {dir / "data/../../x/a.mtrl", false},       // ".." leaves the data folder
      {dir / "data/New/../../outside/a", false},  // through a missing folder
      {dir / "data/link/a.mtrl", false},          // a link pointing out
      {dir / "alias/Mesh/a.mtrl", true},          // a link pointing in
      {dir / "data/./Mesh/../a.mtrl", true},
  };
  for (const auto& c : cases) {
    const Str got = ChooseFolder(EngineName(c.path), model);
    EXPECT_EQ(OS::Utf16ToUtf8(got.data), c.kept ? c.path : dir / "model") << c.path;
  }
  SetDataFolder(Str());
}
