// The world editor's small windows.

#include "editor/world/small_windows.h"

#include "editor/world/world_editor.h"
#include "engine/app/keyboard.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/mesh/world_settings.h"
#include "engine/render/camera.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// Builds the editor's small dialogs and turns their texts into numbers for the world editor.
// Buttons reach their window through the global WorldEdit, as their callbacks ignore the user
// pointer, so a window's create() must run before its other methods are of use. Where Enter is
// handled, it calls the same method as the button. The mini-map window reads its settings file
// when it opens and writes the choices back on OK or Apply. For the two synchronisation windows
// the widgets are laid out and their buttons wired.
const Char* const AreaSizes[3] = {u"32", u"64", u"128"};
// The numbers handed to the new world, which adds the shared border sample (17 .. 129).
const Char* const HeightmapResolutions[4] = {u"16", u"32", u"64", u"128"};
const Char* const PathResolutions[3] = {u"16", u"32", u"64"};
const Char* const AreasPerImage[11] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"12", u"16", u"24"};
const Char* const ImageSizes[8] = {u"16x16",   u"32x32",     u"64x64",     u"128x128",
                                   u"256x256", u"512x512", u"1024x1024", u"2048x2048"};

// Enter may arrive as a typed character or as a key code, and either is enough.
Bool EnterPushed() {
  const Keyboard& k = TheKeyboard;
  return k.character == 13 || k.key == OS::VK_RETURN;
}

// Reads the leading number of the selected row, so "256x256" counts as 256.
Int ComboNumber(const ComboBox& c) { return TextToInt(c.rowText(c.selection).data); }

void GoChosen(void*) { WorldEdit.goTo.go(); }
void CreateChosen(void*) { WorldEdit.newWorldWindow.create_(); }
void CancelNewWorld(void*) { WorldEdit.newWorldWindow.hide(); }
void MiniMapOk(void*) {
  // A failed write leaves the window open, so the choices are still there for another try.
  if (WorldEdit.miniMap.write()) WorldEdit.miniMap.hide();
}
void MiniMapApply(void*) { WorldEdit.miniMap.write(); }
void MiniMapCancel(void*) { WorldEdit.miniMap.hide(); }

// The window with its close button shown (Escape closes it) and laid out.
void CreateClosable(ClosableWindow& w, const Rect& r, Str title) {
  w.ClosableWindow::create(r, title);
  w.buttons[2].show();
  w.setRect(r);
}

}  // namespace

// ---------------------------------------------------------------- go to

void GoTo::create() {
  CreateClosable(*this, Rect(-0.3f, -0.125f, 0.3f, 0.15f), u"Go To Area");
  labels[0].create(Rect(0.03f, -0.08f, 0.1f, -0.03f), u"X");
  labels[1].create(Rect(0.31f, -0.08f, 0.38f, -0.03f), u"Y");
  x.create(Rect(0.1f, -0.09f, 0.28f, -0.03f));
  y.create(Rect(0.38f, -0.09f, 0.56f, -0.03f));
  go_.create(Rect(0.2f, -0.2f, 0.4f, -0.13f), u"Go");
  go_.setFunc(GoChosen);
  for (GuiObj* o : {static_cast<GuiObj*>(&labels[0]), static_cast<GuiObj*>(&labels[1]), static_cast<GuiObj*>(&x),
                    static_cast<GuiObj*>(&y), static_cast<GuiObj*>(&go_)})
    addChild(o);
}

void GoTo::show() {
  const Bool wasHidden = hidden != 0;
  ClosableWindow::show();  // first: a line of a hidden window takes no keyboard focus
  // The fields are filled on opening alone. A show() of a window already open must not overwrite
  // what the user is typing.
  if (wasHidden) {
    float size = WorldEdit.settings.areaSize;
    // Floor and not a cast, which would round toward zero: with areas of 64, a camera target at x
    // = -10 lies in area -1, not 0.
    x.set(FormatInt(Floor(ActiveCamera.at.x / size)), true);
    y.set(FormatInt(Floor(ActiveCamera.at.z / size)), true);
    x.selectAll();
    x.activate();
  }
}

void GoTo::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  if (TheGui.activeWindow == this && EnterPushed()) go();
}

void GoTo::go() {
  hide();
  float size = WorldEdit.settings.areaSize;
  Int ax = TextToInt(x.text.data), ay = TextToInt(y.text.data);
  // The half moves the target from the area's corner to its centre: area 2 with a size of 64 gives
  // 160. The height of the view stays as it was.
  WorldEdit.views.moveTo(Vec((float(ax) + 0.5f) * size, ActiveCamera.at.y, (float(ay) + 0.5f) * size));
}

