// The data browser's previews: the worker that turns queued entries of the
// all-files list into icons, the preview viewport's rotation and zoom, the
// material images and the materials of the previewed item.

#include "editor/assets/data_browser.h"
#include "editor/frame/open_file.h"
#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/frame_clock.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

namespace OE {
namespace Edit {

namespace {

Bool ExtIs(const Str& ext, const Char* name) { return Equal(ext.data, name, true); }

// A type other than drive or folder gets the file icon, so an entry still at type 0 has one too.
const Char* KindIcon(Int type) {
  return type == BROWSER_DRIVE ? u"gui/drive.gfx" : type == BROWSER_FOLDER ? u"gui/folder.gfx" : u"gui/file.gfx";
}

// Runs as a queued GUI call with the clicked image as user, and splits its path so that the
// browser opens the folder and selects the file there.
void GoToImage(void* user) {
  DataBrowserClass::MaterialImage& m = *static_cast<DataBrowserClass::MaterialImage*>(user);
  if (m.browser) m.browser->go(FolderPart(m.path), FileNamePart(m.path));
}

void Include(_Memc<MaterialPtr>& out, Material* m) {
  if (m) out.include(MaterialPtr(m));
}

}  // namespace

// ---------------------------------------------------------------- the worker

void DataBrowserClass::queuePreviews() {
  {
    // The worker holds this lock while it builds a preview, so a refill waits until the entry in
    // hand is finished.
    SectionHold hold(previewLock);
    queue.clear();
    const _List& l = lists[LIST_ALL_FILES];
    // The worker takes entries from the end of the queue, so rows are added last to first: visible
    // rows 0, 1, 2 are queued as 2, 1, 0 and row 0 gets its icon first.
    for (Int row = l.visibleElms - 1; row >= 0; row--) {
      File* f = static_cast<File*>(l.visToData(row));
      if (f && !f->preview_done && !ExtIs(f->ext, u"mesh") && !ExtIs(f->ext, u"obj")) queue.add(f);
    }
  }
  // An idle worker keeps polling the queue, so it is started once and later calls only refill the
  // queue.
  if (files[LIST_ALL_FILES].count && !worker.running) worker.start(previewStep, 0, 0, 0, this, false);
}

// Handles at most one entry per call, giving up the lock in between so that the GUI can replace
// the queue.
Bool DataBrowserClass::previewStep(Thread& thread) {
  DataBrowserClass& b = *static_cast<DataBrowserClass*>(thread.user);
  File* entry = nullptr;
  {
    SectionHold hold(b.previewLock);
    while (b.queue.count) {
      File* f = b.queue[b.queue.count - 1];
      b.queue.removeLast();
      if (f && !f->preview_done) {
        entry = f;
        break;
      }
    }
    // Built with the lock still held: the queue stores bare pointers into the file list, and the
    // entry must stay in place during the load.
    if (entry) b.buildPreview(*entry);
  }
  // Sleeps outside the lock, 10 ms when nothing was found so that an empty queue does not spin.
  SleepMs(entry ? 0 : 10);
  return true;
}

// Nothing met here may end the program: images come through get (null when they
// cannot be loaded) and materials through the lenient load, a failure leaving
// the kind icon.
void DataBrowserClass::buildPreview(File& e) {
  const Str path = e.fullPath();
  if (ExtIs(e.ext, u"gfx")) {
    e.icon.get(path);
  } else if (KindOfExtension(e.ext) == FILE_KIND_IMAGE) {
    // The icon points at the entry's own image here, so it is valid only as long as the entry.
    if (e.image.import(path, -1, 0, 1)) e.icon = &e.image;
  } else if (ExtIs(e.ext, u"mtrl")) {
    Material m;
    if (m.loadLenient(path)) {
      e.icon = m.base0.image ? m.base0.image : &blank;
      // A second base texture turns the alpha flag off even when the material has alpha.
      e.material_alpha = m.hasAlpha() && !m.base1.image;
      e.material_color = Color(m.color);
    }
  }
  if (!e.icon) e.icon.get(KindIcon(e.type));
  // Set after a failed load too, otherwise every refill would queue the broken file again.
  e.preview_done = 1;
}

// ---------------------------------------------------------------- preview
// viewport

void DataBrowserClass::Viewport::update(const GuiCtx& ctx) {
  OE::Viewport::update(ctx);
  DataBrowserClass* b = static_cast<DataBrowserClass*>(user);
  if (!b) return;
  b->updateRows();  // after the lists' own update this frame
  if (TheGui.mouseFocus == this) {
    // Tested before the held button, so the click that opens the file does not also rotate the
    // preview.
    if (TheMouse.buttons[0] & KEY_DOUBLE) {
      OpenFile(b->previewPath, true);
    } else if (TheMouse.buttons[0] & KEY_ON) {
      b->rotation.x -= TheMouse.delta.x;
      b->rotation.y += TheMouse.delta.y;
      const float v = float(TheMouse.wheel) * -0.2f;
      // Opposite wheel steps cancel out: wheel 1 gives v = -0.2 and a factor of 1 / 1.2, wheel -1
      // gives 1.2. The factor stays above zero, so zoom never changes sign.
      b->zoom *= v < 0 ? 1 / (1 - v) : v + 1;
      TheMouse.freeze();
    }
  } else {
    DampTowards(b->rotation.x, 0, 0.001f, Clock.delta);
    DampTowards(b->rotation.y, 0, 0.001f, Clock.delta);
    DampTowards(b->zoom, 1.0f, 0.001f, Clock.delta);
  }
}

// ---------------------------------------------------------------- material
// images

DataBrowserClass::MaterialImage::~MaterialImage() { del(); }

void DataBrowserClass::MaterialImage::draw(const GuiCtx& ctx) {
  GuiImage::draw(ctx);
  if (ctx.hidden || hidden || !caption.length) return;
  TextStyle ts = TheGui.textStyles[GUI_TS_TEXT];
  ts.size = Vec2(0.04f, 0.04f);
  ts.align = Vec2(0, 0);
  const Rect r = rect + ctx.offset;
  D.clip(&ctx.clip);
  ts.draw(Vec2((r.min.x + r.max.x) / 2, (r.min.y + r.max.y) / 2), caption.data);
}

void DataBrowserClass::MaterialImage::update(const GuiCtx& ctx) {
  GuiImage::update(ctx);
  if (TheGui.mouseFocus != this || !(TheMouse.buttons[0] & KEY_DOUBLE) || !caption.length || !browser) return;
  // A filter tab other than the first could hide the image's file, so the first is selected before
  // the jump.
  if (browser->filterTabs.selected != -1 && browser->filterTabs.selected != 0) browser->filterTabs.set(0, false);
  TheGui.addFuncCall(GoToImage, this);
}

// ---------------------------------------------------------------- materials of
// the preview

_Memc<MaterialPtr>& DataBrowserClass::previewMaterials(_Memc<MaterialPtr>& out) {
  // A material file comes first, then the preview mesh's parts, then the object's own material,
  // and the parts of the object's mesh only when it has none. Results are added to out without
  // emptying it.
  if (ExtIs(ToLowerCase(ExtensionPart(previewPath)), u"mtrl")) {
    // A counted look-up that gives null instead of ending the program.
    if (Material* m = MaterialCache.get(previewPath, nullptr, true)) {
      Include(out, m);
      // Released only after the list has taken its own reference, so the material cannot be
      // dropped in between.
      MaterialCache.decRef(m);
    }
  } else if (previewMesh.parts.count) {
    for (Int i = 0; i < previewMesh.parts.count; i++) Include(out, previewMesh.parts[i].materials[0]);
  } else if (!previewObject.material) {
    if (Mesh* mesh = previewObject.mesh)
      for (Int i = 0; i < mesh->parts.count; i++) Include(out, mesh->parts[i].materials[0]);
  } else {
    Include(out, previewObject.material);
  }
  return out;
}

_Memc<MaterialPtr>& DataBrowserClass::PreviewMaterials(_Memc<MaterialPtr>& out) {
  return DataBrowser.previewMaterials(out);
}

void DataBrowserPreviewMaterials(_Memc<MaterialPtr>& out) {
  // Unlike the static member, this one empties the list first, so materials of an earlier preview
  // do not remain.
  out.clear();
  DataBrowser.previewMaterials(out);
}

}  // namespace Edit
}  // namespace OE
