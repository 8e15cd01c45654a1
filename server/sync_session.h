#pragma once
// One client's requests: read from its connection's received message and answered on it.

#include <string>

#include "engine/app/connection.h"
#include "server/sync_store.h"

namespace OE {

constexpr UInt SYNC_MAX_SET_NAMES = 65536;  // entry names of one get file set request

struct SyncSessionLimits {
  ULong maxUnpacked = 1ull << 30;  // largest raw size a packed file may announce
  ULong maxReply = 64 << 20;       // largest reply built (the same bound as a received message)
};

// Answers the message in the connection's received-message File. False when the client is to
// be refused (an unknown command, a damaged message, an unsafe path, another protocol, a store
// that cannot be written): the caller closes the connection; why tells the log.
Bool HandleSyncMessage(Connection& connection, SyncStore& store, const SyncSessionLimits& limits,
                       std::string& why);

// The history marker: a list request for a folder followed by it lists every stored version.
extern const char16_t* const SYNC_HISTORY_MARKER;

}  // namespace OE
