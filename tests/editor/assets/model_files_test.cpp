// The model editor's files end to end: foreign models imported into engine files beside them
// (with their materials and images), the caches, names, title and modes that follow; the
// open and save operations.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "editor/assets/imported_materials.h"
#include "editor/frame/open_file.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "platform/os/utf.h"
#include "platform/os/window.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/app/engine_pak.h"
#include "tests/engine/core/file_test_helpers.h"
#include "tests/engine/import/actorx_fixture.h"
#include "tests/engine/import/x_fixture.h"
#include "tests/support/picture.h"
#include "tests/support/tool_run.h"

using namespace OE;
using namespace OE::Edit;

namespace {

std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(std::u16string(s.data, size_t(s.length))); }
std::string Title() { return OS::Utf16ToUtf8(OS::WindowTitle()); }

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// A file's bytes and modification time.
struct FileState {
  std::vector<Byte> bytes;
  long long mtime = 0;
  explicit FileState(const std::string& path) {
    bytes = ReadBytes(path);
    struct stat st {};
    stat(path.c_str(), &st);
    mtime = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  }
  bool operator==(const FileState& o) const { return bytes == o.bytes && mtime == o.mtime; }
};

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, std::vector<Byte>(text.begin(), text.end()));
}

// A 4 x 4 picture of one colour.
void WritePicture(const std::string& path, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
  std::vector<uint8_t> rgba;
  for (int i = 0; i < 16; i++) rgba.insert(rgba.end(), {r, g, b, a});
  ASSERT_TRUE(TestSupport::WritePng(path, rgba.data(), 4, 4));
}

const char* BoxObj =
    "mtllib box.mtl\n"
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "usemtl Wood\nf 1/1 2/2 3/3\n"
    "usemtl Plain\nf 1/1 3/3 4/4\n";

class ModelFilesTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    TheApp.appName = u"Editor";
    SetDataFolder(EngineName(data.path + "/"));
    // Images and render data are made on the device.
    MountEnginePak();
    D.create();
    ASSERT_TRUE(D.created());
  }
  void TearDown() override {
    ModelEditorClass& e = ModelEditor;
    e.physName.clear();
    e.particlesName.clear();
    e.phys.del();
    ClearMeshCache();
    ClearAnimCaches();
    e.mesh.del();
    e.mesh2.del();
    SetDataFolder(Str());
    // Everything that holds textures and buffers goes before the device.
    DeleteEditorSuite();
    ClearMaterialCache();
    D.del();
    EditorTest::TearDown();
  }
  std::string path(const std::string& name) const { return dir / name; }
  Str name(const std::string& n) const { return EngineName(dir / n); }

  TempFolder dir, data;
};

}  // namespace

