#include "server/sync_session.h"

#include <cstring>
#include <unordered_set>
#include <vector>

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

Bool NotSent(std::string& why, Bool& tell, const char* what, const Str& name) {
  tell = false;
  return Refuse(why, std::string(what) + " \"" + LogText(name) + "\" could not be sent");
}


Bool PathOf(const Str& path, Bool allowEmpty, PathParts& parts, std::string& why) {
  if (SplitClientPath(path, allowEmpty, parts)) return true;
  return Refuse(why, "refused path \"" + LogText(path) + "\"");
}

// A reply announced whole and sent in chunks of at most SYNC_CHUNK bytes as it is made, so that
// what it holds in memory stays one chunk whatever its size.
struct ReplyStream {
  Connection& c;
  File piece;
  ULong left = 0;  // announced bytes not yet handed over

  explicit ReplyStream(Connection& connection) : c(connection) { piece.openGrowingMemory(SYNC_CHUNK, nullptr); }

  Bool begin(ULong total) {
    left = total;
    return total <= 0xFFFFFFFFu && c.sendSize(UInt(total), false);
  }
  Bool sendPiece() {
    if (!piece.size) return true;
    if (piece.size > left) return false;
    left -= piece.size;
    piece.seek(0);
    Bool ok = c.sendChunk(piece, Int(piece.size), true);
    piece.clearMemory();
    return ok;
  }
  Bool put(const void* data, ULong n) {
    const Byte* p = static_cast<const Byte*>(data);
    while (n) {
      Int room = SYNC_CHUNK - Int(piece.size);
      Int take = n < ULong(room) ? Int(n) : room;
      piece.seek(Long(piece.size));
      if (!piece.put(p, take)) return false;
      p += take;
      n -= ULong(take);
      if (piece.size >= ULong(SYNC_CHUNK) && !sendPiece()) return false;
    }
    return true;
  }
  // Copies size bytes of source from its position.
  Bool copy(File& source, ULong size) {
    std::vector<Byte> buffer(size_t(size < ULong(SYNC_CHUNK) ? size : ULong(SYNC_CHUNK)));
    while (size) {
      Int n = size < buffer.size() ? Int(size) : Int(buffer.size());
      if (!source.get(buffer.data(), n) || !put(buffer.data(), ULong(n))) return false;
      size -= ULong(n);
    }
    return true;
  }
  Bool end() { return sendPiece() && left == 0 && c.sendEnd(true) && c.flush(SYNC_FLUSH_MS); }
};

// The key of an entry name as the store matches names: without case, either separator.
std::u16string EntryKey(const Str& name) {
  std::u16string k;
  for (Int i = 0; i < name.length; i++) k += name.data[i] == u'/' ? u'\\' : FoldNameCase(name.data[i]);
  return k;
}

// Reply 21 to a get file set: each distinct name once (as first asked), the entries read from
// the pak's open file while they are sent. Refused before anything is sent when the whole reply
// would exceed maxReply; a failure while sending closes the connection too.
Bool SendFileSet(Connection& c, const Str& setName, Bool present, const _Memc<Str>& names, File& file, Pak& pak,
                 ULong maxReply, std::string& why, Bool& tell) {
  File head;  // the message up to the count, then each item's head, back to back
  head.openGrowingMemory(SYNC_BLOCK, nullptr);
  const Byte command = SYNC_FILE_SET, presentByte = present ? 1 : 0;
  head.put(&command, 1);
  head.putString(setName);
  head.put(&presentByte, 1);
  struct Item {
    ULong headEnd;
    PakEntry* entry;
  };
  std::vector<Item> items;
  ULong total = 0;
  if (present) {
    UInt count = 0;
    ULong countAt = head.size;
    head.put(&count, 4);
    std::unordered_set<std::u16string> seen;
    std::unordered_set<PakEntry*> seenEntries;
    for (Int i = 0; i < names.count; i++) {
      PakEntry* e = pak.find(names[i].data);
      if (e ? !seenEntries.insert(e).second : !seen.insert(EntryKey(names[i])).second) continue;
      head.putString(names[i]);
      Byte found = e ? 1 : 0;
      head.put(&found, 1);
      if (e) {
        UInt size = UInt(e->size);
        head.put(&size, 4);
        e->modified.save(head);
        total += e->size;
      }
      items.push_back({head.size, e});
    }
    count = UInt(items.size());
    head.seek(Long(countAt));
    head.put(&count, 4);
  }
  total += head.size;
  if (total > maxReply)
    return Refuse(why, "get file set \"" + LogText(setName) + "\": a reply of " + std::to_string(total) +
                           " bytes is beyond the message limit");
  ReplyStream out(c);
  head.seek(0);
  Bool ok = out.begin(total);
  for (const Item& item : items) {
    if (!ok) break;
    ok = out.copy(head, item.headEnd - head.pos);
    if (ok && item.entry) ok = file.seek(Long(pak.dataStart + item.entry->offset)) && out.copy(file, item.entry->size);
  }
  ok = ok && out.copy(head, head.left()) && out.end();
  tell = false;  // a reply was under way
  return ok || Refuse(why, "get file set \"" + LogText(setName) + "\": the reply could not be sent whole");
}

