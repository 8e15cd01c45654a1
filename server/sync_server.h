#pragma once
// The synchronisation server: accepts message connections, one thread each, and answers the
// world editor's and the data browser's requests from the store.
//
// Peers are not authenticated and the connection's cipher is obfuscation only (both key halves
// travel in the clear): the server binds to loopback by default and serves only the addresses
// on its allow-list.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/connection.h"
#include "engine/app/socket.h"
#include "server/sync_store.h"

namespace OE {

constexpr Int SYNC_SERVER_PORT = 17230;

struct SyncServerSettings {
  std::string store;                     // the store's root folder
  std::string bind = "127.0.0.1";        // address to listen on
  Int port = SYNC_SERVER_PORT;           // 0: any free port (printed at start)
  std::vector<std::string> allow;        // client addresses served; empty: loopback only
  Byte keyMask = CONNECTION_KEY_MASK_DEFAULT;
  Int maxConnections = 16;               // connections served at once
  Int maxPerAddress = 8;                 // connections from one peer address at once
  Int maxMessage = 64 << 20;             // largest message accepted, bytes
  ULong maxUnpacked = 1ull << 30;        // largest raw size a packed file may announce, bytes
  Int idleSeconds = 300;                 // a connection without a whole message for this long closes
  Int handshakeSeconds = 5;              // a peer's handshake and first message must arrive within this
  UInt handshakeVersion = 0;             // announced in our handshake (tests answer another)
  // Test mode (in-process only): sees every request first, the message at its command byte;
  // true when it answered (or dropped) the request itself, false to let the store answer.
  std::function<Bool(Connection& connection)> testHook;
};

// Reads the command line (program name first). False with a message in error for a bad one;
// help set when --help asked for the usage text.
Bool ParseServerArguments(int argc, const char* const* argv, SyncServerSettings& settings, std::string& error,
                          Bool& help);
extern const char* const SyncServerUsage;

// One line to standard error, prefixed with "oe_server: ": at most 100 lines a second unless
// always (the start and the end); the count of lines left out follows once their second is
// over. An empty line only writes that count when it is due.
void ServerLog(const std::string& line, Bool always = false);

// Whether the peer of a connected socket has sent any byte, already read or still waiting.
Bool PeerHasSent(int socket);

struct SyncServer {
  SyncServerSettings settings;
  SyncStore store;
  Socket listener;
  std::atomic<Bool> stopping{false};

  // Opens the store and starts listening; false with a message in error.
  Bool start(const SyncServerSettings& settings, std::string& error);
  // The port listened on.
  Int port() const;
  // Accepts and serves until stop() (or stopRequested becomes set), then closes every
  // connection and waits for their threads.
  void run(const volatile int* stopRequested = nullptr);
  void stop() { stopping = true; }

  // Connections being served now.
  Int active();

 private:
  struct Session {
    Connection connection;
    std::thread thread;
    std::atomic<Bool> done{false};
    std::atomic<Bool> handshaken{false};  // the peer's handshake came
    std::atomic<Bool> greeted{false};     // its first whole message came and it holds a slot
    std::atomic<Bool> busy{false};        // answering a request (its reply may be leaving)
    std::atomic<Bool> arriving{false};    // a message of it is arriving
    std::atomic<Bool> slow{false};        // its reply or arriving message is below the progress floor
    std::atomic<Bool> evicted{false};     // to close at its next look, making room for another peer
    std::atomic<UInt> last{0};            // Clock milliseconds of the connection or its last whole message
    UInt started = 0;                     // Clock milliseconds of the connection
    int socket = -1;                      // its descriptor, to see whether bytes wait unread
    std::string peer;
    UInt address = 0;
  };
  std::mutex sessionsLock;
  std::vector<std::unique_ptr<Session>> sessions;
  std::vector<UInt> allowed;  // network byte order

  void acceptOne();
  // Under sessionsLock: makes room among the connections still greeting for a new one of that
  // address, closing one of that address (or, when all are full, of any): one that has sent
  // nothing, else the oldest once it had a second to greet. False when none may go.
  Bool roomToGreet(UInt address);
  // Gives a connection whose first whole message came a slot, closing for it a greeted one of
  // its address (beyond the address's share) or of any: one whose transfer went below the
  // progress floor, else the one idle longest once idle a tenth of the idle time. False, with
  // why, when none may go.
  Bool claimSlot(Session& s, std::string& why);
  void reap(Bool all);
  void serve(Session& s);
};

}  // namespace OE