TEST_F(ModelFilesTest, ObjWithMaterialsImportsIntoEngineFilesAndASecondImportKeepsThem) {
  ModelEditorClass& e = ModelEditor;
  WritePicture(path("wood.png"), 200, 120, 40);
  WriteText(path("box.mtl"), "newmtl Wood\nKd 0.8 0.6 0.4\nKs 0.1 0.7 0.3\nmap_Kd wood.png\nnewmtl Plain\nKd 1 0 0\n");
  WriteText(path("box.obj"), BoxObj);
  e.setSkeletonName(u"Old.skel");
  e.setAnimationName(u"Old.anim");
  e.setMode(3);

  e.importFile(name("box.obj"));
  EXPECT_TRUE(Exists(path("box.mesh")));
  EXPECT_TRUE(Exists(path("Wood.mtrl")));
  EXPECT_TRUE(Exists(path("Plain.mtrl")));
  EXPECT_TRUE(Exists(path("wood.gfx")));
  EXPECT_FALSE(Exists(path("box.skel"))) << "no bones";
  // Names, dialogs, title and modes.
  EXPECT_EQ(Utf8(e.meshName), path("box.mesh"));
  EXPECT_EQ(Utf8(e.skelName), "") << "a model without bones clears the skeleton name";
  EXPECT_EQ(Utf8(e.animName), "") << "nor animations";
  EXPECT_EQ(Utf8(e.meshIO.nameField.text), "box");
  EXPECT_EQ(Utf8(e.physIO.nameField.text), "box");
  EXPECT_EQ(Utf8(e.skelIO.nameField.text), "");
  EXPECT_EQ(Title(), "Editor - Mesh: " + path("box.mesh") + " (Linked Skeleton: ), Animation: ");
  EXPECT_EQ(e.mode, 0) << "from the physics mode to the mesh mode";
  EXPECT_EQ(CurrentMode(), 1);

  // The parts hold the materials of the cache; the material file has the imported values.
  ASSERT_EQ(e.mesh.parts.count, 2);
  Material* wood = MaterialCache.find(name("Wood.mtrl"));
  ASSERT_NE(wood, nullptr);
  EXPECT_EQ(e.mesh.parts[0].materials[0].material, wood);
  EXPECT_EQ(e.mesh.parts[1].materials[0].material, MaterialCache.find(name("Plain.mtrl")));
  EXPECT_FLOAT_EQ(wood->color.x, 0.8f);
  EXPECT_FLOAT_EQ(wood->specular, 0.7f) << "the largest specular component";
  ASSERT_NE(wood->base0.image, nullptr);
  EXPECT_EQ(ComparePath(Images.name(wood->base0.image), name("wood.gfx").data), 0);

  // The mesh cache holds the file; a changed model imported again replaces it at once, while
  // the material files and images stay as they are and the parts still get them.
  Mesh* cached = MeshCache.get(name("box.mesh"), nullptr, true);
  ASSERT_NE(cached, nullptr);
  EXPECT_EQ(cached->parts.count, 2);
  const FileState woodFile(path("Wood.mtrl")), plainFile(path("Plain.mtrl")), image(path("wood.gfx"));
  WriteText(path("box.mtl"), "newmtl Wood\nKd 0 0 1\nmap_Kd wood.png\nnewmtl Plain\nKd 0 1 0\n");
  WritePicture(path("wood.png"), 0, 0, 255);
  WriteText(path("box.obj"), std::string(BoxObj) + "usemtl Wood\nf 2/2 3/3 4/4\n");
  e.importFile(name("box.obj"));
  EXPECT_EQ(cached->parts.count, 3) << "the cached mesh took the new import";
  EXPECT_TRUE(FileState(path("Wood.mtrl")) == woodFile);
  EXPECT_TRUE(FileState(path("Plain.mtrl")) == plainFile);
  EXPECT_TRUE(FileState(path("wood.gfx")) == image);
  ASSERT_EQ(e.mesh.parts.count, 3);
  EXPECT_EQ(e.mesh.parts[2].materials[0].material, wood);
  EXPECT_FLOAT_EQ(wood->color.x, 0.8f);
  MeshCache.decRef(cached);
}

TEST_F(ModelFilesTest, AnimationOnlyImportsKeepTheMeshAndSwitchToTheSkeleton) {
  ModelEditorClass& e = ModelEditor;
  WriteText(path("walk.bvh"),
            "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 6 Xposition Yposition Zposition Zrotation Xrotation "
            "Yrotation\n  JOINT Spine\n  {\n    OFFSET 0 2 0\n    CHANNELS 3 Zrotation Xrotation Yrotation\n    End "
            "Site\n    {\n      OFFSET 0 1 0\n    }\n  }\n}\nMOTION\nFrames: 2\nFrame Time: 0.5\n0 0 0 0 0 0 0 0 0\n"
            "0 1 0 0 0 0 0 90 0\n");
  e.mesh.create(1);
  e.mesh.parts[0].base.create(3, 0, 1, 0, MESH_VTX_POSITION | MESH_TRI_INDEXES);
  e.setMeshName(u"Kept.mesh");
  e.setMode(0);
  e.importFile(name("walk.bvh"));
  EXPECT_TRUE(Exists(path("walk.skel")));
  EXPECT_EQ(Utf8(e.skelName), path("walk.skel"));
  EXPECT_EQ(e.skeleton.bones.count, 2);
  EXPECT_EQ(e.mesh.parts.count, 1) << "the mesh is kept";
  EXPECT_EQ(e.mesh.skeleton, &e.skeleton) << "and linked to the new skeleton";
  EXPECT_EQ(Utf8(e.meshName), Utf8(InDataFolder(u"Kept.mesh")));
  EXPECT_FALSE(Exists(path("walk.mesh")));
  EXPECT_EQ(e.mode, 1) << "from the mesh mode to the skeleton mode";
  ASSERT_TRUE(Exists(path("walk.anim")));
  EXPECT_EQ(Utf8(e.animName), path("walk.anim"));
  EXPECT_GT(e.animation.bones.count, 0);
  // The saved skeleton went into the cache entry that was already held.
  Skeleton* held = SkeletonCache.get(name("walk.skel"));
  ASSERT_NE(held, nullptr);
  e.skeleton.setBones(1);
  e.saveSkeleton(name("walk.skel"));
  EXPECT_EQ(held->bones.count, 1);

  e.setMode(2);
  e.importFile(name("walk.bvh"));
  EXPECT_EQ(e.mode, 2) << "the animation mode stays";
}

