/*
 * Checks path splitting, name cleaning, file kinds, UID text, the clipboard and opening things
 * through the shell. The text functions are driven by tables of input and expected output, while
 * the clipboard and shell tests act on the running system. The shell test changes PATH and the
 * current folder of the whole process, so it has to put both back before later tests run.
 */
#include "engine/core/file_name.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/core/clipboard.h"
#include "engine/core/file_system.h"
#include "engine/core/shell_open.h"
#include "engine/core/uid.h"
#include "file_test_helpers.h"
#include "platform/os/video.h"
#include "text_helpers.h"
#include "tests/support/wait_for.h"

using namespace OE;

TEST(FileName, PathParts) {
  // Both slashes separate parts, and a dot counts as an extension only in the last part:
  // "Data/Mesh.old/box" has none. A name such as ".hidden" is all extension, so stripping it
  // leaves nothing. A bare "C:\" has no folder part and comes back whole as the file name.
  struct Case {
    const Char* name;
    const Char* stripped;
    const Char* folder;
    const Char* file;
    const Char* ext;
    const Char* first;
    const Char* afterFirst;
  } cases[] = {
      {u"Data/Mesh.old/box", u"Data/Mesh.old/box", u"Data/Mesh.old", u"box", u"", u"Data", u"Mesh.old/box"},
      {u"box.tar.gz", u"box.tar", u"", u"box.tar.gz", u"gz", u"box.tar.gz", u""},
      {u".hidden", u"", u"", u".hidden", u"hidden", u".hidden", u""},
      {u"C:\\a.txt", u"C:\\a", u"C:", u"a.txt", u"txt", u"C:", u"a.txt"},
      {u"C:\\", u"C:\\", u"", u"C:\\", u"", u"C:", u""},
      {u"\\x", u"\\x", u"\\", u"x", u"", u"", u"x"},
      {u"x", u"x", u"", u"x", u"", u"x", u""},
      {u"a.b/c", u"a.b/c", u"a.b", u"c", u"", u"a.b", u"c"},
      {u"archive.PAK", u"archive", u"", u"archive.PAK", u"PAK", u"archive.PAK", u""},
      {u"a\\b/c.d", u"a\\b/c", u"a\\b", u"c.d", u"d", u"a", u"b/c.d"},
      {u"", u"", u"", u"", u"", u"", u""},
  };
  // The forms that take this buffer must agree with those that return a Str, so each case runs
  // through both.
  Char buffer[PATH_BUFFER];
  for (const Case& c : cases) {
    SCOPED_TRACE(S(c.name));
    EXPECT_EQ(U(StripExt(c.name)), c.stripped);
    EXPECT_EQ(U(StripExt(c.name, buffer)), c.stripped);
    EXPECT_EQ(U(FolderPart(c.name)), c.folder);
    EXPECT_EQ(U(FolderPart(c.name, buffer)), c.folder);
    EXPECT_EQ(U(FileNamePart(Str(c.name))), c.file);
    EXPECT_EQ(U(ExtensionPart(Str(c.name))), c.ext);
    EXPECT_EQ(U(FirstPathPart(c.name)), c.first);
    EXPECT_EQ(U(FirstPathPart(c.name, buffer)), c.first);
    EXPECT_EQ(U(AfterFirstPathPart(Str(c.name))), c.afterFirst);
  }
  // Without a separator the pointer form gives null, where the Str form gives empty text, as the
  // case "x" shows. The cast picks the pointer form.
  EXPECT_EQ(AfterFirstPathPart(static_cast<const Char*>(u"abc")), nullptr);
  // Pointer forms keep at most 259 characters.
  std::u16string longName(300, u'n');
  // The slash comes after 300 characters, so the folder and the first part are both too long and
  // get cut.
  longName += u"/x";
  EXPECT_EQ(U(FolderPart(longName.c_str(), buffer)).size(), 259u);
  EXPECT_EQ(U(FirstPathPart(longName.c_str(), buffer)).size(), 259u);
}

TEST(FileName, DotDotInvalidCharactersAndKinds) {
  // Each ".." removes the part before it, and one with nothing left to remove is dropped: in
  // "a/../../x" the first takes "a", the second vanishes, and "x" remains. A ".." at the very end,
  // with no slash after it, stays, and so does a single ".".
  const std::pair<const Char*, const Char*> dotDot[] = {
      {u"a/b/../c", u"a/c"}, {u"../x", u"x"},     {u"a/../../x", u"x"},
      {u"a/..", u"a/.."},   {u"a\\b\\..\\c", u"a\\c"}, {u"/r/../x", u"/x"},
      {u"./a/./b", u"./a/./b"},
  };
  for (const auto& [in, out] : dotDot) EXPECT_EQ(U(ResolveDotDot(in)), out) << S(in);

  EXPECT_EQ(U(RemoveInvalidNameChars(u"a:b*c?.txt")), u"abc.txt");
  EXPECT_EQ(U(RemoveInvalidNameChars(u"\"<x>|/\\ y\"")), u"x y");

  // Case is ignored, and an unknown or empty extension falls to FILE_KIND_OTHER.
  const std::pair<const Char*, Int> kinds[] = {
      {u"PNG", FILE_KIND_IMAGE},  {u"X", FILE_KIND_MESH},       {u"txt", FILE_KIND_TEXT},
      {u"doc", FILE_KIND_OTHER},  {u"Ogg", FILE_KIND_SOUND},    {u"mtrl", FILE_KIND_MATERIAL},
      {u"phys", FILE_KIND_PHYSICS}, {u"ogv", FILE_KIND_VIDEO}, {u"", FILE_KIND_OTHER},
  };
  for (const auto& [ext, kind] : kinds) EXPECT_EQ(KindOfExtension(ext), kind) << S(ext);
}

