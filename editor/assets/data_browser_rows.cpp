// The data browser's rows in use: opening the entry under the cursor (a double click or Enter:
// a folder is entered, a file opened by its type), Backspace going up a folder, the middle
// button listing all files below the folder (and closing that listing), and the previewed
// item: the file under the folder list's cursor loaded into the preview objects, its
// material's textures in the material images, and drawn in the preview viewport.

#include "editor/assets/data_browser.h"
#include "editor/frame/editor_mode.h"
#include "editor/frame/open_file.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "engine/math/ball.h"
#include "engine/math/matrix.h"
#include "engine/math/scalar.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

Bool ExtIs(const Str& ext, const Char* name) { return Equal(ext.data, name, true); }

const Char* const SlotCaptions[6] = {u"Base0", u"Base1", u"Detail", u"Macro", u"Reflection", u"LightMap"};

// The mesh the preview draws: the previewed mesh, the object's, or the ball that shows a
// material; null for nothing.
Mesh* PreviewedMesh(DataBrowserClass& b) {
  if (b.previewMesh.parts.count) return &b.previewMesh;
  if (b.previewObject.mesh && b.previewObject.mesh->parts.count) return b.previewObject.mesh;
  if (b.previewBall.parts.count) return &b.previewBall;
  return nullptr;
}

void CollectPreview() {
  if (TheRenderer.pass != RENDER_COLLECT) return;
  DataBrowserClass& b = DataBrowser;
  Mesh* mesh = PreviewedMesh(b);
  if (!mesh) return;
  AddEditorSun();
  Matrix m;
  m.identity();
  m.rotateXY(b.rotation.y, b.rotation.x);
  mesh->draw(m, Vec(0, 0, 0), Vec(0, 0, 0), !TheRenderer.additiveLight);
}

// The previewed item in the preview viewport, turned by the rotation and seen from a distance
// that fits its box, times the zoom.
void DrawPreview(Viewport&) {
  DataBrowserClass& b = DataBrowser;
  Mesh* mesh = PreviewedMesh(b);
  if (!mesh) return;
  if (mesh == &b.previewBall && !mesh->parts[0].render.vtxs()) mesh->setRender();  // made on the first draw
  // Drawn forward: an opaque material in the blend list would be mixed by its alpha with the
  // last frame.
  UseForwardTechniques(*mesh);
  const Box& box = mesh->box;
  const Vec size = box.max - box.min;
  const float radius = Max(0.05f, 0.5f * size.length());
  Camera c;
  c.setSpherical((box.min + box.max) * 0.5f, 0, -0.3f, 0, radius * 2.2f / Max(0.05f, b.zoom));
  c.set();
  const Byte type = TheRenderer.mainType;
  TheRenderer.type(RT_FORWARD);
  TheRenderer(CollectPreview);
  TheRenderer.type(type);
}

}  // namespace

void DataBrowserClass::clearPreview() {
  previewPath.clear();
  previewMesh.del();
  previewMaterial.reset();
  previewObject.del();
  previewBall.del();
  for (MaterialImage& m : materialImages) {
    m.set(ImagePtr());
    m.caption.clear();
    m.path.clear();
    m.hide();
  }
}

void DataBrowserClass::preview(const File* f) {
  const Str path = f && f->type == BROWSER_FILE ? f->fullPath() : Str();
  if (Equal(path.data ? path.data : u"", previewPath.data ? previewPath.data : u"", true)) return;
  clearPreview();
  rotation = Vec2(0, 0);
  zoom = 1;
  if (!path.length) return;
  previewPath = path;
  const Str ext = ToLowerCase(ExtensionPart(path));
  Material* material = nullptr;
  if (ExtIs(ext, u"mesh")) {
    if (!previewMesh.load(path)) previewMesh.del();
    if (previewMesh.parts.count) material = previewMesh.parts[0].materials[0].material;
  } else if (ExtIs(ext, u"obj")) {
    if (!previewObject.load(path)) previewObject.del();
    material = previewObject.material ? previewObject.material.material
               : previewObject.mesh && previewObject.mesh->parts.count ? previewObject.mesh->parts[0].materials[0].material
                                                                        : nullptr;
  } else if (ExtIs(ext, u"mtrl")) {
    if (previewMaterial.loadLenient(path)) material = &previewMaterial;
    if (!previewBall.parts.count) {
      previewBall.create(1);
      previewBall.parts[0].base.createBall(Ball(0.25f, Vec(0, 0, 0)), MESH_VTX_NORMAL | MESH_VTX_UV0 | MESH_VTX_TANGENT);
      previewBall.setBox();
    }
  } else if (KindOfExtension(ext) == FILE_KIND_IMAGE && f->icon) {
    // An image shows itself in the first material image, once the worker has made its icon.
    MaterialImage& m = materialImages[0];
    m.set(f->icon);
    m.caption = FileNamePart(path);
    m.path = path;
    m.show();
  }
  if (material) {
    ImagePtr* const slots[6] = {&material->base0,      &material->base1,         &material->detailMap,
                                &material->macroMap,   &material->reflectionMap, &material->lightMap};
    for (Int i = 0; i < 6; i++) {
      MaterialImage& m = materialImages[i];
      m.set(*slots[i]);
      const Char* name = *slots[i] ? Images.name(slots[i]->image) : nullptr;
      m.caption = *slots[i] ? Str(SlotCaptions[i]) : Str();
      m.path = name ? Str(name) : Str();
      m.show();
    }
  }
  if (previewBall.parts.count) previewBall.parts[0].setMaterial(MaterialPtr(material), 0);
}

