#pragma once

// Stand-in: the code editor as the editor frame reaches it: its visible operation, opening a
// source or project file (which switches to editor mode 4) and its part of the window title.
// Each operation records its call (stand_in_log.h); the code editor's own build replaces this
// file.

#include "editor/code/source.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"

namespace OE {
namespace Edit {

struct CodeEditorClass {
  Str fileName;  // the opened source or project file
  MemPool sources{Int(sizeof(Source)), 32, ElementConstructor<Source>(), ElementDestructor<Source>()};
  _Memc<SymbolPtr> usings;    // namespaces searched by every name lookup
  _Memc<SymbolPtr> keywords;  // the keyword and preprocessor symbols

  Int sourceCount() const { return sources.count(); }
  Source& source(Int i) const { return *static_cast<Source*>(sources[i]); }
  // Parses every loaded source from scratch, each phase over all sources before the next.
  void parseAll();

  void visible(Bool on);
  void open(Str name);
  // " - Project: " and the project file, " - File: " and a source file, or nothing.
  Str title() const;
};
extern CodeEditorClass CodeEditor;

}  // namespace Edit
}  // namespace OE
