// Every sample file of the package's formats imports with valid outputs; its files of the
// invalid folder fail cleanly or import valid.

#include <string>

#include "engine/import/import.h"
#include "engine/import/import_check.h"
#include "engine/mesh/mesh.h"
#include "import_fixture.h"
#include "samples.h"

using namespace OE;

namespace {

struct Imported {
  Bool ok = false;
  std::string fault, text;
};

Imported ImportSample(const std::string& path) {
  Imported r;
  Str name = EngineName(path);
  Mesh mesh;
  Skeleton skel;
  _Memc<ImportAnimation> anims;
  _Memc<ImportMaterial> mats;
  _Memc<Int> partMats;
  r.ok = Import(name, &mesh, &skel, &anims, &mats, &partMats);
  if (!r.ok) return r;
  r.fault = Text(ImportCheck(name, &mesh, &skel, &anims, &mats, &partMats));
  r.text = Text(ImportDescribe(&mesh, &skel, &anims, &mats, &partMats));
  return r;
}

}  // namespace

TEST(Samples, EveryFileOfTheFormatsImports) {
  REQUIRE_SAMPLES();
  int files = 0;
  for (const char* ext : {"obj", "3ds", "wrl", "bvh", "dae", "ase", "ms3d", "b3d", "x"}) {
    std::vector<std::string> list = SampleFiles(ext);
    EXPECT_FALSE(list.empty()) << ext;
    for (const std::string& path : list) {
      SCOPED_TRACE(path);
      Imported r = ImportSample(path);
      EXPECT_TRUE(r.ok);
      EXPECT_EQ(r.fault, "") << r.text;
      files++;
    }
  }
  EXPECT_GE(files, 30);
}

TEST(Samples, DamagedFilesFailCleanlyOrImportValid) {
  REQUIRE_SAMPLES();
  int files = 0;
  for (const char* ext : {"obj", "3ds", "wrl", "bvh", "dae", "ase", "xml", "ms3d", "b3d", "x"})
    for (const std::string& path : SampleFiles(ext, true)) {
      SCOPED_TRACE(path);
      Imported r = ImportSample(path);
      EXPECT_EQ(r.fault, "") << r.text;
      files++;
    }
  EXPECT_GE(files, 2);
}

// The package's one Ogre mesh (no skeleton link or bone assignments); its other XML files are
// of other formats and are refused or give what valid outputs their "mesh" element holds.
TEST(Samples, OgreMeshImports) {
  REQUIRE_SAMPLES();
  int ogre = 0;
  for (const std::string& path : SampleFiles("xml")) {
    SCOPED_TRACE(path);
    Imported r = ImportSample(path);
    if (path.find("/Ogre/") == std::string::npos) {
      EXPECT_EQ(r.fault, "") << r.text;
      continue;
    }
    ogre++;
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.fault, "") << r.text;
    EXPECT_NE(r.text.find("mesh: "), std::string::npos);
    EXPECT_EQ(r.text.find("mesh: 0 parts"), std::string::npos) << r.text;
  }
  EXPECT_EQ(ogre, 1);
}
