// The object properties window: creation, filling from the current object or the selection,
// the override switches and value setters, the file menu, saving, the child rows and the
// quick-select lists.

#include "editor/world/object_properties.h"
#include "editor/world/tool_bar.h"

#include <cstdint>

#include "editor/frame/editor_mode.h"
#include "editor/frame/editor_calls.h"
#include "editor/frame/open_file.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/core/chars.h"
#include "engine/core/enum.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/sort.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"
#include "engine/mesh/skeleton.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// Tested first in refresh and toGui, which then return before touching lists or widgets that are
// already gone.
bool Destroyed = false;  // set at exit: the world objects' destructors may still refresh

// Carries a small index in a callback's user pointer, so nothing is allocated or freed. Going
// through intptr_t keeps the number intact, and FromUser turns it back.
void* AsUser(Int i) { return reinterpret_cast<void*>(std::intptr_t(i)); }
Int FromUser(void* user) { return Int(reinterpret_cast<std::intptr_t>(user)); }

// Indexes into overrides and OverrideBits, so the order here and in that table must stay the same.
// The value is also the user value OverrideChosen switches on, where OVR_ACCESS is the default
// case.
enum : Int { OVR_TYPE, OVR_SCALE, OVR_MESH, OVR_PHYS, OVR_MATERIAL, OVR_SKELETON, OVR_ALIGN, OVR_ACCESS };
// Indexes into fileFields. FIELD_SCALE is the one that holds a typed number rather than a file
// name.
enum : Int { FIELD_BASE, FIELD_SCALE, FIELD_MESH, FIELD_PHYS, FIELD_MATERIAL, FIELD_SKELETON };
// Indexes into lists.
enum : Int { LIST_BASE, LIST_TYPE, LIST_MESH, LIST_PHYS, LIST_MATERIAL, LIST_SKELETON, LIST_ACCESS, LIST_CREATE };
// Slots of quickMenus, a separate numbering from LIST_. setQuickList takes one of each, and the
// slot comes back to QuickChosen as the user value.
enum : Int { QUICK_OBJECT, QUICK_MESH, QUICK_PHYS, QUICK_MATERIAL, QUICK_SKELETON };

// The override bit of each box, in the boxes' order.
const Byte OverrideBits[8] = {OBJ_OVR_TYPE, OBJ_OVR_SCALE, OBJ_OVR_MESH, OBJ_OVR_PHYS,
                              OBJ_OVR_MATERIAL, OBJ_OVR_SKELETON, OBJ_OVR_ALIGN, OBJ_OVR_ACCESS};

// The position of a row is the access mode itself: AccessChosen passes the row number to
// setAccess, and fillObjectFields selects row o.access. Reordering the rows would change what a
// choice stores.
const Char* const AccessNames[4] = {u"Default", u"Constant", u"Embed into Terrain", u"Grass"};
const Char* const AccessDescs[4] = {
    u"Encouraged for all dynamic objects.\nThese objects can be referenced, modified, any change of their state "
    u"will be included in SaveGame.",
    u"Encouraged for all static objects which will not change during entire game,\nbut using a custom class with "
    u"methods (for example custom drawing method) is required.\nThese objects are not included in SaveGame, which "
    u"makes saving and loading faster and SaveGames smaller.",
    u"Encouraged for all static objects which will not change during entire game, and using a custom class with "
    u"methods is not required.\nOnly this mode accepts objects larger than one area chunk in X or Z (by default 64 "
    u"meters).\nThese objects are embedded into the terrain and can't be accessed or changed in the game,\nwhich "
    u"improves performance and SaveGame size.",
    u"Encouraged for all grass-based objects.\nWorks exactly as \"Embedded\" access mode,\nwith additional control "
    u"of displaying the objects (range, shadow rendering, rendering in mirrors/reflections)."};
const Char* const AccessDesc =
    u"Object Access Mode\n\nIn first priority Embedded access should be chosen.\nGrass objects should use Grass.\n"
    u"Objects which need a custom class with methods should use Const.\nDynamic objects which must be included in "
    u"SaveGame should use Default.";
// The tabs' labels; their descriptions name the axis.
const Char* const AlignLabels[3][3] = {{u"Left", u"Center", u"Right"}, {u"Bottom", u"Center", u"Top"},
                                       {u"Back", u"Center", u"Front"}};
// Indexed by axis, then by tab, like AlignLabels. Tab k stands for mode k + 1.
const Char* const AlignNames[3][3] = {{u"Align X to left", u"Align X to center", u"Align X to right"},
                                      {u"Align Y to bottom", u"Align Y to center", u"Align Y to top"},
                                      {u"Align Z to back", u"Align Z to center", u"Align Z to front"}};
const Char* const CreateNames[5] = {u"Create from Mesh as Box", u"Create from Mesh as Capsule",
                                    u"Create from Mesh as Convex (16 vertexes)",
                                    u"Create from Mesh as Convex (32 vertexes)", u"Create from Mesh as Static Mesh"};

// The access list's rows: a name and its description.
struct AccessRow {
  const Char* name;
  const Char* desc;
};
// Filled by create from the two tables above. The list gets this array with its element size, and
// finds the description by its offset in AccessRow.
AccessRow AccessRows[4];

// Gives an empty text both for a null resource and for one the cache has no name for, so callers
// can put the result straight into a field.
template <typename T>
Str CacheName(Cache<T>& cache, const T* resource) {
  if (!resource) return Str();
  const Char* n = cache.name(resource);
  return n ? Str(n) : Str();
}

// The text of a cached name, or the value shown where the objects differ.
Str Shown(Bool multiple, const Str& value) { return multiple ? Str(MULTIPLE_VALUES) : value; }

// An empty Str may hold a null data pointer. The text comparisons and TextToReal get a valid empty
// text instead.
const Char* OrEmpty(const Str& s) { return s.data ? s.data : u""; }

// One callback serves all eight boxes: the user value says which box, and the new state is read
// back from the box itself.
void OverrideChosen(void* user) {
  ObjectProperties& w = ObjProps;
  const Int i = FromUser(user);
  const Bool on = w.overrides[i].on != 0;
  switch (i) {
    case OVR_TYPE: w.overrideType(on); break;
    case OVR_SCALE: w.overrideScale(on); break;
    case OVR_MESH: w.overrideMesh(on); break;
    case OVR_PHYS: w.overridePhysBody(on); break;
    case OVR_MATERIAL: w.overrideMaterial(on); break;
    case OVR_SKELETON: w.overrideSkeleton(on); break;
    case OVR_ALIGN: w.overrideAlign(on); break;
    default: w.overrideAccess(on); break;
  }
}

