// The object properties window's parameter rows: their widgets and handlers, writing edits
// back into the objects, the parameter type menu, the temporary enums, the colour swatch and
// the rename window.

#include <cstring>

#include "editor/world/object_properties.h"
#include "editor/world/world_editor.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/enum.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/app/display.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

// One menu shared by the type lists of all rows. BuildParamTypeMenu has to fill it before a row is
// created.
MenuNode ParamTypeMenu;

namespace {

using Row = ObjectProperties::Param;

// Only ever counts up, so each temporary enum gets a cache name of its own.
Int TempEnums = 0;  // temporary enums made since start-up

const Char* OrEmpty(const Str& s) { return s.data ? s.data : u""; }

// The callbacks below get the row that Param::create registered with the widget. A row must
// therefore stay at its address for as long as its widgets can call back.
void OverridePushed(void* user) { ObjProps.overrideParam(*static_cast<Row*>(user)); }
void RemovePushed(void* user) { ObjProps.removeParam(*static_cast<Row*>(user)); }
void ClearPushed(void* user) { ObjProps.clearParam(*static_cast<Row*>(user)); }
void PathPushed(void* user) { ObjProps.choosePath(*static_cast<Row*>(user)); }
void TypeChosen(void* user) { ObjProps.typeChanged(*static_cast<Row*>(user)); }
void NameTyped(void* user) { ObjProps.nameChanged(*static_cast<Row*>(user)); }
void BoolChanged(void* user) { ObjProps.boolChanged(*static_cast<Row*>(user)); }
void ValueTyped(void* user) { ObjProps.valueChanged(*static_cast<Row*>(user)); }
void EnumChosen(void* user) { ObjProps.enumChanged(*static_cast<Row*>(user)); }
void ColorPicked(void* user) { ObjProps.colorChanged(*static_cast<Row*>(user)); }

const ListColumn* EnumColumn() {
  // A single static column serves the enum lists of all rows, so the pointer handed out stays
  // valid.
  static ListColumn column(&EnumName::name, -1, u"name");
  return &column;
}

// The type list's text: the type's name, or the enum's for an Enum parameter.
Str TypeText(const OE::Param& p) {
  // The enum's own name is shown because typeChanged reads the button's text back and looks the
  // enum up by it.
  if (p.type == PARAM_ENUM && p.enumType) return Str(p.enumType->name);
  return Str(ParamTypeName(p.type));
}

}  // namespace

// ---------------------------------------------------------------- one row

ObjectProperties::Param::~Param() {
  // The picker is made by toGui for colour parameters only and belongs to the row, although it is
  // a child of the desktop. For other rows this deletes null, which does nothing.
  delete colorPicker;
  colorPicker = nullptr;
}

void ObjectProperties::Param::create(Int i) {
  Region& region = ObjProps.rows;
  const float W = region.rect.max.x - region.rect.min.x - 0.04f;
  // Rows are 0.04 high and 0.042 apart, going down from 0. Row 2 thus reaches from -0.084 to
  // -0.124.
  const float top = -0.042f * float(i), bottom = top - 0.04f;
  auto R = [&](float l, float r) { return Rect(l, bottom, r, top); };
  overrideBox.create(false);
  overrideBox.setRect(R(0, 0.04f));
  overrideBox.setDesc(u"Override default value");
  overrideBox.setFunc(OverridePushed, this);
  removeButton.create(R(0.045f, 0.085f), u"R");
  removeButton.setDesc(u"Remove this parameter");
  removeButton.setFunc(RemovePushed, this);
  typeList.create(R(0.09f, 0.24f));
  typeList.create(ParamTypeMenu, true);
  typeList.setDesc(u"Parameter Type");
  // BuildParamTypeMenu adds its top entries in the order of the types, so the type number is used
  // as the selection. The button text is set afterwards so that an Enum parameter shows which enum
  // it has.
  typeList.set(Int(param.type), true);
  typeList.button.text = TypeText(param);
  typeList.setFunc(TypeChosen, this);
  nameField.create(R(0.245f, 0.44f), param.name);
  nameField.setDesc(u"Parameter Name");
  nameField.setFunc(NameTyped, this);
  // The text field, enum list and colour swatch all take this same place, and the check box its
  // left end. toGui leaves just the one visible that suits the type.
  const Rect value = R(0.445f, W - 0.09f);
  boolValue.create(false);
  boolValue.setRect(Rect(value.min.x, bottom, value.min.x + 0.04f, top));
  boolValue.setDesc(u"Parameter Value");
  boolValue.setFunc(BoolChanged, this);
  valueField.create(value);
  valueField.setDesc(u"Parameter Value");
  valueField.setFunc(ValueTyped, this);
  enumList.create(value);
  enumList.setDesc(u"Parameter Value");
  enumList.setColumns(EnumColumn(), 1, true);
  enumList.setFunc(EnumChosen, this);
  colorSwatch.create(this);
  colorSwatch.setRect(value);
  colorSwatch.setDesc(u"Parameter Value");
  pathButton.create(R(W - 0.085f, W - 0.045f), u"...");
  pathButton.setDesc(u"Set File Path");
  pathButton.setFunc(PathPushed, this);
  clearButton.create(R(W - 0.04f, W), u"C");
  clearButton.setDesc(u"Clear this value");
  clearButton.setFunc(ClearPushed, this);
  for (GuiObj* o : {static_cast<GuiObj*>(&overrideBox), static_cast<GuiObj*>(&removeButton),
                    static_cast<GuiObj*>(&typeList), static_cast<GuiObj*>(&nameField), static_cast<GuiObj*>(&boolValue),
                    static_cast<GuiObj*>(&valueField), static_cast<GuiObj*>(&enumList),
                    static_cast<GuiObj*>(&colorSwatch), static_cast<GuiObj*>(&pathButton),
                    static_cast<GuiObj*>(&clearButton)})
    region.addChild(o);
  // Comes last because it sets, hides and resizes the widgets made above.
  toGui();
}

