#include "engine/core/enum.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/date_time.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/graphics/material.h"
#include "file_test_helpers.h"

using namespace OE;
using Bytes = std::vector<Byte>;

namespace {

void WriteText(const std::string& path, const std::string& text) {
  WriteBytes(path, Bytes(text.begin(), text.end()));
}

std::vector<std::string> Names(const Enum& e) {
  std::vector<std::string> names;
  for (Int i = 0; i < e.count; i++) names.push_back(e.elements[i].name);
  return names;
}

std::vector<Int> Order(const Enum& e) { return std::vector<Int>(e.order, e.order + e.count); }

DateTime Date(Int year, Byte month, Byte day, Byte hour, Byte minute, Byte second) {
  DateTime d;
  d.year = year;
  d.month = month;
  d.day = day;
  d.hour = hour;
  d.minute = minute;
  d.second = second;
  return d;
}

struct EnumTest : testing::Test {
  TempFolder tmp;

  // Builds an enum from header text; ok tells the result of create.
  Bool Create(Enum& e, const std::string& text) {
    std::string path = tmp / "test.enum.h";
    WriteText(path, text);
    return e.create(EngineName(path));
  }
};

}  // namespace

TEST_F(EnumTest, CreateFromHeader) {
  Enum e;
  ASSERT_TRUE(Create(e,
                     "// Colours of the savanna.\r\n"
                     "enum Color\r\n"
                     "{\r\n"
                     "   RED, // the first\r\n"
                     "\tGREEN,\r\n"
                     "\r\n"
                     "   // a comment alone\r\n"
                     "   BLUE\r\n"
                     "};\r\n"));
  EXPECT_STREQ(e.name, "Color");
  EXPECT_EQ(Names(e), (std::vector<std::string>{"RED", "GREEN", "BLUE"}));
  EXPECT_EQ(Order(e), (std::vector<Int>{2, 1, 0}));
  EXPECT_EQ(e.find("blue"), 2);
  EXPECT_EQ(e.find("Red"), 0);
  EXPECT_EQ(e.find("GREEN"), 1);
  EXPECT_EQ(e.find("Purple"), -1);
  EXPECT_EQ(e.find(""), -1);

  Enum empty;
  EXPECT_EQ(empty.find("RED"), -1);
}

TEST_F(EnumTest, HeaderForms) {
  Enum e;
  // Any case of the keyword; an enum inside braces is not seen; a line of two words adds the
  // first; a line holding only a trailing comma adds nothing.
  ASSERT_TRUE(Create(e,
                     "struct Herd { enum Inner { X, Y }; };\n"
                     "ENUM Animal {\n"
                     "  LION,\n"
                     "  ZEBRA stripes, // two words\n"
                     "  ,\n"
                     "  acacia_tree/*inline*/,\n"
                     "}\n"
                     "enum Later { Z };\n"));
  EXPECT_STREQ(e.name, "Animal");
  EXPECT_EQ(Names(e), (std::vector<std::string>{"LION", "ZEBRA", "acacia_tree"}));
  EXPECT_EQ(Order(e), (std::vector<Int>{2, 0, 1}));

  // Names longer than 63 characters are cut.
  std::string longName(80, 'N');
  ASSERT_TRUE(Create(e, "enum " + longName + " {\n  " + longName + "\n}\n"));
  EXPECT_EQ(std::strlen(e.name), 63u);
  EXPECT_EQ(std::string(e.elements[0].name), std::string(63, 'N'));
  EXPECT_EQ(e.find(longName.substr(0, 63).c_str()), 0);

  // An empty list.
  ASSERT_TRUE(Create(e, "enum Nothing\n{\n};\n"));
  EXPECT_EQ(e.count, 0);
  EXPECT_EQ(e.find("X"), -1);
}