// Passes the row's text rather than its number, as a type is set by name. A negative selection
// means no row, and changes nothing.
void TypeChosen(void*) {
  const ComboBox& c = ObjProps.lists[LIST_TYPE];
  if (c.selection >= 0) ObjProps.setType(c.rowText(c.selection));
}
void ScaleTyped(void*) { ObjProps.setScale(TextToReal(OrEmpty(ObjProps.fileFields[FIELD_SCALE].text))); }
void AccessChosen(void*) {
  const ComboBox& c = ObjProps.lists[LIST_ACCESS];
  if (c.selection >= 0) ObjProps.setAccess(c.selection);
}
// The three axes are sent together, whichever strip was clicked. Tabs 0 to 2 become modes 1 to 3,
// so Left, Top, Center gives 1, 3, 2; fillObjectFields subtracts the 1 again.
void AlignChosen(void*) {
  const Tabs* t = ObjProps.alignTabs;
  ObjProps.setAlign(t[0].selected + 1, t[1].selected + 1, t[2].selected + 1);
}
void CreateChosen(void*) { ObjProps.createPhysBody(); }

// A quick-select list's choice: the file looked up in its cache.
void QuickChosen(Str path, void* user) {
  // The user value is a QUICK_ slot and picks the cache. When the cache returns null for the path,
  // the edited objects stay as they are.
  ObjectProperties& w = ObjProps;
  switch (FromUser(user)) {
    case QUICK_OBJECT: {
      ObjectPtr p;
      p.object = ObjectCache.get(path, nullptr, true);
      if (p.object) w.setBase(p);
    } break;
    case QUICK_MESH: {
      MeshPtr p;
      p.mesh = MeshCache.get(path, nullptr, true);
      if (p.mesh) w.setMesh(p);
    } break;
    case QUICK_PHYS: {
      PhysBodyPtr p;
      p.body = PhysBodyCache.get(path, nullptr, true);
      if (p.body) w.setPhysBody(p);
    } break;
    case QUICK_MATERIAL: {
      MaterialPtr p;
      p.material = MaterialCache.get(path, nullptr, true);
      if (p.material) w.setMaterial(p);
    } break;
    // QUICK_SKELETON lands here. A skeleton is handed on as a plain pointer, where the other four
    // kinds are wrapped in their Ptr type first.
    default:
      if (Skeleton* s = SkeletonCache.get(path)) w.setSkeleton(s);
      break;
  }
}

void AddParamPushed(void*) { ObjProps.addParam(); }
void AddObjectPushed(void*) { ObjProps.addObject(); }
void PreviewPushed(void*) { ObjProps.togglePreview(); }
void BasePushed(void*) { ObjProps.editBase(); }
void MeshPushed(void*) { ObjProps.editMesh(); }
void PhysPushed(void*) { ObjProps.editPhysBody(); }
void MaterialPushed(void*) { ObjProps.editMaterial(); }
void SkeletonPushed(void*) { ObjProps.editSkeleton(); }
// The user value is the address of the Child row made in addChildRows. That row is cleared by the
// toGui call inside removeChild and editChild, so it must not be used after either returns.
void ChildRemovePushed(void* user) { ObjProps.removeChild(*static_cast<ObjectProperties::Child*>(user)); }
void ChildEditPushed(void* user) { ObjProps.editChild(*static_cast<ObjectProperties::Child*>(user)); }

void NewChosen() { ObjProps.newObject(); }
// Opens the object-file dialog set up at the end of create. The chosen path arrives in
// ObjectFileSaved, or in ObjectFileLoaded for Load.
void SaveChosen() { WorldEdit.dialogs[3].save(); }
void LoadChosen() { WorldEdit.dialogs[3].load(); }
void ResetChosen() { ObjProps.reset(); }
void OverwriteChosen() { ObjProps.overwrite(); }

void ObjectFileSaved(Str path, void*) { ObjProps.saveObject(path); }
void ObjectFileLoaded(Str path, void*) { WorldEdit.editObjectFile(path); }
void ParamPathChosen(Str path, void*) { ObjProps.pathChosen(path); }

// Keys are given as an offset from F1, so VK_F1 + 1 is F2 and VK_F1 + 2 is F3. Save and Overwrite
// share F2 and differ only in the modifiers byte.
KeyShortcut FunctionKey(Int key, Byte modifiers) {
  KeyShortcut s;
  s.kind = SHORTCUT_VIRTUAL_KEY;
  s.key = UShort(key);
  s.modifiers = modifiers;
  return s;
}

// The row's label: the child's name, else its base's file, else its mesh's file.
Str ChildLabel(Object& child) {
  // The parameter counts only if it is a string and not empty; a number called "name" falls
  // through to the base. A child with no name, base or mesh gets an empty label.
  if (const OE::Param* p = child.findParam(u"name"))
    if (p->type == PARAM_STR && p->value.text.length) return Str(u"Name \"") + p->value.text + u"\"";
  if (child.base.object) return Str(u"Base \"") + CacheName(ObjectCache, child.base.object) + u"\"";
  if (child.mesh.mesh) return Str(u"Mesh \"") + CacheName(MeshCache, child.mesh.mesh) + u"\"";
  return Str();
}

struct FileEntry {
  // False for a folder.
  Bool file;
  Str name;
};

// Folders sort before files, and within each group the order is by name.
Int CompareEntries(const void* a, const void* b) {
  const FileEntry& x = *static_cast<const FileEntry*>(a);
  const FileEntry& y = *static_cast<const FileEntry*>(b);
  if (x.file != y.file) return x.file ? 1 : -1;
  return Compare(OrEmpty(x.name), OrEmpty(y.name));
}

}  // namespace

ObjectProperties::~ObjectProperties() {
  // Set before the lists are cleared, so that a refresh arriving from here on returns at once.
  Destroyed = true;
  params.clear();
  children.clear();
}

void ObjectProperties::hide() {
  // The rename window is a child of the desktop, not of this window, so it has to be hidden
  // separately.
  renameWindow.hide();
  Window::hide();
}

