// The synchronisation run and the restore run on the sync thread: area files compared by
// modification time, sent and received, the global-object paks exchanged kind by kind, and a
// restore to a chosen point.

#include <mutex>
#include <string>
#include <unordered_set>

#include "editor/world/sync_client.h"
#include "editor/world/world_editor.h"
#include "engine/app/cpu.h"
#include "engine/core/chars.h"
#include "engine/core/compress.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/parallel_for.h"
#include "engine/core/sort.h"

namespace OE {
namespace Edit {

namespace {

// Guards the count and the first path together; the four error functions below take it, so a path
// is stored in the same step as the count that goes with it.
std::mutex ErrorLock;
Int ErrorCount = 0;
Str ErrorFirst;

Str Quoted(const Str& s) { return Str(u"\"") + s + u"\""; }

void Progress(Str text) { WorldEdit.progressTextSet(text); }

Str DoneText() { return SyncText(u"Done", u"Gotowe", u"Fertig", u"\u0413\u043e\u0442\u043e\u0432\u043e", u"Conclu\u00eddo"); }

Str ReceivingText() {
  return SyncText(u"Receiving files", u"Odbieranie plik\u00f3w", u"Dateien werden empfangen",
                  u"\u041f\u043e\u043b\u0443\u0447\u0435\u043d\u0438\u0435 \u0444\u0430\u0439\u043b\u043e\u0432",
                  u"Recebendo arquivos");
}

Str FlushingText() {
  return SyncText(u"Flushing Temporary Data", u"Zapisywanie danych tymczasowych", u"Tempor\u00e4re Daten werden geschrieben",
                  u"\u0417\u0430\u043f\u0438\u0441\u044c \u0432\u0440\u0435\u043c\u0435\u043d\u043d\u044b\u0445 \u0434\u0430\u043d\u043d\u044b\u0445",
                  u"Gravando dados tempor\u00e1rios");
}

// Flushes the edits into the temp folder and drops the loaded world (loaded first, so that an
// unloaded world never flushes empty global paks over its files).
void FlushAndReset() {
  WorldEditor& w = WorldEdit;
  w.loadIfNeeded();
  w.flush();
  w.reset();
}

Int Workers() {
  // A positive SyncReceiveWorkers overrides the core count; a core count of 0 still gives one
  // worker.
  if (SyncReceiveWorkers > 0) return SyncReceiveWorkers;
  return CpuCores() > 0 ? CpuCores() : 1;
}

// Ends a run: "Done" when nothing failed, else one "Error" box with the count and first path.
Bool Finish() {
  // On errors SyncFinished keeps the false that both runs set at their start, so the flag turns
  // true on the "Done" path alone.
  if (SyncErrors()) {
    Str count;
    count += SyncErrors();
    SyncMessage(SyncText(u"Errors writing received files: ", u"B\u0142\u0119dy zapisu odebranych plik\u00f3w: ",
                         u"Fehler beim Schreiben empfangener Dateien: ",
                         u"\u041e\u0448\u0438\u0431\u043a\u0438 \u0437\u0430\u043f\u0438\u0441\u0438 "
                         u"\u043f\u043e\u043b\u0443\u0447\u0435\u043d\u043d\u044b\u0445 \u0444\u0430\u0439\u043b\u043e\u0432: ",
                         u"Erros ao gravar arquivos recebidos: ") +
                count + u"\n" + Quoted(SyncFirstError()));
    return false;
  }
  Progress(DoneText());
  WorldEdit.progress(1.0f);
  SyncFinished = true;
  return true;
}

// Grid callback for SyncRun: resets the mark by which the folder scan knows an area it has already
// taken. A cell may hold no area.
void ClearListed(Grid::Cell& cell, void*) {
  if (Area* a = static_cast<Area*>(cell.data)) a->listed = false;
}

// Must order names by ComparePath, as the binary search in SyncCompareLists looks them up with the
// same function.
Int CompareEntryNames(const SyncListEntry& a, const SyncListEntry& b) { return ComparePath(a.name.data, b.name.data); }

}  // namespace

// ---------------------------------------------------------------- errors

void SyncCountError(const Str& path) {
  std::lock_guard<std::mutex> hold(ErrorLock);
  // The test sees the count before the increment, so the path is stored for the first failure
  // since SyncClearErrors and later ones just raise the count.
  if (!ErrorCount++) ErrorFirst = path;
}

Int SyncErrors() {
  std::lock_guard<std::mutex> hold(ErrorLock);
  return ErrorCount;
}

Str SyncFirstError() {
  std::lock_guard<std::mutex> hold(ErrorLock);
  return ErrorFirst;
}

void SyncClearErrors() {
  std::lock_guard<std::mutex> hold(ErrorLock);
  ErrorCount = 0;
  ErrorFirst.clear();
}

// ---------------------------------------------------------------- comparison

void SyncCompareLists(_Memc<SyncListEntry>& server, _Memc<SyncLocalFile>& local) {
  // Insertion sort keeps equal names in their order; lists are area counts.
  for (Int i = 1; i < server.count; i++)
    for (Int j = i; j > 0 && CompareEntryNames(server[j - 1], server[j]) > 0; j--) std::swap(server[j - 1], server[j]);
  // On return local holds the files to send and server those to receive; a name found on one side
  // alone stays in its list. The walk goes backwards because a removal fills slot l with the last
  // element: with A, B, C, dropping B moves C to slot 1, and C has been decided already. A forward
  // walk would skip it.
  for (Int l = local.count - 1; l >= 0; l--) {
    const Str name = FileNamePart(local[l].serverPath);
    // The binary search relies on the sorting above, so the removals below have to leave the
    // remaining server entries in order.
    Int lo = 0, hi = server.count - 1, found = -1;
    while (lo <= hi) {
      const Int mid = (lo + hi) / 2;
      const Int c = ComparePath(server[mid].name.data, name.data);
      if (c == 0) {
        found = mid;
        break;
      }
      if (c < 0)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    if (found < 0) continue;
    // Equal times drop the file from both lists. A local file of 12:00 against a server version of
    // 11:00 gives c > 0: the server entry goes and the local file stays to be sent. The reverse
    // drops the local entry and leaves the server's to be received.
    const Int c = Compare(local[l].modified, server[found].version.modified, 1);
    if (c == 0) {
      local[l] = local[local.count - 1];
      local.removeLast();
      server.remove(found, true);
    } else if (c > 0) {
      server.remove(found, true);
    } else {
      local[l] = local[local.count - 1];
      local.removeLast();
    }
  }
}

// ---------------------------------------------------------------- receiving

void SyncReceiveItem::setVersion(Bool time, Str p, DateTime version) {
  // byVersion makes receive() ask for the version of versionTime instead of the current file;
  // setTime decides whether the written file takes the time given in the reply.
  byVersion = 1;
  setTime = time ? 1 : 0;
  path = p;
  versionTime = version;
}

// The connection and the thread are borrowed: the destructor frees neither, so both must outlive
// the job. The thread may be null, the connection may not.
SyncReceiveJob::SyncReceiveJob(Str server, Str local, Connection* c, Thread* t)
    : serverPrefix(server), localPrefix(local), connection(c), thread(t) {}

SyncReceiveJob::~SyncReceiveJob() { items.clear(); }

void SyncReceiveJob::receive(SyncReceiveItem& item) {
  // The workers share one connection and its one message buffer, so the lock spans the request,
  // its reply and the reading of it. Unpacking is the one step done outside the lock, and so the
  // part that can run in parallel.
  SectionHold hold(lock);
  // Checked once the lock is held: after one item has asked for a stop, the items still waiting
  // return here without sending a request.
  if (thread && thread->wantStop()) return;
  Connection& c = *connection;
  const Bool sent = item.byVersion ? SyncRequestFileVersion(c, item.path, item.versionTime) : SyncRequestFile(c, item.path);
  if (!sent) {
    SyncMessage(SyncText(u"Error requesting ", u"B\u0142\u0105d \u017c\u0105dania pliku ", u"Fehler beim Anfordern der Datei ",
                         u"\u041e\u0448\u0438\u0431\u043a\u0430 \u0437\u0430\u043f\u0440\u043e\u0441\u0430 \u0444\u0430\u0439\u043b\u0430 ",
                         u"Erro ao solicitar o arquivo ") +
                Quoted(item.path) + u" file");
    if (thread) thread->requestStop();
    return;
  }
  Str path;
  Byte present = 0, compressed = 0;
  DateTime time;
  if (!SyncWaitMessage(thread, c)) {
    // If a stop is already requested, the user ended the run or SyncWaitMessage has shown the
    // server's refusal, so no second box appears. Otherwise the connection was lost, and the stop
    // keeps the remaining items from trying it again.
    if (!(thread && thread->wantStop())) {
      SyncErrorNoData();
      if (thread) thread->requestStop();
    }
    return;
  }
  File& m = c.message;
  // The type byte has to be read first, as SyncReadFile goes on from the position behind it; what
  // is left of the message afterwards is the file's data.
  if (m.getByte() != SYNC_FILE || !SyncReadFile(m, path, present, compressed, time)) {
    SyncErrorNoData();
    if (thread) thread->requestStop();
    return;
  }
  // Only the file asked for is written, under the name this side made from the request: the
  // reply's own path never becomes a local name.
  if (EqualPath(path.data, item.path.data) && StartsPath(item.path.data, serverPrefix.data)) {
    const Str local = localPrefix + SkipStartPath(item.path, serverPrefix.data);
    File f;
    // The file is opened before the present flag is looked at, so a reply without a file leaves
    // one with nothing written to it.
    if (!f.openWrite(local)) {
      SyncCountError(local);
    } else if (present) {
      Bool ok;
      if (compressed) {
        // The packed bytes must leave the message before the lock does: once it is free, another
        // worker may receive its own reply into the same buffer.
        File packed;
        packed.openGrowingMemory(SYNC_BLOCK);
        ok = m.copyTo(packed) && packed.seek(0);
        lock.leave();
        ok = ok && SyncUnpack(packed, f, SYNC_MAX_UNPACKED);
        lock.enter();
      } else {
        ok = m.copyTo(f);
      }
      // close() stands first so that it runs even after a failed copy. Its own failure counts too,
      // and the file has to be closed before it is deleted or given its time.
      ok = f.close() && ok;
      if (!ok) {
        // A part of a file is no area: nothing is left behind.
        SyncCountError(local);
        FileDelete(local);
      } else if (item.setTime && !SetFileModified(local, time)) {
        // The content is complete, so the file stays, but it is counted: with a wrong time the
        // next comparison would take it for another version.
        SyncCountError(local);
      }
    } else if (!f.close()) {
      SyncCountError(local);
    }
  }
  // Counted under the lock, so the progress rises one step at a time. Items that returned early
  // are not counted.
  const UInt n = ++done;
  WorldEdit.progress(Int(n), items.count);
}

void SyncReceiveJob::Worker(Int index, void* user) {
  // ParallelFor passes the job as the untyped pointer; index is the item's place in items, which
  // must not change while workers run.
  SyncReceiveJob& job = *static_cast<SyncReceiveJob*>(user);
  job.receive(job.items[index]);
}

void SyncReceiveJob::run() {
  // Callers destroy the job right after run(), so this must not return before the last worker call
  // has ended. Failures are not returned: they show as a stop request on the thread or in
  // SyncErrors().
  if (items.count) ParallelFor(items.count, Worker, this, Workers());
}

// ---------------------------------------------------------------- global paks

namespace {

// The entry paths of a pak, from the last entry to the first; with hexOnly only files whose
// whole path is one name of 32 hexadecimal digits.
void EntryPaths(const Pak& pak, _Memc<Str>& out, Bool hexOnly) {
  out.clear();
  // The count is cast before the subtraction, so an empty pak starts at -1 and the loop does not
  // run.
  for (Int i = Int(pak.files.count) - 1; i >= 0; i--) {
    const Str path = pak.entryPath(i);
    if (hexOnly && (pak.files[i].children || !SyncHexName(path))) continue;
    out.add(path);
  }
}

// A received global object that the kind cannot read is left out.
Bool EntryLoads(ObjGlobalKind* kind, PakFileUpdate& r) {
  // Without a kind, a pool or any data there is nothing to try, and the entry is accepted.
  if (!kind || !kind->pool || !r.data.size) return true;
  UID id;
  if (!id.parseHex(r.name.data)) return false;
  MemPool& pool = *kind->pool;
  // The object exists for the trial load alone and leaves the pool whether or not it loads. The
  // data is rewound before and after, since loading moves its position and the record is still to
  // be written to the pak.
  ObjGlobal* o = static_cast<ObjGlobal*>(pool.addNew());
  r.data.seek(0);
  const Bool ok = o->load(r.data, id, r.modified);
  pool.removeLast();
  r.data.seek(0);
  return ok;
}

// The bytes of a Str in a message: one per character, two when any is beyond ASCII.
ULong StrBytes(const Str& s) { return 4 + ULong(s.length) * (HasNonAscii(s.data) ? 2 : 1); }

// The most one part of a set's exchange carries: a quarter of the message limit, at most 16 MiB,
// so that every part's message and reply stays well inside what a server takes.
ULong SetPartBytes() {
  // A limit of 8 MiB gives parts of 2 MiB, and 100 MiB would give 25 and is cut to 16. Limits
  // below 4096, zero and negative ones included, count as 4096 and give 1024 bytes.
  const Int limit = ConnectionMaxMessage;
  const ULong quarter = ULong(limit > 4096 ? limit : 4096) / 4;
  return quarter < (16ull << 20) ? quarter : 16ull << 20;
}

// The end of the part of names that starts at first: names while their items (bytes of each)
// and the message's head fit a part, at least one, at most the names a request may hold.
template <typename ItemBytes>
Int PartEnd(const _Memc<Str>& names, Int first, ULong head, ItemBytes bytes) {
  // With a part size of 1024, a head of 50 and items of 400 bytes, two items make 850 and a third
  // would make 1250, so the part ends after two. The first item is taken even when it is too large
  // by itself; without that the callers' loops would never advance.
  const ULong most = SetPartBytes();
  ULong total = head;
  Int end = first;
  while (end < names.count && ULong(end - first) < SYNC_MAX_SET_NAMES) {
    const ULong item = bytes(names[end]);
    if (end > first && total + item > most) break;
    total += item;
    end++;
  }
  return end;
}

void PartOf(const _Memc<Str>& names, Int first, Int end, _Memc<Str>& part) {
  part.clear();
  for (Int i = first; i < end; i++) part.add(names[i]);
}

// A name of 32 hexadecimal digits in one case.
std::u16string HexKey(const Str& name) {
  // A Str without data becomes an empty key. Lower-case a to f are raised by subtracting 32, so
  // two spellings of one name give the same key.
  std::u16string k(name.data ? name.data : u"");
  for (char16_t& ch : k) ch = ch >= u'a' && ch <= u'f' ? char16_t(ch - 32) : ch;
  return k;
}

}  // namespace

Bool SyncGlobalPakOf(Str localPak, Str serverPak, Connection* connection, Thread* thread, ObjGlobalKind* kind) {
  Connection& c = *connection;
  // Exchanges one pak in three steps: the server describes its pak, the local entries are sent,
  // then the server's entries are fetched and merged into the local file. False means a failed
  // send, wait or reply, for which the caller shows the message; a failed write of the pak is
  // counted instead.
  SyncRequestSetInfo(c, serverPak);
  Pak local;
  local.load(localPak);
  if (!SyncWaitMessage(thread, c)) return false;
  File& m = c.message;
  Str name;
  Byte present = 0;
  DateTime time;
  Pak header;
  if (m.getByte() != SYNC_SET_INFO || !SyncReadSetInfo(m, name, present, time, header) || !EqualPath(name.data, serverPak.data))
    return false;
  // A set may be larger than one message: it is sent and asked for in parts.
  const ULong head = 1 + StrBytes(serverPak) + 1 + 4;
  _Memc<Str> names, part;
  EntryPaths(local, names, false);
  for (Int i = 0, next; i < names.count; i = next) {
    // An entry of 1000 bytes with a 32-digit name counts as 36 + 1 + 13 + 1000 = 1050 bytes; a
    // name the pak does not find counts without data.
    next = PartEnd(names, i, head, [&](const Str& n) {
      const PakEntry* e = local.find(n.data);
      return StrBytes(n) + 1 + (e ? 4 + 9 + e->size : 0);
    });
    PartOf(names, i, next, part);
    if (!SyncSendFileSet(part, c, serverPak, 1, local)) return false;
  }
  // The header was read before the local entries went out, so what only this side had is not asked
  // back. Names that are not 32 hexadecimal digits are sent but not fetched.
  EntryPaths(header, names, true);
  // Only names asked for in the part (each once in the run), of 32 hexadecimal digits, held by
  // the server, readable by the kind.
  Memb<PakFileUpdate> records(32);
  // asked is refilled for each part, while taken lasts for the whole pak, so a name repeated in
  // one reply or in a later part gives one record at most.
  std::unordered_set<std::u16string> asked, taken;
  for (Int i = 0, next; i < names.count; i = next) {
    next = PartEnd(names, i, head, [&](const Str& n) {
      const PakEntry* e = header.find(n.data);
      return StrBytes(n) + 1 + 4 + 9 + (e ? e->size : 0);
    });
    PartOf(names, i, next, part);
    if (!SyncRequestFileSet(c, serverPak, part)) return false;
    if (!SyncWaitMessage(thread, c)) return false;
    if (m.getByte() != SYNC_FILE_SET) return false;
    asked.clear();
    for (Int k = 0; k < part.count; k++) asked.insert(HexKey(part[k]));
    // The whole reply is checked before a record is made.
    const ULong start = m.pos;
    // The first scan has no callback: it checks the structure and counts the items. A reply with
    // more items than were asked for, or for another pak, ends the exchange before this part adds
    // a record. The second scan starts again from the same position.
    UInt count = 0;
    if (!SyncScanFileSet(m, name, present, count, nullptr) || count > UInt(part.count) || !EqualPath(name.data, serverPak.data))
      return false;
    if (!present) continue;
    m.seek(Long(start));
    SyncScanFileSet(m, name, present, count, [&](File& f, const SyncFileSetItem& item) {
      Str n;
      // A left-out item returns true just like a taken one, so one unusable item does not fail the
      // set.
      if (item.present != 1 || !SyncFileSetItemName(f, item, n) || !SyncHexName(n)) return true;
      const std::u16string key = HexKey(n);
      // The order matters: a name that was not asked for must not enter taken. A name enters it
      // before its data is tried, so a second copy is ignored even if the first turns out
      // unreadable.
      if (!asked.count(key) || !taken.insert(key).second) return true;
      PakFileUpdate& r = *records.addNew();
      r.name = n;
      r.modified = item.modified;
      // The size comes from the reply, so it sets the first buffer only below SYNC_BLOCK: 100
      // bytes give a buffer of 100, while 0 or a huge value gives one block, which grows with the
      // data really copied.
      r.data.openGrowingMemory(item.size && item.size < UInt(SYNC_BLOCK) ? Int(item.size) : SYNC_BLOCK, nullptr);
      const Bool copied = f.seek(Long(item.dataAt)) && (!item.size || f.copyTo(r.data, 0, nullptr, Long(item.size), false));
      r.data.seek(0);
      // The record was added just above, so the last one is the one to take back.
      if (!copied || !EntryLoads(kind, r)) records.remove(records.count - 1, false);
      return true;
    });
  }
  if (!records.count) return true;
  local.load(localPak);
  // A failed write is counted but still returns true, so the run goes on with the next kind and
  // Finish() reports it.
  if (!WritePakUpdate(local, records, localPak)) SyncCountError(localPak);
  return true;
}

Bool SyncGlobalPak(Str localPak, Str serverPak, Connection* connection, Thread* thread) {
  // Without a kind the received objects are not test-loaded; the other checks still apply.
  return SyncGlobalPakOf(localPak, serverPak, connection, thread, nullptr);
}

// ---------------------------------------------------------------- the synchronisation run

Bool SyncRun(Thread& thread) {
  WorldEditor& w = WorldEdit;
  Connection& c = w.connection;
  SyncFinished = false;
  SyncClearErrors();
  Str root;
  if (!SyncServerRoot(root)) return false;
  if (!SyncSettings(thread, root + u"/Settings", true)) return false;
  const Str areaFolder = root + u"/Area/";

  Progress(SyncText(u"Requesting server file list", u"Pobieranie listy plik\u00f3w serwera", u"Serverdateiliste wird angefordert",
                    u"\u0417\u0430\u043f\u0440\u043e\u0441 \u0441\u043f\u0438\u0441\u043a\u0430 \u0444\u0430\u0439\u043b\u043e\u0432 "
                    u"\u0441\u0435\u0440\u0432\u0435\u0440\u0430",
                    u"Solicitando a lista de arquivos do servidor"));
  // The reply is collected after the folder scan. No other request may go out before that wait,
  // which takes the next message for the list.
  SyncRequestList(c, areaFolder);

  Progress(FlushingText());
  // Must come before the scan, which reads the files and times on disk and would otherwise miss
  // edits still in memory.
  FlushAndReset();
  w.areas.grid.func(ClearListed, nullptr);

  Progress(SyncText(u"Detecting Files for Synchronization", u"Wykrywanie plik\u00f3w do synchronizacji",
                    u"Dateien f\u00fcr die Synchronisation werden ermittelt",
                    u"\u041f\u043e\u0438\u0441\u043a \u0444\u0430\u0439\u043b\u043e\u0432 \u0434\u043b\u044f "
                    u"\u0441\u0438\u043d\u0445\u0440\u043e\u043d\u0438\u0437\u0430\u0446\u0438\u0438",
                    u"Detectando arquivos para sincroniza\u00e7\u00e3o"));
  _Memc<SyncLocalFile> local;
  // The temp folder comes first because it holds the flushed edits: an area found there is marked
  // as listed, and its older copy in the edit folder is passed over.
  const Str* folders[2] = {&w.tempFolder, &w.editFolder};
  for (const Str* folder : folders) {
    if (!folder->length) continue;
    for (FolderIterator it(*folder + u"/Area", Str()); it.next();) {
      VecI2 xy;
      Str name;
      if (it.stat.type != FSTAT_FILE || !SyncAreaName(it.name, xy, name)) continue;
      if (!SyncAllAreas && !Inside(xy, SyncAreaRect)) continue;
      Area* a = w.areaGet(xy);
      if (!a || a->listed) continue;
      a->listed = true;
      SyncLocalFile& f = *local.addNew();
      f.size = UInt(it.stat.size);
      // The local path keeps the name as it is on disk, the server path takes the rebuilt one: a
      // file "1,2" is opened as "1,2" and sent as "1, 2".
      f.fullPath = *folder + u"/Area/" + it.name;
      f.serverPath = areaFolder + name;
      f.modified = it.stat.modified;
    }
  }
  if (SyncAfterScan) SyncAfterScan();

  Progress(SyncText(u"Waiting for server file list", u"Oczekiwanie na list\u0119 plik\u00f3w serwera",
                    u"Warten auf die Serverdateiliste",
                    u"\u041e\u0436\u0438\u0434\u0430\u043d\u0438\u0435 \u0441\u043f\u0438\u0441\u043a\u0430 \u0444\u0430\u0439\u043b\u043e\u0432 "
                    u"\u0441\u0435\u0440\u0432\u0435\u0440\u0430",
                    u"Aguardando a lista de arquivos do servidor"));
  if (!SyncWaitMessage(&thread, c)) return thread.wantStop() ? false : SyncErrorNoData();
  _Memc<SyncListEntry> server;
  {
    Str folder;
    Byte present = 0;
    File& m = c.message;
    if (m.getByte() != SYNC_LIST || !SyncReadList(m, folder, present, server) || !EqualPath(folder.data, areaFolder.data))
      return SyncErrorNoData();
  }

  Progress(SyncText(u"Comparing file versions", u"Por\u00f3wnywanie wersji plik\u00f3w", u"Dateiversionen werden verglichen",
                    u"\u0421\u0440\u0430\u0432\u043d\u0435\u043d\u0438\u0435 \u0432\u0435\u0440\u0441\u0438\u0439 \u0444\u0430\u0439\u043b\u043e\u0432",
                    u"Comparando vers\u00f5es de arquivos"));
  // Only area files: names that read as exactly two integers, rebuilt as "x, y".
  for (Int i = server.count - 1; i >= 0; i--) {
    VecI2 xy;
    Str name;
    // The rebuilt name replaces the server's spelling, so "3 , 4" becomes "3, 4" and matches the
    // local name in the comparison. It is also what the later request path is made from.
    if (server[i].kind != SYNC_KIND_FILE || !SyncAreaName(server[i].name, xy, name) || (!SyncAllAreas && !Inside(xy, SyncAreaRect)))
      server.remove(i, true);
    else
      server[i].name = name;
  }
  SyncCompareLists(server, local);

  Progress(SyncText(u"Sending files", u"Wysy\u0142anie plik\u00f3w", u"Dateien werden gesendet",
                    u"\u041e\u0442\u043f\u0440\u0430\u0432\u043a\u0430 \u0444\u0430\u0439\u043b\u043e\u0432", u"Enviando arquivos"));
  for (Int i = 0; i < local.count; i++) {
    if (thread.wantStop()) return false;
    const SyncLocalFile& l = local[i];
    File f;
    // A file that vanished since the scan ends the run with a message, not the program.
    if (!f.openReadOS(l.fullPath) ||
        !SyncSendFileCompressed(c, l.serverPath, &f, 1, 0, l.modified, COMPRESS_LZMA, 1)) {
      SyncMessage(SyncText(u"Error sending ", u"B\u0142\u0105d wysy\u0142ania pliku ", u"Fehler beim Senden der Datei ",
                           u"\u041e\u0448\u0438\u0431\u043a\u0430 \u043e\u0442\u043f\u0440\u0430\u0432\u043a\u0438 \u0444\u0430\u0439\u043b\u0430 ",
                           u"Erro ao enviar o arquivo ") +
                  Quoted(l.fullPath) + u" file");
      // Leaves without Finish(), so no "Done" follows the error box; files sent before this one
      // stay sent.
      return false;
    }
    w.progress(i + 1, local.count);
  }

  Progress(ReceivingText());
  w.progress(0.0f);
  {
    SyncReceiveJob job(root, w.tempFolder + u"/", &c, &thread);
    for (Int i = 0; i < server.count; i++) {
      SyncReceiveItem& item = *job.items.addNew();
      // The received file takes the server's time, so the next run finds both sides equal and does
      // not transfer it again.
      item.setTime = 1;
      item.path = areaFolder + server[i].name;
    }
    job.run();
  }
  // run() returns nothing; a failed request or reply has asked the thread to stop, and this is
  // where the run learns of it.
  if (thread.wantStop()) return false;

  for (Int k = 0; k < w.kinds.count; k++) {
    if (thread.wantStop()) return false;
    ObjGlobalKind& kind = w.kinds[k];
    // The kind's name becomes part of a local and a server path, so a name that could lead out of
    // the folder skips the kind.
    if (!SyncSafeName(kind.name)) continue;
    w.progress(0.0f);
    Progress(SyncText(u"Synchronizing ", u"Synchronizacja ", u"Synchronisiere ",
                      u"\u0421\u0438\u043d\u0445\u0440\u043e\u043d\u0438\u0437\u0430\u0446\u0438\u044f ", u"Sincronizando ") +
             kind.name);
    if (!SyncGlobalPakOf(w.tempFolder + u"/Global/" + kind.name + u".pak", root + u"/Global/" + kind.name + u".pak", &c,
                         &thread, &kind))
      return thread.wantStop() ? false : SyncErrorNoData();
  }
  return Finish();
}

Bool SyncThread(Thread& thread) {
  // The result is dropped here; SyncFinished carries it.
  SyncRun(thread);
  return false;
}

// ---------------------------------------------------------------- the restore run

Bool RestoreRun(Thread& thread) {
  WorldEditor& w = WorldEdit;
  SyncFinished = false;
  SyncClearErrors();
  Str root;
  if (!SyncServerRoot(root)) return false;
  // Unlike a synchronisation, a restore does not send the settings when the server has none.
  if (!SyncSettings(thread, root + u"/Settings", false)) return false;
  Progress(FlushingText());
  FlushAndReset();
  Progress(ReceivingText());
  w.progress(0.0f);
  {
    SyncReceiveJob job(root, w.tempFolder + u"/", &w.connection, &thread);
    const SyncRestore& r = w.syncRestore;
    for (Int i = 0; i < r.records.count; i++) {
      const SyncRestoreRecord& rec = r.records[i];
      // Records come from the server's listing: only area files of this world are restored.
      const Str areaFolder = root + u"/Area/";
      VecI2 xy;
      Str name;
      if (!StartsPath(rec.serverPath.data, areaFolder.data) ||
          !SyncAreaName(SkipStartPath(rec.serverPath, areaFolder.data), xy, name))
        continue;
      const Str path = areaFolder + name;
      const Str rel = SkipStartPath(path, root.data);
      // Takes the first version in list order that is not after the restore point. With 15:00,
      // 12:00 and 9:00 and a point of 13:00 this is index 1; it is the latest such version as long
      // as the list runs from newest to oldest.
      Int chosen = -1;
      for (Int v = 0; v < rec.versions.count && chosen < 0; v++)
        if (Compare(rec.versions[v].versionTime, SyncRestorePoint) <= 0) chosen = v;
      Bool needed = true;
      DateTime version;
      if (chosen >= 0) {
        version = rec.versions[chosen].versionTime;
        FileStat st;
        // The temp copy hides the one in the edit folder, so st describes the file the editor
        // would use. A time that differs either way makes a request needed, as a restore may also
        // go back to an older file.
        const Bool have = st.readOS(w.tempFolder + u"/" + rel) || (w.editFolder.length && st.readOS(w.editFolder + u"/" + rel));
        needed = !have || Compare(st.modified, rec.versions[chosen].modified, 1) != 0;
      } else {
        // No version is as old as the point: needed stays true and the request goes out with a
        // zero time.
        version.zero();
      }
      // Only the first listed version takes the server's time. A file from an older version keeps
      // the time of its writing, so a later synchronisation sees it as newer than the server's and
      // sends it.
      if (needed) job.items.addNew()->setVersion(chosen == 0, path, version);
    }
    job.run();
  }
  if (thread.wantStop()) return false;
  return Finish();
}

Bool SyncRestoreThread(Thread& thread) {
  RestoreRun(thread);
  return false;
}

}  // namespace Edit
}  // namespace OE
