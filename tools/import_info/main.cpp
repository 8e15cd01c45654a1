// import_info: prints what the model import gives for each file named: the parts with their
// vertex and face counts and materials, the materials with their textures, the bones and the
// animations with their lengths, and the check of the outputs.
//
//   import_info <file>...
//
// Exit code 0 when every file imported with valid outputs, 1 when one did not, 2 for bad usage.

#include <cstdio>
#include <string>

#include "engine/graphics/material.h"
#include "engine/import/import_check.h"
#include "engine/mesh/mesh.h"
#include "platform/os/utf.h"

using namespace OE;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: import_info <file>...\n");
    return 2;
  }
  LoadMaterialEnums();
  int result = 0;
  for (int i = 1; i < argc; i++) {
    Str name(OS::Utf8ToUtf16(argv[i]).c_str());
    Mesh mesh;
    Skeleton skeleton;
    _Memc<ImportAnimation> animations;
    _Memc<ImportMaterial> materials;
    _Memc<Int> partMaterials;
    Bool ok = Import(name, &mesh, &skeleton, &animations, &materials, &partMaterials);
    std::printf("%s: %s\n", argv[i], ok ? "imported" : "refused");
    if (!ok) {
      result = 1;
      continue;
    }
    std::fputs(OS::Utf16ToUtf8(
                   ImportDescribe(&mesh, &skeleton, &animations, &materials, &partMaterials).data)
                   .c_str(),
               stdout);
    Str fault = ImportCheck(name, &mesh, &skeleton, &animations, &materials, &partMaterials);
    if (fault.length) {
      std::printf("invalid: %s\n", OS::Utf16ToUtf8(fault.data).c_str());
      result = 1;
    }
  }
  return result;
}