// ---------------------------------------------------------------- creation

void ObjectProperties::create() {
  Desktop* desktop = TheGui.desktop;
  textStyle = TheGui.textStyles[GUI_TS_TEXT];
  textStyle.size *= 0.8f;
  // The window hangs from the lower edge of the main menu, or from the top of the screen when
  // there is no such menu.
  const float top = MainMenu.type == GO_MENU ? MainMenu.rect.min.y : D.h;
  Window::create(Rect(D.w - ToolFrame() - 1.2f, top - 0.798f - ToolBarExtra(), D.w - ToolFrame(), top), Str());
  setBarHeight(ToolBarHeight());
  if (desktop) desktop->addChild(this);

  MenuNode root;
  MenuNode& file = root.add(u"File");
  file.add(u"New").item.desc(u"Start editing new object").func = NewChosen;
  file.add(u"Save").item.kbsc(FunctionKey(OS::VK_F1 + 1, 0)).desc(u"Save object").func = SaveChosen;
  file.add(u"Load").item.kbsc(FunctionKey(OS::VK_F1 + 2, 0)).desc(u"Load object").func = LoadChosen;
  file.add(u"Reset").item.desc(u"Reset Object properties").func = ResetChosen;
  file.add(u"Overwrite").item.kbsc(FunctionKey(OS::VK_F1 + 1, 1)).desc(u"Overwrite changes").func = OverwriteChosen;
  menu.create(root);
  addChild(&menu);
  const float menuH = menu.rect.max.y - menu.rect.min.y;

  const float W = client.max.x - client.min.x, H = client.max.y - client.min.y;
  const float rowH = 0.046f, gap = 0.004f;
  // Client coordinates start at 0 at the top and fall, so rows have negative y. The first row
  // begins just under the menu bar.
  float y = -menuH - 0.005f;
  // Returns the top of the current row and moves y to the next one, 0.046 + 0.004 = 0.05 lower.
  // The order of the next() calls below is therefore the order of the rows on screen.
  auto next = [&]() {
    const float t = y;
    y -= rowH + gap;
    return t;
  };
  // The columns from left to right: label or button, override box, field, quick list. The field
  // starts at 0.01 + 0.17 + 0.01 + 0.046 + 0.01 = 0.246; with a client width of 1.2 it would end
  // at 0.98, leaving 0.2 for the list and a margin of 0.01 on each side of it.
  const float labelW = 0.17f, boxW = rowH, listW = 0.2f;
  const float fieldL = 0.01f + labelW + 0.01f + boxW + 0.01f, fieldR = W - 0.01f - listW - 0.01f;
  auto R = [&](float l, float r, float t) { return Rect(l, t - rowH, r, t); };
  // The box index travels as the user value, which is how OverrideChosen tells the boxes apart.
  auto box = [&](Int i, float t, const Char* d) {
    overrides[i].create(false);
    overrides[i].setRect(R(0.01f + labelW + 0.01f, 0.01f + labelW + 0.01f + boxW, t));
    overrides[i].setDesc(d);
    overrides[i].setFunc(OverrideChosen, AsUser(i));
    addChild(&overrides[i]);
  };
  // The field is created disabled because it shows a file name taken from a cache; the fill
  // methods write the text.
  auto field = [&](Int i, float t, float r, const Char* d) {
    fileFields[i].create(R(fieldL, r, t));
    fileFields[i].setDesc(d);
    fileFields[i].disabled = 1;
    addChild(&fileFields[i]);
  };
  auto quick = [&](Int i, float t, const Char* d, float l, float r) {
    lists[i].create(R(l, r, t));
    lists[i].setDesc(d);
    addChild(&lists[i]);
  };
  auto button = [&](Button& b, float t, const Char* text, const Char* d, void (*f)(void*)) {
    b.create(R(0.01f, 0.01f + labelW, t), text);
    b.setDesc(d);
    b.setFunc(f);
    addChild(&b);
  };
  auto label = [&](OE::Text& l, float t, const Char* text) {
    l.create(R(0.01f, 0.01f + labelW, t), text, &textStyle);
    addChild(&l);
  };

  float t = next();  // Base
  button(baseButton, t, u"Base", u"Edit Base", BasePushed);
  // Base has no override box, so its field is not made by the helper and starts in the box column,
  // at 0.19 instead of 0.246.
  fileFields[FIELD_BASE].create(R(0.01f + labelW + 0.01f, fieldR, t));
  fileFields[FIELD_BASE].setDesc(u"Base file\nPress LMB to change\nPress RMB to remove");
  fileFields[FIELD_BASE].disabled = 1;
  addChild(&fileFields[FIELD_BASE]);
  quick(LIST_BASE, t, u"Quick select Object Base", fieldR + 0.01f, W - 0.01f);

  t = next();  // Type
  label(typeLabel, t, u"Type");
  box(OVR_TYPE, t, u"Override Type");
  quick(LIST_TYPE, t, u"Object Type", fieldL, W - 0.01f);
  {
    static ListColumn column(&EnumName::name, -1, u"name");
    lists[LIST_TYPE].setColumns(&column, 1, true);
    // The result is ignored. The call must come before objTypeEnum is read, and if the enum is
    // still null the list is left without data.
    WorldEdit.objTypeIndex(Str());  // loads the object-type enum
    if (const Enum* e = WorldEdit.objTypeEnum) lists[LIST_TYPE].setData(e->elements.data, e->count);
    lists[LIST_TYPE].setFunc(TypeChosen);
  }

  t = next();  // Scale
  label(scaleLabel, t, u"Scale");
  box(OVR_SCALE, t, u"Override Scale");
  // Not disabled here: fillObjectFields and fillSelectionFields decide that from the scale
  // override bit.
  fileFields[FIELD_SCALE].create(R(fieldL, fieldL + 0.2f, t));
  fileFields[FIELD_SCALE].setDesc(u"Object Scale (Ctrl+MouseWheel)");
  fileFields[FIELD_SCALE].setFunc(ScaleTyped);
  addChild(&fileFields[FIELD_SCALE]);

  t = next();  // Mesh
  button(meshButton, t, u"Mesh", u"Edit Mesh", MeshPushed);
  box(OVR_MESH, t, u"Override Mesh");
  field(FIELD_MESH, t, fieldR, u"Mesh file\nPress LMB to change\nPress RMB to remove");
  quick(LIST_MESH, t, u"Quick select Mesh", fieldR + 0.01f, W - 0.01f);

  t = next();  // PhysBody
  // This row holds one more list, so its file field is shorter by 0.2 and a margin of 0.01.
  const float createW = 0.2f;
  button(physButton, t, u"PhysBody", u"Edit Physical Body", PhysPushed);
  box(OVR_PHYS, t, u"Override PhysBody");
  field(FIELD_PHYS, t, fieldR - createW - 0.01f, u"PhysBody file\nPress LMB to change\nPress RMB to remove");
  quick(LIST_CREATE, t, u"Quick create PhysBody", fieldR - createW, fieldR);
  lists[LIST_CREATE].setData(CreateNames, 5);
  // No row is selected at the start, because these rows are actions to run and not a state of the
  // object.
  lists[LIST_CREATE].set(-1, true);
  lists[LIST_CREATE].setFunc(CreateChosen);
  quick(LIST_PHYS, t, u"Quick select PhysBody", fieldR + 0.01f, W - 0.01f);

  t = next();  // Material
  button(materialButton, t, u"Material", u"Edit Material", MaterialPushed);
  box(OVR_MATERIAL, t, u"Override Material");
  field(FIELD_MATERIAL, t, fieldR,
        u"Material file\nUse this only if you want to override the default Material\nPress LMB to change\nPress RMB "
        u"to remove");
  quick(LIST_MATERIAL, t, u"Quick select Material", fieldR + 0.01f, W - 0.01f);

  t = next();  // Skeleton
  button(skeletonButton, t, u"Skeleton", u"Edit Skeleton", SkeletonPushed);
  box(OVR_SKELETON, t, u"Override Skeleton");
  field(FIELD_SKELETON, t, fieldR, u"Skeleton file\nPress LMB to change\nPress RMB to remove");
  quick(LIST_SKELETON, t, u"Quick select Skeleton", fieldR + 0.01f, W - 0.01f);

  t = next();  // Access
  label(accessLabel, t, u"Access");
  box(OVR_ACCESS, t, u"Override Access Mode");
  quick(LIST_ACCESS, t, AccessDesc, fieldL, fieldL + 0.3f);
  {
    for (Int i = 0; i < 4; i++) AccessRows[i] = AccessRow{AccessNames[i], AccessDescs[i]};
    static ListColumn column(&AccessRow::name, -1, u"name");
    lists[LIST_ACCESS].setColumns(&column, 1, true);
    // The rows are structs, so the list needs their size to step through them. The next line gives
    // it the offset of desc, so that each mode has its own description beside the general one of
    // the closed list.
    lists[LIST_ACCESS].menu.list.setData(AccessRows, 4, Int(sizeof(AccessRow)));
    lists[LIST_ACCESS].menu.list.setMember(LIST_MEMBER_DESC, Int(offsetof(AccessRow, desc)));
    lists[LIST_ACCESS].setFunc(AccessChosen);
  }

  t = next();  // Align
  label(alignLabel, t, u"Align");
  box(OVR_ALIGN, t, u"Override Align");
  {
    // The three strips take a row of their own under the label, so that their labels fit.
    t = next();
    // Strip a runs from 0.01 + w3 * a to w3 * (a + 1) - 0.01, which leaves 0.02 between two
    // neighbours and 0.01 at the left edge.
    const float w3 = (W - 0.01f) / 3;
    for (Int a = 0; a < 3; a++) {
      alignTabs[a].create(AlignLabels[a], 3);
      alignTabs[a].layout(R(0.01f + w3 * a, w3 * (a + 1) - 0.01f, t), 0, true);  // each tab as wide as its label needs
      for (Int k = 0; k < 3; k++) alignTabs[a].tabs[k].setDesc(AlignNames[a][k]);
      alignTabs[a].setFunc(AlignChosen);
      addChild(&alignTabs[a]);
    }
  }

  t = next();  // the buttons
  // Three equal buttons and four margins of 0.01 fill the width, hence the 0.04. With a width of
  // 1.24 each button would be 0.4 wide.
  const float bw = (W - 0.04f) / 3;
  for (Int i = 0; i < 3; i++) {
    Button& b = i == 0 ? addParamButton : i == 1 ? addObjectButton : previewButton;
    static const Char* const texts[3] = {u"Add Param", u"Add Object", u"Preview"};
    b.create(R(0.01f + (bw + 0.01f) * i, 0.01f + (bw + 0.01f) * i + bw, t), texts[i]);
    addChild(&b);
  }
  addParamButton.setFunc(AddParamPushed);
  addObjectButton.setFunc(AddObjectPushed);
  // As a toggle the button keeps its state in on, which togglePreview reads to know whether to
  // grow or shrink the window.
  previewButton.mode = BUTTON_TOGGLE;
  previewButton.setFunc(PreviewPushed);

  // The rows area takes what is left, from the y reached by the last next() down to 0.01 above the
  // bottom. A row added above makes it smaller by 0.05.
  rows.create(Rect(0.01f, -H + 0.01f, W - 0.01f, y));
  addChild(&rows);

  // The preview below the client area, uncovered by "Preview".
  // Centred under the client area; no wider than 0.82 so that it fits under the window on a
  // 640 x 480 screen.
  const float side = Min(W - 0.02f, 0.82f), left = 0.5f * (W - side);
  // The square lies wholly below -H, the bottom of the client area, so it shows only after
  // togglePreview has made the window taller. With W at 1.2, side is 0.82 and left is 0.19.
  preview.create(drawPreview, this);
  preview.setRect(Rect(left, -H - 0.01f - side, left + side, -H - 0.01f));
  preview.nearZ = 0.01f;
  addChild(&preview);
  // The origin is where PreviewMatrix puts the centre of the mesh's box, scaled so that its
  // largest side is 1; one camera position therefore suits meshes of different sizes.
  previewCamera.setSpherical(Vec(0, 0, 0), PI, 0, 0, 1);
  // Sits beside the preview below the client area, so it is uncovered along with it. drawPreview
  // reads its state on each draw.
  bodyPreview.create(false);
  bodyPreview.setRect(Rect(0.01f, -H - 0.01f - 0.04f, 0.05f, -H - 0.01f));
  bodyPreview.setDesc(u"Enable PhysBody preview");
  addChild(&bodyPreview);

  fileDialog.create(Str(), Str(), GetDataFolder(), ParamPathChosen, nullptr);
  renameWindow.create();
  // Added to the desktop and not to this window, which is why hide() has to deal with it as well.
  if (desktop) desktop->addChild(&renameWindow);
  renameWindow.hide();

  // The main object's object-file dialog.
  WorldEdit.dialogs[3].create(u"obj", Str(), GetDataFolder(), ObjectFileLoaded, ObjectFileSaved);

  // These need the window to exist already, as setQuickList returns early otherwise.
  refreshObjectList();
  refreshMeshList();
  refreshMaterialList();
  refreshSkeletonList();
  refreshPhysList();
  // With nothing selected, the refresh that follows makes templ the current object, so the window
  // opens on the template.
  WorldEdit.deselectAll();
  refresh();
}

