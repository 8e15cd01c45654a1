/*
 * Builds and reads the messages the editor and the server exchange. Each builder assembles its
 * fields behind a command byte in a growing memory File, then hands it to SendWhole, or to
 * SendStreamed where the payload can be large. The readers start after the command byte and take
 * the fields in the order the matching builder wrote them, so both sides must change together.
 * SyncReadRefusal differs: it starts at the command byte and rewinds, so the same message can
 * still be read as an ordinary reply.
 */
#include "editor/sync/sync_message.h"

#include "engine/core/chars.h"
#include "engine/core/compress.h"
#include "platform/os/utf.h"

namespace OE {
namespace Edit {

const Char* const SYNC_REFUSAL_PATH = u"|refused";

namespace {

constexpr Int DATE_BYTES = 9;
constexpr Int FILE_SET_ITEM_MIN = 4 + 1;  // an empty path, not present

// Hands a finished short message to the connection as one whole message, then flushes.
Bool SendWhole(Connection& connection, File& f) {
  f.seek(0);
  // The size goes to send as an Int; anything above 2,147,483,647 would turn negative in the cast.
  if (f.size > ULong(0x7FFFFFFF)) return false;
  if (!connection.send(f, Int(f.size), true)) return false;
  return connection.flush(SYNC_FLUSH_MS);
}

// Announces the message, sends it in chunks of at most SYNC_CHUNK bytes and ends it.
// head is sent from 0, then body (when given) from its position to its end.
Bool SendStreamed(Connection& connection, File& head, File* body) {
  // head counts in full but body only from its current position, so a caller must place body at
  // the first byte it wants sent.
  ULong total = head.size + (body ? body->left() : 0);
  // The sum is made in ULong so that a total too large for the announced UInt is caught before the
  // cast.
  if (total > 0xFFFFFFFFu) return false;
  if (!connection.sendSize(UInt(total), false)) return false;
  for (File* f : {&head, body}) {
    if (!f) continue;
    if (f == &head) head.seek(0);
    while (f->left() > 0) {
      // 150,000 bytes go as chunks of 65,536, 65,536 and 18,928. The loop relies on sendChunk
      // moving the position on, since left() is what ends it.
      Int n = f->left() < ULong(SYNC_CHUNK) ? Int(f->left()) : SYNC_CHUNK;
      if (!connection.sendChunk(*f, n, true)) return false;
    }
  }
  return connection.sendEnd(true) && connection.flush(SYNC_FLUSH_MS);
}

void Begin(File& f, Byte command) {
  f.openGrowingMemory(SYNC_BLOCK, nullptr);
  f.put(&command, 1);
}

// For the requests whose only field is one Str; SyncReadName is the mirror.
Bool SendName(Connection& connection, Byte command, const Str& name) {
  File f;
  Begin(f, command);
  f.putString(name);
  return SendWhole(connection, f);
}

Bool ReadByte(File& f, Byte& b) { return f.get(&b, 1); }

Bool ReadUInt(File& f, UInt& u) { return f.get(&u, 4); }

Bool ReadDate(File& f, DateTime& d) {
  // Checked before load, so a cut-off date gives a zeroed value and not a partly read one.
  if (f.left() < ULong(DATE_BYTES)) {
    d.zero();
    return false;
  }
  d.load(f);
  return true;
}

// A var-uint that ends inside the message.
Bool ReadVarUInt(File& f, UInt& value) {
  value = 0;
  for (Int i = 0; i < 5; i++) {
    Byte b;
    if (!f.get(&b, 1)) return false;
    // Four bytes have supplied 28 bits, so the fifth may add only 4. A larger value would overflow
    // 32 bits or announce a sixth byte.
    if (i == 4) {
      if (b > 0x0F) return false;
      value |= UInt(b) << 28;
      return true;
    }
    // The lowest seven bits come first: bytes 0xAC 0x02 give 44 + (2 << 7) = 300.
    value |= UInt(b & 0x7F) << (7 * i);
    if (!(b & 0x80)) return true;
  }
  return false;
}

void WriteFileHeader(File& f, const Str& path, Byte present, Byte compressed, const DateTime& modified,
                     Byte reserved) {
  Begin(f, SYNC_FILE);
  f.putString(path);
  // SyncReadFile picks these flags out by index, so the order is part of the format.
  const Byte flags[3] = {present, compressed, reserved};
  f.put(flags, 3);
  modified.save(f);
}

}  // namespace

Bool SyncReadStr(File& f, Str& s) {
  s.clear();
  ULong start = f.pos;
  UInt stored;
  if (!ReadUInt(f, stored)) return false;
  // The top bit marks two-byte characters and the other 31 bits are the count: 0x80000003 means 3
  // characters in 6 bytes.
  ULong chars = stored & 0x7FFFFFFFu;
  ULong bytes = chars * ((stored & 0x80000000u) ? 2 : 1);
  if (bytes > f.left() || chars > 0x3FFFFFFEu) {
    f.seek(Long(start));
    return false;
  }
  // getString reads the length field itself, so the four bytes looked at above are given back
  // first.
  f.seek(Long(start));
  f.getString(s);
  return ULong(s.length) == chars;
}

Bool SyncFileVersion::save(File& f) const {
  f.put(&flag, 1);
  f.put(data, 40);
  versionTime.save(f);
  return modified.save(f);
}

Bool SyncFileVersion::load(File& f) {
  // All 59 bytes (1 + 40 + 2 * 9) are checked at once, so a short record leaves the fields
  // untouched.
  if (f.left() < ULong(1 + 40 + 2 * DATE_BYTES)) return false;
  f.get(&flag, 1);
  f.get(data, 40);
  versionTime.load(f);
  modified.load(f);
  return true;
}

Bool SyncListEntry::save(File& f) const {
  f.put(&kind, 1);
  f.putString(name);
  return version.save(f);
}

Bool SyncListEntry::load(File& f) {
  return ReadByte(f, kind) && SyncReadStr(f, name) && version.load(f);
}

// ---------------------------------------------------------------------------------------------
// Client requests

Bool SyncSendHello(Connection& connection, UInt protocol) {
  File f;
  Begin(f, SYNC_HELLO);
  f.put(&protocol, 4);
  return SendWhole(connection, f);
}

Bool SyncRequestList(Connection& connection, Str folder) { return SendName(connection, SYNC_LIST_REQUEST, folder); }

Bool SyncRequestFile(Connection& connection, Str path) { return SendName(connection, SYNC_GET_FILE, path); }

Bool SyncRequestFileVersion(Connection& connection, Str path, DateTime versionTime) {
  File f;
  Begin(f, SYNC_GET_FILE_VERSION);
  f.putString(path);
  versionTime.save(f);
  return SendWhole(connection, f);
}

Bool SyncRequestFolderCheck(Connection& connection, Str folder) {
  return SendName(connection, SYNC_FOLDER_CHECK, folder);
}

Bool SyncRequestSetInfo(Connection& connection, Str setName) {
  return SendName(connection, SYNC_SET_INFO_REQUEST, setName);
}

Bool SyncRequestFileSet(Connection& connection, Str setName, const _Memc<Str>& names) {
  File f;
  Begin(f, SYNC_GET_FILE_SET);
  f.putString(setName);
  UInt count = UInt(names.count);
  // A fixed four-byte count, unlike the var-uint of a list reply; SyncReadFileSetRequest expects
  // this form.
  f.put(&count, 4);
  for (Int i = 0; i < names.count; i++) f.putString(names[i]);
  return SendWhole(connection, f);
}

Bool SyncSendFile(Connection& connection, Str path, File* data, Byte present, Byte compressed,
                  DateTime modified, Byte reserved) {
  File head;
  WriteFileHeader(head, path, present, compressed, modified, reserved);
  // An absent file goes as the header alone. No data length is written, because the data runs to
  // the end of the message.
  return SendStreamed(connection, head, present && data ? data : nullptr);
}

Bool SyncSendFileCompressed(Connection& connection, Str path, File* data, Byte present,
                            Byte compressed, DateTime modified, UInt method, Int level) {
  if (present && !compressed && method != COMPRESS_NONE && data) {
    // A failed Compress may already have read from data; the fallback must send from the same
    // place.
    ULong start = data->pos;
    File packed;
    packed.openGrowingMemory(SYNC_BLOCK, nullptr);
    if (Compress(*data, packed, method, level, true)) {
      packed.seek(0);
      return SyncSendFile(connection, path, &packed, 1, 1, modified, 0);
    }
    data->seek(Long(start));  // not packable: sent as it is
  }
  return SyncSendFile(connection, path, data, present, compressed, modified, 0);
}

Bool SyncSendFileSet(const _Memc<Str>& names, Connection& connection, Str setName, Byte present,
                     Pak& pak) {
  File f;
  Begin(f, SYNC_FILE_SET);
  f.putString(setName);
  f.put(&present, 1);
  if (present) {
    UInt count = UInt(names.count);
    f.put(&count, 4);
    File entry;
    for (Int i = 0; i < names.count; i++) {
      PakEntry* e = pak.find(names[i].data);
      f.putString(names[i]);
      Byte found = e ? 1 : 0;
      f.put(&found, 1);
      // A name the pak lacks still gets an item, ending at its 0 byte, so the count written above
      // stays true.
      if (!e) continue;
      UInt size = UInt(e->size);
      f.put(&size, 4);
      e->modified.save(f);
      // The data must follow size directly: the reader skips that many bytes to find the next
      // item.
      if (!entry.openRead(pak, *e) || !entry.copyTo(f, 0, nullptr, -1, false)) return false;
    }
  }
  f.seek(0);
  return SendStreamed(connection, f, nullptr);
}

Bool SyncSendRefusal(Connection& connection, const Char8* reason, Int bytes) {
  File data;
  data.openGrowingMemory(SYNC_BLOCK, nullptr);
  if (bytes > SYNC_REFUSAL_MAX) bytes = SYNC_REFUSAL_MAX;
  if (bytes > 0) data.put(reason, bytes);
  // SendStreamed sends a body from its position, so without this rewind the reason would be left
  // out.
  data.seek(0);
  DateTime now;
  now.setNowUTC();
  return SyncSendFile(connection, SYNC_REFUSAL_PATH, &data, 1, 0, now, 0);
}

Bool SyncReadRefusal(File& message, Str& reason) {
  reason.clear();
  message.seek(0);
  Byte command = 0, present = 0, compressed = 0;
  Str path;
  DateTime time;
  const Bool refusal = message.get(&command, 1) && command == SYNC_FILE &&
                       SyncReadFile(message, path, present, compressed, time) && present && !compressed && path.length &&
                       Equal(path.data, SYNC_REFUSAL_PATH, true);
  if (refusal) {
    // SyncReadFile has left the position at the first byte of the reason, which runs to the end of
    // the message.
    std::string text(size_t(message.left() < ULong(SYNC_REFUSAL_MAX) ? message.left() : ULong(SYNC_REFUSAL_MAX)), '\0');
    if (!text.empty()) message.get(text.data(), Int(text.size()));
    // Tabs and carriage returns are dropped too: "a\tb\r\n" becomes "ab\n".
    for (char16_t c : OS::Utf8ToUtf16(text))
      if (c >= 32 || c == u'\n') reason += Char(c);
  }
  message.seek(0);
  return refusal;
}

// ---------------------------------------------------------------------------------------------
// Client reply readers

Bool SyncReadList(File& f, Str& folder, Byte& present, _Memc<SyncListEntry>& entries) {
  entries.clear();
  present = 0;
  if (!SyncReadStr(f, folder) || !ReadByte(f, present)) return false;
  // An absent folder is a valid reply: the result is true with no entries, so callers must check
  // present as well.
  if (!present) return true;
  UInt count;
  // An entry takes at least 64 bytes, so a count of 1,000 needs 64,000 bytes left. A wrong count
  // is refused before any entry is made.
  if (!ReadVarUInt(f, count) || ULong(count) * SYNC_LIST_ENTRY_MIN > f.left()) return false;
  // A failure part way leaves the entries read so far in the array; use them only when the result
  // is true.
  for (UInt i = 0; i < count; i++)
    if (!entries.addNew()->load(f)) return false;
  return true;
}

Bool SyncReadFile(File& f, Str& path, Byte& present, Byte& compressed, DateTime& time, Byte* reserved) {
  Byte flags[3] = {};
  Bool ok = SyncReadStr(f, path) && f.get(flags, 3) && ReadDate(f, time);
  // flags starts zeroed, so present and compressed come out as 0 when the path cannot be read.
  present = flags[0];
  compressed = flags[1];
  if (reserved) *reserved = flags[2];
  return ok;
}

Bool SyncReadCheckResult(File& f, Str& folder, Byte& exists) {
  exists = 0;
  return SyncReadStr(f, folder) && ReadByte(f, exists);
}

Bool SyncReadSetInfo(File& f, Str& setName, Byte& present, DateTime& time, Pak& header) {
  present = 0;
  time.zero();
  // Cleared first, so an absent set or a failed read does not leave an earlier header behind.
  header.del();
  if (!SyncReadStr(f, setName) || !ReadByte(f, present)) return false;
  if (!present) return true;
  return ReadDate(f, time) && header.loadHeader(f, false);
}

Bool SyncScanFileSet(File& f, Str& setName, Byte& present, UInt& count,
                     const std::function<Bool(File& f, const SyncFileSetItem& item)>& visit) {
  present = 0;
  count = 0;
  if (!SyncReadStr(f, setName) || !ReadByte(f, present)) return false;
  if (!present) return true;
  if (!ReadUInt(f, count) || ULong(count) * FILE_SET_ITEM_MIN > f.left()) return false;
  SyncFileSetItem item;
  for (UInt i = 0; i < count; i++) {
    UInt stored;
    if (!ReadUInt(f, stored)) return false;
    item.nameChars = stored & 0x7FFFFFFFu;
    item.nameWide = (stored & 0x80000000u) != 0;
    item.nameAt = f.pos;
    const ULong nameBytes = ULong(item.nameChars) * (item.nameWide ? 2 : 1);
    if (item.nameChars > 0x3FFFFFFEu || nameBytes > f.left() || !f.skip(Long(nameBytes)) || !ReadByte(f, item.present))
      return false;
    // item is reused for each round; without the reset an absent item would keep the previous size
    // and the skip below would go wrong.
    item.size = 0;
    item.modified.zero();
    if (item.present && (!ReadUInt(f, item.size) || !ReadDate(f, item.modified) || ULong(item.size) > f.left()))
      return false;
    item.dataAt = f.pos;
    if (!f.skip(Long(item.size))) return false;
    if (visit) {
      // visit may move the position, so the start of the next item is kept and restored.
      const ULong next = f.pos;
      if (!visit(f, item)) return false;
      f.seek(Long(next));
    }
  }
  return true;
}

Bool SyncFileSetItemName(File& f, const SyncFileSetItem& item, Str& name) {
  // nameAt lies just past the four-byte length field; stepping back lets SyncReadStr read the
  // count and width again.
  return f.seek(Long(item.nameAt) - 4) && SyncReadStr(f, name);
}

Bool SyncReadFileSet(File& f, Str& setName, Memb<PakFileUpdate>& records, Byte& present, UInt maxRecords) {
  records.clear();
  const ULong start = f.pos;
  UInt count = 0;
  // This first pass has no visitor and only validates.
  if (!SyncScanFileSet(f, setName, present, count, nullptr) || count > maxRecords) return false;
  if (!present) return true;
  // Checked whole: the records are made now.
  f.seek(Long(start));
  SyncReadStr(f, setName);
  // Steps over the present byte and the count, both known from the first pass.
  f.skip(1 + 4);
  for (UInt i = 0; i < count; i++) {
    PakFileUpdate& r = *records.addNew();
    if (!SyncReadStr(f, r.name) || !ReadByte(f, r.mode)) return false;
    if (!r.mode) {
      r.modified.zero();
      continue;
    }
    UInt size;
    if (!ReadUInt(f, size) || !ReadDate(f, r.modified) || ULong(size) > f.left()) return false;
    // A 300-byte file gets a 300-byte block; empty files and those of 65,536 bytes or more use
    // SYNC_BLOCK.
    r.data.openGrowingMemory(size && size < UInt(SYNC_BLOCK) ? Int(size) : SYNC_BLOCK, nullptr);
    if (size && !f.copyTo(r.data, 0, nullptr, Long(size), false)) return false;
    r.data.seek(0);
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Server replies

Bool SyncSendList(Connection& connection, Str folder, Byte present, const _Memc<SyncListEntry>& entries) {
  File f;
  Begin(f, SYNC_LIST);
  f.putString(folder);
  f.put(&present, 1);
  if (present) {
    f.putVarUInt(UInt(entries.count));
    for (Int i = 0; i < entries.count; i++) entries[i].save(f);
  }
  // The size includes the command byte: up to 65,536 bytes go as one whole message, more is
  // streamed.
  if (f.size <= ULong(SYNC_CHUNK)) return SendWhole(connection, f);
  f.seek(0);
  return SendStreamed(connection, f, nullptr);
}

Bool SyncSendCheckResult(Connection& connection, Str folder, Byte exists) {
  File f;
  Begin(f, SYNC_CHECK_RESULT);
  f.putString(folder);
  f.put(&exists, 1);
  return SendWhole(connection, f);
}

Bool SyncSendSetInfo(Connection& connection, Str setName, Byte present, DateTime time, const Pak& header) {
  File f;
  Begin(f, SYNC_SET_INFO);
  f.putString(setName);
  f.put(&present, 1);
  if (present) {
    time.save(f);
    // Nothing has been sent yet, so a header that cannot be saved leaves the connection without a
    // partial message.
    if (!header.saveHeader(f)) return false;
  }
  if (f.size <= ULong(SYNC_CHUNK)) return SendWhole(connection, f);
  f.seek(0);
  return SendStreamed(connection, f, nullptr);
}

// ---------------------------------------------------------------------------------------------
// Server request readers

Bool SyncReadHello(File& f, UInt& protocol) {
  protocol = 0;
  return ReadUInt(f, protocol);
}

Bool SyncReadName(File& f, Str& name) { return SyncReadStr(f, name); }

Bool SyncReadFileVersionRequest(File& f, Str& path, DateTime& versionTime) {
  return SyncReadStr(f, path) && ReadDate(f, versionTime);
}

Bool SyncReadFileSetRequest(File& f, Str& setName, _Memc<Str>& names, UInt maxNames) {
  names.clear();
  UInt count;
  // Even an empty name takes its four-byte length, so 1,000 names need at least 4,000 bytes left.
  if (!SyncReadStr(f, setName) || !ReadUInt(f, count) || count > maxNames || ULong(count) * 4 > f.left()) return false;
  for (UInt i = 0; i < count; i++)
    if (!SyncReadStr(f, *names.addNew())) return false;
  return true;
}

}  // namespace Edit
}  // namespace OE