void DataBrowserClass::openEntry(const File& f) {
  if (f.type == BROWSER_DRIVE || f.type == BROWSER_FOLDER) {
    go(f.fullPath(), Str());
    return;
  }
  OpenFile(f.fullPath(), false);
}

void DataBrowserClass::up() {
  if (!folder.length) return;
  Str parent = FolderPart(folder);
  if (parent.length == folder.length) parent.clear();  // a drive's root: the drives
  go(parent, FileNamePart(folder));
}

void DataBrowserClass::openMenu(const Vec2& p) {
  const Vec2 size(menu.rect.max.x - menu.rect.min.x, menu.rect.max.y - menu.rect.min.y);
  menu.list.cursor = -1;
  menu.pos(Vec2(Max(-D.w, Min(p.x, D.w - size.x)), Min(D.h, Max(p.y, -D.h + size.y))));
  menu.activate();
}

void DataBrowserMenuChosen(Str path, void*) {
  DataBrowserClass& b = DataBrowser;
  b.menu.hide();
  _List& list = b.lists[LIST_FOLDER];
  const DataBrowserClass::File* e = static_cast<const DataBrowserClass::File*>(list.visToData(list.cursor));
  if (Equal(path.data, u"Open")) {
    if (e) b.openEntry(*e);
  } else if (Equal(path.data, u"List All Files")) {
    b.panels[LIST_SERVER].hide();
    b.panels[LIST_ALL_FILES].show();
    b.listAll(Str());
  } else if (Equal(path.data, u"Parent Folder")) {
    b.up();
  }
}

namespace {

// One entry's mark for the comparison of a listing with the disk: its name, kind, size and time.
ULong EntryMark(const Str& name, Int type, Long size, const DateTime& time) {
  ULong h = 1469598103934665603ull;
  auto mix = [&h](ULong v) {
    for (Int i = 0; i < 8; i++, v >>= 8) h = (h ^ (v & 0xFF)) * 1099511628211ull;
  };
  for (Int i = 0; i < name.length; i++) mix(name.data[i]);
  mix(ULong(type));
  mix(ULong(size));
  mix(ULong(time.toUnixTime()));
  return h;
}

}  // namespace

Bool DataBrowserClass::diskChanged() const {
  // Both sides summed over their entries, so that the order does not matter.
  ULong listed = 0, onDisk = 0;
  Int listedCount = 0, diskCount = 0;
  const Memb<File>& list = files[LIST_FOLDER];
  for (Int i = 0; i < list.count; i++)
    if (list[i].on_disk) {
      listed += EntryMark(list[i].name, list[i].type, list[i].size, list[i].time);
      listedCount++;
    }
  for (FolderIterator it(folder, Str()); it.next(); diskCount++)
    onDisk += EntryMark(it.name, it.stat.type, it.stat.type == BROWSER_FILE ? Long(it.stat.size) : -1, it.stat.modified);
  return listed != onDisk || listedCount != diskCount;
}

void DataBrowserClass::followDisk() {
  diskCheckWait -= Clock.delta;
  if (diskCheckWait > 0) return;
  diskCheckWait = 0.5f;
  if (!folder.length || !diskChanged()) return;  // the drives are listed once
  _List& l = lists[LIST_FOLDER];
  const File* c = static_cast<const File*>(l.visToData(l.cursor));
  const Str keep = c ? c->name : Str();
  listFolder(Str());  // the list keeps its scrolling
  l.cursor = -1;
  for (Int row = 0; keep.length && row < l.visibleElms; row++) {
    const File* f = static_cast<const File*>(l.visToData(row));
    if (f && Equal(f->name.data, keep.data, true)) {
      l.cursor = row;
      break;
    }
  }
}

void DataBrowserClass::updateRows() {
  if (region.hidden) return;
  followDisk();
  Mouse& m = TheMouse;
  Keyboard& k = TheKeyboard;
  _List& folderList = lists[LIST_FOLDER];
  _List& allList = lists[LIST_ALL_FILES];
  const File* cursorEntry = static_cast<const File*>(folderList.visToData(folderList.cursor));
  if (TheGui.mouseFocus == &folderList) {
    if ((m.buttons[0] & KEY_DOUBLE) && cursorEntry) {
      m.eat(0);
      openEntry(*cursorEntry);
      return;
    }
    if (m.buttons[2] & KEY_PUSHED) {
      // The middle button lists every file below the current folder.
      panels[LIST_SERVER].hide();
      panels[LIST_ALL_FILES].show();
      listAll(Str());
      return;
    }
    if (m.buttons[1] & KEY_PUSHED) {
      // The row under the mouse becomes the cursor, and its menu opens there.
      if (folderList.lit >= 0) folderList.cursor = folderList.lit;
      m.eat(1);
      openMenu(m.pos);
      return;
    }
  } else if (TheGui.mouseFocus == &allList) {
    const File* e = static_cast<const File*>(allList.visToData(allList.cursor));
    if ((m.buttons[0] & KEY_DOUBLE) && e) {
      // The file's location.
      m.eat(0);
      const Str where = e->folder, name = e->name;
      go(where, name);
      return;
    }
    if (m.buttons[2] & KEY_PUSHED) {
      panels[LIST_ALL_FILES].hide();
      return;
    }
  }
  if (TheGui.kbFocus == &folderList || TheGui.kbFocus == &region) {
    if (k.key == OS::VK_RETURN && cursorEntry) {
      k.eat(OS::DIK_RETURN);
      openEntry(*cursorEntry);
      return;
    }
    if (k.key == OS::VK_BACK) {
      k.eat(OS::DIK_BACK);
      up();
      return;
    }
  }
  preview(cursorEntry);
}

void DrawBrowserPreview(Viewport& viewport) { DrawPreview(viewport); }

}  // namespace Edit
}  // namespace OE
