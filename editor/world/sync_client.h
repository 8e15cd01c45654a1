#pragma once

// The world editor's synchronisation client: the connect step, the two full-screen states in
// which a synchronisation or a restore runs on the sync thread behind the progress window, the
// wait for a reply, the world settings check, and the runs themselves (sync_run.cpp).
//
// Everything the server sends is untrusted: names become paths only after the checks of
// sync_names.cpp, packed data is unpacked with a cap (sync_unpack.cpp), and a world outside the
// data folder (whose server path would be absolute) is not synchronised.

#include <atomic>

#include "editor/frame/editor_calls.h"
#include "editor/sync/sync_message.h"
#include "engine/app/state.h"
#include "engine/core/array.h"
#include "engine/core/date_time.h"
#include "engine/core/lock.h"
#include "engine/core/str.h"
#include "engine/core/thread.h"
#include "engine/math/rect.h"

namespace OE {
namespace Edit {

// ---- the client's shared state
extern Thread SyncThreadObj;
extern State SyncState, RestoreState;
extern State* SyncReturn;      // where both states go when the run ends
extern DateTime SyncRestorePoint;
extern Bool SyncAllAreas;      // the area selection of a synchronisation
extern RectI SyncAreaRect;     // edges inclusive
extern Bool SyncFinished;      // the last run showed "Done"
extern void (*SyncAfterScan)();  // called between the folder scan and the sends, when set
extern Int SyncReceiveWorkers;   // receive workers; 0 or less: one per core
extern Int SyncMainWaitMs;       // longest wait of the main thread for a reply (restore window)

constexpr UInt SYNC_MAX_UNPACKED = 256u << 20;  // largest raw size of a received packed file

// Texts in the five languages (English the fallback).
Str SyncText(const Char* en, const Char* pl, const Char* de, const Char* ru, const Char* pt);
Str SyncErrorTitle();
void SyncMessage(Str text);  // the "Error" box

// ---- the frame
// Connects the world editor's connection to the address text and sends the hello; false with
// a message box on failure.
Bool SyncConnectTo(Str address);
// Waits for a whole message in 10 ms slices while no stop is requested (thread may be null)
// and the connection is connected. A server's refusal in place of the reply is shown with its
// reason and asks the thread to stop: false.
Bool SyncWaitMessage(Thread* thread, Connection& connection);
// "Invalid or no Data Received"; false.
Bool SyncErrorNoData();
// The world settings check against the server's "Settings" of the world; false (with a
// message) when the run must end.
Bool SyncSettings(Thread& thread, Str settingsPath, Bool sendWhenMissing);
// The world's name on the server: its edit folder relative to the data folder; false when the
// world has no edit folder or it lies outside the data folder.
Bool SyncServerRoot(Str& root);

Bool SyncStateInit();
Bool RestoreStateInit();
void SyncStateShut();
Bool SyncStateUpdate();

// "World/Synchronize" (all areas) and "World/Synchronize Loaded Areas".
void StartSync(Bool loadedOnly);
// "World/Restore": fills the restore window from the server's history of the world's areas
// and shows it; false (with a message) when there is no history to show.
Bool FillRestoreWindow();

// ---- the runs (sync_run.cpp)
struct SyncLocalFile {
  UInt size = 0;
  Str fullPath;
  Str serverPath;
  DateTime modified;
};

struct SyncReceiveItem {
  Byte byVersion = 0;
  Byte setTime = 0;
  Str path;
  DateTime versionTime;

  void setVersion(Bool setTime, Str path, DateTime version);
};

struct SyncReceiveJob {
  std::atomic<UInt> done{0};
  Str serverPrefix;
  Str localPrefix;
  Memb<SyncReceiveItem> items{32};
  CriticalSection lock;
  Connection* connection = nullptr;
  Thread* thread = nullptr;

  SyncReceiveJob(Str serverPrefix, Str localPrefix, Connection* connection, Thread* thread);
  ~SyncReceiveJob();
  void receive(SyncReceiveItem& item);
  static void Worker(Int index, void* job);
  void run();  // every item on the workers
};

Bool SyncThread(Thread& thread);
Bool SyncRestoreThread(Thread& thread);
// The run bodies; true when they reached "Done".
Bool SyncRun(Thread& thread);
Bool RestoreRun(Thread& thread);
void SyncCompareLists(_Memc<SyncListEntry>& server, _Memc<SyncLocalFile>& local);
Bool SyncGlobalPak(Str localPak, Str serverPak, Connection* connection, Thread* thread);

// Failures of writing what was received: counted, the first path kept; the run then ends with
// one "Error" box instead of "Done".
void SyncCountError(const Str& path);
Int SyncErrors();
Str SyncFirstError();
void SyncClearErrors();

// ---- names from the server (sync_names.cpp)
// A list entry's name as an area file: exactly two integers "x, y" (spaces around the comma
// allowed), rebuilt as "x, y"; false for anything else.
Bool SyncAreaName(const Str& name, VecI2& xy, Str& canonical);
// SyncSafeName, the check of one path component a server names: editor/frame/editor_calls.h.
// 32 hexadecimal digits (a global object's entry name).
Bool SyncHexName(const Str& name);

// ---- packed data (sync_unpack.cpp)
// Unpacks one CMPR block that must fill the rest of src: a known method, a raw size of at most
// maxRaw and exactly raw bytes produced. False on anything else (dest then holds a part).
Bool SyncUnpack(File& src, File& dest, ULong maxRaw);

}  // namespace Edit
}  // namespace OE
