// The data browser's server link: the first link connects to the server address the editor
// keeps (the one typed into the world editor's connect window), with the same handshake wait
// and hello as the connect window; its thread reads the list replies for the current folder
// into the server list, after which the comparison colours both lists.

#include "editor/assets/data_browser.h"
#include "editor/frame/editor_calls.h"
#include "editor/sync/sync_message.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/sort.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

namespace {

Int CompareServerNames(const void* a, const void* b) {
  return Compare(static_cast<const DataBrowserClass::File*>(a)->name.data,
                 static_cast<const DataBrowserClass::File*>(b)->name.data, false);
}

}  // namespace

Bool DataBrowserClass::connectLink() {
  ServerLink& l = links[0];
  if (l.connection.state == Connection::CONNECTED && l.thread.handle && l.thread.running) return true;
  const Str address = SyncServerAddress;
  // A failed address is not tried on every folder change; a new one is.
  if (!address.length || (l.triedAddress.length && Equal(l.triedAddress.data, address.data, true))) return false;
  l.thread.shutdown(-1);
  l.connection.del();
  l.triedAddress = address;
  l.owner = this;
  SockAddr addr;
  if (!Contains(address.data, u":") || !addr.fromText(address) || !l.connection.connect(addr)) return false;
  while (l.connection.state == Connection::HANDSHAKE_SENT && l.connection.timeSinceHandshake() <= 5000) l.connection.receive(1);
  if (l.connection.state != Connection::CONNECTED || !SyncSendHello(l.connection, SYNC_PROTOCOL) ||
      !l.thread.start(LinkStep, 0, 0, 0, &l, false)) {
    l.connection.del();
    return false;
  }
  l.triedAddress.clear();  // connected: a later loss may reconnect
  return true;
}

Bool DataBrowserClass::LinkStep(Thread& thread) {
  ServerLink& l = *static_cast<ServerLink*>(thread.user);
  // The reply is copied out under the link's lock and read after it: the main thread may hold
  // the GUI lock while it waits for the link's lock to send.
  OE::File reply;
  {
    SectionHold hold(l.lock);
    if (l.connection.state != Connection::CONNECTED) return false;
    if (!l.connection.receive(10)) return true;
    reply.openGrowingMemory(SYNC_BLOCK);
    if (!l.connection.message.copyTo(reply) || !reply.seek(0)) return true;
  }
  l.owner->takeServerList(reply);
  return true;
}

void DataBrowserClass::takeServerList(OE::File& message) {
  if (message.getByte() != SYNC_LIST) return;
  Str listed;
  Byte present = 0;
  _Memc<SyncListEntry> entries;
  if (!SyncReadList(message, listed, present, entries)) return;
  SectionHold gui(TheGui.lock);
  SectionHold listsHold(listsLock);
  // A reply for a folder that is no longer current is dropped.
  if (!inDataFolder() || !EqualPath(listed.data, SkipStartPath(folder, GetDataFolder()).data)) return;
  Memb<File>& server = files[LIST_SERVER];
  server.clear();
  for (Int i = 0; i < entries.count; i++) {
    const SyncListEntry& e = entries[i];
    if ((e.kind != SYNC_KIND_FOLDER && e.kind != SYNC_KIND_FILE) || !SyncSafeName(e.name)) continue;
    File& f = *server.addNew();
    f.type = e.kind == SYNC_KIND_FOLDER ? BROWSER_FOLDER : BROWSER_FILE;
    f.name = e.name;
    f.folder = folder;
    f.on_disk = 1;
    f.time = e.version.modified;
    f.time_local = f.time;
    f.time_local.toLocal();
    f.setup();
  }
  Sort(server, CompareServerNames);
  serverListReceived = 1;
  compare();
  setListData(lists[LIST_SERVER], server, true);
}

}  // namespace Edit
}  // namespace OE
