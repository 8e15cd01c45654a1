#pragma once

// The data browser: a folder of the disk merged with the data packs that cover
// it, every file below a folder, the entries coloured by their state against
// the synchronisation server, filters by kind and by words, the preview worker
// that turns queued entries into icons, the preview viewport and the material
// images.

#include "engine/app/connection.h"
#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/lock.h"
#include "engine/core/pak.h"
#include "engine/core/str.h"
#include "engine/core/thread.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/gui/button.h"
#include "engine/gui/cmenu.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui_objects.h"
#include "engine/gui/gui_style.h"
#include "engine/gui/list.h"
#include "engine/gui/region.h"
#include "engine/gui/tabs.h"
#include "engine/gui/text.h"
#include "engine/gui/text_line.h"
#include "engine/gui/value_widgets.h"
#include "engine/gui/window.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/object.h"

namespace OE {
namespace Edit {

// Entry types.
enum : Int {
  BROWSER_DRIVE = 1,
  BROWSER_FOLDER = 2,
  BROWSER_FILE = 3,
};

// The lists: the current folder, the server's copy of it, two more the
// synchronisation client keeps, and every file below the current folder.
enum : Int {
  LIST_FOLDER = 0,
  LIST_SERVER = 1,
  LIST_ALL_FILES = 4,
  BROWSER_LISTS = 5,
};

struct DataBrowserClass {
  struct File {
    Image image;  // the preview of an image file
    ImagePtr icon;
    Str name, ext, folder, desc;
    DateTime time_local, time;
    Byte on_disk = 0, attr = 0, newer = 0, older = 0, conflict = 0, preview_done = 0, version = 0;
    Int type = 0;
    Long size = -1;
    Color color{0, 0, 0, 255};
    Color material_color{255, 255, 255, 255};
    UInt material_alpha = 1;

    // ext, desc, icon and color from the other fields.
    void setup();
    void setColor();
    Str fullPath() const;
  };

  // The kind filter; a right click on a tab toggles it with the filter button.
  struct FilterTabs : Tabs {
    DataBrowserClass* browser = nullptr;
    void update(const GuiCtx& ctx) override;
  };

  // A bar showing one pair of the progress counters.
  struct Progress : OE::Progress {
    DataBrowserClass* browser = nullptr;
    Int pair = 0;  // 0 the first two counters, 1 the last two
    void update(const GuiCtx& ctx) override;
  };

  // The preview: double click opens the file, dragging rotates, the wheel
  // zooms.
  struct Viewport : OE::Viewport {
    void update(const GuiCtx& ctx) override;
  };

  // One texture of the previewed material with its slot's caption; a double
  // click goes to the image's file.
  struct MaterialImage : GuiImage {
    Str caption, path;
    DataBrowserClass* browser = nullptr;

    ~MaterialImage() override;
    void update(const GuiCtx& ctx) override;
    void draw(const GuiCtx& ctx) override;
  };

  // One link to the synchronisation server.
  struct ServerLink {
    Connection connection;
    UInt counters[2] = {0, 0};
    Thread thread;
    DataBrowserClass* owner = nullptr;
    CriticalSection lock;  // the connection is used by the main thread's sends and the thread
    Str triedAddress;      // the address last tried: a failed one is not tried again
  };

