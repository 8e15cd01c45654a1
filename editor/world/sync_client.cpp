// The synchronisation client's frame: connecting, waiting for replies, the world settings
// check, the two run states and the restore window's history.

#include "editor/world/sync_client.h"

#include <chrono>
#include <utility>

#include "editor/frame/editor_state.h"
#include "editor/world/world_build.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/chars.h"
#include "engine/core/compress.h"
#include "engine/core/fatal_error.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/frame_clock.h"
#include "engine/core/sort.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

// Connects the editor to a synchronisation server and runs a synchronisation or a restore on a
// worker thread while a progress state is active. StartSync() or the restore window first fills
// the globals that describe the run and then switches the state. The state's init starts the
// thread, its update polls until the thread has ended and moves on to SyncReturn, and its shut
// loads the world again. The messages both sides exchange go through WorldEdit.connection. A
// refusal from the server is shown once and ends the wait for a reply.
constinit Thread SyncThreadObj;
// The two run states differ only in their init, which picks the thread function. Update, draw and
// shut are shared, so a change there affects restoring as well.
constinit State SyncState(SyncStateUpdate, ProgressStateDraw, SyncStateInit, SyncStateShut);
constinit State RestoreState(SyncStateUpdate, ProgressStateDraw, RestoreStateInit, SyncStateShut);
constinit State* SyncReturn = nullptr;
DateTime SyncRestorePoint;
constinit Bool SyncAllAreas = false;
constinit RectI SyncAreaRect{0, 0, 0, 0};
constinit Bool SyncFinished = false;
void (*SyncAfterScan)() = nullptr;
constinit Int SyncReceiveWorkers = 0;
// Limits the wait of FillRestoreWindow(), which runs on the main thread. SyncWaitMessage() doesn't
// use it.
constinit Int SyncMainWaitMs = 10000;
Str SyncServerAddress;

// The texts are passed by position as English, Polish, German, Russian and Portuguese, so a caller
// without a translation must still fill the slot.
Str SyncText(const Char* en, const Char* pl, const Char* de, const Char* ru, const Char* pt) {
  return PickLanguageText(Str(en), 21, Str(pl), 7, Str(de), 25, Str(ru), 22, Str(pt));
}

Str SyncErrorTitle() {
  // The title exists in Chinese too (language 4).
  if (TheApp.language == 4) return Str(u"\u9519\u8bef");
  return SyncText(u"Error", u"B\u0142\u0105d", u"Fehler", u"\u041e\u0448\u0438\u0431\u043a\u0430", u"Erro");
}

void SyncMessage(Str text) { TheGui.msgBox(SyncErrorTitle(), text); }

namespace {

Str Quoted(const Str& s) { return Str(u"\"") + s + u"\""; }

}  // namespace

// ---------------------------------------------------------------- connecting

