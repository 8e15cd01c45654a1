#include "server/sync_server.h"

#include <arpa/inet.h>
#include <linux/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/frame_clock.h"
#include "server/sync_session.h"

namespace OE {

const char* const SyncServerUsage =
    "Usage: oe_server --store DIR [options]\n"
    "Keeps every version of a world's files and the merged global packs for the world editor.\n"
    "  --store DIR            the store's folder (created when missing)\n"
    "  --bind ADDR            IPv4 address to listen on (default 127.0.0.1)\n"
    "  --port N               port to listen on (default 17230; 0 takes a free one)\n"
    "  --allow ADDR           serve this client address (repeatable; default 127.0.0.1 only)\n"
    "  --key-mask N           the connection's key mask, 0-255 (default 195)\n"
    "  --max-connections N    connections served at once (default 16); when full, one that greets\n"
    "                         takes the slot of a slow or long-idle one, or is refused\n"
    "  --max-per-address N    connections from one address served at once (default 8); beyond it,\n"
    "                         the same among that address's connections\n"
    "  --max-message BYTES    largest message accepted (default 67108864)\n"
    "  --max-unpacked BYTES   largest raw size of a packed file (default 1073741824)\n"
    "  --idle-timeout S       close a connection without a whole message for S seconds (default 300)\n"
    "  --handshake-timeout S  close a connection whose handshake and first message take longer\n"
    "                         than S seconds (default 5)\n"
    "  --handshake-version N  the version announced in the handshake (default 0; for tests)\n"
    "  --help                 this text\n";

namespace {

std::mutex LogLock;
// The log's rate: lines of the current second and those left out of it.
constexpr int LOG_LINES_PER_SECOND = 100;
UInt LogWindow = 0;
int LogLines = 0;
long LogLeftOut = 0;

Bool ParseNumber(const char* text, ULong most, ULong& value) {
  if (!text || !*text) return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(text, &end, 10);
  if (errno || *end || text[0] == '-' || v > most) return false;
  value = v;
  return true;
}

Bool ParseAddress(const std::string& text, UInt& address) {
  in_addr a{};
  if (inet_pton(AF_INET, text.c_str(), &a) != 1) return false;
  address = a.s_addr;
  return true;
}

std::string AddressText(const SockAddr& a) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr in{};
  in.s_addr = a.address;
  inet_ntop(AF_INET, &in, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(a.port));
}

}  // namespace

void ServerLog(const std::string& line, Bool always) {
  std::lock_guard<std::mutex> l(LogLock);
  const UInt now = Clock.milliseconds();
  if (now - LogWindow >= 1000) {
    if (LogLeftOut)
      std::fprintf(stderr, "oe_server: %ld lines left out (more than %d a second)\n", LogLeftOut, LOG_LINES_PER_SECOND);
    LogWindow = now;
    LogLines = 0;
    LogLeftOut = 0;
  }
  if (!line.empty()) {
    if (always || LogLines < LOG_LINES_PER_SECOND) {
      std::fprintf(stderr, "oe_server: %s\n", line.c_str());
      LogLines++;
    } else {
      LogLeftOut++;
    }
  }
  std::fflush(stderr);
}

