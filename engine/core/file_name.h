#pragma once

// Cutting names into their parts. "/" and "\" both separate path components. The pointer forms
// write into a caller's buffer of PATH_BUFFER characters (at most 259 characters and the 0);
// the string forms return a new string.

#include "engine/core/path_part.h"
#include "engine/core/str.h"

namespace OE {

constexpr Int PATH_BUFFER = 260;  // characters of a path buffer, terminator included

// The name without its extension: cut at the last "." unless a separator comes after it.
Char* StripExt(const Char* name, Char* buffer);
Str StripExt(Str name);

// The part before the last separator, without it; just the separator when it stands at the
// start; empty for a name without separator and for a drive root.
Char* FolderPart(const Char* name, Char* buffer);
Str FolderPart(Str name);

// The part after the last separator (the pointer form is in path_part.h).
Str FileNamePart(Str name);
// The text after the last "."; empty when there is none or a separator comes after it.
Str ExtensionPart(Str name);

// The characters before the first separator.
Char* FirstPathPart(const Char* name, Char* buffer);
Str FirstPathPart(Str name);
// The text after the first separator; null (empty) when there is none.
const Char* AfterFirstPathPart(const Char* name);
Str AfterFirstPathPart(Str name);

// Every ".." component followed by a separator removes the component before it; a leading one
// is dropped. "." components stay.
Str ResolveDotDot(Str name);

// The name without the characters a file name may not hold: " * / : < > ? \ |
Str RemoveInvalidNameChars(Str name);

// Kinds of file by extension.
enum : Int {
  FILE_KIND_OTHER = 0,
  FILE_KIND_TEXT = 1,
  FILE_KIND_IMAGE = 2,
  FILE_KIND_SOUND = 3,
  FILE_KIND_MATERIAL = 4,
  FILE_KIND_MESH = 5,  // mesh, model or animation
  FILE_KIND_PHYSICS = 6,
  FILE_KIND_VIDEO = 7,
};

// The kind of an extension given without its dot, compared case-insensitively.
Int KindOfExtension(Str ext);

}  // namespace OE
