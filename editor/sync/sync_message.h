#pragma once
// The messages of the world synchronisation, for both ends of the message connection: what the
// world editor sends and reads, and their mirror for the server (request readers, reply
// builders). Every message is one connection message: a command byte, then the fields without
// padding, little-endian. Str is the File string form, DateTime its 9-byte file form.
//
//   0  hello                   u32 protocol number (2)
//   3  list                    Str folder, u8 present; present: var-uint count, count list entries
//   5  file                    Str path, u8 present, u8 compressed, u8 reserved, DateTime
//                              modification time; present: the data to the end of the message
//   7  check result            Str folder, u8 exists
//   12 list request            Str folder
//   14 get file                Str path
//   15 get file version        Str path, DateTime version time
//   17 folder check            Str folder
//   20 set information         Str set name, u8 present; present: DateTime, a pak header
//   21 file set                Str set name, u8 present; present: u32 count, count file-set items
//   23 set information request Str set name
//   24 get file set            Str set name, u32 count, count Str entry names
//
// A server that cannot do what a client asked tells it why in place of the reply: a file message
// (5) under SYNC_REFUSAL_PATH, present, not packed, its data the reason in UTF-8; the server
// then closes the connection. No client path can be that path ("|" is refused in a name), so a
// client that does not know it reads a reply for another path.
//
// A list entry: u8 kind, Str name, then one file version (u8 flag, 40 bytes, DateTime version
// time, DateTime modification time). A file-set item: Str path, u8 present; present: u32 size,
// DateTime, size bytes.
//
// The readers take nothing on trust: every count and size is checked against the bytes the
// message still holds, and a short or damaged message gives false.
#include <functional>

#include "engine/app/connection.h"
#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/file.h"
#include "engine/core/pak.h"
#include "engine/core/str.h"

namespace OE {
namespace Edit {

enum : Byte {
  SYNC_HELLO = 0,
  SYNC_LIST = 3,
  SYNC_FILE = 5,
  SYNC_CHECK_RESULT = 7,
  SYNC_LIST_REQUEST = 12,
  SYNC_GET_FILE = 14,
  SYNC_GET_FILE_VERSION = 15,
  SYNC_FOLDER_CHECK = 17,
  SYNC_SET_INFO = 20,
  SYNC_FILE_SET = 21,
  SYNC_SET_INFO_REQUEST = 23,
  SYNC_GET_FILE_SET = 24,
};

enum : Byte {
  SYNC_KIND_FOLDER = 2,  // list entry kinds the server sends
  SYNC_KIND_FILE = 3,
};

constexpr UInt SYNC_PROTOCOL = 2;
constexpr Int SYNC_FLUSH_MS = 10000;   // the flush wait after every message
constexpr Int SYNC_CHUNK = 65536;      // largest chunk of a streamed message
constexpr Int SYNC_BLOCK = 65536;      // block size of the message buffers
constexpr Int SYNC_LIST_ENTRY_MIN = 1 + 4 + 1 + 40 + 9 + 9;  // bytes of a list entry with an empty name
constexpr UInt SYNC_MAX_SET_NAMES = 65536;  // entry names of one get file set that a server answers

extern const Char* const SYNC_REFUSAL_PATH;
constexpr Int SYNC_REFUSAL_MAX = 4096;  // bytes of a reason that a client reads

// One stored version of a file.
struct SyncFileVersion {
  Byte flag = 0;
  Byte data[40] = {};  // carried, never interpreted
  DateTime versionTime;
  DateTime modified;

  Bool save(File& f) const;
  Bool load(File& f);  // false when the message ends inside it
};

// One entry of a list reply.
struct SyncListEntry {
  Byte kind = 0;
  Str name;
  SyncFileVersion version;

