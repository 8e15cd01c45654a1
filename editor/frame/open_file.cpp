#include "editor/frame/open_file.h"

#include <string>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"

namespace OE {
namespace Edit {

// ---------------------------------------------------------------- folders

namespace {

Bool IsSep(Char c) { return c == u'/' || c == u'\\'; }

// The canonical form of a path that may not exist: its nearest existing parent made
// canonical, then the missing components added with "." and ".." applied to the text.
Str CanonicalAnyPath(const Str& path) {
  if (!path.length) return Str();
  // A relative path starts at the current folder.
  const Str absolute = IsSep(path.data[0]) ? path : CurrentFolder() + u"/" + path;
  std::u16string p(absolute.data, size_t(absolute.length));
  std::vector<std::u16string> missing;
  for (;;) {
    const Str c = CanonicalPathOS(Str(p.c_str()));
    if (c.length) {
      std::u16string out(c.data, size_t(c.length));
      for (Int i = Int(missing.size()) - 1; i >= 0; i--) {
        const std::u16string& part = missing[size_t(i)];
        if (part.empty() || part == u".") continue;
        if (part == u"..") {
          const size_t cut = out.find_last_of(u"/\\");
          if (cut != std::u16string::npos) out.erase(cut == 0 ? 1 : cut);
          continue;
        }
        if (out.empty() || !IsSep(out.back())) out += u'/';
        out += part;
      }
      return Str(out.c_str());
    }
    // Strip the last component (and the separators before it).
    size_t end = p.size();
    while (end > 0 && IsSep(p[end - 1])) end--;
    const size_t cut = p.find_last_of(u"/\\", end ? end - 1 : 0);
    if (end == 0 || cut == std::u16string::npos) return Str();  // not even the root exists
    missing.push_back(p.substr(cut + 1, end - cut - 1));
    p.resize(cut == 0 ? 1 : cut);
  }
}

Bool Inside(const Str& path, const Str& folder) {
  if (!folder.length) return false;
  const Str f = CanonicalAnyPath(folder);
  return f.length && CanonicalInside(path, f);
}

}  // namespace

Bool InsideFolder(Str path, Str folder) {
  const Str canonical = CanonicalAnyPath(path);
  return canonical.length && Inside(canonical, folder);
}

Str ChooseFolder(Str path, Str folder) {
  const Str canonical = CanonicalAnyPath(path);
  if (canonical.length && (Inside(canonical, Str(GetDataFolder())) || Inside(canonical, folder))) return path;
  return folder;
}

// ---------------------------------------------------------------- saving a mesh

void FinalizeMesh(Mesh& mesh) {
  mesh.exclude(0x1C77E00);
  mesh.setRender();
  mesh.setBox();
  for (Int i = mesh.lods.count - 1; i >= 0; i--) mesh.lods[i].delBase();
}

}  // namespace Edit
}  // namespace OE