// ---------------------------------------------------------------- new world

void NewWorld::create() {
  const Char* labels[4] = {u"Area Size", u"Heightmap Resolution", u"Path Resolution", u"Heightmap Samples"};
  // The labels' column is as wide as the widest label needs (the text's size does not follow
  // the screen's), the choices and the window grow by what it adds.
  const TextStyle& style = TheGui.textStyles[GUI_TS_TEXT];
  // 0.37 is the least width, and the layout below is made for it. If the widest text measures
  // 0.40, the column becomes 0.44 and extra is 0.07, which shifts the combo boxes right and widens
  // the window by the same amount.
  float labelWidth = 0.37f;
  for (const Char* l : labels) labelWidth = Max(labelWidth, style.textWidth(l) + 0.04f);
  const float extra = labelWidth - 0.37f;
  CreateClosable(*this, Rect(-0.4f - extra / 2, -0.245f, 0.4f + extra / 2, 0.2f), u"New World");
  for (Int i = 0; i < 4; i++)
    texts[i].create(Rect(0.03f, -0.08f - 0.07f * float(i), 0.03f + labelWidth, -0.03f - 0.07f * float(i)), labels[i]);
  texts[4].create(Rect(0.42f + extra, -0.29f, 0.76f + extra, -0.24f), u"");
  ComboBox* boxes[3] = {&areaSize, &heightmapRes, &pathRes};
  for (Int i = 0; i < 3; i++)
    boxes[i]->create(Rect(0.42f + extra, -0.09f - 0.07f * float(i), 0.76f + extra, -0.03f - 0.07f * float(i)));
  // The rows set here are the starting choices: an area size of 64, a heightmap resolution of 128
  // and a path resolution of 32.
  areaSize.setData(AreaSizes, 3).set(1, true);
  heightmapRes.setData(HeightmapResolutions, 4).set(3, true);
  pathRes.setData(PathResolutions, 3).set(1, true);
  buttons[0].create(Rect(0.14f + extra / 2, -0.38f, 0.36f + extra / 2, -0.31f), u"Create");
  buttons[0].setFunc(CreateChosen);
  buttons[1].create(Rect(0.44f + extra / 2, -0.38f, 0.66f + extra / 2, -0.31f), u"Cancel");
  buttons[1].setFunc(CancelNewWorld);
  for (OE::Text& t : texts) addChild(&t);
  for (ComboBox* b : boxes) addChild(b);
  for (Button& b : buttons) addChild(&b);
}

// Divides samples by metres, with "0" for a size of zero instead of a division: 32 over 128 gives
// "0.25 per meter".
Str NewWorld::SamplesText(Int res, Int size) {
  Str t = size ? FormatReal(double(res) / double(size), 3, 0) : Str(u"0");
  // At most three decimals, trailing zeros dropped.
  Int dot = -1;
  for (Int i = 0; i < t.length; i++)
    if (t.data[i] == u'.') dot = i;
  // Zeros are dropped only behind a dot, so a whole number such as "10" would keep its own.
  if (dot >= 0) {
    Int end = t.length;
    while (end > dot + 1 && t.data[end - 1] == u'0') end--;
    // When no decimals are left, the dot goes too: "2.000" is first cut back to "2." and then to
    // "2".
    if (end == dot + 1) end = dot;
    t.clip(end);
  }
  return t + u" per meter";
}

void NewWorld::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  // Set again on every update, so the text follows the combo boxes without a callback from them.
  texts[4].set(SamplesText(ComboNumber(heightmapRes), ComboNumber(areaSize)));
  if (TheGui.activeWindow == this && EnterPushed()) create_();
}

void NewWorld::create_() {
  hide();
  WorldEdit.newWorld(ComboNumber(areaSize), ComboNumber(heightmapRes), ComboNumber(pathRes));
}

// ---------------------------------------------------------------- mini map

void MiniMap::create() {
  CreateClosable(*this, Rect(-0.4f, -0.185f, 0.4f, 0.15f), u"Mini Map");
  texts[0].create(Rect(0.03f, -0.08f, 0.4f, -0.03f), u"Areas per Image");
  texts[1].create(Rect(0.03f, -0.15f, 0.4f, -0.1f), u"Image Size");
  areasPerImage.create(Rect(0.42f, -0.09f, 0.76f, -0.03f));
  areasPerImage.setData(AreasPerImage, 11);
  imageSize.create(Rect(0.42f, -0.16f, 0.76f, -0.1f));
  imageSize.setData(ImageSizes, 8);
  const Char* names[3] = {u"OK", u"Apply", u"Cancel"};
  // In the order of the names above, since one index picks both the text and the function.
  void (*funcs[3])(void*) = {MiniMapOk, MiniMapApply, MiniMapCancel};
  for (Int i = 0; i < 3; i++) {
    buttons[i].create(Rect(0.05f + 0.24f * float(i), -0.27f, 0.25f + 0.24f * float(i), -0.2f), names[i]);
    buttons[i].setFunc(funcs[i]);
  }
  for (GuiObj* o : {static_cast<GuiObj*>(&texts[0]), static_cast<GuiObj*>(&texts[1]),
                    static_cast<GuiObj*>(&areasPerImage), static_cast<GuiObj*>(&imageSize)})
    addChild(o);
  for (Button& b : buttons) addChild(&b);
}