Bool ParseServerArguments(int argc, const char* const* argv, SyncServerSettings& s, std::string& error, Bool& help) {
  help = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      help = true;
      return true;
    }
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) {
      error = "missing value after " + a;
      return false;
    }
    i++;
    ULong n = 0;
    UInt address;
    if (a == "--store") {
      s.store = v;
    } else if (a == "--bind") {
      if (!ParseAddress(v, address)) return error = std::string("not an IPv4 address: ") + v, false;
      s.bind = v;
    } else if (a == "--allow") {
      if (!ParseAddress(v, address)) return error = std::string("not an IPv4 address: ") + v, false;
      s.allow.push_back(v);
    } else if (a == "--port") {
      if (!ParseNumber(v, 65535, n)) return error = std::string("bad port: ") + v, false;
      s.port = Int(n);
    } else if (a == "--key-mask") {
      if (!ParseNumber(v, 255, n)) return error = std::string("bad key mask: ") + v, false;
      s.keyMask = Byte(n);
    } else if (a == "--max-connections") {
      if (!ParseNumber(v, 4096, n) || n == 0) return error = std::string("bad connection count: ") + v, false;
      s.maxConnections = Int(n);
    } else if (a == "--max-per-address") {
      if (!ParseNumber(v, 4096, n) || n == 0) return error = std::string("bad connection count: ") + v, false;
      s.maxPerAddress = Int(n);
    } else if (a == "--handshake-timeout") {
      if (!ParseNumber(v, 3600, n) || n == 0) return error = std::string("bad time-out: ") + v, false;
      s.handshakeSeconds = Int(n);
    } else if (a == "--max-message") {
      if (!ParseNumber(v, 0x7FFFFFFE, n) || n < 1024) return error = std::string("bad message size: ") + v, false;
      s.maxMessage = Int(n);
    } else if (a == "--max-unpacked") {
      if (!ParseNumber(v, 0xFFFFFFFFull, n)) return error = std::string("bad unpacked size: ") + v, false;
      s.maxUnpacked = n;
    } else if (a == "--idle-timeout") {
      if (!ParseNumber(v, 86400, n) || n == 0) return error = std::string("bad time-out: ") + v, false;
      s.idleSeconds = Int(n);
    } else if (a == "--handshake-version") {
      if (!ParseNumber(v, 0xFFFFFFFFull, n)) return error = std::string("bad version: ") + v, false;
      s.handshakeVersion = UInt(n);
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  if (s.store.empty()) {
    error = "--store DIR is required";
    return false;
  }
  return true;
}

Bool SyncServer::start(const SyncServerSettings& given, std::string& error) {
  settings = given;
  if (!store.open(settings.store, error)) return false;
  allowed.clear();
  std::vector<std::string> allow = settings.allow;
  if (allow.empty()) allow.push_back("127.0.0.1");
  for (const std::string& a : allow) {
    UInt address;
    if (!ParseAddress(a, address)) return error = "not an IPv4 address: " + a, false;
    allowed.push_back(address);
  }
  UInt bindAddress;
  if (!ParseAddress(settings.bind, bindAddress)) return error = "not an IPv4 address: " + settings.bind, false;
  ConnectionKeyMask = settings.keyMask;
  ConnectionMaxMessage = settings.maxMessage;
  SockAddr at;
  at.set(NarrowStr(settings.bind.c_str()), settings.port);
  if (!listener.create() || !listener.bind(at) || !listener.listen(64) || !listener.block(false)) {
    listener.del();
    error = "cannot listen on " + settings.bind + ":" + std::to_string(settings.port) + " (" + std::strerror(errno) + ")";
    return false;
  }
  ServerLog("store " + store.root);
  if (Int swept = store.sweepTemporaries())
    ServerLog("removed " + std::to_string(swept) + " temporary files of interrupted writes");
  ServerLog("listening on " + settings.bind + ":" + std::to_string(port()), true);
  return true;
}

Int SyncServer::port() const {
  SockAddr a;
  return listener.localAddress(a) ? Int(ntohs(a.port)) : 0;
}

Int SyncServer::active() {
  std::lock_guard<std::mutex> l(sessionsLock);
  Int n = 0;
  for (auto& s : sessions) n += s->done || s->evicted ? 0 : 1;
  return n;
}