// The bytes of a Str in a message: one per character, two when any is beyond ASCII.
ULong StrBytes(const Str& s) { return 4 + ULong(s.length) * (HasNonAscii(s.data) ? 2 : 1); }

ULong VarUIntBytes(UInt v) {
  ULong n = 1;
  while (v >= 0x80) v >>= 7, n++;
  return n;
}

// Reply 3 to a list request, announced whole and sent as it is read: a plain list reads at most
// one version head per file (its newest whole one, none for a file unchanged since the last
// list, of this server or, through the list index, of one before it), and the history reads
// every version twice, once to count and once to send, so that neither holds more than one
// chunk and the folder's names. Refused before anything is sent when the whole reply would exceed maxReply.
Bool SendList(Connection& c, SyncStore& store, const Str& asked, const PathParts& parts, Bool history, ULong maxReply,
              std::string& why, Bool& tell) {
  std::vector<SyncStore::FolderItem> items;
  const Bool present = store.folderItems(parts, items);
  struct Listed {
    size_t item;
    ULong most;        // history: the highest version number counted
    SyncVersion newest;  // plain list: the version listed
  };
  std::vector<Listed> listed;
  UInt count = 0;
  ULong bytes = 0;
  constexpr ULong VERSION_BYTES = 1 + 40 + 9 + 9;
  for (size_t i = 0; i < items.size(); i++) {
    const SyncStore::FolderItem& item = items[i];
    const ULong entry = 1 + StrBytes(item.name) + VERSION_BYTES;
    if (item.isFolder) {
      if (history) continue;
      listed.push_back({i, 0, {}});
    } else if (history) {
      Listed l{i, 0, {}};
      UInt versions = 0;
      SyncStore::NewestFirst(item.path, 0, [&](const SyncVersion& v) {
        l.most = std::max(l.most, v.number);
        versions++;
        return true;
      });
      if (!versions) continue;
      listed.push_back(l);
      count += versions - 1;
      bytes += entry * (versions - 1);
    } else {
      Listed l{i, 0, {}};
      if (!store.newest(item.path, l.newest)) continue;
      listed.push_back(l);
    }
    count++;
    bytes += entry;
  }
  if (!history) store.saveListIndex();
  const ULong total = 1 + StrBytes(asked) + 1 + (present ? VarUIntBytes(count) + bytes : 0);
  if (total > maxReply)
    return Refuse(why, "list \"" + LogText(asked) + "\": a reply of " + std::to_string(total) +
                           " bytes is beyond the message limit");
  File head;
  head.openGrowingMemory(256, nullptr);
  const Byte command = SYNC_LIST, presentByte = present ? 1 : 0;
  head.put(&command, 1);
  head.putString(asked);
  head.put(&presentByte, 1);
  if (present) head.putVarUInt(count);
  ReplyStream out(c);
  head.seek(0);
  Bool ok = out.begin(total) && out.copy(head, head.size);
  File one;
  one.openGrowingMemory(1024, nullptr);
  auto put = [&](const SyncStore::FolderItem& item, const SyncVersion* v) {
    SyncListEntry e;
    e.kind = item.isFolder ? SYNC_KIND_FOLDER : SYNC_KIND_FILE;
    e.name = item.name;
    if (v) {
      e.version.versionTime = v->versionTime;
      e.version.modified = v->modified;
    }
    one.clearMemory();
    e.save(one);
    one.seek(0);
    ok = ok && out.copy(one, one.size);
  };
  for (const Listed& l : listed) {
    if (!ok) break;
    const SyncStore::FolderItem& item = items[l.item];
    if (item.isFolder) put(item, nullptr);
    else if (!history) put(item, &l.newest);
    else
      SyncStore::NewestFirst(item.path, l.most, [&](const SyncVersion& v) {
        put(item, &v);
        return ok;
      });
  }
  ok = ok && out.end();
  tell = false;  // a reply was under way
  return ok || Refuse(why, "list \"" + LogText(asked) + "\" could not be sent whole");
}

