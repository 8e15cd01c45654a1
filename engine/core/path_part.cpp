/*
 * Classifies and cuts path texts by plain character scans and allocates nothing: a returned
 * pointer points into the caller's text and lives as long as that does. The drive tests compare
 * one character at a time and stop at the first mismatch, so a short text is not read past its
 * terminator.
 */
#include "engine/core/path_part.h"

namespace OE {

namespace {

Bool IsDriveLetter(Char c) { return c >= u'A' && c <= u'z'; }

}  // namespace

Bool IsDriveRoot(const Char* path) {
  if (!path || !IsDriveLetter(path[0]) || path[1] != u':') return false;
  if (path[2] == 0) return true;
  return IsSeparator(path[2]) && path[3] == 0;
}

Bool StartsWithDrive(const Char* path) {
  if (!path || !IsDriveLetter(path[0]) || path[1] != u':') return false;
  return path[2] == 0 || IsSeparator(path[2]);
}

Bool IsAbsolutePath(const Char* path) {
  if (!path) return false;
  if (StartsWithDrive(path)) return true;
  if (path[0] == u'\\' && path[1] == u'\\') return true;
  // Paths of this system's own file tree start at its root.
  return path[0] == u'/';
}

const Char* FileNamePart(const Char* path) {
  if (!path) return nullptr;
  if (IsDriveRoot(path)) return path;
  const Char* name = path;
  for (const Char* p = path; *p; p++) {
    if (IsSeparator(*p)) name = p + 1;
  }
  return name;
}

const Char* ExtensionPart(const Char* path) {
  if (!path) return nullptr;
  const Char* end = path;
  while (*end) end++;
  // Going backwards, the first hit decides: "a/b.tar.gz" gives "gz", while "a.b/c" meets the
  // separator first and gives null.
  for (const Char* p = end; p > path;) {
    p--;
    if (*p == u'.') return p + 1;
    if (IsSeparator(*p)) return nullptr;
  }
  return nullptr;
}

}  // namespace OE