Bool SyncConnectTo(Str address) {
  Connection& c = WorldEdit.connection;
  SockAddr addr;
  // Only the address the user typed: "a.b.c.d:port".
  if (!address.length || !Contains(address.data, u":") || !addr.fromText(address)) {
    SyncMessage(SyncText(u"Invalid Server Address", u"Nieprawid\u0142owy adres serwera", u"Ung\u00fcltige Serveradresse",
                         u"\u041d\u0435\u0432\u0435\u0440\u043d\u044b\u0439 \u0430\u0434\u0440\u0435\u0441 \u0441\u0435\u0440\u0432\u0435\u0440\u0430",
                         u"Endere\u00e7o de servidor inv\u00e1lido"));
    return false;
  }
  if (!c.connect(addr)) {
    SyncMessage(SyncText(u"Can't connect to server", u"Nie mo\u017cna po\u0142\u0105czy\u0107 z serwerem",
                         u"Verbindung zum Server nicht m\u00f6glich",
                         u"\u041d\u0435 \u0443\u0434\u0430\u0451\u0442\u0441\u044f \u043f\u043e\u0434\u043a\u043b\u044e\u0447\u0438\u0442\u044c\u0441\u044f "
                         u"\u043a \u0441\u0435\u0440\u0432\u0435\u0440\u0443",
                         u"N\u00e3o \u00e9 poss\u00edvel conectar ao servidor"));
    return false;
  }
  // Blocks the caller until the handshake is decided. Each pass receives briefly and looks at the
  // state: connected is the one way to succeed, a handshake still under way loops again, and all
  // else ends with a message.
  for (;;) {
    c.receive(1);
    switch (c.state) {
      case Connection::CONNECTED:
        // The hello goes out first on the new connection. The address is stored here and not
        // earlier, so a failed attempt keeps the address of the last success.
        SyncSendHello(c, SYNC_PROTOCOL);
        SyncServerAddress = address;  // the data browser's link follows it
        return true;
      case Connection::HANDSHAKE_SENT:
        // Without this limit of five seconds a server that accepts the connection but doesn't
        // answer the handshake would hold the loop forever.
        if (c.timeSinceHandshake() > 5000) {
          // No German text: English there.
          SyncMessage(SyncText(u"Connection timeout", u"Przekroczono czas po\u0142\u0105czenia", u"Connection timeout",
                               u"\u0412\u0440\u0435\u043c\u044f \u043e\u0436\u0438\u0434\u0430\u043d\u0438\u044f "
                               u"\u0441\u043e\u0435\u0434\u0438\u043d\u0435\u043d\u0438\u044f \u0438\u0441\u0442\u0435\u043a\u043b\u043e",
                               u"Tempo de conex\u00e3o esgotado"));
          return false;
        }
        break;
      case Connection::VERSION_CONFLICT:
        SyncMessage(SyncText(u"Version conflict between server and client.\nPlease update your software.",
                             u"Konflikt wersji serwera i klienta.\nZaktualizuj oprogramowanie.",
                             u"Versionskonflikt zwischen Server und Client.\nBitte aktualisieren Sie Ihre Software.",
                             u"\u041a\u043e\u043d\u0444\u043b\u0438\u043a\u0442 \u0432\u0435\u0440\u0441\u0438\u0439 "
                             u"\u0441\u0435\u0440\u0432\u0435\u0440\u0430 \u0438 \u043a\u043b\u0438\u0435\u043d\u0442\u0430.\n"
                             u"\u041e\u0431\u043d\u043e\u0432\u0438\u0442\u0435 \u043f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u0443.",
                             u"Conflito de vers\u00e3o entre servidor e cliente.\nAtualize o seu software."));
        return false;
      default:
        SyncMessage(SyncText(u"Invalid data received", u"Otrzymano nieprawid\u0142owe dane", u"Ung\u00fcltige Daten empfangen",
                             u"\u041f\u043e\u043b\u0443\u0447\u0435\u043d\u044b \u043d\u0435\u0432\u0435\u0440\u043d\u044b\u0435 "
                             u"\u0434\u0430\u043d\u043d\u044b\u0435",
                             u"Dados inv\u00e1lidos recebidos"));
        return false;
    }
  }
}

// Connected: the window goes, so that the user sees the connection was made.
void SyncConnect::connect() {
  // On failure the window stays open with the typed address, ready to be corrected.
  if (SyncConnectTo(lines[0].text)) hide();
}

void SyncConnect::show() {
  ClosableWindow::show();
  lines[0].selectAll();
  lines[0].activate();  // in front, the address line taking the keys
}

void SyncConnect::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  if (TheGui.activeWindow == this && (TheKeyboard.character == 13 || TheKeyboard.key == OS::VK_RETURN)) connect();
}

// ---------------------------------------------------------------- waiting