namespace {

// Connections still greeting that one slot may have waiting: per address beyond its share, and
// in all beyond the server's.
constexpr Int GREETING_PER_SLOT = 8;
// The time a connection that sent its handshake is given to greet before a newcomer may take
// its place.
constexpr UInt GREETING_GRACE_MS = 1000;
// The progress floor of a transfer the server waits on: over the last PROGRESS_WINDOWS seconds
// of waiting on its peer it must move PROGRESS_FLOOR bytes a second; one below it in the last
// SLOW_WINDOWS seconds may be closed to make room. Seconds of waiting, not of the clock: the
// bytes the sockets' buffers take at once count in their second only.
constexpr UInt PROGRESS_FLOOR = 65536;
constexpr Int PROGRESS_WINDOWS = 10;
constexpr Int SLOW_WINDOWS = 2;

// A reply leaving or a message arriving, measured over the time the server waits on its peer.
struct Progress {
  UInt waited = 0;  // ms of waiting in the current second
  UInt from = 0;    // the transfer's byte count when it began (wraps)
  ULong moved[PROGRESS_WINDOWS] = {};
  Int seconds = 0;  // seconds of waiting measured, at most PROGRESS_WINDOWS
  Int slowSeconds = 0;  // the last seconds in a row below the floor

  void reset(UInt offset) {
    *this = Progress();
    from = offset;
  }
  // Adds ms of waiting at the byte count offset; false when the last PROGRESS_WINDOWS seconds
  // of waiting stayed below the floor. slow: the last SLOW_WINDOWS seconds did.
  Bool step(UInt ms, UInt offset, Bool& slow) {
    waited += ms;
    if (waited >= 1000) {
      const ULong bytes = UInt(offset - from);
      from = offset;
      for (Int i = PROGRESS_WINDOWS - 1; i > 0; i--) moved[i] = moved[i - 1];
      moved[0] = bytes;
      seconds = seconds < PROGRESS_WINDOWS ? seconds + 1 : seconds;
      slowSeconds = bytes * 1000 < ULong(PROGRESS_FLOOR) * waited ? slowSeconds + 1 : 0;
      waited = 0;
    }
    slow = slowSeconds >= SLOW_WINDOWS;
    if (seconds < PROGRESS_WINDOWS) return true;
    ULong total = 0;
    for (ULong m : moved) total += m;
    return total >= ULong(PROGRESS_FLOOR) * PROGRESS_WINDOWS;
  }
};

const std::string TOO_SLOW = "below " + std::to_string(PROGRESS_FLOOR / 1024) + " KiB a second over " +
                             std::to_string(PROGRESS_WINDOWS) + " s of waiting";

}  // namespace

Bool PeerHasSent(int socket) {
  tcp_info info{};
  socklen_t size = sizeof info;
  if (getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
      size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received)
    return info.tcpi_bytes_received > 0;
  int waiting = 0;  // a kernel without the count: what is still waiting
  return ioctl(socket, FIONREAD, &waiting) == 0 && waiting > 0;
}

Bool SyncServer::roomToGreet(UInt address) {
  Int total = 0, same = 0;
  for (auto& s : sessions)
    if (!s->done && !s->evicted && !s->greeted) {
      total++;
      same += s->address == address ? 1 : 0;
    }
  const Bool mine = same >= GREETING_PER_SLOT * settings.maxPerAddress;
  if (!mine && total < GREETING_PER_SLOT * settings.maxConnections) return true;
  // One whose peer has sent nothing goes first, the oldest of them (what the socket received
  // counts, read or not: its thread may have read a handshake and not yet marked it); else the
  // oldest of the others once it has had GREETING_GRACE_MS to greet; else the newcomer, which
  // has sent nothing yet, is closed.
  Session* victim = nullptr;
  std::pair<Bool, UInt> victimRank;
  const UInt now = Clock.milliseconds();
  for (auto& s : sessions) {
    if (s->done || s->evicted || s->greeted || (mine && s->address != address)) continue;
    const Bool sent = s->handshaken || PeerHasSent(s->socket);
    if (sent && now - s->started < GREETING_GRACE_MS) continue;
    const std::pair<Bool, UInt> rank(sent, ~(now - s->started));
    if (!victim || rank < victimRank) victim = s.get(), victimRank = rank;
  }
  if (!victim) return false;
  victim->evicted = true;
  ServerLog(victim->peer + ": closed, not yet greeted " +
            (victim->handshaken ? std::string("after its handshake") : std::string("nor through its handshake")) +
            " in " + std::to_string(now - victim->started) + " ms, to make room for a new connection");
  return true;
}

