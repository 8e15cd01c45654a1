#pragma once

// Stand-in: the code editor as the editor frame reaches it: its visible operation, opening a
// source or project file (which switches to editor mode 4) and its part of the window title.
// Each operation records its call (stand_in_log.h); the code editor's own build replaces this
// file.

#include "editor/code/macro.h"
#include "engine/core/file.h"
#include "editor/code/source.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/core/uid.h"
#include "engine/graphics/image_cache.h"

namespace OE {
namespace Edit {

struct CodeEditorClass {
  // An item of the project tree: a library, an application (a project root), a folder or a
  // file, with its children.
  struct Filter {
    Bool builtin = false;  // from the data file: never saved, renamed or removed
    Bool expanded = false;
    Int type = 0;          // 1 library, 2 application, 3 folder, 4 file; 0 new
    Str path;
    Str name;
    float indent = 0;
    ImagePtr icon;
    UID id;
    MemPool children{Int(sizeof(Filter)), 32, ElementConstructor<Filter>(), ElementDestructor<Filter>()};

    Filter() { id.generate(); }
    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    Int childCount() const { return children.count(); }
    Filter& child(Int i) const { return *static_cast<Filter*>(children[i]); }
    Filter& addChild() { return *static_cast<Filter*>(children.addNew()); }
    Filter& setProject(const Str& name);
    Filter& setFolder(const Str& name);
    Filter& setFile(const Str& path, Bool builtin);
  };

  Str fileName;  // the opened source or project file
  MemPool sources{Int(sizeof(Source)), 32, ElementConstructor<Source>(), ElementDestructor<Source>()};
  _Memc<SymbolPtr> usings;          // namespaces searched by every name lookup
  _Memc<SymbolPtr> default_usings;  // the data file's usings
  MacroTable macros;                // the data file's macros, defined before every source
  MemPool items{Int(sizeof(Filter)), 32, ElementConstructor<Filter>(), ElementDestructor<Filter>()};
  _Memc<SymbolPtr> keywords;  // the keyword and preprocessor symbols

  Int sourceCount() const { return sources.count(); }
  Source& source(Int i) const { return *static_cast<Source*>(sources[i]); }
  // Parses every loaded source from scratch, each phase over all sources before the next.
  void parseAll();
  // Reads the data file through the file system (paks first); false on any failure.
  Bool loadData(Str name);
  // The same, a failure ending the program with "Error loading \"Code Editor.dat\".".
  void requireData(Str name);
  void requireData(File& f);

  void visible(Bool on);
  void open(Str name);
  // " - Project: " and the project file, " - File: " and a source file, or nothing.
  Str title() const;
};
extern CodeEditorClass CodeEditor;

}  // namespace Edit
}  // namespace OE
