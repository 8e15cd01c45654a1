/*
 * Cuts path names by first counting how many leading characters to keep and then copying them. The
 * counting helpers are shared by both public forms: CopyPart puts the result into a caller's
 * buffer, Part into a new string. Functions that return the end of a name work on a pointer into
 * it instead, and ResolveDotDot rebuilds the path component by component. Nothing here touches the
 * disk.
 */
#include "engine/core/file_name.h"

#include "engine/core/chars.h"

namespace OE {

namespace {

// Copies n characters of t into a path buffer, cut at 259.
Char* CopyPart(const Char* t, Int n, Char* buffer) {
  // The cut leaves room for the terminator: at most 259 characters, then the 0 at index 259. With
  // n 0, t is not read, so FolderPart and FirstPathPart accept a null name.
  if (n > PATH_BUFFER - 1) n = PATH_BUFFER - 1;
  for (Int i = 0; i < n; i++) buffer[i] = t[i];
  buffer[n] = 0;
  return buffer;
}

Str Part(const Char* t, Int n) {
  Str s;
  if (n <= 0) return s;
  // The characters are written straight into the reserved memory, so the terminator and the length
  // have to be set by hand afterwards.
  s.reserve(n + 1);
  for (Int i = 0; i < n; i++) s.data[i] = t[i];
  s.data[n] = 0;
  s.length = n;
  return s;
}

// Characters kept by StripExt.
Int StripExtLength(const Char* name) {
  // The scan runs backwards and stops at a separator, so "a.b/c" keeps all 5 characters, while
  // "a/b.c" keeps 3.
  Int n = Length(name);
  for (Int i = n - 1; i >= 0; i--) {
    if (name[i] == u'.') return i;
    if (IsSeparator(name[i])) break;
  }
  return n;
}

// Characters of the folder part.
Int FolderPartLength(const Char* name) {
  if (!name || IsDriveRoot(name)) return 0;
  // "a/b" gives 1 and "a/b/" gives 3; a separator at index 0 gives 1, so that "/a" yields "/" and
  // not an empty name.
  for (Int i = Length(name) - 1; i >= 0; i--)
    if (IsSeparator(name[i])) return i ? i : 1;
  return 0;
}

Int FirstPartLength(const Char* name) {
  Int n = 0;
  if (name)
    while (name[n] && !IsSeparator(name[n])) n++;
  return n;
}

}  // namespace

Char* StripExt(const Char* name, Char* buffer) { return CopyPart(name, StripExtLength(name), buffer); }
Str StripExt(Str name) { return Part(name.data, StripExtLength(name.data)); }

Char* FolderPart(const Char* name, Char* buffer) { return CopyPart(name, FolderPartLength(name), buffer); }
Str FolderPart(Str name) { return Part(name.data, FolderPartLength(name.data)); }

Str FileNamePart(Str name) { return Str(FileNamePart(static_cast<const Char*>(name.data))); }

Str ExtensionPart(Str name) { return Str(ExtensionPart(static_cast<const Char*>(name.data))); }

Char* FirstPathPart(const Char* name, Char* buffer) { return CopyPart(name, FirstPartLength(name), buffer); }
Str FirstPathPart(Str name) {
  // Limited to 259 characters, so both forms return the same text.
  Int n = FirstPartLength(name.data);
  return Part(name.data, n < PATH_BUFFER - 1 ? n : PATH_BUFFER - 1);
}

const Char* AfterFirstPathPart(const Char* name) {
  if (!name) return nullptr;
  for (; *name; name++)
    if (IsSeparator(*name)) return name + 1;
  return nullptr;
}
Str AfterFirstPathPart(Str name) { return Str(AfterFirstPathPart(static_cast<const Char*>(name.data))); }

Str ResolveDotDot(Str name) {
  Str result;
  const Char* t = name.data;
  if (!t) return result;
  while (*t) {
    // t stands at the start of a component here. "a/b/../c" builds "a/b/", loses its last
    // component to become "a/", and ends as "a/c". A final ".." with no separator after it is
    // copied like a name.
    if (t[0] == u'.' && t[1] == u'.' && IsSeparator(t[2])) {
      result.tailSlash(false);
      while (result.length && !IsSeparator(result.last())) result.removeLast();
      t += 3;
      continue;
    }
    const Char* start = t;
    while (*t && !IsSeparator(*t)) t++;
    if (*t) t++;
    result += Part(start, Int(t - start));
  }
  return result;
}

Str RemoveInvalidNameChars(Str name) {
  Str result;
  if (!name.length) return result;
  result.reserve(name.length + 1);
  Int n = 0;
  for (const Char* t = name.data; *t; t++) {
    switch (*t) {
      case u'"': case u'*': case u'/': case u':': case u'<': case u'>': case u'?': case u'\\':
      case u'|':
        break;
      default:
        result.data[n++] = *t;
    }
  }
  result.data[n] = 0;
  result.length = n;
  return result;
}

Int KindOfExtension(Str ext) {
  struct Kind {
    Int kind;
    const Char8* extensions[16];
  };
  static const Kind kinds[] = {
      {FILE_KIND_TEXT, {"txt"}},
      {FILE_KIND_IMAGE, {"bmp", "jpg", "jpeg", "png", "tga", "tif", "tiff", "dds", "psd", "gfx"}},
      {FILE_KIND_SOUND, {"mp3", "ogg", "wma", "wav", "sfx"}},
      {FILE_KIND_MATERIAL, {"mtrl"}},
      {FILE_KIND_MESH,
       {"mshb", "mesh", "mshg", "3ds", "ase", "obj", "ms3d", "wrl", "b3d", "dae", "fbx", "x", "psk",
        "psa", "bvh"}},
      {FILE_KIND_PHYSICS, {"phsp", "phys", "phsg"}},
      {FILE_KIND_VIDEO, {"avi", "mpg", "mpeg", "mp4", "wmv", "rmvb", "divx", "ogm", "ogv"}},
  };
  if (!ext.length) return FILE_KIND_OTHER;
  for (const Kind& k : kinds)
    for (const Char8* e : k.extensions)
      if (e && Equal(ext.data, e)) return k.kind;
  return FILE_KIND_OTHER;
}

}  // namespace OE