Str MiniMap::settingsName() const {
  Str folder = WorldEdit.worldFolder;
  folder.tailSlash(true);
  return folder + u"MiniMap\\Settings";
}

// Measures every row's leading number against value and returns the row's index, or -1 for an
// empty box. A stored 20 is as far from 16 as from 24 and picks 24.
Int MiniMap::Nearest(const ComboBox& box, Int value) {
  Int best = -1;
  Long bestDist = 0;
  for (Int i = 0; i < box.rows(); i++) {
    // The wider type keeps the difference of two Ints from overflowing.
    Long d = Long(TextToInt(box.rowText(i).data)) - Long(value);
    if (d < 0) d = -d;
    // The "<=" lets a later row replace an equally near one; the test of best accepts the first
    // row whatever its distance.
    if (best < 0 || d <= bestDist) {
      best = i;
      bestDist = d;
    }
  }
  return best;
}

void MiniMap::show() {
  // Settings are read only when the window opens, so showing it again while open keeps unsaved
  // choices. If the load fails, the boxes and the kept value stay as they were.
  if (hidden) {
    Game::MiniMap m;
    if (m.loadSettings(settingsName())) {
      areasPerImage.set(Nearest(areasPerImage, Int(m.settings[0])), true);
      imageSize.set(Nearest(imageSize, Int(m.settings[1])), true);
      kept = m.settings[2];
    }
  }
  ClosableWindow::show();
}

Bool MiniMap::write() {
  Game::MiniMap m;
  m.settings[0] = UInt(ComboNumber(areasPerImage));
  m.settings[1] = UInt(ComboNumber(imageSize));
  // No widget shows this value; without this line, saving the two choices would lose it.
  m.settings[2] = kept;
  Str name = settingsName();
  // The folder has to exist before the settings can be saved in it, and a world may not have one
  // yet.
  FolderCreateTree(WorldEdit.worldFolder + u"/MiniMap");
  if (m.saveSettings(name)) return true;
  TheGui.msgBox(u"Mini Map", Str(u"Can't write \"") + name + u"\"");
  return false;
}

// ---------------------------------------------------------------- synchronisation windows

void SyncConnect::create() {
  CreateClosable(*this, Rect(-0.4f, -0.245f, 0.4f, 0.15f), u"Connect to Server");
  const Char* labels[3] = {u"Address", u"Name", u"World"};
  for (Int i = 0; i < 3; i++) {
    texts[i].create(Rect(0.03f, -0.08f - 0.07f * float(i), 0.3f, -0.03f - 0.07f * float(i)), labels[i]);
    lines[i].create(Rect(0.3f, -0.09f - 0.07f * float(i), 0.76f, -0.03f - 0.07f * float(i)));
    addChild(&texts[i]);
    addChild(&lines[i]);
  }
  connectButton.create(Rect(0.28f, -0.33f, 0.5f, -0.26f), u"Connect");
  connectButton.func = [](void*) { WorldEdit.syncConnect.connect(); };
  addChild(&connectButton);
}

void SyncRestore::create() {
  CreateClosable(*this, Rect(-0.5f, -0.425f, 0.5f, 0.4f), u"Restore");
  region.create(Rect(0.02f, -0.66f, 0.96f, -0.02f));
  list.create();
  list.setElmHeight(0.045f);
  // The list hands each row over as an untyped pointer, so the cast must match the element type of
  // the data set on the list, which is DateTime.
  static const ListColumn columns[1] = {
      ListColumn([](const void* point) { return static_cast<const DateTime*>(point)->toText(true); }, 0.5f, u"Restore Point")};
  list.setColumns(columns, 1);
  region.addChild(&list);
  restore.create(Rect(0.38f, -0.76f, 0.6f, -0.69f), u"Restore");
  restore.func = [](void*) { WorldEdit.syncRestore.start(); };
  addChild(&region);
  addChild(&restore);
}

}  // namespace Edit
}  // namespace OE