  Bool save(File& f) const;
  Bool load(File& f);
};

// A Str read only when the message holds all of it; false (s empty) otherwise.
Bool SyncReadStr(File& f, Str& s);

// Request builders of the client. Each returns true when the message was handed to the
// connection and the following 10,000 ms flush completed.
Bool SyncSendHello(Connection& connection, UInt protocol);
Bool SyncRequestList(Connection& connection, Str folder);
Bool SyncRequestFile(Connection& connection, Str path);
Bool SyncRequestFileVersion(Connection& connection, Str path, DateTime versionTime);
Bool SyncRequestFolderCheck(Connection& connection, Str folder);
Bool SyncRequestSetInfo(Connection& connection, Str setName);
Bool SyncRequestFileSet(Connection& connection, Str setName, const _Memc<Str>& names);

// Command 5 (both ways): announced, sent in chunks of at most 64 KiB, ended. The data goes from
// the File's position to its end.
Bool SyncSendFile(Connection& connection, Str path, File* data, Byte present, Byte compressed,
                  DateTime modified, Byte reserved);
// The same, packed into one CMPR block first when present is set, compressed is not and the
// method is not 0; data that cannot be packed goes unchanged with the flags given.
Bool SyncSendFileCompressed(Connection& connection, Str path, File* data, Byte present,
                            Byte compressed, DateTime modified, UInt method, Int level);
// Command 21 (both ways) with the named entries of a pak; false, and nothing sent, when an
// entry cannot be read.
Bool SyncSendFileSet(const _Memc<Str>& names, Connection& connection, Str setName, Byte present,
                     Pak& pak);

// Reply readers of the client: from the received message after its command byte.
Bool SyncReadList(File& f, Str& folder, Byte& present, _Memc<SyncListEntry>& entries);
Bool SyncReadFile(File& f, Str& path, Byte& present, Byte& compressed, DateTime& time,
                  Byte* reserved = nullptr);
Bool SyncReadCheckResult(File& f, Str& folder, Byte& exists);
Bool SyncReadSetInfo(File& f, Str& setName, Byte& present, DateTime& time, Pak& header);
// False too, with records left empty, when the set holds more than maxRecords items. The whole
// message is checked before the first record is made.
Bool SyncReadFileSet(File& f, Str& setName, Memb<PakFileUpdate>& records, Byte& present,
                     UInt maxRecords = 0xFFFFFFFFu);

// One item of a file set as it lies in the message: its name (nameChars characters, two bytes
// each when nameWide) at nameAt, its present byte, and when present its size, time and data
// (at dataAt).
struct SyncFileSetItem {
  ULong nameAt = 0;
  UInt nameChars = 0;
  Bool nameWide = false;
  Byte present = 0;
  UInt size = 0;
  DateTime modified;
  ULong dataAt = 0;
};
// Walks a file set (from after its command byte) without keeping its items: each is checked
// against the bytes the message holds and handed to visit (when given), which may read the
// message anywhere; false when the message is short or damaged or visit returned false. count
// is the item count (0 when not present). The file is left after the message's last item.
Bool SyncScanFileSet(File& f, Str& setName, Byte& present, UInt& count,
                     const std::function<Bool(File& f, const SyncFileSetItem& item)>& visit);
// The name of an item that SyncScanFileSet handed over, read from the message.
Bool SyncFileSetItemName(File& f, const SyncFileSetItem& item, Str& name);

// Reply builders of the server (same sending as the short requests).
Bool SyncSendList(Connection& connection, Str folder, Byte present,
                  const _Memc<SyncListEntry>& entries);
Bool SyncSendCheckResult(Connection& connection, Str folder, Byte exists);
// header: the pak's header exactly as a pak begins on disk (not read when present is 0).
Bool SyncSendSetInfo(Connection& connection, Str setName, Byte present, DateTime time,
                     const Pak& header);

// The server's refusal: the reason (UTF-8, at most SYNC_REFUSAL_MAX bytes sent) in place of a reply.
Bool SyncSendRefusal(Connection& connection, const Char8* reason, Int bytes);
// Whether a received message (read from its start, and left there) is a server's refusal; its
// reason then, without control characters other than line breaks.
Bool SyncReadRefusal(File& message, Str& reason);

// Request readers of the server: from the received message after its command byte.
Bool SyncReadHello(File& f, UInt& protocol);
// Commands 12, 14, 17 and 23: one Str.
Bool SyncReadName(File& f, Str& name);
Bool SyncReadFileVersionRequest(File& f, Str& path, DateTime& versionTime);
// False too when the request names more than maxNames entries (before any name is read).
Bool SyncReadFileSetRequest(File& f, Str& setName, _Memc<Str>& names, UInt maxNames = 0xFFFFFFFFu);

}  // namespace Edit
}  // namespace OE