TEST_F(ModelFilesTest, EachImportedAnimationIsSavedBesideTheModel) {
  ModelEditorClass& e = ModelEditor;
  // ActorX animations: two named ones, the first becoming the edited animation.
  WriteBytes(path("pair.psa"), TwoAnimationPsa().b);
  e.importFile(name("pair.psa"));
  EXPECT_TRUE(Exists(path("bind.anim")));
  EXPECT_TRUE(Exists(path("turn.anim")));
  EXPECT_EQ(Utf8(e.animName), path("bind.anim"));
  EXPECT_TRUE(Title().find("Animation: " + path("bind.anim")) != std::string::npos) << Title();
  Animation turn;
  ASSERT_TRUE(turn.load(name("turn.anim")));
  EXPECT_GT(turn.bones.count, 0);

  // A .X model with two animation sets: skeleton, mesh and one file per set.
  WriteBytes(path("s.x"), SkinnedX().file("txt "));
  e.importFile(name("s.x"));
  EXPECT_TRUE(Exists(path("s.skel")));
  EXPECT_TRUE(Exists(path("s.mesh")));
  EXPECT_TRUE(Exists(path("wave.anim")));
  EXPECT_TRUE(Exists(path("still.anim")));
  EXPECT_EQ(Utf8(e.animName), path("still.anim")) << "the importer's first";
  EXPECT_EQ(Utf8(e.skelName), path("s.skel"));
  Mesh saved;
  ASSERT_TRUE(saved.load(name("s.mesh")));
  ASSERT_NE(saved.skeleton, nullptr);
  EXPECT_EQ(Utf8(Str(SkeletonCache.name(saved.skeleton))), path("s.skel")) << "the mesh file names its skeleton";
}

// Names from inside a model file can hold anything: the saved files stay in its folder.
TEST_F(ModelFilesTest, AnimationNamesFromTheModelStayInItsFolder) {
  TempFolder sub;
  const std::string model = sub / "m.x";
  const char* names[] = {"../../x", "/tmp/abs", "a\\b", "..", "", "c\x01" "d", "run"};
  _Memc<ImportAnimation> list;
  for (const char* n : names) {
    ImportAnimation& a = *list.addNew();
    a.name = Str(n);
    a.animation.length = 1;
  }
  ModelEditor.saveImportedAnimations(EngineName(model), list);
  std::set<std::string> got;
  for (Int i = 0; i < list.count; i++) {
    const std::string n = Utf8(list[i].name);
    EXPECT_EQ(n.rfind(sub.path + "/", 0), 0u) << n;
    EXPECT_EQ(n.find('/', sub.path.size() + 1), std::string::npos) << n;
    EXPECT_TRUE(Exists(n)) << n;
    got.insert(n.substr(sub.path.size() + 1));
  }
  EXPECT_EQ(got, (std::set<std::string>{"x.anim", "tmpabs.anim", "ab.anim", "m3.anim", "m4.anim", "cd.anim", "run.anim"}));
  EXPECT_FALSE(Exists("/tmp/abs.anim"));
}

