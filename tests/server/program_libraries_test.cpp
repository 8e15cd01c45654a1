// The server program is built from the engine's core: no window, GPU or sound library may
// come back into its link.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The DT_NEEDED names of a 64-bit ELF file; empty with error set when the file is not one.
std::vector<std::string> NeededLibraries(const char* path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> names;
  Elf64_Ehdr eh;
  // A file that cannot be opened reads as zero bytes and ends here too. The comma sets error
  // before names, still empty, is returned.
  if (file.size() < sizeof eh) return error = "short file", names;
  std::memcpy(&eh, file.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) || eh.e_ident[EI_CLASS] != ELFCLASS64) return error = "not ELF64", names;
  // The offset is compared first so that the subtraction cannot wrap. With 64-byte headers, a
  // 1000-byte file and e_shoff 900 leave room for one, so an e_shnum of 2 is refused.
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shoff > file.size() ||
      (file.size() - eh.e_shoff) / sizeof(Elf64_Shdr) < eh.e_shnum)
    return error = "bad section table", names;
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), file.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  for (const Elf64_Shdr& s : sections) {
    if (s.sh_type != SHT_DYNAMIC) continue;
    if (s.sh_link >= sections.size() || s.sh_offset > file.size() || file.size() - s.sh_offset < s.sh_size)
      return error = "bad dynamic section", names;
    // For a dynamic section, sh_link is the index of the string table holding its names.
    const Elf64_Shdr& strings = sections[s.sh_link];
    if (strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size)
      return error = "bad string table", names;
    // A partial entry at the end is left out: with 16-byte entries, an sh_size of 40 gives those
    // at 0 and 16.
    for (Elf64_Xword i = 0; i + sizeof(Elf64_Dyn) <= s.sh_size; i += sizeof(Elf64_Dyn)) {
      Elf64_Dyn d;
      // Copied out because the file's offsets need not be aligned for an Elf64_Dyn.
      std::memcpy(&d, file.data() + s.sh_offset + i, sizeof d);
      if (d.d_tag == DT_NULL) break;
      if (d.d_tag != DT_NEEDED) continue;
      if (d.d_un.d_val >= strings.sh_size) return error = "bad name offset", names;
      const char* name = file.data() + strings.sh_offset + d.d_un.d_val;
      // The length is capped at the table's end, so a name without a terminator cannot run past
      // it.
      names.emplace_back(name, strnlen(name, strings.sh_size - d.d_un.d_val));
    }
  }
  // A statically linked program ends here.
  if (names.empty()) error = "no needed libraries";
  return names;
}

TEST(ServerProgram, LinksNoWindowGpuOrSoundLibrary) {
  std::string error;
  std::vector<std::string> needed = NeededLibraries(OE_SERVER_PROGRAM, error);
  ASSERT_FALSE(needed.empty()) << error;
  // The C++ run-time is always there: the reading itself works.
  bool runtime = false;
  for (const std::string& lib : needed) {
    runtime |= lib.starts_with("libstdc++");
    // Prefixes cover version suffixes and relatives: libGL also matches libGLX.so.0 and
    // libGLESv2.so.2.
    for (const char* banned : {"libSDL", "libopenal", "libGL", "libOpenGL", "libEGL", "libvorbis", "libogg", "libX",
                               "libwayland", "libasound", "libpulse", "libBullet", "libLinearMath"})
      EXPECT_FALSE(lib.starts_with(banned)) << lib;
  }
  EXPECT_TRUE(runtime);
}

}  // namespace