Bool SyncServer::claimSlot(Session& me, std::string& why) {
  std::lock_guard<std::mutex> l(sessionsLock);
  Int total = 0, same = 0;
  for (auto& s : sessions)
    if (s.get() != &me && !s->done && !s->evicted && s->greeted) {
      total++;
      same += s->address == me.address ? 1 : 0;
    }
  const Bool mine = same >= settings.maxPerAddress;
  if (mine || total >= settings.maxConnections) {
    // A transfer below the progress floor goes first, then the longest idle of those idle a
    // tenth of the idle time; one whose message is arriving or whose reply is leaving stays.
    const UInt now = Clock.milliseconds(), idleMs = UInt(settings.idleSeconds) * 100u;
    Session* victim = nullptr;
    auto rank = [&](Session* s) { return std::pair<Bool, UInt>(s->slow, now - s->last); };
    for (auto& s : sessions) {
      if (s.get() == &me || s->done || s->evicted || !s->greeted || (mine && s->address != me.address)) continue;
      if (!s->slow && (s->busy || s->arriving || now - s->last < idleMs)) continue;
      if (!victim || rank(s.get()) > rank(victim)) victim = s.get();
    }
    const std::string full = mine ? std::to_string(settings.maxPerAddress) + " connections from its address"
                                  : std::to_string(settings.maxConnections) + " connections";
    if (!victim) {
      why = "the server is full (" + full + ", none idle for " + std::to_string(idleMs / 1000) +
            " s nor slow); try again later";
      return false;
    }
    victim->evicted = true;
    ServerLog(victim->peer + ": closed, " +
              (victim->slow ? "its transfer below " + std::to_string(PROGRESS_FLOOR / 1024) + " KiB a second for " +
                                  std::to_string(SLOW_WINDOWS) + " s of waiting"
                            : "idle for " + std::to_string((now - victim->last) / 1000) + " s") +
              ", to make room (" + full + ")");
  }
  me.greeted = true;
  return true;
}

void SyncServer::run(const volatile int* stopRequested) {
  while (!stopping && !(stopRequested && *stopRequested)) {
    if (listener.waitReadable(100)) acceptOne();
    reap(false);
    ServerLog("");  // tells the lines left out once their second is over
  }
  stopping = true;
  reap(true);
  listener.del();
  ServerLog("stopped", true);
}

void SyncServer::acceptOne() {
  Socket peer;
  SockAddr from;
  if (!listener.accept(peer, &from)) return;
  std::string who = AddressText(from);
  Bool allow = false;
  for (UInt a : allowed) allow |= a == from.address;
  if (!allow) {
    ServerLog(who + ": refused, not on the allow-list");
    return;  // peer closes
  }
  {
    // A new peer holds no slot until its first whole message: it only makes room among the
    // connections still greeting.
    std::lock_guard<std::mutex> l(sessionsLock);
    if (!roomToGreet(from.address)) {
      ServerLog(who + ": refused, its address's connections still greeting are all within their first second");
      return;
    }
  }
  auto s = std::make_unique<Session>();
  s->peer = who;
  s->address = from.address;
  s->started = Clock.milliseconds();
  s->last = s->started;
  s->socket = peer.handle;
  s->connection.handshakeVersion = settings.handshakeVersion;
  if (!s->connection.start(peer, from)) {
    ServerLog(who + ": handshake could not be sent");
    return;
  }
  Session* raw = s.get();
  std::lock_guard<std::mutex> l(sessionsLock);
  sessions.push_back(std::move(s));
  raw->thread = std::thread([this, raw] { serve(*raw); });
}

void SyncServer::reap(Bool all) {
  std::vector<std::unique_ptr<Session>> ended;
  {
    std::lock_guard<std::mutex> l(sessionsLock);
    for (size_t i = 0; i < sessions.size();) {
      if (all || sessions[i]->done) {
        ended.push_back(std::move(sessions[i]));
        sessions.erase(sessions.begin() + Long(i));
      } else {
        i++;
      }
    }
  }
  for (auto& s : ended)
    if (s->thread.joinable()) s->thread.join();
}