namespace {

// A server's refusal in place of a reply: its reason shown; true when the message was one.
Bool ShowRefusal(File& message) {
  Str reason;
  // After a false result the callers read the type byte from this same message, so a message that
  // is no refusal must be left unread.
  if (!SyncReadRefusal(message, reason)) return false;
  SyncMessage(SyncText(u"The server reports an error:\n", u"Serwer zg\u0142asza b\u0142\u0105d:\n",
                       u"Der Server meldet einen Fehler:\n",
                       u"\u0421\u0435\u0440\u0432\u0435\u0440 \u0441\u043e\u043e\u0431\u0449\u0430\u0435\u0442 \u043e\u0431 "
                       u"\u043e\u0448\u0438\u0431\u043a\u0435:\n",
                       u"O servidor reporta um erro:\n") +
              reason);
  return true;
}

}  // namespace

// Returns true with the reply in connection.message, which the caller then reads from its type
// byte on. False means a requested stop, a lost connection or a refusal already shown. There is no
// time limit here: a silent server is waited for until the thread is asked to stop or the
// connection ends. The thread may be null, and then only the connection can end the wait.
Bool SyncWaitMessage(Thread* thread, Connection& connection) {
  for (;;) {
    if (thread && thread->wantStop()) return false;
    if (connection.state != Connection::CONNECTED) return false;
    if (connection.receive(10)) {
      if (!ShowRefusal(connection.message)) return true;
      // Shown: the run stops without a second message.
      if (thread) thread->requestStop();
      return false;
    }
  }
}

// Returns false so that a failing Bool function can report and leave in one statement.
Bool SyncErrorNoData() {
  SyncMessage(SyncText(u"Invalid or no Data Received", u"Nieprawid\u0142owe lub brak danych",
                       u"Ung\u00fcltige oder keine Daten empfangen",
                       u"\u041d\u0435\u0432\u0435\u0440\u043d\u044b\u0435 \u0434\u0430\u043d\u043d\u044b\u0435 \u0438\u043b\u0438 "
                       u"\u0434\u0430\u043d\u043d\u044b\u0435 \u043d\u0435 \u043f\u043e\u043b\u0443\u0447\u0435\u043d\u044b",
                       u"Dados inv\u00e1lidos ou nenhum dado recebido"));
  return false;
}

// Derives the world's path on the server from its place below the data folder: with data in
// "C:/Data", the world "C:/Data/Worlds/A" becomes "Worlds/A". The result has no slash at the end,
// so callers add their own, as in root + "/Area".
Bool SyncServerRoot(Str& root) {
  const WorldEditor& w = WorldEdit;
  root.clear();
  const Char* data = GetDataFolder();
  if (!w.editFolder.length || !data || !data[0] || !StartsPath(w.editFolder.data, data)) {
    SyncMessage(SyncText(u"Cannot synchronize a world outside the data folder",
                         u"Nie mo\u017cna synchronizowa\u0107 \u015bwiata spoza folderu danych",
                         u"Eine Welt au\u00dferhalb des Datenordners kann nicht synchronisiert werden",
                         u"\u041d\u0435\u043b\u044c\u0437\u044f \u0441\u0438\u043d\u0445\u0440\u043e\u043d\u0438\u0437\u0438\u0440\u043e\u0432\u0430\u0442\u044c "
                         u"\u043c\u0438\u0440 \u0432\u043d\u0435 \u043f\u0430\u043f\u043a\u0438 \u0434\u0430\u043d\u043d\u044b\u0445",
                         u"N\u00e3o \u00e9 poss\u00edvel sincronizar um mundo fora da pasta de dados"));
    return false;
  }
  root = SkipStartPath(w.editFolder, data);
  root.tailSlash(false);
  return root.length > 0;
}

// ---------------------------------------------------------------- settings check

