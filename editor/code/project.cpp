// Projects: the tree of folders and files under application roots, read from and written to
// ".ovproj" XML files, the editor's sources kept in step with it, its list rows, renaming.

#include <cstring>

#include "editor/code/code_editor.h"
#include "editor/code/code_style.h"
#include "editor/frame/editor_mode.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/sort.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

using Filter = CodeEditorClass::Filter;

Bool NameIs(const Str& a, const Char* b) { return Equal(a.data, b); }

// A drive letter and colon followed by the end or a separator, a leading double backslash, or
// (on this system) a leading slash.
Bool AbsoluteName(const Str& n) {
  if (n.length && n.data[0] == u'/') return true;
  if (n.length >= 2 && n.data[1] == u':' && (CharType(n.data[0]) == CHAR_WORD) &&
      (n.length == 2 || n.data[2] == u'\\' || n.data[2] == u'/'))
    return true;
  return n.length >= 2 && n.data[0] == u'\\' && n.data[1] == u'\\';
}

// The part of path after folder and its separator when path lies inside folder (case ignored).
Str RelativeTo(const Str& path, const Str& folder) {
  // Separators of both kinds match: "c:/work/src/a.cpp" in "C:\Work" gives "src/a.cpp". A path
  // outside the folder comes back whole.
  if (!folder.length || path.length <= folder.length + 1) return path;
  for (Int i = 0; i < folder.length; i++)
    if (ToLowerCase(path.data[i]) != ToLowerCase(folder.data[i]) &&
        !((path.data[i] == u'/' || path.data[i] == u'\\') && (folder.data[i] == u'/' || folder.data[i] == u'\\')))
      return path;
  // Without this test "C:\Work2\a.cpp" would count as lying inside "C:\Work".
  const Char sep = path.data[folder.length];
  if (sep != u'\\' && sep != u'/') return path;
  return Str(path.data + folder.length + 1);
}

const Char* TypeName(Int type) {
  // These words become the element names in the project file; loadProject and loadChildren look
  // for Application, Folder and File, so both sides must change together.
  switch (type) {
    case 1: return u"Library";
    case 2: return u"Application";
    case 3: return u"Folder";
    case 4: return u"File";
    default: return u"";
  }
}

Int CompareItems(const Filter* a, const Filter* b) {
  // The type numbers set the order of the list, which puts folders (3) above files (4).
  if (a->type != b->type) return a->type < b->type ? -1 : 1;
  return Compare(a->name.data, b->name.data);
}

// Sorts one level of the pool in place by type, then name: the pool's order is the list's.
void SortLevel(MemPool& pool) {
  const Int n = pool.count();
  for (Int i = 1; i < n; i++)
    for (Int k = i; k > 0 && CompareItems(static_cast<Filter*>(pool[k - 1]), static_cast<Filter*>(pool[k])) > 0; k--)
      pool.swapOrder(k - 1, k);
}

// Adds one flag per item, a parent before its children, including the hidden ones. A closed folder
// hides its whole subtree because visible is passed down combined. Each level is sorted before its
// flags are added, so flags and items keep the same order.
void Walk(MemPool& pool, float offset, Bool visible, _Memc<Bool>& out, float step) {
  SortLevel(pool);
  for (Int i = 0; i < pool.count(); i++) {
    Filter& f = *static_cast<Filter*>(pool[i]);
    f.indent = offset;
    out.add(visible);
    Walk(f.children, offset + step, visible && f.expanded, out, step);
  }
}

// Searches depth first through the whole tree; null when no item has the id.
Filter* FindIn(MemPool& pool, const UID& id) {
  for (Int i = pool.count() - 1; i >= 0; i--) {
    Filter& f = *static_cast<Filter*>(pool[i]);
    if (!std::memcmp(f.id.b, id.b, 16)) return &f;
    if (Filter* c = FindIn(f.children, id)) return c;
  }
  return nullptr;
}

}  // namespace

// A file is written relative to the project's folder, so the project can be moved together with
// its files; a file outside that folder keeps its full path.
void Filter::save(_Memc<XmlElement>& nodes, const Str& folder) const {
  XmlElement& e = *nodes.addNew();
  e.setName(TypeName(type));
  e.attributes.addNew()->set(u"Name", type == 4 ? RelativeTo(path, folder) : name);
  if (type == 3) e.attributes.addNew()->set(u"opened", expanded ? u"1" : u"0");
  for (Int i = 0; i < childCount(); i++) child(i).save(e.children, folder);
}

void Filter::loadChildren(const _Memc<XmlElement>& elements, const Str& project) {
  for (Int i = 0; i < elements.count; i++) {
    XmlElement& e = elements[i];
    XmlAttribute* n = e.findAttribute(u"Name");
    // An element without a name is skipped together with its children.
    if (!n) continue;
    if (NameIs(e.name, u"Folder")) {
      Filter& f = addChild();
      f.setFolder(n->value);
      f.loadChildren(e.children, project);
      if (XmlAttribute* o = e.findAttribute(u"opened")) f.expanded = TextToInt(o->value.data) != 0;
    } else if (NameIs(e.name, u"File")) {
      // Reverses the shortening done by save: "src\a.cpp" in a project in "C:\Work" becomes
      // "C:\Work\src\a.cpp".
      const Str p = AbsoluteName(n->value) ? n->value : FolderPart(project) + u"\\" + n->value;
      addChild().setFile(p, false);
    }
  }
}