TEST_F(EnumTest, HeadersThatGiveNoEnum) {
  Enum e;
  ASSERT_TRUE(Create(e, "enum Keep { A,\nB\n}\n"));
  struct {
    const char* text;
  } cases[] = {{"struct Nothing { int a; };\n"},  // no keyword at the outer level
               {"enum Broken\n"},                  // no opening brace
               {""}};
  for (auto c : cases) {
    EXPECT_FALSE(Create(e, c.text)) << c.text;
    EXPECT_EQ(e.count, 0);
    EXPECT_STREQ(e.name, "");
  }
  EXPECT_FALSE(e.create(EngineName(tmp / "missing.enum.h")));

  // An explicit value is refused and reported, not fatal.
  testing::internal::CaptureStderr();
  Bool ok = Create(e, "enum Valued\n{\n  A,\n  B = 5, // five\n  C\n};\n");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(e.count, 0);
  EXPECT_NE(said.find("has a manually assigned value:\n\"B = 5\"\n"
                      "Which is not supported by 'Enum' class."),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("test.enum.h\""), std::string::npos);
}

TEST_F(EnumTest, FileRoundTrip) {
  Enum e;
  ASSERT_TRUE(Create(e, "enum Kind {\n  WATER,\n  grass,\n  Dust\n}\n"));
  std::string path = tmp / "Kind.enum";
  ASSERT_TRUE(e.save(EngineName(path)));
  Bytes bytes = ReadBytes(path);
  ASSERT_EQ(bytes.size(), 74u + 68u * 3);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{'E', 'N', 'U', 'M', 0, 0}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[6])), "Kind");
  EXPECT_EQ(bytes[70], 3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[74 + 64])), "grass");
  const Byte order[] = {2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};  // Dust, grass, WATER
  EXPECT_EQ(Bytes(bytes.end() - 12, bytes.end()), Bytes(order, order + 12));

  Enum back;
  ASSERT_TRUE(back.load(EngineName(path)));
  EXPECT_STREQ(back.name, "Kind");
  EXPECT_EQ(Names(back), Names(e));
  EXPECT_EQ(Order(back), Order(e));
  EXPECT_EQ(back.find("GRASS"), 1);

  // Saved again, the file is the same.
  std::string again = tmp / "again.enum";
  ASSERT_TRUE(back.save(EngineName(again)));
  EXPECT_EQ(ReadBytes(again), bytes);

  // Another program reading the file while it is saved over reads the old file whole, and the
  // save leaves nothing else beside it.
  {
    File reader;
    ASSERT_TRUE(reader.openRead(EngineName(path)));
    Enum other;
    ASSERT_TRUE(Create(other, "enum Size {\n  SMALL,\n  LARGE\n}\n"));
    ASSERT_TRUE(other.save(EngineName(path)));
    Bytes old(bytes.size());
    EXPECT_TRUE(reader.get(old.data(), Int(old.size())));
    EXPECT_EQ(old, bytes);
    Enum now;
    ASSERT_TRUE(now.load(EngineName(path)));
    EXPECT_STREQ(now.name, "Size");
    EXPECT_FALSE(FileExists(EngineName(path + "~0.tmp")));
  }

  // No file can be made there.
  EXPECT_FALSE(e.save(EngineName(tmp / "no/such/folder/x.enum")));
}

TEST_F(EnumTest, DamagedFilesLoadAsFalse) {
  Enum e;
  ASSERT_TRUE(Create(e, "enum Kind {\n  A,\n  B\n}\n"));
  std::string path = tmp / "k.enum";
  ASSERT_TRUE(e.save(EngineName(path)));
  Bytes good = ReadBytes(path);

  auto loads = [&](const Bytes& bytes) {
    WriteBytes(path, bytes);
    Enum back;
    Bool ok = back.load(EngineName(path));
    if (!ok) {
      EXPECT_EQ(back.count, 0);
      EXPECT_EQ(back.order, nullptr);
      EXPECT_STREQ(back.name, "");
    }
    return ok;
  };
  EXPECT_TRUE(loads(good));

  Bytes bad = good;
  bad[4] = 1;  // version 1
  EXPECT_FALSE(loads(bad));
  bad = good;
  bad[0] = 'X';
  EXPECT_FALSE(loads(bad));
  bad = good;
  bad[70] = 0xFF;  // a count the file cannot hold
  bad[73] = 0x7F;
  EXPECT_FALSE(loads(bad));
  bad = good;
  bad[good.size() - 4] = 9;  // an order entry beyond the elements
  EXPECT_FALSE(loads(bad));
  for (size_t n = 0; n < good.size(); n++)
    EXPECT_FALSE(loads(Bytes(good.begin(), good.begin() + long(n)))) << n;
  EXPECT_FALSE(Enum().load(EngineName(tmp / "missing.enum")));
}

