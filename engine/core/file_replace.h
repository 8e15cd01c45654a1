#pragma once

#include "engine/core/file.h"
#include "engine/core/str.h"

namespace OE {

// Writes a file as a temporary ("<name>~N.tmp") beside the target and moves it over the
// target only once the whole file reached the disk: a failed save leaves the old file as it
// was and no temporary behind.
struct FileReplace {
  File file;  // the temporary, open for writing after a successful open

  FileReplace() = default;
  ~FileReplace() { cancel(); }
  FileReplace(const FileReplace&) = delete;
  FileReplace& operator=(const FileReplace&) = delete;

  // Creates the temporary for the target name; false when it cannot be created.
  Bool open(Str name, Secure* cipher = nullptr);
  // Closes the temporary and, when ok and the close succeeded, renames it over the target;
  // otherwise deletes it. True when the target now holds the written file.
  Bool commit(Bool ok);
  // Closes and deletes an open temporary.
  void cancel();

 private:
  Str target, temporary;
};

}  // namespace OE