TEST(FileName, UidText) {
  UID id;
  for (Int i = 0; i < 16; i++) id.b[i] = Byte(i);
  // The text starts with the last byte, b[15], so the bytes 0 to 15 read backwards.
  EXPECT_EQ(U(id.toHex()), u"0F0E0D0C0B0A09080706050403020100");
  // Lower-case digits are accepted, and whatever follows the 32nd digit is ignored.
  for (const Char* text : {u"0F0E0D0C0B0A09080706050403020100", u"0f0e0d0c0b0a09080706050403020100zz"}) {
    UID back;
    // Random content beforehand proves that parsing sets all 16 bytes.
    back.generate();
    ASSERT_TRUE(back.parseHex(text));
    EXPECT_EQ(std::vector<Byte>(back.b, back.b + 16), std::vector<Byte>(id.b, id.b + 16));
  }
  // One text is a digit short, the other has a bad last digit. Failure must clear the whole id, so
  // no half-parsed value stays behind.
  for (const Char* text : {u"0F0E0D0C0B0A0908070605040302010", u"0F0E0D0C0B0A0908070605040302010G"}) {
    UID bad;
    bad.generate();
    EXPECT_FALSE(bad.parseHex(text));
    EXPECT_EQ(std::vector<Byte>(bad.b, bad.b + 16), std::vector<Byte>(16, 0));
  }
  UID random;
  random.generate();
  UID copy;
  ASSERT_TRUE(copy.parseHex(random.toHex()));
  EXPECT_EQ(U(copy.toHex()), U(random.toHex()));
}

TEST(FileName, ClipboardNeedsTheVideoSubsystem) {
  // These two checks need the video subsystem to be off, so a test that starts it must also quit
  // it.
  EXPECT_FALSE(SetClipboardText(u"x"));
  EXPECT_EQ(U(GetClipboardText()), u"");
  ASSERT_TRUE(OS::VideoInit());
  // The emoji takes two UTF-16 units, so a conversion that handles single units would break it.
  const Char* text = u"Zażółć \U0001F600 gęślą";
  EXPECT_TRUE(SetClipboardText(text));
  EXPECT_EQ(U(GetClipboardText()), text);
  EXPECT_TRUE(SetClipboardText(Str()));
  EXPECT_EQ(U(GetClipboardText()), u"");
  OS::VideoQuit();
}

// The shell's opener and a program are small scripts that record what they were given.
TEST(FileName, ShellOpenTellsAddressesFromFiles) {
  TempFolder dir;
  std::string log = dir / "log.txt";
  // Each run appends one line with its working folder, its own path and its arguments. "$*" joins
  // the arguments with spaces, so quotes do not show in the log.
  std::string script = "#!/bin/sh\necho \"$(pwd) $0 $*\" >> " + log + "\n";
  WriteBytes(dir / "xdg-open", std::vector<Byte>(script.begin(), script.end()));
  WriteBytes(dir / "tool.sh", std::vector<Byte>(script.begin(), script.end()));
  chmod((dir / "xdg-open").c_str(), 0755);
  chmod((dir / "tool.sh").c_str(), 0755);
  mkdir((dir / "docs").c_str(), 0755);
  WriteBytes(dir / "docs/Read Me.txt", {'r'});
  std::string oldPath = getenv("PATH");
  // The temporary folder goes first in PATH, so this xdg-open is found before an installed one.
  setenv("PATH", (dir.path + ":" + oldPath).c_str(), 1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.path.c_str()), 0);

  // The scripts run as separate processes, so the log is polled. Counting line ends avoids
  // accepting a half-written line, and a timeout returns text that no expected log matches.
  auto waitForLines = [&](size_t n) {
    std::string got;
    const bool came = TestSupport::WaitFor([&] {
      auto bytes = ReadBytes(log);
      got.assign(bytes.begin(), bytes.end());
      return size_t(std::count(got.begin(), got.end(), '\n')) >= n;
    });
    return came ? got : std::string("<timed out>");
  };
  // An empty name succeeds but starts nothing: the log expected below has no line for it.
  EXPECT_TRUE(ShellOpen(Str(), Str(), false));
  // The scheme is recognised in any case, and the address is passed on as written, without the
  // parameters.
  EXPECT_TRUE(ShellOpen(u"HTTP://example.org/a", u"ignored", false));
  std::string expected = dir.path + " " + dir.path + "/xdg-open HTTP://example.org/a\n";
  EXPECT_EQ(waitForLines(1), expected);
  // Another scheme is a relative file name: made absolute, opened from its folder.
  EXPECT_TRUE(ShellOpen(u"mailto:x", Str(), false));
  expected += dir.path + " " + dir.path + "/xdg-open " + dir.path + "/mailto:x\n";
  EXPECT_EQ(waitForLines(2), expected);
  // The name is matched without regard to case, and the opener gets the spelling on disk.
  EXPECT_TRUE(ShellOpen(u"DOCS\\read me.TXT", Str(), true));
  expected += dir.path + "/docs " + dir.path + "/xdg-open " + dir.path + "/docs/Read Me.txt\n";
  EXPECT_EQ(waitForLines(3), expected);
  // A program is started with the parameters as its arguments.
  EXPECT_TRUE(ShellOpen(EngineName(dir / "tool.sh"), u"-v \"two words\"", false));
  expected += dir.path + " " + dir.path + "/tool.sh -v two words\n";
  EXPECT_EQ(waitForLines(4), expected);

  // A shell has no Windows version data, which gives -1.
  EXPECT_EQ(FileMajorVersion(u"/bin/sh"), -1);
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(chdir(cwd), 0);
}