// ---------------------------------------------------------------- filling

void ObjectProperties::refresh() {
  if (Destroyed) return;
  const WorldEditor& w = WorldEdit;
  // Nothing selected edits templ, one object edits that object, and several set cur to null, which
  // the other methods read as "work on the whole selection". This also ends the editing of a child
  // begun by editChild.
  if (!w.selection.count)
    cur = &templ;
  else if (w.selection.count == 1)
    cur = w.selection[0];
  else
    cur = nullptr;
  toGui();
}

void ObjectProperties::fillObjectFields(Object& o) {
  fileFields[FIELD_BASE].set(CacheName(ObjectCache, o.base.object), true);
  overrides[OVR_TYPE].set((o.overrides & OBJ_OVR_TYPE) != 0, true);
  lists[LIST_TYPE].set(o.type, true, true);
  overrides[OVR_SCALE].set((o.overrides & OBJ_OVR_SCALE) != 0, true);
  fileFields[FIELD_SCALE].set(FormatReal(o.scale(), -6, 0), true);
  // The scale can be typed only while the object overrides it.
  fileFields[FIELD_SCALE].disabled = !(o.overrides & OBJ_OVR_SCALE);
  overrides[OVR_MESH].set((o.overrides & OBJ_OVR_MESH) != 0, true);
  fileFields[FIELD_MESH].set(CacheName(MeshCache, o.mesh.mesh), true);
  overrides[OVR_PHYS].set((o.overrides & OBJ_OVR_PHYS) != 0, true);
  fileFields[FIELD_PHYS].set(CacheName(PhysBodyCache, o.physBody.body), true);
  overrides[OVR_MATERIAL].set((o.overrides & OBJ_OVR_MATERIAL) != 0, true);
  fileFields[FIELD_MATERIAL].set(CacheName(MaterialCache, o.material.material), true);
  overrides[OVR_SKELETON].set((o.overrides & OBJ_OVR_SKELETON) != 0, true);
  fileFields[FIELD_SKELETON].set(CacheName(SkeletonCache, o.skeleton), true);
  overrides[OVR_ALIGN].set((o.overrides & OBJ_OVR_ALIGN) != 0, true);
  // Modes count from 1 and tabs from 0, the reverse of the step in AlignChosen.
  alignTabs[0].set(o.getMode0() - 1, true);
  alignTabs[1].set(o.getMode1() - 1, true);
  alignTabs[2].set(o.getMode2() - 1, true);
  overrides[OVR_ACCESS].set((o.overrides & OBJ_OVR_ACCESS) != 0, true);
  lists[LIST_ACCESS].set(Int(o.access), true);
}