void ObjectProperties::Param::toGui() {
  // kind is a pair of bits: 1 for a default value, 2 for a value of the object's own. With 1 the
  // value is shown but locked, with 3 the box is ticked and the value can be edited, and with 2
  // there is no default, so the row can be removed and its type changed.
  const Bool own = (kind & 2) != 0, onlyOwn = kind == 2;
  overrideBox.setHidden(!(kind & 1));
  overrideBox.set(own, true);
  removeButton.setHidden(!onlyOwn);
  clearButton.setHidden(!own);
  pathButton.setHidden(!(own && param.type == PARAM_STR));
  typeList.disabled = !onlyOwn;
  nameField.set(param.name, true);
  // A locked name can't be typed over in place. A double click on it opens the rename window
  // instead, see update.
  nameField.disabled = !(onlyOwn && !nameLocked);
  for (GuiObj* o : {static_cast<GuiObj*>(&boolValue), static_cast<GuiObj*>(&valueField),
                    static_cast<GuiObj*>(&enumList), static_cast<GuiObj*>(&colorSwatch)})
    o->disabled = !own;

  switch (param.type) {
    case PARAM_BOOL:
      boolValue.set(param.value.b() != 0, true);
      // Comes after set, so that the mark for differing values is the state that remains.
      if (multipleValues) boolValue.setMulti();
      break;
    case PARAM_ENUM:
      // An Enum parameter without a particular enum has no elements to offer, so the list is
      // emptied and nothing is selected.
      if (!param.enumType) {
        enumList.clear();
        enumList.set(-1, true);
      } else {
        enumList.setData(param.enumType->elements.data, param.enumType->count);
        // The element is selected by its name, because that is what the parameter stores.
        enumList.set(multipleValues ? Str(MULTIPLE_VALUES) : param.value.text, true, true);
      }
      break;
    case PARAM_COLOR:
      // Made on first need, so rows that never hold a colour have no picker. It goes on the
      // desktop rather than into the region, to open as a window of its own, and stays hidden
      // until the swatch is pushed.
      if (!colorPicker) {
        colorPicker = new ColorPicker();
        colorPicker->create(u"Parameter Color");
        colorPicker->setFunc(ColorPicked, this);
        if (TheGui.desktop) TheGui.desktop->addChild(colorPicker);
        colorPicker->hide();
      }
      // When the selected objects differ there is no single colour to show, so white stands in for
      // it.
      colorPicker->set(multipleValues ? Vec4(1, 1, 1, 1) : param.value.color().asVec4(), true);
      break;
    default:
      valueField.set(multipleValues ? Str(MULTIPLE_VALUES) : param.asText(), true);
      break;
  }
  boolValue.setHidden(param.type != PARAM_BOOL);
  enumList.setHidden(param.type != PARAM_ENUM);
  colorSwatch.setHidden(param.type != PARAM_COLOR);
  valueField.setHidden(param.type == PARAM_BOOL || param.type == PARAM_ENUM || param.type == PARAM_COLOR);

  Rect r = valueField.rect;
  // The text field takes over the path button's place when that is hidden. With W at 1 the button
  // spans 0.915 to 0.955, so the field ends at 0.955 without it and at 0.91 with it.
  r.max.x = pathButton.hidden ? pathButton.rect.max.x : pathButton.rect.min.x - 0.005f;
  valueField.setRect(r);
}