TEST_F(ModelFilesTest, ImportedMaterialsEdgeCases) {
  WritePicture(path("alpha.png"), 255, 255, 255, 128);
  WritePicture(path("light.png"), 90, 90, 90);
  WriteText(path(".gfx"), "stray");
  _Memc<ImportMaterial> mats;
  mats.addNew();  // no name and no textures
  ImportMaterial& glass = *mats.addNew();
  glass.name = u"glass";
  glass.textures[1] = name("alpha.png");
  ImportMaterial& lit = *mats.addNew();
  lit.name = u"lit";
  lit.lightColor = Vec(0, 0, 0);
  lit.textures[4] = name("light.png");

  Mesh mesh;
  mesh.create(4);
  MaterialPtr keep(&MaterialDefault);
  for (Int i = 0; i < 4; i++) mesh.parts[i].setMaterial(keep, 0);
  _Memc<Int> parts;
  for (Int m : {0, 1, -1, 7}) parts.add(m);
  SetImportedMaterials(name("model.obj"), mesh, mats, parts);

  EXPECT_FALSE(Exists(path(".mtrl")));
  EXPECT_EQ(mesh.parts[0].materials[0].material, &MaterialDefault) << "a material without a file";
  EXPECT_EQ(mesh.parts[2].materials[0].material, &MaterialDefault) << "index -1";
  EXPECT_EQ(mesh.parts[3].materials[0].material, &MaterialDefault) << "an index past the list";
  // An alpha map without a colour map makes no base images and takes no stray file.
  Material* g = MaterialCache.find(name("glass.mtrl"));
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(mesh.parts[1].materials[0].material, g);
  EXPECT_EQ(g->base0.image, nullptr);
  // A light map: its image beside the texture, emissive white although black was imported.
  Material lm;
  ASSERT_TRUE(lm.load(name("lit.mtrl")));
  ASSERT_NE(lm.lightMap.image, nullptr);
  EXPECT_TRUE(Exists(path("light.gfx")));
  EXPECT_EQ(lm.lightMapColor.x, 1);
  EXPECT_EQ(lm.lightMapColor.y, 1);
  EXPECT_EQ(lm.lightMapColor.z, 1);
  keep.clear();
  mesh.del();
}

// Saving a mesh links it to the cached skeleton of the linked name while it is written,
// and gives that entry its own bones back afterwards.
TEST_F(ModelFilesTest, SavingAMeshKeepsTheCachedSkeleton) {
  ModelEditorClass& e = ModelEditor;
  Skeleton two;
  two.setBones(2);
  Set(two.bones[0].name, "A", 32);
  Set(two.bones[1].name, "B", 32);
  two.bones[1].parent = 0;
  ASSERT_TRUE(two.save(name("s.skel")));
  Skeleton* cached = SkeletonCache.get(name("s.skel"));
  ASSERT_NE(cached, nullptr);

  e.skeleton.setBones(3);
  const char* names[3] = {"A", "B", "C"};
  for (Int i = 0; i < 3; i++) Set(e.skeleton.bones[i].name, names[i], 32);
  e.setSkeletonName(name("s.skel"));
  e.mesh.create(1);
  e.mesh.parts[0].base.create(3, 0, 1, 0, MESH_VTX_POSITION | MESH_TRI_INDEXES);
  e.mesh.parts[0].base.triInd[0] = VecI(0, 1, 2);
  e.saveMesh(name("m.mesh"));
  EXPECT_EQ(cached->bones.count, 2) << "the cache keeps its skeleton";
  EXPECT_STREQ(cached->bones[1].name, "B");
  EXPECT_EQ(Utf8(e.meshName), path("m.mesh"));
  Mesh saved;
  ASSERT_TRUE(saved.load(name("m.mesh")));
  EXPECT_EQ(saved.skeleton, cached) << "the saved mesh is linked to that name";
  EXPECT_EQ(saved.parts[0].base.vtxs, 3);

  // A failed save changes no name.
  e.saveMesh(EngineName(dir / "missing/folder/x.mesh"));
  EXPECT_EQ(Utf8(e.meshName), path("m.mesh"));
}

TEST_F(ModelFilesTest, OpeningRecordsNamesAndCompletesParts) {
  ModelEditorClass& e = ModelEditor;
  // A mesh whose first part has only render data and whose second has both.
  Mesh m;
  m.create(2);
  m.parts[0].base.create(3, 0, 1, 0, MESH_VTX_POSITION | MESH_TRI_INDEXES);
  m.parts[0].base.vtxPos[1] = Vec(1, 0, 0);
  m.parts[0].base.vtxPos[2] = Vec(0, 1, 0);
  m.parts[0].base.triInd[0] = VecI(0, 1, 2);
  m.parts[1].base.create(m.parts[0].base);
  m.setRender(true);
  m.parts[0].base.del();
  ASSERT_TRUE(m.save(name("r.mesh")));
  e.openMesh(name("r.mesh"));
  ASSERT_EQ(e.mesh.parts.count, 2);
  EXPECT_EQ(e.mesh.parts[0].base.vtxs, 3) << "geometry from the render data";
  EXPECT_GT(e.mesh.parts[1].render.vtxs(), 0);
  EXPECT_EQ(e.mode, 0);

  // Mesh and skeleton names are recorded on failure too; animation and body names not.
  e.openAnimation(name("missing.anim"));
  EXPECT_EQ(Utf8(e.animName), "");
  EXPECT_EQ(e.mode, 2);
  e.openPhys(name("missing.phys"));
  EXPECT_EQ(Utf8(e.physName), "");
  EXPECT_EQ(e.mode, 3);
  e.openSkeleton(name("missing.skel"));
  EXPECT_EQ(Utf8(e.skelName), path("missing.skel"));
  EXPECT_EQ(e.mode, 1);
  e.openMesh(name("missing.mesh"));
  EXPECT_EQ(Utf8(e.meshName), path("missing.mesh"));
  EXPECT_EQ(e.mesh.parts.count, 0);
  EXPECT_EQ(Utf8(e.skelName), "");
  EXPECT_EQ(e.mode, 0);

  // An object with only a mesh opens the mesh alone.
  Object obj;
  obj.mesh.require(name("r.mesh"));
  e.setMode(3);
  e.editObject(obj);
  EXPECT_EQ(Utf8(e.meshName), path("r.mesh"));
  EXPECT_EQ(Utf8(e.physName), "");
  EXPECT_EQ(e.mode, 0);
}