void ObjectProperties::fillSelectionFields() {
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  // The first object is the reference the others are compared with. At least one object must be
  // selected, which toGui checks before the call.
  Object& f = *sel[0];
  Bool base = false, type = false, scale = false, mesh = false, phys = false, material = false, skel = false,
       access = false;
  // Collects the override bits in which some object differs from the first. With overrides of 5
  // and 4 the XOR gives 1, so only the box of bit 1 is marked as mixed.
  Byte bitsDiffer = 0;
  for (Int i = 1; i < sel.count; i++) {
    const Object& o = *sel[i];
    base |= o.base.object != f.base.object;
    // Types are compared by their text, while base, mesh, body, material and skeleton are compared
    // by pointer.
    type |= !Equal(OrEmpty(o.type), OrEmpty(f.type));
    scale |= !Equal(o.scale(), f.scale());
    mesh |= o.mesh.mesh != f.mesh.mesh;
    phys |= o.physBody.body != f.physBody.body;
    material |= o.material.material != f.material.material;
    skel |= o.skeleton != f.skeleton;
    access |= o.access != f.access;
    bitsDiffer |= Byte(o.overrides ^ f.overrides);
  }
  // Fills the window as if only the first object were selected; the lines below then replace what
  // the selection does not share. They must come after this call or it would write over them.
  fillObjectFields(f);
  fileFields[FIELD_BASE].set(Shown(base, CacheName(ObjectCache, f.base.object)), true);
  if (type) lists[LIST_TYPE].set(Str(MULTIPLE_VALUES), true, true);
  if (scale) fileFields[FIELD_SCALE].set(Str(MULTIPLE_VALUES), true);
  fileFields[FIELD_MESH].set(Shown(mesh, CacheName(MeshCache, f.mesh.mesh)), true);
  fileFields[FIELD_PHYS].set(Shown(phys, CacheName(PhysBodyCache, f.physBody.body)), true);
  fileFields[FIELD_MATERIAL].set(Shown(material, CacheName(MaterialCache, f.material.material)), true);
  fileFields[FIELD_SKELETON].set(Shown(skel, CacheName(SkeletonCache, f.skeleton)), true);
  if (access) lists[LIST_ACCESS].set(Str(MULTIPLE_VALUES), true, true);
  for (Int i = 0; i < 8; i++)
    if (bitsDiffer & OverrideBits[i]) {
      // The box is switched off first and then marked as mixed, so it shows neither state of the
      // first object.
      overrides[i].set(false, true);
      overrides[i].setMulti();
    }
  // Typing is allowed only if every selected object overrides the scale. When the bit does not
  // differ, the first object's bit speaks for all of them.
  fileFields[FIELD_SCALE].disabled = (bitsDiffer & OBJ_OVR_SCALE) || !(f.overrides & OBJ_OVR_SCALE);
}

