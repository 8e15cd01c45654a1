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
// a parent type of 0 means the current desktop.

#include <cstring>

#include "editor/frame/editor_mode.h"
#include "editor/assets/gui_editor.h"
#include "engine/core/file.h"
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

GuiObj* ObjectAt(GuiEditorClass& e, Byte type, UInt index) {
  return index < 0x80000000u ? e.element(type, Int(index)) : nullptr;
}

}  // namespace

Bool GuiEditorClass::loadObjects(File& f) {
  clear();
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

  for (Int i = 0; i < Int(n); i++) {
    Byte type = 0;
    if (!f.get(&type, 1)) return false;
    MemPool* l = list(type);
    if (!l) return false;
    GuiObj* obj = static_cast<GuiObj*>(l->addNew());
    if (!obj->load(f)) return false;
  }

  for (Int i = 0; i < Int(n); i++) {
    const GobjRecord& r = records[i];
    GuiObj* obj = ObjectAt(*this, r.type, r.index);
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
      GuiObj* parent = ObjectAt(*this, r.parentType, r.parentIndex);
      if (!parent) return false;
      // A link to itself or below itself would make the tree a loop.
      if (obj->hasAncestor(parent)) return false;  // walks up from parent
      parent->addChild(obj);
    } else if (TheGui.desktop) {
      TheGui.desktop->addChild(obj);
    }
  }
  return true;
}

void GuiEditorClass::load(Str name) {
  GuiElements.select(nullptr);
  clear();
  File f;
  if (f.openRead(name)) loadObjects(f);
  SetMode(3);
  setFileName(name);
}

}  // namespace Edit
}  // namespace OE
