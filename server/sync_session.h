#pragma once
// One client's requests: read from its connection's received message and answered on it.

#include <string>

#include "engine/app/connection.h"
#include "server/sync_store.h"

namespace OE {

using Edit::SYNC_MAX_SET_NAMES;  // entry names of one get file set request

struct SyncSessionLimits {
  ULong maxUnpacked = 1ull << 30;  // largest raw size a packed file may announce
  ULong maxReply = 64 << 20;       // largest reply built (the same bound as a received message)
};

// What a session keeps between requests: why uploads or file sets it took could not be
// stored. Neither has a reply, so the client learns of it at its next request, which is refused
// with the reason.
struct SyncSessionState {
  std::string untold;  // the first failure since the client was last told
  Int untoldCount = 0;
};

// Answers the message in the connection's received-message File. False when the client is to
// be refused (an unknown command, a damaged message, an unsafe path, another protocol, a reply
// that cannot be sent, or a request that follows a failed store): the caller closes the
// connection; why tells the log. The reason of a refusal is sent to the client first, in place
// of the reply (SyncSendRefusal), unless a reply was under way. An upload or file set that
// cannot be stored (a full disk, a name too long for the store) returns true with why telling
// the log and the failure kept in state for the client's next request.
Bool HandleSyncMessage(Connection& connection, SyncStore& store, const SyncSessionLimits& limits,
                       SyncSessionState& state, std::string& why);

// The history marker: a list request for a folder followed by it lists every stored version.
extern const char16_t* const SYNC_HISTORY_MARKER;

}  // namespace OE