  Byte started = 1;
  Byte serverListReceived = 0;
  Region region;
  GuiStyle style;
  FilterTabs filterTabs;
  Memb<File> files[BROWSER_LISTS] = {Memb<File>(32), Memb<File>(32), Memb<File>(32), Memb<File>(32), Memb<File>(32)};
  List<File> lists[BROWSER_LISTS];
  Region panels[BROWSER_LISTS];  // the panel of list 4 is the all-files panel
  Viewport viewport;
  Button button;
  Text texts[4];
  TextLine folderLine, filterLine;
  Button buttons[11];  // 4: the filter toggle, 9: shown for folders inside the
                       // data folder
  Progress progress[2];
  Str folder;       // the current folder, without a trailing separator
  Str previewPath;  // the previewed file
  Image blank;      // a material's preview without a Base0 texture
  Tabs tabs;
  MaterialImage materialImages[6];
  // The previewed item.
  Mesh previewMesh;
  Material previewMaterial;
  Object previewObject;
  Mesh previewBall;  // a material's preview shape
  CMenu menu;        // a folder-list row's right-click menu
  PakRegistry paks;  // the browser's own data-pack set
  WindowIO dialog;
  Window windows[5];
  CriticalSection listsLock, previewLock;
  ServerLink links[3];
  Thread worker;  // the preview worker
  // Names of files in transfer. Nothing fills the list: the browser starts no transfer of
  // its own; `stop` clears it.
  _Memc<Str> transfers;
  Int progressCounters[4] = {0, 0, 0, 0};  // done A, total A, done B, total B
  _Memc<File*> queue;                      // entries waiting for their preview
  Vec2 rotation{0, 0};
  float zoom = 1;
  float diskCheckWait = 0;  // seconds until the folder on disk is looked at again

  DataBrowserClass();
  ~DataBrowserClass();
  DataBrowserClass(const DataBrowserClass&) = delete;
  DataBrowserClass& operator=(const DataBrowserClass&) = delete;

  void visible(Bool on);
  // Makes folder current and selects the entry named select.
  void go(Str folder, Str select);
  void listFolder(Str select);
  void listAll(Str selectPath);
  void compare();
  void setListData(_List& list, Memb<File>& data, Bool keepFolders);
  // The current folder lies inside the data folder.
  Bool inDataFolder() const;
  Bool allFilesShown() const { return !panels[LIST_ALL_FILES].hidden; }

  void queuePreviews();
  static Bool previewStep(Thread& thread);
  _Memc<MaterialPtr>& previewMaterials(_Memc<MaterialPtr>& out);
  // The materials of the global browser's previewed item (the material editor's
  // hooks).
  static _Memc<MaterialPtr>& PreviewMaterials(_Memc<MaterialPtr>& out);

  void stop();
  void shutdown();

  // The rows in use (data_browser_rows.cpp), each frame while the browser is shown: a double
  // click or Enter opens the cursor's entry (a folder entered, a file opened by its type),
  // Backspace goes up, the middle button lists all files below (and closes that listing); on
  // the all-files list a double click goes to the file's folder. The folder list's cursor
  // entry is previewed.
  void updateRows();
  // Twice a second while the browser is shown: the current folder listed again when its
  // entries on disk changed (made, removed or changed by another program), the cursor kept on
  // its entry.
  void followDisk();
  // The current folder's entries on disk differ from the listed ones (names, kinds, sizes and
  // times).
  Bool diskChanged() const;
  void openEntry(const File& f);
  void up();
  // The right-click menu at p (its top-left corner), kept on the screen.
  void openMenu(const Vec2& p);
  // The file loaded into the preview objects (mesh, object, material on a ball, an image in
  // the first material image) and its material's textures into the material images; null or
  // a folder clears the preview.
  void preview(const File* f);
  void clearPreview();

  // The server link (data_browser_link.cpp): link 0 connects to the editor's server address
  // when it is not connected yet; its thread reads the list replies for the current folder
  // into the server list. True when the link is connected.
  Bool connectLink();
  void takeServerList(OE::File& message);
  static Bool LinkStep(Thread& thread);

 private:
  // Cursor on the row at its visible index, with 16 rows either side in view.
  static void selectRow(_List& list, Int row);
  void buildPreview(File& e);
};
extern DataBrowserClass DataBrowser;

// The materials of the global browser's previewed item, into an emptied list (the material
// editor's hooks).
void DataBrowserPreviewMaterials(_Memc<MaterialPtr>& out);

// The preview viewport's drawing: the previewed item turned and zoomed.
void DrawBrowserPreview(Viewport& viewport);

// The folder-list menu's choice.
void DataBrowserMenuChosen(Str path, void* user);

// The browser's widgets on the current desktop (the editor suite's set-up).
void CreateDataBrowser();
void DeleteDataBrowser();

}  // namespace Edit
}  // namespace OE
