// "gobj" files: named GUI objects of the editable types with their parent
// links.
//
//   "GOBJ", var-uint version (0 or 1)
//   version 0: u32 S, S bytes of zero-terminated 8-bit texts, u32 N, N records
//   of 40 bytes
//              (24-byte 8-bit name, u8 type, u8 parent type, 2 unused, u32
//              index, u32 parent index, i32 description offset or -1)
//   version 1: u32 N, N records of 108 bytes (48 UTF-16 characters of name, u8
//   type,
//              u8 parent type, 2 unused, u32 index, u32 parent index)
//   then N objects: u8 type code and the widget's own saved data.
//
// An object's index is its position among the objects of its type in the file;
// a parent type of 0 means the current desktop. Written as version 1, the
// objects of each type in list order.

#include <cstring>

#include "editor/frame/editor_mode.h"
#include "editor/assets/gui_editor.h"
#include "engine/core/file.h"
#include "engine/core/file_replace.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

constexpr UInt GOBJ_TAG = 0x4A424F47;  // "GOBJ"
constexpr Int RECORD_SIZE_0 = 40, RECORD_SIZE_1 = 108;

struct GobjRecord {
  Char name[GUI_NAME_LENGTH];
  Byte type, parentType;
  UInt index, parentIndex;
  Int desc;  // offset into the text block, -1 for none
};

UInt U32(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8 | UInt(p[2]) << 16 | UInt(p[3]) << 24; }

}  // namespace

Bool GuiEditorClass::loadObjects(File& f) {
  clear();
  return appendObjects(f, nullptr);
}

Bool GuiEditorClass::appendObjects(File& f, GuiObj* topParent, _Memc<GuiObj*>* made) {
  UInt tag = 0, version = ~0u;
  if (!f.get(&tag, 4) || tag != GOBJ_TAG) return false;
  if (f.atEnd()) return false;
  f.getVarUInt(version);
  if (version > 1) return false;

  Mems<Char8> text;
  UInt textSize = 0;
  if (version == 0) {
    if (!f.get(&textSize, 4) || textSize > f.left()) return false;
    text.setCount(Int(textSize));
    if (!f.get(text.data, Int(textSize))) return false;
  }
  UInt n = 0;
  if (!f.get(&n, 4)) return false;
  const Int recordSize = version == 0 ? RECORD_SIZE_0 : RECORD_SIZE_1;
  // Every object takes its record and at least its type code.
  if (ULong(n) * ULong(recordSize + 1) > f.left()) return false;

  Mems<GobjRecord> records;
  records.setCount(Int(n));
  Byte raw[RECORD_SIZE_1];
  for (Int i = 0; i < Int(n); i++) {
    if (!f.get(raw, recordSize)) return false;
    GobjRecord& r = records[i];
    std::memset(r.name, 0, sizeof(r.name));
    const Byte* rest;
    if (version == 0) {
      for (Int c = 0; c < 24 && raw[c]; c++) r.name[c] = Char(raw[c]);
      rest = raw + 24;
      r.desc = Int(U32(rest + 12));
    } else {
      for (Int c = 0; c < GUI_NAME_LENGTH - 1; c++) r.name[c] = Char(raw[2 * c] | raw[2 * c + 1] << 8);
      rest = raw + 96;
      r.desc = -1;
    }
    r.type = rest[0];
    r.parentType = rest[1];
    r.index = U32(rest + 4);
    r.parentIndex = U32(rest + 8);
  }

  // Indexes in the file count from the objects listed before it.
  Int base[GUI_TYPE_CODES];
  for (Int code = 0; code < GUI_TYPE_CODES; code++) base[code] = list(code) ? list(code)->count() : 0;
  auto at = [&](Byte type, UInt index) -> GuiObj* {
    if (type >= GUI_TYPE_CODES || index >= 0x80000000u - UInt(base[type])) return nullptr;
    return element(type, base[type] + Int(index));
  };

  for (Int i = 0; i < Int(n); i++) {
    Byte type = 0;
    if (!f.get(&type, 1)) return false;
    MemPool* l = list(type);
    if (!l) return false;
    GuiObj* obj = static_cast<GuiObj*>(l->addNew());
    if (made) made->add(obj);
    if (!obj->load(f)) return false;
  }

  for (Int i = 0; i < Int(n); i++) {
    const GobjRecord& r = records[i];
    GuiObj* obj = at(r.type, r.index);
    if (!obj) return false;
    if (GuiObj2* named = NamePart(obj)) std::memcpy(named->name, r.name, sizeof(r.name));
    if (version == 0 && r.desc != -1) {
      // The text must start and end inside the block.
      if (r.desc < 0 || UInt(r.desc) >= textSize) return false;
      const Char8* start = text.data + r.desc;
      const void* end = std::memchr(start, 0, size_t(textSize - UInt(r.desc)));
      if (!end) return false;
      obj->setDesc(Str(start));
    }
    if (r.parentType) {
      GuiObj* parent = at(r.parentType, r.parentIndex);
      if (!parent) return false;
      // A link to itself or below itself would make the tree a loop.
      if (obj->hasAncestor(parent)) return false;  // walks up from parent
      parent->addChild(obj);
    } else if (GuiObj* top = topParent ? topParent : TheGui.desktop) {
      top->addChild(obj);
    }
  }
  return true;
}