// A failure to store what a request without a reply brought: logged now, kept for the client's
// next request.
Bool Untold(SyncSessionState& state, std::string& why, const std::string& failure) {
  if (state.untoldCount++ == 0) state.untold = failure;
  why = failure + "; the client is told at its next request";
  return true;
}

Bool Handle(Connection& c, SyncStore& store, const SyncSessionLimits& limits, SyncSessionState& state,
            std::string& why, Bool& tell) {
  File& m = c.message;
  m.seek(0);
  Byte command;
  if (!m.get(&command, 1)) return Refuse(why, "empty message");
  Str name;
  PathParts parts;
  const Bool replied = command == SYNC_LIST_REQUEST || command == SYNC_GET_FILE || command == SYNC_GET_FILE_VERSION ||
                       command == SYNC_FOLDER_CHECK || command == SYNC_SET_INFO_REQUEST || command == SYNC_GET_FILE_SET;
  if (replied && state.untoldCount) {
    // Refused in place of its reply: the client may show why and connect again.
    why = state.untold;
    if (state.untoldCount > 1) why += " (and " + std::to_string(state.untoldCount - 1) + " more not stored)";
    return false;
  }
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
      return SendList(c, store, name, parts, history, limits.maxReply, why, tell);
    }
    case SYNC_GET_FILE:
    case SYNC_GET_FILE_VERSION: {
      DateTime at;
      Bool ok = command == SYNC_GET_FILE ? SyncReadName(m, name) : SyncReadFileVersionRequest(m, name, at);
      if (!ok) return Refuse(why, "damaged get request");
      if (!PathOf(name, false, parts, why)) return false;
      SyncVersion v;
      File data;
      // Versions are never rewritten: what find names stays as it is.
      const Bool found = store.find(parts, command == SYNC_GET_FILE ? nullptr : &at, v) &&
                         data.openReadOS(StorePath(v.file)) && data.seek(SYNC_VERSION_HEADER);
      if (!(found ? SyncSendFile(c, name, &data, 1, v.packed, v.modified, 0)
                  : SyncSendFile(c, name, nullptr, 0, 0, DateTime(), 0)))
        return NotSent(why, tell, "file", name);
      return true;
    }
    case SYNC_FOLDER_CHECK: {
      if (!SyncReadName(m, name)) return Refuse(why, "damaged folder check");
      if (!PathOf(name, true, parts, why)) return false;
      const Bool exists = store.folderExists(parts);
      if (!SyncSendCheckResult(c, name, exists ? 1 : 0)) return NotSent(why, tell, "check result", name);
      return true;
    }
    case SYNC_FILE: {
      Byte present, compressed, reserved;
      DateTime modified;
      if (!SyncReadFile(m, name, present, compressed, modified, &reserved)) return Refuse(why, "damaged file");
      PathLimit limit;
      if (!SplitClientPath(name, false, parts, &limit)) {
        if (limit == PathLimit::NONE) return Refuse(why, "refused path \"" + LogText(name) + "\"");
        return Untold(state, why, "cannot store \"" + LogText(name) + "\": " + PathLimitText(limit));
      }
      if (!present) m.seek(Long(m.size));  // an empty version
      else if (compressed && !CheckPacked(m, limits.maxUnpacked))
        return Refuse(why, "damaged or oversized packed file \"" + LogText(name) + "\"");
      DateTime versionTime;
      std::string error;
      if (!store.store(parts, present && compressed ? 1 : 0, modified, m, versionTime, error))
        return Untold(state, why, "cannot store \"" + LogText(name) + "\": " + error);
      return true;
    }
    case SYNC_SET_INFO_REQUEST: {
      if (!SyncReadName(m, name)) return Refuse(why, "damaged set information request");
      if (!PathOf(name, false, parts, why)) return false;
      File file;
      Pak pak;
      DateTime changed;
      const Bool present = store.openSet(parts, file, pak, changed);
      if (!SyncSendSetInfo(c, name, present ? 1 : 0, changed, pak)) return NotSent(why, tell, "set information", name);
      return true;
    }
    case SYNC_FILE_SET: {
      // Only records that can be merged cost memory, a few dozen bytes each: a first pass
      // checks the whole message and counts them, a second keeps them.
      const ULong start = m.pos;
      Byte present = 0;
      UInt count = 0;
      size_t mergeable = 0;
      auto counted = [&](File& f, const SyncFileSetItem& item) {
        SyncSetRecord r;
        mergeable += SyncSetRecordOf(f, item, r) ? 1 : 0;
        return true;
      };
      if (!SyncScanFileSet(m, name, present, count, counted)) return Refuse(why, "damaged file set");
      PathLimit limit;
      if (!SplitClientPath(name, false, parts, &limit)) {
        if (limit == PathLimit::NONE) return Refuse(why, "refused path \"" + LogText(name) + "\"");
        return Untold(state, why, "cannot merge \"" + LogText(name) + "\": " + PathLimitText(limit));
      }
      if (!present) return true;
      std::vector<SyncSetRecord> records;
      records.reserve(mergeable);
      auto kept = [&](File& f, const SyncFileSetItem& item) {
        SyncSetRecord r;
        if (SyncSetRecordOf(f, item, r)) records.push_back(r);
        return true;
      };
      m.seek(Long(start));
      SyncScanFileSet(m, name, present, count, kept);
      // The set's information (20) carries its header after the command, the name as asked
      // for it, present and the change time: the header must leave room for them.
      const ULong info = 1 + 4 + 2 * ULong(name.length) + 1 + 9;
      std::string error;
      if (!store.mergeSet(parts, m, records, limits.maxReply > info ? limits.maxReply - info : 0, error))
        return Untold(state, why, "cannot merge \"" + LogText(name) + "\": " + error);
      return true;
    }
    case SYNC_GET_FILE_SET: {
      _Memc<Str> names;
      if (!SyncReadFileSetRequest(m, name, names, SYNC_MAX_SET_NAMES))
        return Refuse(why, "damaged get file set or more than " + std::to_string(SYNC_MAX_SET_NAMES) + " names");
      if (!PathOf(name, false, parts, why)) return false;
      File file;
      Pak pak;
      DateTime changed;
      const Bool present = store.openSet(parts, file, pak, changed);
      return SendFileSet(c, name, present, names, file, pak, limits.maxReply, why, tell);
    }
    default:
      return Refuse(why, "unknown command " + std::to_string(command));
  }
}

}  // namespace

Bool HandleSyncMessage(Connection& c, SyncStore& store, const SyncSessionLimits& limits, SyncSessionState& state,
                       std::string& why) {
  why.clear();
  Bool tell = true;
  if (Handle(c, store, limits, state, why, tell)) return true;
  if (tell) SyncSendRefusal(c, why.data(), Int(why.size()));
  return false;
}

}  // namespace OE