// The model editor's file menu reaches its dialogs: a model imported, the mesh saved under
// another name, and that file opened again, each through the dialog's own choice.
TEST_F(ModelFilesTest, TheFileMenuImportsSavesAndOpensThroughItsDialogs) {
  ModelEditorClass& e = ModelEditor;
  WriteText(path("box.mtl"), "newmtl Wood\nKd 0.8 0.6 0.4\nnewmtl Plain\nKd 1 0 0\n");
  WriteText(path("box.obj"), BoxObj);
  SetMode(1);
  // An entry of the menu, chosen; the dialog it opened, given a name and confirmed.
  auto entry = [&](const Char* item, WindowIO& io, Int mode, const Str& chosen) {
    SCOPED_TRACE(Utf8(item));
    MainMenu.set(Str(u"ME File/") + item, true);
    GuiFrame();
    MainMenu.set(Str(u"ME File/") + item, false, true);
    ASSERT_FALSE(io.hidden) << "the entry opens its dialog";
    EXPECT_EQ(io.mode, mode);
    io.nameField.set(chosen, true);
    io.choose();
    EXPECT_TRUE(io.hidden);
  };
  entry(u"Import Model", e.importIO, 0, name("box.obj"));
  EXPECT_TRUE(Exists(path("box.mesh")));
  EXPECT_EQ(Utf8(e.meshName), path("box.mesh"));
  ASSERT_EQ(e.mesh.parts.count, 2);

  // Saved beside it under another name: the dialog starts in the model's folder.
  entry(u"Save Mesh", e.meshIO, 1, u"copy");
  EXPECT_TRUE(Exists(path("copy.mesh")));
  EXPECT_EQ(Slashed(Utf8(e.meshName)), path("copy.mesh"));

  e.mesh.del();
  entry(u"Open Mesh", e.meshIO, 0, u"box");
  EXPECT_EQ(Slashed(Utf8(e.meshName)), path("box.mesh"));
  EXPECT_EQ(e.mesh.parts.count, 2);
  EXPECT_EQ(e.mode, 0);
  for (const Char* item : {u"Open Skeleton", u"Open Animation", u"Open Physics", u"Open Particles",
                           u"Save Skeleton", u"Save Animation"})
    EXPECT_TRUE(MainMenu.exists(Str(u"ME File/") + item)) << Utf8(item);
}

namespace {

// The names in a folder with their bytes.
std::map<std::string, std::vector<Byte>> Listing(const std::string& folder) {
  std::map<std::string, std::vector<Byte>> out;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") out[e->d_name] = ReadBytes(folder + "/" + e->d_name);
    closedir(d);
  }
  return out;
}

// A model folder made read-only, holding an OBJ with its MTL and picture and a BVH.
struct ReadOnlyModels {
  TempFolder dir;
  ReadOnlyModels() {
    WritePicture(dir / "wood.png", 200, 120, 40);
    WriteText(dir / "box.mtl", "newmtl Wood\nmap_Kd wood.png\nnewmtl Plain\nKd 1 0 0\n");
    WriteText(dir / "box.obj", BoxObj);
    WriteText(dir / "walk.bvh", "HIERARCHY\nROOT Hips\n{\n  OFFSET 0 0 0\n  CHANNELS 3 Xposition Yposition Zposition\n"
                                "  End Site\n  {\n    OFFSET 0 1 0\n  }\n}\nMOTION\nFrames: 1\nFrame Time: 0.5\n0 0 0\n");
    chmod(dir.path.c_str(), 0555);
  }
  ~ReadOnlyModels() { chmod(dir.path.c_str(), 0755); }
  std::string quoted(const std::string& name) const { return "'" + (dir / name) + "'"; }
};

}  // namespace

