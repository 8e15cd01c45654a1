#pragma once

// The code editor of editor mode 4: every loaded source and the current one, the project tree
// and its panel, the build-result panel, the file button and dialogs, the navigation history of
// cursor positions, and the built-in knowledge read from "Code Editor.dat".

#include "editor/code/macro.h"
#include "editor/code/source.h"
#include "engine/core/file.h"
#include "engine/core/pool.h"
#include "engine/core/str.h"
#include "engine/core/uid.h"
#include "engine/core/xml.h"
#include "engine/graphics/image_cache.h"
#include "engine/gui/button.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"

namespace OE {
struct MenuNode;
namespace Edit {

struct CodeEditorClass {
  struct ProjectFile;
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
    // Project file forms: this item as an element of nodes (file names relative to folder
    // when inside it), the children of elements (relative names inside project's folder),
    // the files below it with their virtual paths.
    void save(_Memc<XmlElement>& nodes, const Str& folder) const;
    void loadChildren(const _Memc<XmlElement>& elements, const Str& project);
    void collectFiles(_Memc<ProjectFile>& out, Str prefix) const;
  };
  // A file of the project: its folders from the root joined with backslashes and its name,
  // and its path.
  struct ProjectFile {
    Str virtual_path;
    Str path;
    Str unused[2];
  };
  // One row of the build-result list.
  struct BuildResult {
    Str text[4];
  };
  // A remembered cursor: its column, its line by id, its source.
  struct Position {
    Int x = 0;
    UID line_id{};
    Source* source = nullptr;
    Bool operator==(const Position& o) const;
  };
  static constexpr Int HISTORY_SIZE = 128;

  // Renames the project item of rename_id with the typed name on Enter.
  struct RenameWindow : ClosableWindow {
    TextLine text;
    CodeEditorClass* owner = nullptr;
    void update(const GuiCtx& ctx) override;
  };
  // Moves the current source's cursor to the typed line number on Enter.
  struct GotoLineWindow : ClosableWindow {
    TextLine text;
    CodeEditorClass* owner = nullptr;
    void activate() override;
    void update(const GuiCtx& ctx) override;
  };
  // The options: the Visual Studio folder and the switches other parts read.
  struct Options : ClosableWindow {
    Text label;
    TextLine vs_path_line;
    Button buttons2[2];  // not wired
    Button color, autocomplete_on_enter_only, simple_mode, immediate_scroll;
    WindowIO folder_dialog;
    Int value = 0;
  };

  MemPool sources{Int(sizeof(Source)), 32, ElementConstructor<Source>(), ElementDestructor<Source>()};
  Source* cur = nullptr;
  Button file_button;
  WindowIO io_source, io_project, io_save;  // open a source, open a project, save a source as
  Bool data_loaded = false;
  XmlElement settings;
  _Memc<BuildResult> build_results;
  List<BuildResult> build_list;
  Button build_button;
  Region build_region;
  // The project panel: a double click on a file of the tree opens it, on another item opens or
  // closes its branch; F2 renames the item at the cursor.
  struct ProjectRegion : Region {
    void update(const GuiCtx& ctx) override;
  };
  MemPool items{Int(sizeof(Filter)), 32, ElementConstructor<Filter>(), ElementDestructor<Filter>()};
  List<Filter> item_list;
  ProjectRegion project_region;
  UID rename_id{};
  Str project_path;
  Str vs_path, vs_exe;
  Int vs_version = -1;
  Int list_flag = 0;
  RenameWindow rename_window;
  GotoLineWindow goto_window;
  Options options;
  _Memc<Position> history;
  Int history_pos = 0;

  _Memc<SymbolPtr> usings;          // namespaces searched by every name lookup
  _Memc<SymbolPtr> default_usings;  // the data file's usings
  MacroTable macros;                // the data file's macros, defined before every source
  _Memc<SymbolPtr> keywords;        // keyword symbols defined outside the data file (tests)

  CodeEditorClass() = default;
  ~CodeEditorClass();
  CodeEditorClass(const CodeEditorClass&) = delete;
  CodeEditorClass& operator=(const CodeEditorClass&) = delete;

  // The panels, the file button and dialogs on the desktop (hidden), and their menus.
  void create();
  // Everything loaded and shown emptied, the panels taken off the desktop.
  void del();
  static void AddMenus(MenuNode& root);

  Int sourceCount() const { return sources.count(); }
  Source& source(Int i) const { return *static_cast<Source*>(sources[i]); }
  Int sourceIndex(const Source* s) const;
  // Parses every loaded source from scratch, each phase over all sources before the next.
  void parseAll();

  // The editor frame's entry points.
  void visible(Bool on);
  Str title() const;
  void open(Str path);

  void setVisible(Bool on);
  void init();
  // Reads the data file through the file system (paks first); false on any failure.
  Bool loadData(Str name);
  // The same, a failure ending the program with "Error loading \"Code Editor.dat\".".
  void requireData(Str name);
  void requireData(File& f);

  void setCurrent(Source* s);
  void nextSource();
  void resize();
  // The screen area between the main menu bar and the shown panels.
  Rect SourceRect() const;
  void makeTitle(Str& out) const;
  static Bool isSourceExt(const Str& ext);
  Source* findSource(const Str& path) const;
  Source* getSource(const Str& path);
  Bool openSource(const Str& path, Bool quiet, Bool read_only);
  // A source about to be destroyed: its build results and history entries go, the symbols
  // forget it, and the editor moves on when it was current.
  void sourceRemoved(Source& s);
  // Removes a source from the pool.
  void closeSource(Source& s);
  // Writes the current source to its path (or path when given); false with a message.
  Bool saveSource(Source& s, const Str& path);

  // Settings: applied on the first show; the settings file read before it and written at exit.
  void loadSettings(const XmlElement& settings);
  void setVisualStudioPath(Str path);
  void detectVisualStudio();
  static Str SettingsPath();
  Bool readSettings(const Str& path);
  Bool writeSettings(const Str& path) const;
  void createWindows();

  // Projects.
  void loadProject(Str path);
  void setProject(Str path);
  void saveProject();
  Bool saveProject(Str path);
  void syncProjectSources();
  void refreshList();
  Filter* findProjectRoot() const;
  Filter* findItem(const UID& id);
  void renameItem(Str name);
  // The tree item at the list's cursor, or null.
  Filter* cursorItem() const;
  // A file of the tree becomes the current source (a built-in one read-only); another item's
  // branch opens or closes.
  void openItem(Filter& item);
  // The rename window for the item at the cursor, with its name selected; nothing for none or
  // a built-in one.
  void renameCursorItem();
  // Where the file dialogs start: the project's folder, else the data folder.
  Str dialogFolder() const;

  // The navigation history.
  Position curPos() const;
  void rememberPos();
  void goTo(const Position& p);
  void goBack();
  void goToSymbol(Symbol* s);
};
extern CodeEditorClass CodeEditor;
// Accepted suggestions, newest last, at most SUGGESTION_HISTORY_SIZE after each addition.
extern _Memc<Str> SuggestionHistory;
constexpr Int SUGGESTION_HISTORY_SIZE = 16;
// The index of the last entry equal to text (case-sensitive), -1 when none.
Int findHistory(const Str& text);
// text moved to (or added at) the newest place; the oldest entry dropped past the limit.
void addHistory(const Str& text);

}  // namespace Edit
}  // namespace OE
