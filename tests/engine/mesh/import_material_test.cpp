#include "engine/mesh/import_material.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "engine/app/app.h"
#include "engine/core/memory.h"
#include "engine/core/file_system.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;

namespace {

std::string Utf8(const Str& s) {
  std::string out;
  for (Int i = 0; i < s.length; i++) out += s[i] == u'\\' ? '/' : char(s[i]);
  return out;
}

}  // namespace

TEST(ImportMaterial, DefaultsAndFileNames) {
  ImportMaterial m;
  EXPECT_EQ(m.cull, 1);
  EXPECT_EQ(m.technique, 0u);
  EXPECT_EQ(m.color.w, 1);
  EXPECT_EQ(m.specularColor.x, 0);
  EXPECT_EQ(m.fileName().length, 0);  // no name, no texture
  m.textures[0] = u"C:\\tex\\wood.tga";
  EXPECT_EQ(Utf8(m.fileName()), "wood.tga.mtrl");
  m.name = u"a/b:c";
  EXPECT_EQ(Utf8(m.fileName()), "abc.mtrl");
  m.name = u"\"?*";
  EXPECT_EQ(Utf8(m.fileName()), "wood.tga.mtrl");  // nothing left of the name
}

TEST(ImportMaterial, TexturesAreFoundBesideTheModel) {
  TempFolder dir;
  mkdir((dir / "models").c_str(), 0755);
  mkdir((dir / "models/car").c_str(), 0755);
  mkdir((dir / "models/tex").c_str(), 0755);
  WriteBytes(dir / "models/tex/a.tga", {1});
  WriteBytes(dir / "models/car/b.tga", {1});
  Str folder = EngineName(dir / "models/car/");
  // A name climbing out of the model's folder is taken only inside the data folder.
  Str oldData = GetDataFolder();
  SetDataFolder(EngineName(dir / "models"));
  struct Case {
    const char* name;
    std::string want;  // empty: cleared
  } cases[] = {
      {"..\\tex\\a.tga", dir / "models/tex/a.tga"},   // relative to the folder
      {"..\\tex\\b.tga", dir / "models/car/b.tga"},   // by its file name in the folder
      {"Q:\\elsewhere\\b.tga", dir / "models/car/b.tga"},
      {"..\\tex\\missing.tga", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Str t = EngineName(c.name);
    FixTexturePath(t, folder);
    EXPECT_EQ(Utf8(t), c.want);
  }
  // An existing file and an empty name stay as they are.
  Str existing = EngineName(dir / "models/tex/a.tga"), empty;
  FixTexturePath(existing, folder);
  FixTexturePath(empty, folder);
  EXPECT_EQ(Utf8(existing), dir / "models/tex/a.tga");
  EXPECT_EQ(empty.length, 0);
  SetDataFolder(oldData);

  // Every slot but 3 is resolved; the folder gets its trailing separator.
  ImportMaterial m;
  for (Str& t : m.textures) t = u"..\\tex\\missing.tga";
  m.textures[0] = u"a.tga";
  m.fixTexturePaths(EngineName(dir / "models/tex"));
  EXPECT_EQ(Utf8(m.textures[0]), dir / "models/tex/a.tga");
  for (Int i = 1; i < 8; i++) EXPECT_EQ(m.textures[i].length, i == 3 ? 18 : 0) << i;

  // The folder of the first texture whose folder exists.
  ImportMaterial f;
  f.textures[1] = EngineName(dir / "nowhere/x.tga");
  f.textures[4] = EngineName(dir / "models/car/y.tga");
  EXPECT_EQ(Utf8(f.textureFolder()), dir / "models/car");
  f.textures[4].clear();
  EXPECT_EQ(f.textureFolder().length, 0);
}

TEST(ImportMaterial, AnimationCopies) {
  Animation three;
  for (const char* n : {"x", "y", "z"}) three.getBone(n).keys.orns.setCount(1);
  three.setEvents(1);
  three.flags = ANIM_LOOP;
  three.length = 4;
  Int before = LiveAllocations();
  {
    // The two removed bones free their keys: nothing is left behind.
    Animation five;
    for (const char* n : {"a", "b", "c", "d", "e"}) five.getBone(n).keys.poss.setCount(2);
    five = three;
    EXPECT_EQ(five.bones.count, 3);
  }
  EXPECT_EQ(LiveAllocations(), before);
  Animation five;
  five.getBone("q");
  five = three;
  ASSERT_EQ(five.bones.count, 3);
  EXPECT_STREQ(five.bones[2].name, "z");
  EXPECT_EQ(five.bones[2].keys.orns.count, 1);
  EXPECT_EQ(five.bones[2].keys.poss.count, 0);
  EXPECT_EQ(five.events.count, 1);
  EXPECT_EQ(five.length, 4);
  EXPECT_TRUE(five.loop());

  NamedAnimation a, b;
  a.name = u"walk";
  a.animation = three;
  b = a;
  EXPECT_EQ(Utf8(b.name), "walk");
  EXPECT_EQ(b.animation.bones.count, 3);
  b = b;
  EXPECT_EQ(b.animation.bones.count, 3);
}