// The virtual path follows the folders of the tree, not those on disk: a file a.cpp under the item
// "src" gets "src\a.cpp" wherever it is stored. An empty prefix gets no separator.
void Filter::collectFiles(_Memc<ProjectFile>& out, Str prefix) const {
  if (prefix.length && prefix.last() != u'\\' && prefix.last() != u'/') prefix += u'\\';
  for (Int i = 0; i < childCount(); i++) {
    const Filter& c = child(i);
    if (c.type == 3)
      c.collectFiles(out, prefix + c.name);
    else if (c.type == 4) {
      ProjectFile& f = *out.addNew();
      f.virtual_path = prefix + c.name;
      f.path = c.path;
    }
  }
}

void CodeEditorClass::loadProject(Str path) {
  XmlDocument doc;
  // A failed load returns before setProject, so the current project stays. An empty path skips
  // loading and leads to a project without items.
  if (path.length && !doc.load(path)) {
    TheGui.msgBox(u"Error", Str(u"Error loading \"") + path + u"\" project.");
    refreshList();
    return;
  }
  setProject(path);
  for (Int i = 0; i < doc.elements.count; i++) {
    XmlElement& e = doc.elements[i];
    if (!NameIs(e.name, u"Application")) continue;
    Filter& root = *static_cast<Filter*>(items.addNew());
    XmlAttribute* n = e.findAttribute(u"Name");
    root.setProject(n ? n->value : Str(u"Application"));
    root.loadChildren(e.children, project_path);
  }
  syncProjectSources();
  refreshList();
}

// Built-in items survive the change. Syncing with the old roots gone takes the old files out of
// the project and drops their sources unless they are open or built in.
void CodeEditorClass::setProject(Str path) {
  project_path = path;
  for (Int i = items.count() - 1; i >= 0; i--)
    if (!static_cast<Filter*>(items[i])->builtin) items.removeSlot(i, true);
  syncProjectSources();
  refreshList();
  UpdateTitle();
}

void CodeEditorClass::saveProject() {
  if (project_path.length) saveProject(project_path);
}

Bool CodeEditorClass::saveProject(Str path) {
  XmlDocument doc;
  const Str folder = FolderPart(path);
  for (Int i = 0; i < items.count(); i++) {
    const Filter& f = *static_cast<Filter*>(items[i]);
    if (!f.builtin) f.save(doc.elements, folder);
  }
  if (!doc.save(path, false, TEXT_UTF16)) {
    TheGui.msgBox(u"Error", Str(u"Error saving to \"") + path + u"\" project.");
    return false;
  }
  // The path changes only after a successful write, so a failed save under a new name leaves the
  // project tied to its old file.
  project_path = path;
  UpdateTitle();
  return true;
}

CodeEditorClass::Filter* CodeEditorClass::findProjectRoot() const {
  for (Int i = 0; i < items.count(); i++)
    if (static_cast<Filter*>(items[i])->type == 2) return static_cast<Filter*>(items[i]);
  return nullptr;
}

CodeEditorClass::Filter* CodeEditorClass::findItem(const UID& id) { return FindIn(items, id); }

// Membership is rebuilt from the tree: the old flags are put aside, all are cleared, and the files
// under the first application root are marked again.
void CodeEditorClass::syncProjectSources() {
  for (Int i = 0; i < sourceCount(); i++) {
    source(i).was_in_project = source(i).in_project;
    source(i).in_project = false;
  }
  _Memc<ProjectFile> files;
  if (Filter* root = findProjectRoot()) root->collectFiles(files, Str());
  for (Int i = files.count - 1; i >= 0; i--)
    if (Source* s = getSource(files[i].path)) s->in_project = true;
  // Compared before the removal below, since a source about to be dropped is itself a change that
  // calls for parsing.
  Bool changed = false;
  for (Int i = 0; i < sourceCount(); i++)
    if (source(i).in_project != source(i).was_in_project) changed = true;
  for (Int i = sourceCount() - 1; i >= 0; i--) {
    const Source& s = source(i);
    // Sources go from the last to the first, so a removal doesn't shift the ones still to be
    // checked.
    if (!s.opened && !s.in_project && !s.builtin) sources.removeSlot(i, true);
  }
  if (changed) parseAll();
}

void CodeEditorClass::refreshList() {
  _Memc<Bool> visible;
  // Walk has to run before setData, as it sorts the items and fills the flags in that same order.
  Walk(items, 0, true, visible, 0.6f * LineHeight());
  item_list._List::setData(items, Int(MemberOffset(&Filter::children)), visible.count ? &visible[0] : nullptr);
  list_flag = 0;
}

void CodeEditorClass::renameItem(Str to) {
  Str n = RemoveInvalidNameChars(FileNamePart(to));
  if (!n.length) return;
  Filter* item = findItem(rename_id);
  if (!item || item->builtin || Equal(n.data, item->name.data)) return;
  // Only a file is renamed on disk; for a folder or an application just the name in the tree
  // changes.
  if (item->type == 4 && item->path.length) {
    const Str from = item->path, target = FolderPart(from) + u"\\" + n;
    if (FileExistsOS(target)) {
      TheGui.msgBox(u"Error", Str(u"Can't rename to:\n\"") + target + u"\"\nFile already exists!");
      return;
    }
    if (!FileRename(from, target)) {
      TheGui.msgBox(u"Error", Str(u"Can't rename from:\n\"") + from + u"\"\nto:\n\"" + target + u"\"!");
      return;
    }
    // A source may still be held under the target's path although no such file exists; it is
    // closed first so that two sources don't share one path.
    if (Source* s = findSource(target)) closeSource(*s);
    if (Source* s = findSource(from)) {
      s->path = target;
      s->name = FileNamePart(target);
    }
    item->path = target;
  }
  item->name = n;
  // Sources are matched by path, so this must follow the path changes above; otherwise the renamed
  // file would be looked up under its old name.
  syncProjectSources();
  refreshList();
  saveProject();
  UpdateTitle();
}

}  // namespace Edit
}  // namespace OE