// The import command does the same without a screen, into its output folder: the folder
// --out names, else "imported" under the current folder; never beside the model.
TEST(ModelImportCommand, WritesTheEngineFilesIntoItsOutputFolderOnly) {
  ReadOnlyModels models;
  const auto before = Listing(models.dir.path);
  TempFolder out;
  const std::string named = out / "named";
  TestSupport::ToolRun run = TestSupport::RunTool(
      OE_BINARY_DIR "/model_import", "--out '" + named + "' " + models.quoted("box.obj") + " " + models.quoted("walk.bvh"));
  ASSERT_EQ(run.code, 0) << run.out;
  for (const char* f : {"box.mesh", "Wood.mtrl", "Plain.mtrl", "wood.gfx", "walk.skel", "walk.anim"})
    EXPECT_TRUE(Exists(named + "/" + f)) << f;
  EXPECT_NE(run.out.find(named + "/box.mesh"), std::string::npos) << run.out;
  run = TestSupport::RunCommand("cd '" + out.path + "' && '" OE_BINARY_DIR "/model_import' " + models.quoted("box.obj"));
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(Exists(out / "imported/box.mesh"));
  EXPECT_TRUE(Exists(out / "imported/wood.gfx"));
  EXPECT_TRUE(Listing(models.dir.path) == before) << "nothing written beside the models";
  // A file that imports nothing fails; no file named is a usage error.
  EXPECT_EQ(TestSupport::RunTool(OE_BINARY_DIR "/model_import", "--out '" + named + "' " + models.quoted("none.obj")).code, 1);
  EXPECT_EQ(TestSupport::RunTool(OE_BINARY_DIR "/model_import", "").code, 2);
  EXPECT_EQ(TestSupport::RunTool(OE_BINARY_DIR "/model_import", "--out '" + named + "'").code, 2);
}

// The editor screenshot's import writes into the folder --out names, else into a temporary
// folder it removes; a folder either tool cannot write fails at once with a message.
TEST(ModelImportCommand, EditorShotImportAndUnwritableFolders) {
  ReadOnlyModels models;
  const auto before = Listing(models.dir.path);
  TempFolder out;
  const std::string shot = "'" + (out / "shot.png") + "' --size 320x240 --import " + models.quoted("box.obj");
  TestSupport::ToolRun run = TestSupport::RunTool(OE_BINARY_DIR "/editor_shot", shot + " --out '" + (out / "kept") + "'");
  ASSERT_EQ(run.code, 0) << run.out;
  for (const char* f : {"box.mesh", "Wood.mtrl", "Plain.mtrl", "wood.gfx"}) EXPECT_TRUE(Exists(out / "kept/" + f)) << f;
  ASSERT_EQ(mkdir((out / "tmp").c_str(), 0755), 0);
  run = TestSupport::RunCommand("TMPDIR='" + (out / "tmp") + "' '" OE_BINARY_DIR "/editor_shot' " + shot);
  ASSERT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(Listing(out / "tmp").empty()) << "the temporary folder is removed";
  EXPECT_TRUE(Listing(models.dir.path) == before) << "nothing written beside the model";

  // A folder under a file can never be made; a read-only folder stops all but the superuser.
  std::vector<std::string> unwritable = {models.dir / "wood.png/out"};
  if (geteuid() != 0) unwritable.push_back(models.dir.path);
  for (const std::string& bad : unwritable) {
    SCOPED_TRACE(bad);
    for (const std::string& command :
         {"'" OE_BINARY_DIR "/model_import' --out '" + bad + "' " + models.quoted("box.obj"),
          "'" OE_BINARY_DIR "/editor_shot' " + shot + " --out '" + bad + "'"}) {
      run = TestSupport::RunCommand(command);
      EXPECT_EQ(run.code, 1) << run.out;
      EXPECT_NE(run.out.find("can't write to the folder " + bad + ": "), std::string::npos) << run.out;
    }
  }
  EXPECT_TRUE(Listing(models.dir.path) == before);
}