void SyncServer::serve(Session& s) {
  Connection& c = s.connection;
  SyncSessionLimits limits;
  limits.maxUnpacked = settings.maxUnpacked;
  limits.maxReply = ULong(settings.maxMessage);
  const UInt started = s.started;
  const UInt idleMs = UInt(settings.idleSeconds) * 1000u, handshakeMs = UInt(settings.handshakeSeconds) * 1000u;
  Bool connected = false;
  SyncSessionState state;
  // A reply must keep to the progress floor while it waits on the peer; it ends at once when
  // the connection is closed to make room or the server stops.
  Progress sending, arriving;
  Bool tooSlow = false;
  c.sendWait = [&](UInt ms) {
    if (s.evicted || stopping) return false;
    Bool slow = false;
    if (!sending.step(ms, c.sendOffset, slow)) return !(tooSlow = true);
    s.slow = slow;
    return true;
  };
  arriving.reset(c.receiveOffset);
  UInt looked = Clock.milliseconds();
  while (!stopping) {
    if (s.evicted) break;  // logged by the eviction
    const Bool whole = c.receive(100);
    const UInt now = Clock.milliseconds(), waited = now - looked;
    looked = now;
    if (whole) {
      s.arriving = false;
      s.slow = false;
      std::string why;
      if (!s.greeted && !claimSlot(s, why)) {
        ServerLog(s.peer + ": refused, " + why + "; closed");
        Edit::SyncSendRefusal(c, why.data(), Int(why.size()));
        break;
      }
      s.busy = true;
      sending.reset(c.sendOffset);
      Bool ok = true;
      const Bool answered = settings.testHook && settings.testHook(c);
      if (settings.testHook) c.message.seek(0);
      if (!answered) ok = HandleSyncMessage(c, store, limits, state, why);
      s.last = Clock.milliseconds();  // idle time counts from the end of the last whole message
      s.busy = false;
      s.slow = false;
      if (tooSlow) why = "its reply went " + TOO_SLOW;
      if (!ok || tooSlow) {
        if (!s.evicted) ServerLog(s.peer + ": " + why + "; closed");
        break;
      }
      if (!why.empty()) ServerLog(s.peer + ": " + why);
      arriving.reset(c.receiveOffset);
      looked = Clock.milliseconds();
      continue;
    }
    // A message that has begun must keep to the progress floor too.
    if (c.receiving()) {
      s.arriving = true;
      Bool slow = false;
      if (!arriving.step(waited, c.receiveOffset, slow)) {
        ServerLog(s.peer + ": its message went " + TOO_SLOW + "; closed");
        break;
      }
      s.slow = slow;
    } else {
      s.arriving = false;
      s.slow = false;
      arriving.reset(c.receiveOffset);
    }
    if (c.state == Connection::CONNECTED && !connected) {
      connected = true;
      s.handshaken = true;
      ServerLog(s.peer + ": connected");
    }
    if (c.state == Connection::VERSION_CONFLICT) {
      ServerLog(s.peer + ": another connection version; closed");
      break;
    }
    if (c.state == Connection::CLOSED) {
      ServerLog(s.peer + (connected ? ": closed" : ": closed before the handshake"));
      break;
    }
    if (!s.greeted && now - started > handshakeMs) {
      ServerLog(s.peer + (connected ? ": no message within " : ": no handshake within ") +
                std::to_string(settings.handshakeSeconds) + " s; closed");
      break;
    }
    if (now - s.last > idleMs) {
      ServerLog(s.peer + ": idle; closed");
      break;
    }
  }
  c.sendWait = [](UInt ms) { return ms == 0; };  // the close notice goes only when it need not wait
  c.del();
  c.sendWait = nullptr;
  s.done = true;
}

}  // namespace OE
