#include "server/sync_server.h"

#include <arpa/inet.h>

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
    "  --max-connections N    connections served at once (default 16); when full, the longest-idle\n"
    "                         one is closed for a new peer\n"
    "  --max-per-address N    connections from one address at once (default 8); beyond it, that\n"
    "                         address's longest-idle one is closed for the new one\n"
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

Bool SyncServer::evictLongestIdle(const UInt* address, const std::string& why) {
  // Under sessionsLock. A connection that has not yet sent a whole message goes first (the
  // oldest of them), then the one whose last message is oldest; one answering a request stays.
  Session* victim = nullptr;
  const UInt now = Clock.milliseconds();
  auto rank = [&](Session* s) { return std::pair<Bool, UInt>(!s->greeted, now - s->last); };
  for (auto& s : sessions) {
    if (s->done || s->evicted || s->busy || (address && s->address != *address)) continue;
    if (!victim || rank(s.get()) > rank(victim)) victim = s.get();
  }
  if (!victim) return false;
  victim->evicted = true;
  const std::string state =
      victim->greeted ? "idle for " + std::to_string((now - victim->last) / 1000) + " s" : "not yet greeted";
  ServerLog(victim->peer + ": closed, " + state + ", to make room (" + why + ")");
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
    // Room for the new peer: beyond its address's share, its address's longest-idle connection
    // goes; when the server is full, the longest-idle connection of all.
    std::lock_guard<std::mutex> l(sessionsLock);
    Int total = 0, same = 0;
    for (auto& s : sessions)
      if (!s->done && !s->evicted) {
        total++;
        same += s->address == from.address ? 1 : 0;
      }
    const std::string perAddress = std::to_string(settings.maxPerAddress) + " connections from ";
    const std::string address = who.substr(0, who.rfind(':'));
    if (same >= settings.maxPerAddress && !evictLongestIdle(&from.address, perAddress + address)) {
      ServerLog(who + ": refused, " + perAddress + "its address, all busy");
      return;
    }
    if (same < settings.maxPerAddress && total >= settings.maxConnections &&
        !evictLongestIdle(nullptr, std::to_string(settings.maxConnections) + " connections")) {
      ServerLog(who + ": refused, " + std::to_string(settings.maxConnections) + " connections already, all busy");
      return;
    }
  }
  auto s = std::make_unique<Session>();
  s->peer = who;
  s->address = from.address;
  s->last = Clock.milliseconds();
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
  const UInt started = Clock.milliseconds();
  const UInt idleMs = UInt(settings.idleSeconds) * 1000u, handshakeMs = UInt(settings.handshakeSeconds) * 1000u;
  Bool connected = false;
  SyncSessionState state;
  while (!stopping) {
    if (s.evicted) break;  // logged by the eviction
    if (c.receive(100)) {
      s.busy = true;
      s.greeted = true;
      std::string why;
      Bool ok = true;
      const Bool answered = settings.testHook && settings.testHook(c);
      if (settings.testHook) c.message.seek(0);
      if (!answered) ok = HandleSyncMessage(c, store, limits, state, why);
      s.last = Clock.milliseconds();  // idle time counts from the end of the last whole message
      s.busy = false;
      if (!ok) {
        ServerLog(s.peer + ": " + why + "; closed");
        break;
      }
      if (!why.empty()) ServerLog(s.peer + ": " + why);
      continue;
    }
    if (c.state == Connection::CONNECTED && !connected) {
      connected = true;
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
    const UInt now = Clock.milliseconds();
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
  c.del();
  s.done = true;
}

}  // namespace OE
