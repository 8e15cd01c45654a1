// A source's file: loading it into lines (tabs as spaces, line ends and encoding noted) and
// saving it back in the same encoding with the same line ends.

#include <algorithm>

#include "editor/code/source.h"

#include "editor/frame/editor_mode.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_system.h"
#include "engine/core/text_file.h"

namespace OE {
namespace Edit {

namespace {

constexpr ULong STORE_PER_BYTE = 24;

}  // namespace

Bool Source::load(Str file) {
  if (lineCount()) {
    // The text before loading stays reachable by the undo steps.
    if (undos.count > undo_pos) undos.setCount(undo_pos);
    undo_type = UNDO_EDIT;
    addUndo(UNDO_EDIT);
  }
  for (Int i = 0; i < file.length; i++)
    if (file.data[i] == u'/') file.data[i] = u'\\';
  path = file;
  name = FileNamePart(path);
  undo_saved = undo_pos;
  return loadText();
}

Bool Source::loadText() {
  clearLines();
  lines.del();  // its blocks are pieces of the store
  store.del();  // no line holds a piece of it any longer
  loading = true;
  TextFile f;
  const Bool read = f.openRead(path);
  // The store sized once from the file: the line records, texts, kinds and tokens of a
  // source take about STORE_PER_BYTE bytes a byte of its file.
  if (read) store.reserve(UInt(std::min<ULong>(f.file.left() * STORE_PER_BYTE + (64u << 10), 1u << 30)));
  encoding = read ? f.encoding : TEXT_8BIT;
  crlf = false;
  if (read) {
    // Each line is gathered in one buffer and copied once, to its length.
    Str text;
    text.reserve(256);
    Bool any = false, cr = false;
    for (;;) {
      if (f.atEnd()) break;
      if (f.encoding != TEXT_UTF16) {
        // A run of printable ASCII straight from the read buffer, each byte its character.
        Int n = 0;
        const Byte* p = f.file.readable(n);
        Int run = 0;
        while (run < n && p[run] >= 32 && p[run] < 0x80) run++;
        if (run) {
          if (text.length + run >= text.capacity) text.reserve((text.length + run + 1) * 2);
          for (Int k = 0; k < run; k++) text.data[text.length + k] = Char(p[k]);
          text.length += run;
          text.data[text.length] = 0;
          f.file.consume(run);
          any = true;
          cr = false;
          continue;
        }
      }
      const Char c = f.getChar();
      if (!c) break;
      any = true;
      if (c == u'\t') {
        for (Int i = 0; i < INDENT_SIZE; i++) AppendChar(text, u' ');
      } else if (c == u'\n') {
        if (cr) crlf = true;
        addLine(text);
        text.clear();
      } else if (c >= 32) {
        AppendChar(text, c);
      }
      cr = c == u'\r';
    }
    if (any) addLine(text);
  }
  foreign = !Equal(ExtensionPart(path).data, u"ov");
  cursor = VecI2(0, 0);
  sel = VecI2(-1, -1);
  reparse(0, -1);
  loading = false;
  closeSuggestions();
  scrollToCursor(false, true);
  if (read) {
    FileStat st;
    if (st.readOS(path)) {
      edit_time = st.modified;
      read_only = (st.attributes & FATTRIB_READ_ONLY) != 0;
    }
  }
  return read;
}

Bool Source::saveFile(const Str& file) {
  FileReplace out;
  Bool ok = out.open(file);
  if (ok) {
    // The text encoded in memory, then written through the temporary in one piece.
    TextFile text;
    text.encoding = encoding;
    text.file.openGrowingMemory(1 << 16);
    WriteBOM(encoding, text.file);
    for (Int i = 0; i < lineCount(); i++) {
      if (i) text.put(Str(crlf ? u"\r\n" : u"\n"));
      text.put(static_cast<const Str&>(line(i)));
    }
    text.file.seek(0);
    ok = text.file.copyTo(out.file);
  }
  if (!out.commit(ok)) return false;
  FileStat st;
  if (st.readOS(file)) edit_time = st.modified;
  undo_saved = undo_pos;
  UpdateTitle();
  return true;
}

}  // namespace Edit
}  // namespace OE
