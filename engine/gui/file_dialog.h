#pragma once

// The engine's own load and save dialog: a window listing the drives, folders and files of a
// folder with their sizes, walking the folder tree, a name field, folder creation, renaming,
// recycling and opening the folder in the system's file explorer; the caller's function gets
// the chosen path.

#include "engine/gui/button.h"
#include "engine/gui/list.h"
#include "engine/gui/menu.h"
#include "engine/gui/region.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/window.h"

namespace OE {

struct WindowIO : Window {
  struct File {
    UInt kind = 0;  // 1 drive, 2 folder, 3 file
    Long size = 0;
    Str name;
  };

  Button ok, cancel, makeDir, renameButton, deleteButton, exploreButton;
  TextLine nameField;
  Region region;
  Window renameWindow;
  TextLine renameField;
  Window confirmWindow;
  Text confirmText;
  Button yes, no;
  Int mode = 0;  // 0 load, 1 save
  Str extension;
  Str dottedExtension;
  Str folder;
  Str subFolder;
  Str targetName;
  void (*loadFunc)(Str path, void* user) = nullptr;
  void (*saveFunc)(Str path, void* user) = nullptr;
  _Memc<File> entries;
  List<File> list;
  Menu menu;

  WindowIO() = default;
  ~WindowIO() override;

  // The shared columns made right-aligned and sorted by size where needed (the manager's create).
  static void initColumns();
  static void freeColumns();

  WindowIO& create(Str ext, Str dir, Str subfolder, void (*load)(Str path, void* user),
                   void (*save)(Str path, void* user), void* user = nullptr);
  WindowIO& path(Str dir, Str subfolder);
  WindowIO& ext(Str ext);
  WindowIO& load();
  WindowIO& save();
  WindowIO& level(Int level);
  Str fullPath() const;
  void refresh();
  void select(Str name);
  void up();
  void enter(Str folderName);
  void choose();
  void createDir();
  void rename();
  void recycle();
  void explore();
  void updateTitle();
  // The recycle confirmation's answers.
  void recycleConfirmed();
  void closeConfirm();

  void del() override;
  void hide() override;
  void activate() override;
  void update(const GuiCtx& ctx) override;

 private:
  // The rename window or the confirmation closed: the dialog enabled, the list activated.
  void backToList(Window& w);
  void renameConfirmed();
  // The cursor's entry (not a drive) becomes the target; w gets the title with its quoted name
  // and is activated. False without such an entry.
  Bool takeTarget(Window& w, Str title);
  const File* cursorEntry() const { return list.visToData(list.cursor); }
};

}  // namespace OE
