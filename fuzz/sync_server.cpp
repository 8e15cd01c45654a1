// The server's command reader: one client message handed to the request handler with a store
// of its own under $OE_FUZZ_TMP or /tmp (emptied now and then). Replies go to a closed connection.
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <string>

#include "engine/app/connection.h"
#include "fuzz/support/target.h"
#include "server/sync_session.h"
#include "server/sync_store.h"

namespace {

OE::SyncStore& Store() {
  static std::string root = std::string(getenv("OE_FUZZ_TMP") ? getenv("OE_FUZZ_TMP") : "/tmp") + "/oe-fuzz-sync-" +
                            std::to_string(getpid());
  static OE::SyncStore* store = nullptr;
  static int uses = 0;
  if (!store || ++uses % 2000 == 0) {
    delete store;
    std::error_code e;
    std::filesystem::remove_all(root, e);
    store = new OE::SyncStore;
    std::string error;
    store->open(root, error);
  }
  return *store;
}

}  // namespace

FUZZ_TARGET(data, size) {
  OE::Connection c;
  c.message.openMemory(data, OE::Int(size));
  OE::SyncSessionLimits limits;
  limits.maxUnpacked = 1 << 20;
  OE::SyncSessionState state;
  std::string why;
  OE::HandleSyncMessage(c, Store(), limits, state, why);
}