void ObjectProperties::addParamRows() {
  // A type below 0 matches a row of whatever type. The base chain looks up by name alone, the
  // multiple selection by name and type.
  auto findRow = [&](const Str& name, Int type) -> Param* {
    for (Int i = 0; i < params.count(); i++) {
      Param& r = row(i);
      if ((type < 0 || r.param.type == UInt(type)) && Equal(OrEmpty(r.param.name), OrEmpty(name))) return &r;
    }
    return nullptr;
  };
  if (cur) {
    for (Int i = 0; i < cur->params.count; i++) {
      Param& r = *static_cast<Param*>(params.addNew());
      // kind is a set of bits: 2 for a parameter the object holds itself, 1 for one found in its
      // base chain, and 3 for one that is in both.
      r.kind = 2;
      r.param = cur->params[i];
    }
    // The limit of 64 steps ends the walk even if the chain of bases leads back to itself.
    Int depth = 0;
    for (const Object* b = cur->base.object; b && depth < 64; b = b->base.object, depth++)
      for (Int i = 0; i < b->params.count; i++) {
        const OE::Param& p = b->params[i];
        if (!p.name.length) continue;
        // The object's own rows are already there and the nearest base comes first, so the nearest
        // value is the one shown. A further base with the same name only sets bit 1 on the
        // existing row and its value is not used.
        if (Param* r = findRow(p.name, -1)) {
          r->kind |= 1;
        } else {
          Param& n = *static_cast<Param*>(params.addNew());
          n.kind = 1;
          n.param = p;
        }
      }
  } else {
    // Rows are merged by name and type: "speed" as a number in one object and as a string in
    // another makes two rows, while the same type with different values makes one row flagged
    // multipleValues.
    const Memb<WorldObject*>& sel = WorldEdit.selection;
    for (Int s = sel.count - 1; s >= 0; s--)
      for (Int i = sel[s]->params.count - 1; i >= 0; i--) {
        const OE::Param& p = sel[s]->params[i];
        if (Param* r = findRow(p.name, Int(p.type))) {
          if (OE::Param::compare(r->param, p)) r->multipleValues = true;
        } else {
          Param& n = *static_cast<Param*>(params.addNew());
          n.kind = 2;
          // A merged row can stand for parameters of several objects, so its name is locked.
          n.nameLocked = true;
          n.param = p;
        }
      }
  }
  // Sorted by name, type and value.
  for (Int i = 1; i < params.count(); i++)
    for (Int k = i; k > 0 && OE::Param::compare(row(k - 1).param, row(k).param) > 0; k--) params.swapOrder(k - 1, k);
}

void ObjectProperties::addChildRows(Object& o) {
  // Children continue below the parameter rows, so addParamRows must have run before this.
  Int position = params.count();
  Bool any = false;
  Int depth = 0;
  // Starts with the object itself and goes on through its bases, again for at most 64 steps. The
  // children of a base are listed after the object's own.
  for (Object* owner = &o; owner && depth < 64; owner = owner->base.object, depth++) {
    if (any && owner->subs.count) position++;  // a blank row between two objects of the chain
    const Bool own = owner == &o;
    for (Int i = 0; i < owner->subs.count; i++) {
      Child& c = *static_cast<Child*>(children.addNew());
      // Points into the owner's subs array. Adding or removing a sub can make it stale, which is
      // why addObject and removeChild rebuild the rows through toGui.
      c.object = &owner->subs[i];
      // Each position is 0.042 high, of which the row takes 0.04. Position 3, for example, runs
      // from -0.126 down to -0.166.
      const Rect r(0, -0.042f * float(position) - 0.04f, 0, -0.042f * float(position));
      const float W = rows.rect.max.x - rows.rect.min.x - 0.04f;
      c.removeButton.create(Rect(0, r.min.y, 0.04f, r.max.y), u"R");
      c.removeButton.setDesc(u"Remove this object");
      // Both buttons keep the address of this row, so the elements of children must stay in place
      // while more rows are added.
      c.removeButton.setFunc(ChildRemovePushed, &c);
      c.editButton.create(Rect(0.05f, r.min.y, 0.05f + W * 0.75f, r.max.y), ChildLabel(*c.object));
      c.editButton.setDesc(u"Edit this object");
      c.editButton.setFunc(ChildEditPushed, &c);
      // Children inherited from a base are shown but belong to it: their edit button is disabled
      // and their remove button is hidden below.
      c.editButton.disabled = !own;
      rows.addChild(&c.removeButton);
      rows.addChild(&c.editButton);
      if (!own) c.removeButton.hide();
      position++;
      any = true;
    }
  }
}

void ObjectProperties::toGui() {
  // A type other than GO_WINDOW means create has not run, so there are no widgets to fill yet.
  if (Destroyed || type != GO_WINDOW) return;
  // The rows are always rebuilt from nothing; a pointer or reference to an old Param or Child row
  // is no longer valid after this.
  params.clear();
  children.clear();
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  if (cur) {
    // Adding a child and creating a body work on a single object, so both controls are hidden
    // while cur is null.
    addObjectButton.show();
    lists[LIST_CREATE].show();
    fillObjectFields(*cur);
  } else {
    addObjectButton.hide();
    lists[LIST_CREATE].hide();
    if (sel.count) fillSelectionFields();
  }
  addParamRows();
  // The row widgets are made only now because they are placed by index, and addParamRows has just
  // finished sorting.
  for (Int i = 0; i < params.count(); i++) row(i).create(i);
  if (cur) addChildRows(*cur);
  // Comes last, when both the parameter rows and the child rows are in place.
  rows.virtualSize(nullptr);

  // The title.
  if (!cur && sel.count > 1) {
    setTitle(u"World Objects");
  } else {
    // False when cur is neither the one selected object nor templ, which happens after editChild
    // has pointed it at a sub.
    const Bool main = sel.count == 1 ? cur == sel[0] : cur == &templ;
    if (!main)
      setTitle(u"Child Object");
    else if (cur != &templ)
      setTitle(u"World Object");
    else if (fileName.length)
      setTitle(Str(u"File Object - ") + SkipStartPath(fileName, GetDataFolder()));
    else
      setTitle(u"Temp Object");
  }
}

// ---------------------------------------------------------------- edits

