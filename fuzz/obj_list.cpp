// The world editor's object list files ("obj_list.txt"), in any of the text encodings.
#include "editor/world/obj_list.h"
#include "engine/core/text_file.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::TextFile f;
  f.file.openMemory(data, OE::Int(size));
  f.detectEncoding();
  OE::Edit::ObjListFile out;
  OE::Edit::ReadObjList(f, out);
}
