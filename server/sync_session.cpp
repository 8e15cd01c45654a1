#include "server/sync_session.h"

#include <cstring>

#include "editor/sync/sync_message.h"
#include "engine/core/compress.h"
#include "engine/core/chars.h"

namespace OE {

using namespace Edit;

const char16_t* const SYNC_HISTORY_MARKER = u"|versions";

namespace {

// A packed file's CMPR block: a known method, a raw size within the cap, and a packed size that
// is exactly the rest of the message.
Bool CheckPacked(File& data, ULong maxUnpacked) {
  ULong start = data.pos;
  Byte sig[4];
  Bool ok = data.get(sig, 4) && std::memcmp(sig, "CMPR", 4) == 0;
  Byte version = 0, method = 0;
  UInt raw = 0, packed = 0;
  ok = ok && data.get(&version, 1) && version == 0 && data.get(&method, 1) && method <= COMPRESS_LZMA &&
       data.get(&raw, 4) && data.get(&packed, 4) && ULong(raw) <= maxUnpacked && ULong(packed) == data.left();
  data.seek(Long(start));
  return ok;
}

Bool Refuse(std::string& why, const std::string& text) {
  why = text;
  return false;
}

Bool PathOf(const Str& path, Bool allowEmpty, PathParts& parts, std::string& why) {
  if (SplitClientPath(path, allowEmpty, parts)) return true;
  return Refuse(why, "refused path \"" + LogText(path) + "\"");
}

}  // namespace

Bool HandleSyncMessage(Connection& c, SyncStore& store, const SyncSessionLimits& limits, std::string& why) {
  File& m = c.message;
  m.seek(0);
  Byte command;
  if (!m.get(&command, 1)) return Refuse(why, "empty message");
  Str name;
  PathParts parts;
  switch (command) {
    case SYNC_HELLO: {
      UInt protocol;
      if (!SyncReadHello(m, protocol)) return Refuse(why, "damaged hello");
      if (protocol != SYNC_PROTOCOL) return Refuse(why, "protocol " + std::to_string(protocol));
      return true;
    }
    case SYNC_LIST_REQUEST: {
      if (!SyncReadName(m, name)) return Refuse(why, "damaged list request");
      Str folder = name;
      Int marker = Length(SYNC_HISTORY_MARKER);
      Bool history = name.length >= marker && Equal(name.data + name.length - marker, SYNC_HISTORY_MARKER, true);
      if (history) folder.clip(name.length - marker);
      if (!PathOf(folder, true, parts, why)) return false;
      _Memc<SyncListEntry> entries;
      Bool present;
      {
        std::lock_guard<std::mutex> l(store.lock);
        present = store.list(parts, history, entries);
      }
      SyncSendList(c, name, present ? 1 : 0, entries);
      return true;
    }
    case SYNC_GET_FILE:
    case SYNC_GET_FILE_VERSION: {
      DateTime at;
      Bool ok = command == SYNC_GET_FILE ? SyncReadName(m, name) : SyncReadFileVersionRequest(m, name, at);
      if (!ok) return Refuse(why, "damaged get request");
      if (!PathOf(name, false, parts, why)) return false;
      SyncVersion v;
      File data;
      Bool found;
      {
        std::lock_guard<std::mutex> l(store.lock);
        found = store.find(parts, command == SYNC_GET_FILE ? nullptr : &at, v);
        // Versions are never rewritten: once open, the file is read outside the lock.
        found = found && data.openReadOS(StorePath(v.file)) && data.seek(SYNC_VERSION_HEADER);
      }
      if (found) SyncSendFile(c, name, &data, 1, v.packed, v.modified, 0);
      else SyncSendFile(c, name, nullptr, 0, 0, DateTime(), 0);
      return true;
    }
    case SYNC_FOLDER_CHECK: {
      if (!SyncReadName(m, name)) return Refuse(why, "damaged folder check");
      if (!PathOf(name, true, parts, why)) return false;
      Bool exists;
      {
        std::lock_guard<std::mutex> l(store.lock);
        exists = store.folderExists(parts);
      }
      SyncSendCheckResult(c, name, exists ? 1 : 0);
      return true;
    }
    case SYNC_FILE: {
      Byte present, compressed, reserved;
      DateTime modified;
      if (!SyncReadFile(m, name, present, compressed, modified, &reserved)) return Refuse(why, "damaged file");
      if (!PathOf(name, false, parts, why)) return false;
      if (!present) m.seek(Long(m.size));  // an empty version
      else if (compressed && !CheckPacked(m, limits.maxUnpacked))
        return Refuse(why, "damaged or oversized packed file \"" + LogText(name) + "\"");
      DateTime versionTime;
      std::lock_guard<std::mutex> l(store.lock);
      if (!store.store(parts, present && compressed ? 1 : 0, modified, m, versionTime))
        return Refuse(why, "cannot store \"" + LogText(name) + "\"");
      return true;
    }
    case SYNC_SET_INFO_REQUEST: {
      if (!SyncReadName(m, name)) return Refuse(why, "damaged set information request");
      if (!PathOf(name, false, parts, why)) return false;
      std::lock_guard<std::mutex> l(store.lock);
      Pak pak;
      DateTime changed;
      Bool present = store.loadSet(parts, pak, changed);
      SyncSendSetInfo(c, name, present ? 1 : 0, changed, pak);
      return true;
    }
    case SYNC_FILE_SET: {
      Memb<PakFileUpdate> records(32);
      Byte present;
      if (!SyncReadFileSet(m, name, records, present)) return Refuse(why, "damaged file set");
      if (!PathOf(name, false, parts, why)) return false;
      if (!present) return true;
      Int skipped = 0;
      std::lock_guard<std::mutex> l(store.lock);
      if (!store.mergeSet(parts, records, skipped)) return Refuse(why, "cannot merge \"" + LogText(name) + "\"");
      return true;
    }
    case SYNC_GET_FILE_SET: {
      _Memc<Str> names;
      if (!SyncReadFileSetRequest(m, name, names)) return Refuse(why, "damaged get file set");
      if (!PathOf(name, false, parts, why)) return false;
      std::lock_guard<std::mutex> l(store.lock);  // the pak's file must not change while it is read
      Pak pak;
      DateTime changed;
      Bool present = store.loadSet(parts, pak, changed);
      SyncSendFileSet(names, c, name, present ? 1 : 0, pak);
      return true;
    }
    default:
      return Refuse(why, "unknown command " + std::to_string(command));
  }
}

}  // namespace OE
