/*
 * Gathers material files into a pick list and passes the clicked one to the model editor, the
 * brush or the material editor, depending on the current mode. refresh() only collects names;
 * update() then loads the materials over several frames and fills in each row's image and colour.
 * The list widget displays the entries array itself, so it has to be given the array again
 * whenever rows are added or removed.
 */
#include "editor/assets/material_list.h"

#include "editor/frame/editor_mode.h"
#include "editor/assets/material_editor.h"
#include "editor/assets/model_editor.h"
#include "editor/frame/editor_calls.h"
#include "editor/sync/sync_message.h"
#include "engine/graphics/material.h"
#include "engine/mesh/object.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/core/path_part.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

using Entry = MaterialListClass::Material;

void AddEntry(MaterialListClass& l, Int kind, const Str& path) {
  Entry& e = *l.entries.addNew();
  e.kind = kind;
  e.name = SkipStartPath(path, GetDataFolder());
}

// Returns true for skipped files as well, so that one of another type does not end the walk
// through the folder.
Bool SharedFile(const Char* path, FileStat& stat, void* user) {
  if (stat.type != FSTAT_FILE) return true;
  const Char* ext = ExtensionPart(path);
  if (ext && Equal(ext, u"mtrl")) AddEntry(*static_cast<MaterialListClass*>(user), 1, Str(path));
  return true;
}

// The entry's material: its loaded one, or loaded now for a click that comes before the scan.
MaterialPtr EntryMaterial(Entry& e) {
  // get() returns a counted reference, so it is stored straight into the pointer member without
  // counting it again. If the file cannot be loaded the result is null.
  if (!e.material) e.material.material = MaterialCache.get(e.name, nullptr, true);
  return e.material;
}

}  // namespace

void MaterialListClass::show() {
  // Only a hidden list is rebuilt; showing an open one again keeps the materials it has already
  // loaded.
  if (hidden) refresh();
  Window::show();
}

void MaterialListClass::refresh() {
  entries.clear();
  if (CurrentMode() == 1) {
    const Str folder = FolderPart(ModelEditor.meshName);
    if (folder.length)
      for (FolderIterator it(InDataFolder(folder), u"mtrl"); it.next();)
        if (it.stat.type == FSTAT_FILE) AddEntry(*this, 0, it.fullPath());
  }
  for (const Char* shared : {u"Mtrl", u"Material", u"Materials"})
    ForEachFile(InDataFolder(shared), SharedFile, false, true, this);
  list.setData(entries);
}

void MaterialListClass::update(const GuiCtx& ctx) {
  Window::update(ctx);
  Mouse& ms = TheMouse;
  if (TheGui.activeWindow == this && ((TheKeyboard.states[OS::DIK_ESCAPE] & KEY_ON) || (ms.buttons[2] & KEY_ON)))
    hide();
  if (hidden) return;

  list.setDesc(Str());
  if (TheGui.mouseFocus == &list) {
    Int row = list.lit;
    // A press with no row lit under the mouse falls back to the cursor row.
    if (row < 0 && (ms.buttons[0] & KEY_PUSHED)) row = list.cursor;
    if (Entry* e = row >= 0 ? list.visToData(row) : nullptr) {
      if (list.layout == LIST_TILES)
        list.setDesc(Str(u"Material \"") + e->name + u"\"\nPress LMB to apply material\nPress RMB to edit material");
      if (ms.buttons[0] & KEY_PUSHED) {
        switch (CurrentMode()) {
          case 1:
            // The list stays open when the model editor does not accept the material, so another
            // can be picked.
            if (ModelEditor.applyMaterial(EntryMaterial(*e))) hide();
            break;
          case 2:
            SetBrushMaterial(EntryMaterial(*e));
            hide();
            break;
          default:
            MaterialEditor.set(EntryMaterial(*e));
            hide();
            break;
        }
      }
      if (ms.buttons[1] & KEY_PUSHED) {
        MaterialEditor.set(EntryMaterial(*e));
        hide();
      }
    }
  }

  // Lazy loading: at least one material per frame, then until the budget is spent.
  const double t0 = clock ? clock() : Clock.seconds();
  for (Int i = 0; i < entries.count;) {
    Entry& e = entries[i];
    if (e.material) {
      i++;
      continue;
    }
    // The OE:: prefix is needed, because inside this class Material means the list's row type.
    OE::Material* m = MaterialCache.get(e.name, nullptr, true);
    if (!m) {
      i++;
      continue;
    }
    e.material.material = m;  // takes the counted reference
    // The brush mode takes only materials of the default technique, which is known only after
    // loading. Removal moves another row into index i, so i is not advanced, and e must not be
    // used afterwards.
    if (CurrentMode() == 2 && m->technique != MTECH_DEFAULT) {
      entries.remove(i, true);
      list.setData(entries, nullptr, true);
      continue;
    }
    e.image = m->base0;
    e.color = Color(m->color);
    e.alpha = m->hasAlpha() && !m->base1 ? 1 : 0;
    // The time is checked after a load, which guarantees progress even if one file exceeds the
    // budget. With loads of 8 ms each, the third ends at 24 ms and stops the loop; the next frame
    // skips the loaded rows and goes on.
    if ((clock ? clock() : Clock.seconds()) > t0 + 0.02) break;
    i++;
  }
}

void MaterialListClass::create() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  Window::create(Rect(D.w - 1.0f, -0.9f, D.w - 0.02f, 0.9f), u"Materials");
  flags |= WIN_MOVABLE | WIN_RESIZABLE;
  region.create(Rect(0.01f, -1.7f, 0.95f, -0.01f));
  addChild(&region);
  // The list reads the rows through byte offsets, so a changed type of name, color or alpha in the
  // row struct has to be matched here by hand.
  static const ListColumn columns[] = {
      ListColumn(DATA_STR, UInt(offsetof(Entry, name)), sizeof(Str), -2, u"Name"),
  };
  list.create();
  list.setColumns(columns, 1, true);
  list.setMember(LIST_MEMBER_IMAGE_COLOR, Int(offsetof(Entry, color)));
  list.setMember(LIST_MEMBER_IMAGE_ALPHA, Int(offsetof(Entry, alpha)));
  region.addChild(&list);
  desktop->addChild(this);
  Window::hide();
}

void MaterialListClass::del() {
  entries.del();
  list.del();
  region.del();
  Window::del();
}

}  // namespace Edit
}  // namespace OE