Bool SyncSettings(Thread& thread, Str settingsPath, Bool sendWhenMissing) {
  Connection& c = WorldEdit.connection;
  Game::WorldSettings server;
  server.reset();
  Bool received = false, known = false, loaded = false;
  if (!SyncRequestFile(c, settingsPath)) {
    SyncMessage(SyncText(u"Error requesting ", u"B\u0142\u0105d \u017c\u0105dania pliku ", u"Fehler beim Anfordern der Datei ",
                         u"\u041e\u0448\u0438\u0431\u043a\u0430 \u0437\u0430\u043f\u0440\u043e\u0441\u0430 \u0444\u0430\u0439\u043b\u0430 ",
                         u"Erro ao solicitar o arquivo ") +
                Quoted(settingsPath) + u" file");
    return false;
  }
  if (SyncWaitMessage(&thread, c)) {
    File& m = c.message;
    Str path;
    Byte present = 0, compressed = 0;
    DateTime time;
    // The reply must be of the file type, name the requested path and be marked present. Any other
    // reply counts as no file and leads to the folder check below.
    if (m.getByte() == SYNC_FILE && SyncReadFile(m, path, present, compressed, time) && present &&
        EqualPath(path.data, settingsPath.data)) {
      received = true;
      File data;
      data.openGrowingMemory(SYNC_BLOCK);
      // A packed reply is unpacked up to a size limit, a plain one is copied as it is. Either way
      // the data ends up in memory, and the position must go back to the start before loading.
      Bool ok = compressed ? SyncUnpack(m, data, SYNC_MAX_UNPACKED) : m.copyTo(data);
      data.seek(0);
      loaded = ok && server.load(data);
      known = loaded;
    }
  }
  // Also taken after a refusal, since SyncWaitMessage() then requests the stop. The user has seen
  // the reason, so no further message follows.
  if (thread.wantStop()) return false;
  if (!received) {
    const Str folder = FolderPart(settingsPath);
    if (!SyncRequestFolderCheck(c, folder)) {
      SyncMessage(SyncText(u"Error checking if ", u"B\u0142\u0105d sprawdzania, czy ", u"Fehler beim Pr\u00fcfen, ob ",
                           u"\u041e\u0448\u0438\u0431\u043a\u0430 \u043f\u0440\u043e\u0432\u0435\u0440\u043a\u0438 ",
                           u"Erro ao verificar se ") +
                  Quoted(folder) + u" exists");
      return false;
    }
    if (SyncWaitMessage(&thread, c)) {
      File& m = c.message;
      Str name;
      Byte exists = 0;
      if (m.getByte() == SYNC_CHECK_RESULT && SyncReadCheckResult(m, name, exists) && exists &&
          EqualPath(name.data, folder.data)) {
        // A folder without a settings file stands for a world with the reset values, so those are
        // what the client's settings are compared with.
        server.reset();
        known = true;
      }
    }
    if (thread.wantStop()) return false;
  }
  const Game::WorldSettings& mine = WorldEdit.settings;
  // A file that came but can't be read is refused like a mismatch. If the server has neither file
  // nor folder, known stays false and there is nothing to compare: the world is new to it.
  if ((received && !loaded) || (known && server != mine)) {
    SyncMessage(Str(u"Cannot synchronize.\nClient and Server World Settings don't match:\n\nServer Settings:\n") +
                server.asText() + u"\n\nClient Settings:\n" + mine.asText());
    return false;
  }
  if (received) return true;
  if (sendWhenMissing) {
    File f;
    // The settings are written to memory and rewound, because the send reads the file from its
    // current position.
    f.openGrowingMemory(SYNC_BLOCK);
    mine.save(f);
    f.seek(0);
    DateTime now;
    now.setNowUTC();
    if (!SyncSendFile(c, settingsPath, &f, 1, 0, now, 0)) {
      SyncMessage(SyncText(u"Error sending to ", u"B\u0142\u0105d wysy\u0142ania do ", u"Fehler beim Senden an ",
                           u"\u041e\u0448\u0438\u0431\u043a\u0430 \u043e\u0442\u043f\u0440\u0430\u0432\u043a\u0438 \u0432 ",
                           u"Erro ao enviar para ") +
                  Quoted(settingsPath) + u" file");
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- the states

namespace {

// Whether the run hid the world's views: the sync thread flushes and drops the world they
// draw, so the progress screen does not draw them meanwhile.
Bool ViewsHiddenByRun = false;

Bool StartRun(Thread::Func func) {
  WorldEditor& w = WorldEdit;
  {
    // The lock covers the widget changes and is released at the end of this block, before the
    // thread starts.
    SectionHold hold(TheGui.lock);
    ViewsHiddenByRun = false;
    // Notes whether at least one view was visible. If all were hidden already, the shut must not
    // show them.
    for (const Viewport4::View& v : w.views.views) ViewsHiddenByRun = ViewsHiddenByRun || !v.viewport.hidden;
    if (ViewsHiddenByRun) w.views.visible(false);
    w.progressWindow.show();
    w.progressText.set(Str());
    w.progressBar.set(0.0f);
  }
  w.keepSelection();  // the run's flush deselects every object and its reset drops them
  SyncThreadObj.start(func, 0, 0, 0, nullptr, false);
  return true;
}

}  // namespace

Bool SyncStateInit() { return StartRun(SyncThread); }
Bool RestoreStateInit() { return StartRun(SyncRestoreThread); }

void SyncStateShut() {
  // The thread has to be finished first: it works on the same world that is loaded again below.
  SyncThreadObj.shutdown(-1);
  // The run dropped the loaded world: read it again, now from what was received, with the
  // areas around the views, where the objects selected before the run are selected again.
  WorldEdit.loadIfNeeded();
  // Cleared so that the update doesn't take the old rectangle as still loaded. The selection comes
  // after it, as the objects must be back before they can be selected.
  WorldEdit.loadedRectSet = false;
  WorldEdit.updateLoadedRect();
  WorldEdit.restoreSelection();
  SectionHold hold(TheGui.lock);
  WorldEdit.progressWindow.linger();  // the run's last text stays a moment
  if (ViewsHiddenByRun) WorldEdit.views.visible(true);
  ViewsHiddenByRun = false;
}

// Keeps the state alive while the thread runs and leaves it once the thread has ended, whether it
// finished or was stopped.
Bool SyncStateUpdate() {
  if (SyncThreadObj.handle && SyncThreadObj.running) {
    // Escape is only a request. The state stays until the thread notices it and returns, so the
    // world isn't reloaded under a running thread.
    if (TheKeyboard.states[OS::DIK_ESCAPE] & KEY_PUSHED) SyncThreadObj.requestStop();
    // Nothing but the progress changes meanwhile, so the loop rests: 41 ms makes at most about 24
    // updates a second.
    SleepMs(41);
  } else if (SyncReturn) {
    SyncReturn->set(0.5f);
  }
  return true;
}

// Sets up the run before the state changes, because the thread started by the state's init reads
// these globals. The rectangle is copied now, as the run drops the loaded areas; for a run over
// all areas it is left empty.
void StartSync(Bool loadedOnly) {
  SyncReturn = &EditorState;
  SyncAllAreas = !loadedOnly;
  SyncAreaRect = loadedOnly ? WorldEdit.loadedRect : RectI(0, 0, 0, 0);
  SyncState.set(0.5f);
}

// ---------------------------------------------------------------- the restore window

Bool FillRestoreWindow() {
  WorldEditor& w = WorldEdit;
  SyncRestore& r = w.syncRestore;
  Connection& c = w.connection;
  Str root;
  // Asks for the versions of the world's area files and builds the window's records and restore
  // points from the answer. The window is shown only when a valid list came.
  if (!SyncServerRoot(root)) return false;
  const Str folder = root + u"/Area";
  if (c.state != Connection::CONNECTED || !SyncRequestList(c, folder + u"|versions")) return SyncErrorNoData();
  // The main thread waits a bounded time: a server that never answers leaves the window empty.
  Bool got = false;
  // A steady clock, so that setting the system time can't shorten or stretch the wait.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(SyncMainWaitMs);
  while (c.state == Connection::CONNECTED && std::chrono::steady_clock::now() < end)
    if (c.receive(10)) {
      got = true;
      break;
    }
  Str listed;
  Byte present = 0;
  _Memc<SyncListEntry> entries;
  // Tested before the type byte is read, and returns without SyncErrorNoData(), since the refusal
  // has already been shown.
  if (got && ShowRefusal(c.message)) return false;
  // The order of the tests matters: the message is looked at only if one came, and its type byte
  // is read before the list. The name in the reply must match the request, so an answer to
  // something else isn't taken for this one.
  if (!got || c.message.getByte() != SYNC_LIST || !SyncReadList(c.message, listed, present, entries) ||
      !EqualPath(listed.data, (folder + u"|versions").data))
    return SyncErrorNoData();
  // Cleared only now, so a failed request leaves the earlier records in place.
  r.records.clear();
  r.points.clear();
  for (Int i = 0; i < entries.count; i++) {
    const SyncListEntry& e = entries[i];
    VecI2 xy;
    Str name;
    // Entries that aren't files or whose names don't denote an area are passed over.
    if (e.kind != SYNC_KIND_FILE || !SyncAreaName(e.name, xy, name)) continue;
    const Str path = folder + u"/" + name;
    SyncRestoreRecord* rec = nullptr;
    // Versions of one file are gathered under one record, found by its path; the first version
    // seen creates the record.
    for (Int k = 0; k < r.records.count && !rec; k++)
      if (EqualPath(r.records[k].serverPath.data, path.data)) rec = &r.records[k];
    if (!rec) {
      rec = r.records.addNew();
      rec->serverPath = path;
    }
    *rec->versions.addNew() = e.version;
    // Areas stored at the same time share one point: three versions with two different times give
    // two rows in the window.
    Bool seen = false;
    for (Int k = 0; k < r.points.count && !seen; k++) seen = Compare(r.points[k], e.version.versionTime) == 0;
    if (!seen) *r.points.addNew() = e.version.versionTime;
  }
  // Each record's versions and the points newest first.
  for (Int k = 0; k < r.records.count; k++) {
    _Memc<SyncFileVersion>& v = r.records[k].versions;
    // An insertion sort that moves newer versions forward: times 1, 3, 2 become 3, 1, 2 and then
    // 3, 2, 1. Equal times keep the order they came in.
    for (Int i = 1; i < v.count; i++)
      for (Int j = i; j > 0 && Compare(v[j - 1].versionTime, v[j].versionTime) < 0; j--) std::swap(v[j - 1], v[j]);
  }
  for (Int i = 1; i < r.points.count; i++)
    for (Int j = i; j > 0 && Compare(r.points[j - 1], r.points[j]) < 0; j--) std::swap(r.points[j - 1], r.points[j]);
  {
    SectionHold hold(TheGui.lock);
    r.list.setData(r.points);
    r.activate();  // shown in front of the other windows
  }
  return true;
}

namespace {

// Climbs from the focused object through its parents, so a child of the object counts as well.
// Without a focus the answer is false.
Bool MouseOver(const GuiObj* o) {
  for (const GuiObj* m = TheGui.mouseFocus; m; m = m->parent)
    if (m == o) return true;
  return false;
}

}  // namespace

void SyncRestore::start() {
  if (list.cursor < 0) return;
  // The cursor counts visible rows, so it has to be mapped to the data element behind it, and a
  // row without one starts nothing.
  const DateTime* point = static_cast<const DateTime*>(list.visToData(list.cursor));
  if (!point) return;
  hide();
  // Copied by value before the state is set, so the run doesn't depend on the points array, which
  // the next fill clears.
  SyncRestorePoint = *point;
  SyncReturn = &EditorState;
  RestoreState.set(0.5f);
}

void SyncRestore::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  // A double click elsewhere in the window, such as on the button, must not start a restore, hence
  // the test for the list.
  if (TheGui.activeWindow == this && (TheMouse.buttons[0] & KEY_DOUBLE) && MouseOver(&list)) start();
}

}  // namespace Edit
}  // namespace OE
