// enum_files: puts enum headers into an "Enum" folder on disk and runs the editors' enum step
// over it, which compiles every X.enum.h into X.enum and writes "_enums.h" beside them.
//   enum_files FOLDER HEADER.enum.h...
// Exit code 0 when every header gave its enum file, 1 when one could not be copied or
// compiled (an enumerator with an assigned value, no enum list), 2 for bad usage.

#include <cstdio>

#include "engine/core/enum.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/core/file_name.h"
#include "engine/core/str.h"
#include "platform/os/utf.h"

namespace {

bool Copy(const OE::Str& from, const OE::Str& to) {
  OE::File in, out;
  return in.openReadOS(from) && out.openWrite(to) && in.copyTo(out) && out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace OE;
  if (argc < 3) {
    std::fprintf(stderr, "usage: enum_files FOLDER HEADER.enum.h...\n");
    return 2;
  }
  const Str folder = OS::Utf8ToUtf16(argv[1]).c_str();
  FolderCreateTree(folder);  // false also for a folder that is there
  FileStat stat;
  if (!stat.readOS(folder) || stat.type != FSTAT_FOLDER) {
    std::fprintf(stderr, "enum_files: can't create %s\n", argv[1]);
    return 1;
  }
  for (int i = 2; i < argc; i++) {
    const Str header = OS::Utf8ToUtf16(argv[i]).c_str();
    if (!Copy(header, folder + u"/" + FileNamePart(header))) {
      std::fprintf(stderr, "enum_files: can't copy %s\n", argv[i]);
      return 1;
    }
  }
  WriteEnumsHeader(folder);
  for (int i = 2; i < argc; i++) {
    const Str compiled = folder + u"/" + StripExt(FileNamePart(Str(OS::Utf8ToUtf16(argv[i]).c_str())));
    Enum e;
    if (!e.load(compiled)) {
      std::fprintf(stderr, "enum_files: %s gave no enum file\n", argv[i]);
      return 1;
    }
  }
  return 0;
}