void ObjectProperties::Param::GuiColor::update(const GuiCtx& ctx) {
  Row* row = static_cast<Row*>(user);
  // Reacts only to a push on this swatch, and only when the object has its own value; a default
  // colour can't be edited until it is overridden.
  if (!row || TheGui.mouseFocus != this || !(TheMouse.buttons[0] & KEY_PUSHED) || !(row->kind & 2)) return;
  if (row->colorPicker) row->colorPicker->activate();
}

void ObjectProperties::Param::GuiColor::draw(const GuiCtx& ctx) {
  const Row* row = static_cast<const Row*>(user);
  if (hidden || ctx.hidden || !row) return;
  D.clip(&ctx.clip);
  const Rect r = rect + ctx.offset;
  // Takes the colour straight from the picker, so the swatch follows while the user is still
  // choosing.
  const Vec4 c = row->colorPicker ? row->colorPicker->color : Vec4(1, 1, 1, 1);
  r.draw(Color(c), true);
  r.draw(ColorAlpha(Color(0, 0, 0, 255), 0.5f), false);
}

// ---------------------------------------------------------------- the handlers

void ObjectProperties::overrideParam(Param& r) {
  WorldEdit.beginObjectEdit();
  if (!r.overrideBox.on) {
    // Taking the row away is enough to drop the override: applyParams rebuilds the object's
    // parameters from the rows that are left. r is gone after this and must not be used.
    params.removeData(&r, true);
  } else {
    Param& n = *static_cast<Param*>(params.addNew());
    // The override starts out as a copy of the default, so ticking the box doesn't yet change the
    // value in effect.
    n.param = r.param;
    n.kind = 2;
    n.nameLocked = false;
    n.multipleValues = false;
  }
  // Without an old parameter only cur is rewritten. When several objects are being edited there is
  // no cur, and their parameters stay as they are.
  applyParams(true, true, nullptr, nullptr, false);
}

void ObjectProperties::removeParam(Param& r) {
  WorldEdit.beginObjectEdit();
  // Copied because removeData destroys the row, while applyParams still needs the type and name to
  // find the parameter in the selected objects.
  const OE::Param old = r.param;
  params.removeData(&r, true);
  applyParams(true, true, &old, nullptr, false);
}

void ObjectProperties::clearParam(Param& r) {
  WorldEdit.beginObjectEdit();
  // Taken before the change, here and in the handlers below, because applyParams finds the
  // parameter in other objects by its former type and name.
  const OE::Param old = r.param;
  r.param.reset();
  applyParams(true, true, &old, &r.param, false);
}

void ObjectProperties::typeChanged(Param& r) {
  const OE::Param old = r.param;
  const Int t = r.typeList.selection;
  // Also covers a list with nothing selected, whose selection is below zero.
  if (t < 0 || t >= Int(PARAM_NUM)) return;
  Enum* e = t == PARAM_ENUM ? FindEnum(r.typeList.button.text) : nullptr;
  r.param.setType(UInt(t), e);
  const OE::Param made = r.param;
  // The last argument makes each selected object convert its own value to the new type instead of
  // taking over the value of this row.
  applyParams(true, true, &old, &made, true);
}

void ObjectProperties::nameChanged(Param& r) {
  const OE::Param old = r.param;
  r.param.name = r.nameField.text;
  // No refresh while the user types: rebuilding the rows would take away the field being typed in.
  applyParams(false, true, &old, &r.param, false);
}

void ObjectProperties::boolChanged(Param& r) {
  const OE::Param old = r.param;
  r.param.value.b() = r.boolValue.on ? 1 : 0;
  applyParams(false, true, &old, &r.param, false);
}

void ObjectProperties::valueChanged(Param& r) {
  const OE::Param old = r.param;
  const Char* t = OrEmpty(r.valueField.text);
  // The text is read according to the type. The vector cases fill unused components with 0 and
  // pass how many count. Bool, enum and colour parameters have handlers of their own and fall
  // through to default.
  switch (r.param.type) {
    case PARAM_INT: r.param.setInt(TextToInt(t)); break;
    case PARAM_REAL: r.param.setReal(TextToReal(t)); break;
    case PARAM_STR: r.param.value.text = r.valueField.text; break;
    case PARAM_VEC2: {
      const Vec2 v = TextToVec2(t);
      r.param.setVec4(Vec4(v.x, v.y, 0, 0), 2);
    } break;
    case PARAM_VEC: {
      const Vec v = TextToVec(t);
      r.param.setVec4(Vec4(v.x, v.y, v.z, 0), 3);
    } break;
    case PARAM_VEC4: r.param.setVec4(TextToVec4(t), 4); break;
    default: break;
  }
  applyParams(false, true, &old, &r.param, false);
}

