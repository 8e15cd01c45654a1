// A source's undo snapshots: the lines with their ids, compressed; merging by kind, restoring,
// the forward and the backward step.

#include "editor/code/source.h"

#include "editor/frame/editor_mode.h"
#include "engine/core/compress.h"

namespace OE {
namespace Edit {

namespace {

// Keeps a source's history as compressed snapshots of its whole text with cursor and selection. An
// edit calls addUndo beforehand, so an entry holds the state the edit is about to change. undo_pos
// equals undos.count while nothing has been undone; after a step back it is the index of the state
// on display, and the entries above it are the way forward.
constexpr Int UNDO_BLOCK = 65536;

}  // namespace

Source::Undo& Source::Undo::operator=(const Undo& o) {
  if (this == &o) return *this;
  cursor = o.cursor;
  sel = o.sel;
  edit_time = o.edit_time;
  data.openGrowingMemory(UNDO_BLOCK);
  // Copying reads from the start of the other snapshot's data, so its position is moved and then
  // put back; the const_cast serves that alone.
  File& src = const_cast<File&>(o.data);
  const Long at = Long(src.pos);
  src.seek(0);
  src.copyTo(data);
  src.seek(at);
  data.seek(0);
  return *this;
}

void Source::addUndo(Int type) {
  if (type == undo_type && type != UNDO_EDIT && type != UNDO_BRACE) return;
  undo_type = type;
  // A new edit after steps back drops the states that redo could have reached.
  if (undos.count > undo_pos) undos.setCount(undo_pos);
  Undo& u = *undos.addNew();
  File raw;
  raw.openGrowingMemory(UNDO_BLOCK);
  raw.putInt(lineCount());
  for (Int i = 0; i < lineCount(); i++) {
    const Line& l = line(i);
    raw.put(l.id.b, 16);
    raw.putString(static_cast<const Str&>(l));
  }
  raw.seek(0);
  u.data.openGrowingMemory(UNDO_BLOCK);
  Compress(raw, u.data, COMPRESS_ZLIB, 1, false);
  u.data.seek(0);
  u.cursor = cursor;
  u.sel = sel;
  u.edit_time = edit_time;
  // The saved state was among the dropped entries, so no index stands for it any more.
  if (undo_saved >= undos.count) undo_saved = -1;
  undo_pos++;
  UpdateTitle();
}

void Source::restore(const Undo& u) {
  File raw;
  raw.openGrowingMemory(UNDO_BLOCK);
  File& src = const_cast<File&>(u.data);
  src.seek(0);
  const Bool ok = Decompress(src, raw);
  src.seek(0);
  raw.seek(0);
  clearLines();
  if (ok) {
    // A snapshot made here, read back from memory: each line still needs its id and length.
    UInt n = UInt(raw.getInt());
    for (UInt i = 0; i < n && raw.left() >= 20; i++) {
      Line& l = addLine(Str());
      raw.get(l.id.b, 16);
      Str text;
      raw.getString(text);
      l.setText(text);
    }
  }
  cursor = u.cursor;
  sel = u.sel;
  reparse(0, -1);
  closeSuggestions();
  scrollToCursor(false, false);
  edit_time = u.edit_time;
}

void Source::redo() {
  closeSuggestions();
  if (undo_pos < undos.count - 1) undo_pos++;
  if (undo_pos < undos.count) restore(undos[undo_pos]);
  UpdateTitle();
  undo_type = UNDO_EDIT;
}

void Source::undo() {
  const Int k = undo_pos - 1;
  if (k < 0) return;
  // Stores the present state so redo can return to it. With two entries, k is 1, the present
  // becomes entry 2 and undo_pos ends at 1. k is taken beforehand because addUndo advances
  // undo_pos.
  if (undo_pos == undos.count) addUndo(UNDO_EDIT);
  closeSuggestions();
  restore(undos[k]);
  undo_pos = k;
  undo_type = UNDO_EDIT;
  UpdateTitle();
}

}  // namespace Edit
}  // namespace OE
