/*
 * Keeps one folder path for the whole program, closing it with a slash before storing.
 */
#include "engine/core/data_folder.h"

#include "engine/core/chars.h"

namespace OE {

namespace {
Char DataFolder[DATA_FOLDER_SIZE];
}

const Char* GetDataFolder() { return DataFolder; }

void SetDataFolder(Str path) {
  path.tailSlash(true);
  Set(DataFolder, path.data, DATA_FOLDER_SIZE);
}

}  // namespace OE