namespace {

void PutU32(Byte* p, UInt v) {
  for (Int i = 0; i < 4; i++) p[i] = Byte(v >> (8 * i));
}

}  // namespace

Bool GuiEditorClass::saveObjects(File& f, const _Memc<GuiObj*>& set) {
  // Each object's index among the set's objects of its type.
  Int counts[GUI_TYPE_CODES] = {};
  Mems<UInt> index;
  index.setCount(set.count);
  for (Int i = 0; i < set.count; i++) {
    const Int type = set[i]->type;
    if (type <= 0 || type >= GUI_TYPE_CODES) return false;
    index[i] = UInt(counts[type]++);
  }
  auto find = [&](const GuiObj* obj) {
    for (Int i = 0; i < set.count; i++)
      if (set[i] == obj) return i;
    return -1;
  };

  // The records go parents first and siblings in their parent's order, so that
  // the objects linked in record order stand in front of each other as now.
  _Memc<Int> order;
  Mems<Bool> placed;
  placed.setCount(set.count);
  for (Int i = 0; i < set.count; i++) placed[i] = false;
  auto place = [&](auto& self, Int i) -> void {
    if (placed[i]) return;
    placed[i] = true;
    order.add(i);
    if (GuiObjChildren* c = set[i]->childList())
      for (Int k = 0; k < c->count(); k++) {
        const Int j = find((*c)[k]);
        if (j >= 0) self(self, j);
      }
  };
  _Memc<GuiObj*> parents;  // the parents of the top objects, each once
  for (Int i = 0; i < set.count; i++)
    if (find(set[i]->parent) < 0) {
      Bool known = false;
      for (Int k = 0; k < parents.count && !known; k++) known = parents[k] == set[i]->parent;
      if (!known) parents.add(set[i]->parent);
    }
  for (Int p = 0; p < parents.count; p++)
    if (GuiObjChildren* c = parents[p] ? parents[p]->childList() : nullptr)
      for (Int k = 0; k < c->count(); k++) {
        const Int j = find((*c)[k]);
        if (j >= 0) place(place, j);
      }
  for (Int i = 0; i < set.count; i++) place(place, i);  // not in their parent's list

  const UInt tag = GOBJ_TAG, n = UInt(set.count);
  Bool ok = f.put(&tag, 4);
  f.putVarUInt(1);
  ok = ok && f.put(&n, 4);
  for (Int o = 0; ok && o < order.count; o++) {
    const Int i = order[o];
    GuiObj* obj = set[i];
    Byte r[RECORD_SIZE_1] = {};
    if (const GuiObj2* named = NamePart(obj))
      for (Int c = 0; c < GUI_NAME_LENGTH - 1 && named->name[c]; c++) {
        r[2 * c] = Byte(named->name[c]);
        r[2 * c + 1] = Byte(named->name[c] >> 8);
      }
    r[96] = Byte(obj->type);
    const Int p = find(obj->parent);
    if (p >= 0) {
      r[97] = Byte(set[p]->type);
      PutU32(r + 104, index[p]);
    }
    PutU32(r + 100, index[i]);
    ok = f.put(r, RECORD_SIZE_1);
  }
  for (Int i = 0; ok && i < set.count; i++) {
    const Byte type = Byte(set[i]->type);
    ok = f.put(&type, 1);
    set[i]->save(f);
  }
  return ok;
}

Bool GuiEditorClass::saveObjects(File& f) {
  _Memc<GuiObj*> set;
  for (Int code = 0; code < GUI_TYPE_CODES; code++)
    if (MemPool* l = list(code))
      for (Int i = 0; i < l->count(); i++) set.add(static_cast<GuiObj*>((*l)[i]));
  return saveObjects(f, set);
}

Bool GuiEditorClass::save(Str name) {
  if (!name.length) return false;
  FileReplace out;
  if (!out.open(name)) return false;
  if (!out.commit(saveObjects(out.file) && out.file.flush())) return false;
  setFileName(name);
  return true;
}

void GuiEditorClass::load(Str name) {
  GuiElements.select(nullptr);
  ObjectPosSize.hide();
  clear();
  File f;
  if (f.openRead(name)) loadObjects(f);
  SetMode(3);
  setFileName(name);
  listChanged();
}

}  // namespace Edit
}  // namespace OE