void ObjectProperties::enumChanged(Param& r) {
  const OE::Param old = r.param;
  // The element's name is stored, not its number, which is also how toGui finds it again.
  r.param.value.text = r.enumList.rowText(r.enumList.selection);
  applyParams(false, true, &old, &r.param, false);
}

void ObjectProperties::colorChanged(Param& r) {
  if (!r.colorPicker) return;
  const OE::Param old = r.param;
  r.param.setColor(Color(r.colorPicker->color));
  applyParams(false, true, &old, &r.param, false);
}

void ObjectProperties::choosePath(Param& r) {
  // The row is remembered by index, not by pointer, because the rows may be rebuilt while the
  // dialog is open. It stays -1 when r is not among the rows, and pathChosen then does nothing.
  pathRow = -1;
  for (Int i = 0; i < params.count(); i++)
    if (&row(i) == &r) pathRow = i;
  fileDialog.load();
}

void ObjectProperties::pathChosen(Str path) {
  if (pathRow < 0 || pathRow >= params.count()) return;
  Param& r = row(pathRow);
  // The path is stored relative to the data folder. valueChanged then reads it back from the
  // field, so a chosen path is written the same way as a typed one.
  r.valueField.set(SkipStartPath(path, GetDataFolder()), true);
  valueChanged(r);
}

void ObjectProperties::renameParam(Param& r) {
  // Name and type are kept together because RenameWindow::update uses both to find the parameter
  // in each selected object.
  renameWindow.oldName = r.param.name;
  renameWindow.type = r.param.type;
  renameWindow.textLine.set(r.param.name, true);
  renameWindow.activate();
  GuiObj::setKeyboardFocus(&renameWindow.textLine);
}

void ObjectProperties::update(const GuiCtx& ctx) {
  Window::update(ctx);
  if (!(TheMouse.buttons[0] & KEY_DOUBLE)) return;
  for (Int i = 0; i < params.count(); i++) {
    Param& r = row(i);
    if (r.nameLocked && TheGui.mouseFocus == &r.nameField) {
      renameParam(r);
      // Stops at the first hit, since only one name field can be under the mouse and the rename
      // window serves one parameter at a time.
      return;
    }
  }
}

// ---------------------------------------------------------------- writing back

void ObjectProperties::applyParams(Bool refresh, Bool rebuild, const OE::Param* old, const OE::Param* made,
                                   Bool typeOnly) {
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  if (rebuild) {
    // With one edited object, cur, its parameters are written anew from the rows. Otherwise each
    // selected object keeps its own list, and only the parameter matching old is changed in it.
    if (cur) {
      cur->params.clear();
      for (Int i = 0; i < params.count(); i++) {
        const Param& r = row(i);
        // Rows that only show a default are left out. Writing them would turn every default into
        // an override of the object.
        if (!(r.kind & 2)) continue;
        OE::Param& p = *static_cast<OE::Param*>(cur->params.addNew());
        p.type = r.param.type;
        p.enumType = r.param.enumType;
        p.name = r.param.name;
        p.value = r.param.value;
      }
      cur->sortParams();
    } else if (old) {
      for (Int s = sel.count - 1; s >= 0; s--) {
        Object& o = *sel[s];
        // Backwards, because remove shifts the entries after i.
        for (Int i = o.params.count - 1; i >= 0; i--) {
          OE::Param& p = o.params[i];
          // Type and name must both match, so an object with a parameter of the same name but
          // another type is left alone.
          if (p.type != old->type || !Equal(OrEmpty(p.name), OrEmpty(old->name))) continue;
          if (!made) {
            o.params.remove(i, true);
          } else if (typeOnly) {
            // Keeps each object's own value as the starting point, whereas the branch below gives
            // all of them the same one.
            p.setType(made->type, made->enumType);
          } else {
            p.type = made->type;
            p.enumType = made->enumType;
            p.name = made->name;
            p.value = made->value;
          }
        }
        // Names and types may have changed, so the order is restored before anything reads the
        // parameters again.
        o.sortParams();
      }
    }
  }
  SelectionChanged();
  // Done after the objects are written, since the window is filled from them. Callers that are
  // themselves reacting to typing pass false.
  if (refresh) toGui();
}