void ObjectProperties::SelectionChanged() {
  // Does nothing while templ is being edited, as the selection is empty then. When a child is
  // edited, it is the selected world object that gets the call.
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  for (Int i = sel.count - 1; i >= 0; i--)
    if (sel[i]) sel[i]->changed(false);
}

// A single current object wins even with something selected, because it may be a child of the
// selected object. Null entries of the selection are skipped.
void ObjectProperties::editedObjects(_Memc<Object*>& out) const {
  out.clear();
  if (cur) {
    out.add(cur);
    return;
  }
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  for (Int i = sel.count - 1; i >= 0; i--)
    if (sel[i]) out.add(sel[i]);
}

template <typename F>
void ObjectProperties::applyToObjects(F apply) {
  // The common path of the override switches and the value setters: beginObjectEdit before the
  // first change, then the change on each object, then the notice to the selection. toGui comes
  // last, so the window shows what the objects really hold after the edit.
  WorldEdit.beginObjectEdit();
  _Memc<Object*> objects;
  editedObjects(objects);
  for (Int i = 0; i < objects.count; i++) apply(*objects[i]);
  SelectionChanged();
  toGui();
}

namespace {
// Returns the edit for one override bit, with bit and on captured by value because it runs after
// this function has returned. Clearing bit 4 from 7 leaves 3. updateBase runs after the change, so
// it sees the new bits.
auto SwitchBit(Byte bit, Bool on) {
  return [bit, on](Object& o) {
    if (on)
      o.overrides |= bit;
    else
      o.overrides &= Byte(~bit);
    o.updateBase();
  };
}
}  // namespace

// on is the state the box has just taken; the switches differ only in the bit they pass.
void ObjectProperties::overrideType(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_TYPE, on)); }
void ObjectProperties::overrideScale(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_SCALE, on)); }
void ObjectProperties::overrideMesh(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_MESH, on)); }
void ObjectProperties::overridePhysBody(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_PHYS, on)); }
void ObjectProperties::overrideMaterial(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_MATERIAL, on)); }
void ObjectProperties::overrideSkeleton(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_SKELETON, on)); }
void ObjectProperties::overrideAlign(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_ALIGN, on)); }
void ObjectProperties::overrideAccess(Bool on) { applyToObjects(SwitchBit(OBJ_OVR_ACCESS, on)); }

void ObjectProperties::setBase(ObjectPtr base) {
  applyToObjects([&](Object& o) { o.setBase(base); });
}
void ObjectProperties::setMesh(MeshPtr mesh) {
  applyToObjects([&](Object& o) { o.setMesh(true, mesh); });
}
void ObjectProperties::setPhysBody(PhysBodyPtr body) {
  applyToObjects([&](Object& o) { o.setPhysBody(true, body); });
}
void ObjectProperties::setMaterial(MaterialPtr material) {
  applyToObjects([&](Object& o) { o.setMaterial(true, material); });
}
void ObjectProperties::setSkeleton(Skeleton* skeleton) {
  applyToObjects([&](Object& o) { o.setSkeleton(true, skeleton); });
}
void ObjectProperties::setType(Str name) {
  // Converted once, before the loop over the objects.
  const NarrowStr narrow(name);
  applyToObjects([&](Object& o) { o.setType(true, narrow); });
}
// mode is the row number from the access list, 0 to 3.
void ObjectProperties::setAccess(Int mode) {
  applyToObjects([&](Object& o) { o.setAccess(true, Byte(mode)); });
}
void ObjectProperties::setScale(float scale) {
  applyToObjects([&](Object& o) { o.setScale(true, scale); });
}
// Each mode is 1 to 3 when it comes from a selected tab in AlignChosen.
void ObjectProperties::setAlign(Int x, Int y, Int z) {
  applyToObjects([&](Object& o) { o.setModes(true, Byte(x), Byte(y), Byte(z)); });
}

void ObjectProperties::addObject() {
  // Only a single current object can receive a child; with several selected nothing is added.
  if (cur) cur->subs.addNew();
  SelectionChanged();
  toGui();
}

void ObjectProperties::removeChild(Child& c) {
  if (!cur) return;
  // The child is found by address rather than by row number. A row inherited from a base has an
  // address outside cur->subs, so it matches nothing and nothing is removed.
  for (Int i = 0; i < cur->subs.count; i++)
    if (&cur->subs[i] == c.object) {
      cur->subs.remove(i, true);
      break;
    }
  SelectionChanged();
  toGui();
}

void ObjectProperties::editChild(Child& c) {
  // c.object is read before toGui clears the row c belongs to. From here cur points into the subs
  // of the former object, until the next refresh picks an object from the selection again.
  cur = c.object;
  toGui();
}

void ObjectProperties::reset() {
  if (cur) {
    // The matrix is copied before del and put back after it, so the object stays where it is.
    // normalize makes its axes unit length, so an object scaled by 2 keeps its position and
    // rotation but returns to scale 1.
    Matrix m = cur->matrix;
    m.normalize();
    cur->del();
    cur->matrix = m;
  }
  SelectionChanged();
  toGui();
}

void ObjectProperties::newObject() {
  templ.del();
  // Without a file name the title becomes "Temp Object" and overwrite does nothing.
  fileName.clear();
  WorldEdit.deselectAll();
  refresh();
}

void ObjectProperties::overwrite() {
  // Works only while the object that came from a file is being edited. A world object or a child
  // has no file here to write over, and neither has a new object before its first save.
  if (cur == &templ && fileName.length) saveObject(fileName);
}

// Stored with the data folder in front; toGui strips that part for the title.
void ObjectProperties::setFileName(Str name) { fileName = InDataFolder(name); }