TEST_F(EnumTest, WriteEnumsHeader) {
  std::string folder = tmp / "Enum";
  mkdir(folder.c_str(), 0755);
  mkdir((folder + "/Sub").c_str(), 0755);
  WriteText(folder + "/material_user_shader.enum.h", "enum UserShader {\n  GLASS,\n  WATER\n}\n");
  WriteText(folder + "/Sub/Object.enum.h", "enum ObjectType {\n  TREE,\n  ROCK\n}\n");
  WriteText(folder + "/Bad.enum.h", "enum Bad {\n  A = 1\n}\n");
  WriteText(folder + "/plain.h", "enum NotAnEnumFile { A }\n");
  DateTime headerTime = Date(2020, 5, 17, 10, 20, 30);
  ASSERT_TRUE(SetFileModified(EngineName(folder + "/Sub/Object.enum.h"), headerTime));

  SetDataFolder(EngineName(tmp.path));
  testing::internal::CaptureStderr();
  WriteEnumsHeader(EngineName(folder));
  testing::internal::GetCapturedStderr();

  // Each X.enum.h gave X.enum with the header's time; the bad one and plain.h gave nothing.
  Enum objects;
  ASSERT_TRUE(objects.load(EngineName(folder + "/Sub/Object.enum")));
  EXPECT_STREQ(objects.name, "ObjectType");
  EXPECT_EQ(Compare(FileStat(EngineName(folder + "/Sub/Object.enum")).modified, headerTime), 0);
  EXPECT_FALSE(FileExistsOS(EngineName(folder + "/Bad.enum")));
  EXPECT_FALSE(FileExistsOS(EngineName(folder + "/plain")));

  // "_enums.h": UTF-8 with its BOM, CR LF lines, the headers in the order found.
  Bytes header = ReadBytes(folder + "/_enums.h");
  std::string text(header.begin(), header.end());
  std::string rule = "/******************************************************************************/\r\n";
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
  text = text.substr(3);
  EXPECT_EQ(text.substr(0, rule.size()), rule);
  EXPECT_EQ(text.substr(text.size() - rule.size()), rule);
  std::string shader = "#include \"material_user_shader.enum.h\"\r\n";
  std::string object = "#include \"Sub/Object.enum.h\"\r\n";
  EXPECT_NE(text.find(shader), std::string::npos);
  EXPECT_NE(text.find(object), std::string::npos);
  EXPECT_EQ(text.size(), 2 * rule.size() + shader.size() + object.size());

  // The material enum that exists is loaded; the other is null.
  ASSERT_NE(MaterialUserShaderEnum, nullptr);
  EXPECT_EQ(MaterialUserShaderEnum->find("water"), 1);
  EXPECT_EQ(MaterialUserTypeEnum, nullptr);

  // A second run changes neither the content nor the time of "_enums.h".
  DateTime old = Date(2019, 1, 2, 3, 4, 5);
  ASSERT_TRUE(SetFileModified(EngineName(folder + "/_enums.h"), old));
  WriteText(folder + "/material_user_shader.enum.h", "enum UserShader {\n  LAVA,\n  GLASS,\n  WATER\n}\n");
  testing::internal::CaptureStderr();
  WriteEnumsHeader(EngineName(folder + "/"));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadBytes(folder + "/_enums.h"), header);
  EXPECT_EQ(Compare(FileStat(EngineName(folder + "/_enums.h")).modified, old), 0);
  // The edited enum took effect in the cached one at once.
  ASSERT_NE(MaterialUserShaderEnum, nullptr);
  EXPECT_EQ(MaterialUserShaderEnum->find("water"), 2);
  EXPECT_EQ(MaterialUserShaderEnum->count, 3);

  ClearEnumCache();
  SetDataFolder(Str());
}