void ObjectProperties::addParam() {
  if (cur) {
    OE::Param& p = *static_cast<OE::Param*>(cur->params.addNew());
    p = OE::Param();
    p.type = PARAM_REAL;
  } else {
    const Memb<WorldObject*>& sel = WorldEdit.selection;
    for (Int s = sel.count - 1; s >= 0; s--) {
      Object& o = *sel[s];
      Bool has = false;
      // An object that still has an unnamed real parameter gets no second one. Of two selected
      // objects, one with such a parameter and one without, only the latter is given one, and both
      // then share it.
      for (Int i = 0; i < o.params.count; i++) has |= o.params[i].type == PARAM_REAL && !o.params[i].name.length;
      if (has) continue;
      OE::Param& p = *static_cast<OE::Param*>(o.params.addNew());
      p = OE::Param();
      p.type = PARAM_REAL;
    }
  }
  SelectionChanged();
  toGui();
}

// ---------------------------------------------------------------- enums

Enum* FindEnum(Str name) {
  // An empty name or the word enum stands for no particular enum, so nothing is looked up or made.
  if (!name.length || Equal(name.data, u"enum")) return nullptr;
  // Held over both the search and the creation, so that the cache can't change between them.
  EnumCache.lock();
  Enum* found = nullptr;
  for (Int i = EnumCache.elms() - 1; i >= 0 && !found; i--)
    if (Equal(name.data, EnumCache[i].name)) found = &EnumCache[i];
  if (!found) {
    const Int mode = EnumCache.mode;
    // Lets get create an entry without looking for a file of that name. The former mode is put
    // back straight afterwards, since it applies to the whole cache.
    EnumCache.mode = CACHE_NO_LOAD;
    found = EnumCache.get(Str(u"World Editor temp enum ") + FormatInt(TempEnums++));
    EnumCache.mode = mode;
    if (found) {
      const NarrowStr n(name);
      // The wanted name replaces the temporary one, so the next call finds this enum instead of
      // making another. Clearing the buffer first and copying at most ENUM_NAME_SIZE - 1
      // characters keeps it terminated; a longer name is cut.
      std::memset(found->name, 0, ENUM_NAME_SIZE);
      for (Int i = 0; i < ENUM_NAME_SIZE - 1 && n.data && n.data[i]; i++) found->name[i] = n.data[i];
    }
  }
  EnumCache.unlock();
  return found;
}

void LoadEnums() {
  // Only asks the cache for each file, which leaves the enums there for FindEnum and the type
  // menu. Folders are passed over.
  for (FolderIterator it(InDataFolder(u"Enum"), u"enum"); it.next();)
    if (it.stat.type == FSTAT_FILE) EnumCache.get(Str(u"Enum\\") + it.name);
}

void BuildParamTypeMenu() {
  // Emptied first so that building it again doesn't double the entries. The enums are listed as
  // they are now; one added to the cache later appears only after the next call.
  ParamTypeMenu.children.clear();
  for (UInt t = 0; t < PARAM_NUM; t++) {
    MenuNode& n = ParamTypeMenu.add(ParamTypeName(t));
    if (t != PARAM_ENUM) continue;
    EnumCache.lock();
    for (Int i = 0; i < EnumCache.elms(); i++) n.add(Str(EnumCache[i].name));
    EnumCache.unlock();
  }
}

// ---------------------------------------------------------------- the rename window

void ObjectProperties::RenameWindow::create() {
  ClosableWindow::create(Rect(-0.5f, -0.07f, 0.5f, 0.07f), u"Rename");
  const Vec2 s = clientSize();
  textLine.create(Rect(0.01f, -s.y + 0.01f, s.x - 0.01f, -0.01f));
  addChild(&textLine);
}

void ObjectProperties::RenameWindow::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  const Keyboard& k = TheKeyboard;
  // Only Enter in the active window renames. Closing the window any other way leaves the
  // parameters as they were.
  if (hidden || TheGui.activeWindow != this || !(k.character == 13 || k.key == OS::VK_RETURN)) return;
  TheKeyboard.eat(OS::DIK_RETURN);
  WorldEdit.beginObjectEdit();
  const Memb<WorldObject*>& sel = WorldEdit.selection;
  // Renames the parameter in all selected objects that have it with the remembered type and old
  // name; the others are not touched.
  for (Int s = sel.count - 1; s >= 0; s--) {
    Object& o = *sel[s];
    for (Int i = o.params.count - 1; i >= 0; i--)
      if (o.params[i].type == type && Equal(OrEmpty(o.params[i].name), OrEmpty(oldName)))
        o.params[i].name = textLine.text;
  }
  ObjectProperties::SelectionChanged();
  // The rows still hold the old name, so they are filled again from the objects.
  ObjProps.toGui();
  hide();
}

}  // namespace Edit
}  // namespace OE