void ObjectProperties::saveObject(Str path) {
  if (!cur) return;
  // Bases are compared by their path inside the data folder, so the folder is cut off first.
  const Str name = SkipStartPath(path, GetDataFolder());
  // Saving over a file in its own base chain would make the object its own base.
  if (cur->hasBase(name)) {
    TheGui.msgBox(u"Error", u"Can't save because object uses the file as Base");
    return;
  }
  // The file gets the scale but no position or rotation. An object at (5, 0, 0), turned and scaled
  // by 2, is saved with axes (2, 0, 0), (0, 2, 0) and (0, 0, 2) at the origin.
  const Matrix kept = cur->matrix;
  Matrix scale;
  scale.identity();
  scale.x = Vec(kept.x.length(), 0, 0);
  scale.y = Vec(0, kept.y.length(), 0);
  scale.z = Vec(0, 0, kept.z.length());
  cur->matrix = scale;
  cur->sortParams();
  if (!cur->save(path)) {
    // The placement has to be restored on this path too, or a failed save would move the object to
    // the origin.
    cur->matrix = kept;
    TheGui.msgBox(u"Error", Str(u"Error while saving to path: ") + path);
    return;
  }
  // The cache takes the object as the file holds it.
  ReloadObject(*cur, path);
  // Only after the cache has been reloaded, so that the cached object does not pick up the
  // placement.
  cur->matrix = kept;
  setFileName(path);
  // The saved object becomes the template, so editing goes on with the file. This must come before
  // refresh, which points cur at templ; the test avoids copying templ onto itself.
  if (cur != &templ) templ = *cur;
  WorldEdit.deselectAll();
  refresh();
}

void ObjectProperties::togglePreview() {
  // The preview is square, so its width serves as its height, and 0.02 adds a margin above and
  // below. A side of 0.82 moves the window's lower edge by 0.84.
  const float w = preview.rect.max.x - preview.rect.min.x + 0.02f;
  Rect r = rect;
  // The button has already changed state when this runs, so on means the preview is to be opened
  // and the lower edge goes down.
  r.min.y += previewButton.on ? -w : w;
  setRect(r);
}

// ---------------------------------------------------------------- opening the editors

void ObjectProperties::editBase() {
  if (!cur || !cur->base.object) return;
  const Str name = CacheName(ObjectCache, cur->base.object);
  // cur may be templ itself, so assigning to templ could let go of the base while it is being
  // read. The name and a full copy are taken first.
  const Object copy = *cur->base.object;
  templ = copy;
  setFileName(name);
  WorldEdit.deselectAll();
  refresh();
}

void ObjectProperties::editMesh() {
  if (!cur) return;
  // An object without a mesh or body passes an empty name for it.
  EditModel(CacheName(MeshCache, cur->mesh.mesh), CacheName(PhysBodyCache, cur->physBody.body), nullptr, 0);
}

void ObjectProperties::editPhysBody() {
  if (!cur) return;
  EditModel(CacheName(MeshCache, cur->mesh.mesh), CacheName(PhysBodyCache, cur->physBody.body), nullptr, 3);
}

void ObjectProperties::editSkeleton() {
  if (!cur) return;
  const Str skel = CacheName(SkeletonCache, cur->skeleton);
  // Unlike the mesh and body calls, this one also passes the skeleton's name, by pointer to a
  // local that lives until the call returns.
  EditModel(CacheName(MeshCache, cur->mesh.mesh), CacheName(PhysBodyCache, cur->physBody.body), &skel, 1);
}

void ObjectProperties::editMaterial() {
  if (!cur) return;
  _Memc<MaterialPtr> list;
  // The object's own material replaces those of the mesh, so it is the only one listed when set.
  if (cur->material.material) {
    list.add(cur->material);
  } else if (const Mesh* m = cur->mesh.mesh) {
    for (Int i = 0; i < m->parts.count; i++) {
      // Only the first material of each part is taken, and a material shared by parts is listed
      // once: parts using A, B, A give A, B.
      const MaterialPtr& first = m->parts[i].materials[0];
      if (!first.material) continue;
      Bool seen = false;
      for (Int k = 0; k < list.count; k++) seen |= list[k].material == first.material;
      if (!seen) list.add(first);
    }
  }
  CycleMaterials(list);
}

// ---------------------------------------------------------------- quick-select lists

Bool ObjectProperties::fillFileMenu(MenuNode& node, Str folder, Str extension) {
  // The entries are collected before any are added to the menu, as they have to be sorted first.
  _Memc<FileEntry> entries;
  // folder must end with a separator, since names are appended to it directly; the recursive call
  // adds one.
  for (FolderIterator it(folder, Str()); it.next();) {
    if (it.stat.type == FSTAT_FOLDER)
      entries.add(FileEntry{false, it.name});
    else if (it.stat.type == FSTAT_FILE && Equal(OrEmpty(ExtensionPart(it.name)), OrEmpty(extension)))
      entries.add(FileEntry{true, it.name});
  }
  Sort(entries.data, entries.count, entries.elementSize, CompareEntries);
  Bool found = false;
  for (Int i = 0; i < entries.count; i++) {
    MenuNode& child = node.add(entries[i].name);
    if (entries[i].file) {
      found = true;
      continue;
    }
    child.item.flag(MENU_OPEN_SUB);
    // The folder's node is added before it is known to hold anything. If no file with the
    // extension turns up at any depth below it, the node is still the last child and is taken out
    // again, so the menu has no empty branches.
    if (fillFileMenu(child, folder + entries[i].name + u"\\", extension))
      found = true;
    else
      node.children.removeLast();
  }
  return found;
}

void ObjectProperties::setQuickList(Int index, Int slot, const Char* extension) {
  // Before create has made the window there is no list to fill; create calls the refresh methods
  // itself later.
  if (type != GO_WINDOW) return;
  MenuNode& node = quickMenus[slot];
  // The tree is scanned anew each time, so old entries must go first or they would appear twice.
  node.children.clear();
  fillFileMenu(node, GetDataFolder(), extension);
  ComboBox& c = lists[index];
  c.create(node, true);
  // Set after the list is created again from the new tree. The slot tells QuickChosen which cache
  // to ask.
  c.menu.setFunc(QuickChosen, AsUser(slot));
}

// Each of these methods scans the whole data folder for one extension, so refresh only the list
// whose files have changed.
void ObjectProperties::refreshObjectList() { setQuickList(LIST_BASE, QUICK_OBJECT, u"obj"); }
void ObjectProperties::refreshMeshList() { setQuickList(LIST_MESH, QUICK_MESH, u"mesh"); }
void ObjectProperties::refreshMaterialList() { setQuickList(LIST_MATERIAL, QUICK_MATERIAL, u"mtrl"); }
void ObjectProperties::refreshSkeletonList() { setQuickList(LIST_SKELETON, QUICK_SKELETON, u"skel"); }
void ObjectProperties::refreshPhysList() { setQuickList(LIST_PHYS, QUICK_PHYS, u"phys"); }

}  // namespace Edit
}  // namespace OE
