#include "engine/app/connection.h"

#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "loopback.h"
#include "tests/support/connection_pair.h"
#include "tests/support/cpu_time.h"

using namespace OE;
using Bytes = std::vector<Byte>;

// Every send() on one watched descriptor is recorded (bytes asked, bytes taken), so
// that tests see how the connection cuts its writes.
namespace {
std::atomic<int> WatchedFd{-1};
std::mutex SendsLock;
std::vector<std::pair<long, long>> Sends;

std::vector<std::pair<long, long>> TakeSends() {
  std::lock_guard<std::mutex> l(SendsLock);
  auto r = Sends;
  Sends.clear();
  return r;
}
}  // namespace

extern "C" ssize_t send(int fd, const void* data, size_t n, int flags) {
  using Fn = ssize_t (*)(int, const void*, size_t, int);
  static Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "send"));
  ssize_t r = real(fd, data, n, flags);
  if (fd == WatchedFd.load()) {
    std::lock_guard<std::mutex> l(SendsLock);
    Sends.emplace_back(long(n), long(r));
  }
  return r;
}

namespace {

Bytes Pattern(int n, int seed = 0) {
  Bytes b(static_cast<size_t>(n));
  for (int i = 0; i < n; i++) b[size_t(i)] = Byte((i * 7 + seed + (i >> 8)) & 0xFF);
  return b;
}

Bytes Text(const char* t) { return Bytes(t, t + std::strlen(t)); }

Bytes VarUInt(UInt v) {
  Bytes b;
  while (v >= 0x80) {
    b.push_back(Byte(v | 0x80));
    v >>= 7;
  }
  b.push_back(Byte(v));
  return b;
}

Bytes Packet(Byte type, const Bytes& payload) {
  Bytes p = VarUInt(UInt(payload.size() + 1));
  p.push_back(type);
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

Bytes U32(UInt v) { return {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}; }

Bytes Handshake(UInt version, int keyBytes = 32, const char* magic = "OENC") {
  Bytes p = Text(magic);
  Bytes v = U32(version);
  p.insert(p.end(), v.begin(), v.end());
  for (int i = 0; i < keyBytes; i++) p.push_back(Byte(i * 37 + 11));
  return Packet(Connection::PACKET_HANDSHAKE, p);
}

// A memory file holding bytes, at position 0.
struct Source {
  File f;
  explicit Source(const Bytes& b) {
    f.openGrowingMemory(4096, nullptr);
    f.put(b.data(), Int(b.size()));
    f.seek(0);
  }
};

Bytes Contents(File& f) {
  Bytes b(static_cast<size_t>(f.size));
  f.seek(0);
  f.get(b.data(), Int(b.size()));
  f.seek(0);
  return b;
}

// The server end, in the test's own code: raw sockets and its own cipher.
struct Peer {
  Listener listener;
  int fd = -1;
  Bytes handshake;  // what the connection sent first
  Secure cipher;
  UInt toConn = 0, fromConn = 0;  // cipher positions per direction

  explicit Peer(int rcvbuf = 0) : listener(rcvbuf) {}
  ~Peer() {
    if (fd >= 0) ::close(fd);
  }

  // Connects c to this peer and reads its handshake.
  bool accept(Connection& c) {
    if (!c.connect(listener.address())) return false;
    fd = listener.accept();
    handshake.assign(42, 0);
    return fd >= 0 && ReadExactly(fd, handshake.data(), 42) == 42;
  }

  // Answers with the handshake and takes the key both ends derive.
  void answer() {
    Bytes hs = Handshake(0);
    raw(hs);
    Byte key[32];
    for (int i = 0; i < 32; i++) key[i] = handshake[size_t(10 + i)] ^ hs[size_t(10 + i)] ^ ConnectionKeyMask;
    cipher.setKey(key);
  }

  // Both steps, and the connection takes the answer.
  bool connected(Connection& c) {
    if (!accept(c)) return false;
    answer();
    return !c.receive(2000) && c.state == Connection::CONNECTED;
  }

  void raw(const Bytes& b) { ASSERT_TRUE(WriteAll(fd, b.data(), int(b.size()))); }

  void enciphered(Bytes b) {
    cipher.encrypt(b.data(), b.data(), Int(b.size()), Int(toConn));
    toConn += UInt(b.size());
    raw(b);
  }

  void packet(Byte type, const Bytes& payload = {}) { enciphered(Packet(type, payload)); }

  Bytes read(int n) {
    Bytes b(static_cast<size_t>(n));
    int got = ReadExactly(fd, b.data(), n);
    b.resize(size_t(got));
    cipher.decrypt(b.data(), b.data(), Int(b.size()), Int(fromConn));
    fromConn += UInt(got);
    return b;
  }

  // True when the connection closed its end (after anything still unread).
  bool sawEnd() {
    Byte b;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 2000) == 1 && ::recv(fd, &b, 1, 0) == 0;
  }
};

// Calls receive until a message completes; false when the connection closes or
// nothing completes within the given number of calls.
bool ReceiveMessage(Connection& c, int calls = 500) {
  for (int i = 0; i < calls; i++) {
    if (c.receive(20)) return true;
    if (c.state != Connection::CONNECTED) return false;
  }
  return false;
}

void ExpectClosedAndClean(const Connection& c) {
  EXPECT_EQ(c.state, Connection::CLOSED);
  EXPECT_EQ(c.socket.handle, Socket::NONE);
  EXPECT_EQ(c.sizeByteIndex, 0);
  EXPECT_EQ(c.packetRemaining, 0u);
  EXPECT_EQ(c.announcedSize, -1);
  EXPECT_EQ(c.handshakeTime, 0u);
  EXPECT_EQ(c.timeSinceHandshake(), 0u);
  EXPECT_EQ(c.message.kind, FILE_NONE);
  EXPECT_EQ(c.packet.kind, FILE_NONE);
  EXPECT_EQ(c.sendBuffer.kind, FILE_NONE);
}

struct MaxMessage {
  Int old = ConnectionMaxMessage;
  explicit MaxMessage(Int m) { ConnectionMaxMessage = m; }
  ~MaxMessage() { ConnectionMaxMessage = old; }
};

}  // namespace

TEST(Connection, HandshakeIs42BytesInTheClearAndAgreesOnAKey) {
  Peer peer;
  Connection c;
  ASSERT_TRUE(peer.accept(c));
  EXPECT_EQ(c.state, Connection::HANDSHAKE_SENT);
  EXPECT_LT(c.timeSinceHandshake(), 2000u);

  const Bytes& hs = peer.handshake;
  EXPECT_EQ(hs[0], 41);
  EXPECT_EQ(hs[1], Connection::PACKET_HANDSHAKE);
  EXPECT_EQ(std::memcmp(&hs[2], "OENC", 4), 0);
  EXPECT_EQ(std::memcmp(&hs[6], "\0\0\0\0", 4), 0);
  Byte own[32];
  c.cipher.getKey(own);
  EXPECT_EQ(std::memcmp(&hs[10], own, 32), 0);  // the key bytes travel as they are

  EXPECT_FALSE(c.receive(0));  // nothing from the peer yet
  EXPECT_EQ(c.state, Connection::HANDSHAKE_SENT);

  Bytes answer = Handshake(0);
  peer.raw(answer);
  EXPECT_FALSE(c.receive(2000));  // a handshake is no message
  EXPECT_EQ(c.state, Connection::CONNECTED);
  Byte key[32];
  c.cipher.getKey(key);
  for (int i = 0; i < 32; i++) EXPECT_EQ(key[i], own[i] ^ answer[size_t(10 + i)] ^ CONNECTION_KEY_MASK_DEFAULT) << i;
  EXPECT_EQ(c.receiveOffset, 0u);  // the handshake is not enciphered
  EXPECT_EQ(c.sendOffset, 0u);
}

TEST(Connection, MessagesAreEncipheredAtRunningPositions) {
  Peer peer;
  Connection c;
  ASSERT_TRUE(peer.connected(c));

  // Outgoing: two whole messages, then one in chunks.
  Source a(Text("abc")), b(Text("hello world")), d(Text("12345678"));
  ASSERT_TRUE(c.send(a.f, 3, true));
  ASSERT_TRUE(c.send(b.f, 11, false));
  ASSERT_TRUE(c.sendSize(8, false));
  ASSERT_TRUE(c.sendChunk(d.f, 4, false));
  ASSERT_TRUE(c.sendChunk(d.f, 4, false));
  ASSERT_TRUE(c.sendEnd(true));
  Bytes expect = Packet(2, Text("abc"));
  for (const Bytes& p : {Packet(2, Text("hello world")), Packet(3, U32(8)), Packet(4, Text("1234")),
                         Packet(4, Text("5678")), Packet(5, {})})
    expect.insert(expect.end(), p.begin(), p.end());
  EXPECT_EQ(peer.read(int(expect.size())), expect);  // deciphered from position 0 on
  EXPECT_EQ(c.sendOffset, UInt(expect.size()));

  // Incoming.
  peer.packet(2, Text("first"));
  peer.packet(2, Text("second one"));
  ASSERT_TRUE(c.receive(2000));
  EXPECT_EQ(Contents(c.message), Text("first"));
  EXPECT_EQ(c.message.pos, 0u);
  EXPECT_EQ(c.announcedSize, 5);
  ASSERT_TRUE(c.receive(2000));
  EXPECT_EQ(Contents(c.message), Text("second one"));

  peer.packet(3, U32(6));
  peer.packet(4, Text("abc"));
  peer.enciphered({0});  // an empty packet is skipped
  peer.packet(4, Text("def"));
  peer.packet(5);
  EXPECT_FALSE(c.receive(2000));
  EXPECT_EQ(c.announcedSize, 6);
  EXPECT_FALSE(c.receive(2000));
  EXPECT_FALSE(c.receive(2000));
  EXPECT_TRUE(c.receive(2000));
  EXPECT_EQ(Contents(c.message), Text("abcdef"));

  peer.packet(6);
  EXPECT_FALSE(c.receive(2000));
  EXPECT_EQ(c.message.size, 0u);
  peer.packet(2);  // a message of 0 bytes completes nothing
  peer.packet(5);
  EXPECT_FALSE(c.receive(2000));
  EXPECT_FALSE(c.receive(2000));
  EXPECT_EQ(c.receiveOffset, peer.toConn);
  EXPECT_EQ(c.state, Connection::CONNECTED);

  // Closing sends the close notice, still enciphered at the running position.
  c.del();
  EXPECT_EQ(peer.read(2), (Bytes{1, Connection::PACKET_CLOSE}));
  EXPECT_TRUE(peer.sawEnd());
  ExpectClosedAndClean(c);
}

TEST(Connection, LargeMessageGoesOutInPiecesOf66560Bytes) {
  Peer peer;
  Connection c;
  ASSERT_TRUE(peer.connected(c));
  int big = 1 << 20;  // room for the whole packet, so that no send is cut short
  setsockopt(c.socket.handle, SOL_SOCKET, SO_SNDBUF, &big, sizeof(big));

  Bytes data = Pattern(100000);
  Source s(data);
  Bytes got;
  std::thread reader([&] { got = peer.read(100004); });
  WatchedFd = c.socket.handle;
  TakeSends();
  bool sent = c.send(s.f, 100000, true);
  WatchedFd = -1;
  reader.join();
  ASSERT_TRUE(sent);
  auto sends = TakeSends();
  ASSERT_EQ(sends.size(), 2u);
  EXPECT_EQ(sends[0], std::make_pair(66560L, 66560L));
  EXPECT_EQ(sends[1], std::make_pair(33444L, 33444L));
  ASSERT_EQ(got.size(), 100004u);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 4), (Bytes{0xA1, 0x8D, 0x06, 2}));  // 100001
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin() + 4));

  // The other way: the body arrives over several calls.
  Bytes back = Pattern(300000, 5);
  std::thread writer([&] { peer.packet(2, back); });
  bool received = ReceiveMessage(c);
  writer.join();
  ASSERT_TRUE(received);
  EXPECT_EQ(Contents(c.message), back);
  EXPECT_EQ(c.announcedSize, 300000);
}

TEST(Connection, PartialSendsAreCompleted) {
  Peer peer(4096);  // small buffers on both sides force short writes
  Connection c;
  ASSERT_TRUE(peer.connected(c));
  int small = 4096;
  setsockopt(c.socket.handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof(small));

  Bytes data = Pattern(200000, 3);
  Source s(data);
  Bytes got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = peer.read(200004);
  });
  WatchedFd = c.socket.handle;
  TakeSends();
  bool sent = c.send(s.f, 200000, true);
  WatchedFd = -1;
  reader.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(c.state, Connection::CONNECTED);
  auto sends = TakeSends();
  bool shortWrite = false;
  for (auto [asked, taken] : sends) shortWrite |= taken > 0 && taken < asked;
  EXPECT_TRUE(shortWrite);
  ASSERT_EQ(got.size(), 200004u);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), got.begin() + 4));
}

TEST(Connection, OversizedInputClosesTheConnectionCleanly) {
  MaxMessage cap(1000);
  struct Case {
    const char* what;
    std::vector<Bytes> packets;  // enciphered, in order
    int receives;
  } cases[] = {
      {"packet over the cap", {VarUInt(1002)}, 1},
      {"announce over the cap", {Packet(3, U32(1001))}, 1},
      {"chunks adding up past the cap", {Packet(3, U32(900)), Packet(4, Pattern(600)), Packet(4, Pattern(600))}, 3},
      {"size of more than 32 bits", {{0xFF, 0xFF, 0xFF, 0xFF, 0x1F}}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Peer peer;
    Connection c;
    ASSERT_TRUE(peer.connected(c));
    for (const Bytes& p : k.packets) peer.enciphered(p);
    for (int i = 0; i < k.receives; i++) EXPECT_FALSE(c.receive(2000));
    ExpectClosedAndClean(c);
    EXPECT_EQ(peer.read(2), (Bytes{1, Connection::PACKET_CLOSE}));
    EXPECT_TRUE(peer.sawEnd());
  }

  // A message of exactly the cap is taken.
  Peer peer;
  Connection c;
  ASSERT_TRUE(peer.connected(c));
  std::thread writer([&] { peer.packet(2, Pattern(1000)); });
  EXPECT_TRUE(ReceiveMessage(c));
  writer.join();
  EXPECT_EQ(c.message.size, 1000u);
}

TEST(Connection, ProtocolViolationsClose) {
  struct Case {
    const char* what;
    bool connectFirst;
    Bytes bytes;  // raw before the handshake, enciphered after it
    Int state;
  } cases[] = {
      {"wrong magic", false, Handshake(0, 32, "OENX"), Connection::CLOSED},
      {"short key", false, Handshake(0, 31), Connection::CLOSED},
      {"long key", false, Handshake(0, 33), Connection::CLOSED},
      {"other version", false, Handshake(1), Connection::VERSION_CONFLICT},
      {"second handshake", true, Handshake(0), Connection::CLOSED},
      {"close packet", true, Packet(1, {}), Connection::CLOSED},
      {"unknown type", true, Packet(9, Text("x")), Connection::CLOSED},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Peer peer;
    Connection c;
    ASSERT_TRUE(peer.accept(c));
    if (k.connectFirst) {
      peer.answer();
      EXPECT_FALSE(c.receive(2000));
      peer.enciphered(k.bytes);
    } else {
      peer.raw(k.bytes);
    }
    EXPECT_FALSE(c.receive(2000));
    EXPECT_EQ(c.state, k.state);
    if (k.state == Connection::CLOSED) {
      ExpectClosedAndClean(c);
    } else {
      peer.raw(Packet(2, Text("ignored")));
      EXPECT_FALSE(c.receive(200));  // a version conflict reads nothing more
      EXPECT_EQ(c.state, Connection::VERSION_CONFLICT);
    }
  }
}

TEST(Connection, PeerClosingMidMessageLeavesACleanState) {
  for (bool inSize : {false, true}) {
    SCOPED_TRACE(inSize ? "inside the size" : "inside the body");
    Peer peer;
    Connection c;
    ASSERT_TRUE(peer.connected(c));
    if (inSize) {
      peer.enciphered({0x80});
    } else {
      Bytes p = Packet(2, Pattern(49));
      p.resize(21);
      peer.enciphered(p);
    }
    EXPECT_FALSE(c.receive(2000));
    if (inSize) {
      EXPECT_EQ(c.sizeByteIndex, 1);  // the partial size is kept
    } else {
      EXPECT_EQ(c.sizeByteIndex, -1);
      EXPECT_EQ(c.packetRemaining, 30u);
      EXPECT_EQ(c.packet.size, 20u);
    }
    ::close(peer.fd);
    peer.fd = -1;
    EXPECT_FALSE(c.receive(2000));
    ExpectClosedAndClean(c);
    EXPECT_FALSE(c.receive(0));

    // The same object connects again and works.
    Peer next;
    ASSERT_TRUE(next.connected(c));
    next.packet(2, Text("again"));
    ASSERT_TRUE(c.receive(2000));
    EXPECT_EQ(Contents(c.message), Text("again"));
    EXPECT_EQ(c.receiveOffset, next.toConn);  // positions start over with the new key
  }
}

TEST(Connection, QueueingNeedsAConnectionAndAWholeSource) {
  Connection c;
  Source s(Text("abcde"));
  EXPECT_TRUE(c.send(s.f, 0, true));
  EXPECT_FALSE(c.send(s.f, 5, true));
  EXPECT_TRUE(c.sendChunk(s.f, 0, false));
  EXPECT_FALSE(c.sendChunk(s.f, 3, false));
  EXPECT_FALSE(c.sendSize(5, true));
  EXPECT_FALSE(c.sendEnd(true));
  EXPECT_FALSE(c.receive(0));
  EXPECT_FALSE(c.flush(0));
  EXPECT_EQ(c.timeSinceHandshake(), 0u);

  SockAddr nowhere;
  {
    Listener gone;
    nowhere = gone.address();
  }
  EXPECT_FALSE(c.connect(nowhere));
  ExpectClosedAndClean(c);

  Peer peer;
  ASSERT_TRUE(peer.connected(c));
  EXPECT_FALSE(c.send(s.f, 6, true));  // the source holds only 5 bytes: nothing is queued
  EXPECT_EQ(c.sendBuffer.size, 0u);
  EXPECT_TRUE(c.send(s.f, 5, false));
  EXPECT_TRUE(c.flush(1000));
  EXPECT_EQ(peer.read(7), Packet(2, Text("abcde")));
}

TEST(Connection, AcceptingEndTalksToAConnectingOne) {
  ConnectionPair p;
  ASSERT_TRUE(p.open());
  // Both ends send what they flush at once: a small request after a large message is not held
  // back until the peer acknowledges the message's last segment.
  for (Connection* end : {&p.client, &p.server}) {
    int on = 0;
    socklen_t size = sizeof on;
    ASSERT_EQ(getsockopt(end->socket.handle, IPPROTO_TCP, TCP_NODELAY, &on, &size), 0);
    EXPECT_NE(on, 0) << (end == &p.client ? "connecting end" : "accepting end");
  }
  // Each end's key is its own XOR the peer's XOR the mask: both agree.
  Byte a[32], b[32];
  p.client.cipher.getKey(a);
  p.server.cipher.getKey(b);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);

  // Whole messages and announced chunks both ways.
  Source hello(Text("hello server")), reply(Pattern(70000));
  ASSERT_TRUE(p.client.send(hello.f, Int(hello.f.size), true));
  ASSERT_TRUE(ReceiveWithin(p.server));
  EXPECT_EQ(Contents(p.server.message), Text("hello server"));
  ASSERT_TRUE(p.server.sendSize(UInt(reply.f.size), false));
  ASSERT_TRUE(p.server.sendChunk(reply.f, 65536, true));
  ASSERT_TRUE(p.server.sendChunk(reply.f, Int(reply.f.left()), true));
  ASSERT_TRUE(p.server.sendEnd(true));
  ASSERT_TRUE(ReceiveWithin(p.client));
  EXPECT_EQ(Contents(p.client.message), Pattern(70000));

  // Closing one end closes the other.
  p.client.del();
  EXPECT_FALSE(ReceiveWithin(p.server, 2000));
  EXPECT_EQ(p.server.state, Connection::CLOSED);
}

TEST(Connection, AcceptingEndWithAnotherVersionOrMaskIsRefused) {
  {
    ConnectionPair p;
    EXPECT_FALSE(p.open(7));
    EXPECT_EQ(p.client.state, Connection::VERSION_CONFLICT);
  }
  {
    // Ends with different key masks: the handshake completes, the first message does not.
    ConnectionPair p;
    ASSERT_TRUE(p.open());
    Byte key[32];
    p.server.cipher.getKey(key);
    key[0] ^= 0x5A;
    p.server.cipher.setKey(key);
    Source m(Text("hello"));
    ASSERT_TRUE(p.client.send(m.f, 5, true));
    EXPECT_FALSE(ReceiveWithin(p.server, 1000) && Contents(p.server.message) == Text("hello"));
  }
  {
    Socket none;
    Connection c;
    EXPECT_FALSE(c.accept(none));
    EXPECT_EQ(c.state, Connection::CLOSED);
  }
}

// A send that waits on a peer which does not read asks sendWait after every slice of waiting:
// its false ends the send at once and closes the connection, long before the send's own
// time-out. The receiving end tells while a message is arriving.
TEST(Connection, SendWaitIsAskedEverySliceAndReceivingTellsAMessageInProgress) {
  ConnectionPair p;
  ASSERT_TRUE(p.open());
  // The times the sender waited: a busy machine adds the time it stood ready for a processor
  // to the milliseconds the connection reports, not to the time it was blocked.
  UInt waitedMs = 0;
  double longest = 0;
  Int calls = 0;
  std::optional<TestSupport::BlockedTime> sinceLast;
  p.server.sendWait = [&](UInt ms) {
    calls++;
    waitedMs += ms;
    longest = std::max(longest, sinceLast->seconds());
    sinceLast.emplace();
    return waitedMs < 300;
  };
  Source big(Pattern(32 << 20));
  const TestSupport::BlockedTime blocked;
  sinceLast.emplace();
  Bool sent = p.server.sendSize(UInt(big.f.size), false);
  while (sent && big.f.left()) sent = p.server.sendChunk(big.f, 65536, true);
  const double took = blocked.seconds();
  EXPECT_FALSE(sent);
  EXPECT_EQ(p.server.state, Connection::CLOSED);
  EXPECT_LT(took, 5.0);
  EXPECT_GE(waitedMs, 300u);
  EXPECT_LE(longest, (Connection::SEND_SLICE_MS + 50) / 1000.0);
  EXPECT_GT(calls, 3);

  ConnectionPair q;
  ASSERT_TRUE(q.open());
  EXPECT_FALSE(q.server.receiving());
  Source part(Pattern(1000));
  ASSERT_TRUE(q.client.sendSize(2000, false));
  ASSERT_TRUE(q.client.sendChunk(part.f, 1000, true));
  TestSupport::WaitFor([&] { return q.server.receiveOffset >= 6 + 3 + 1000 || (q.server.receive(10), false); });
  EXPECT_TRUE(q.server.receiving());
  part.f.seek(0);
  ASSERT_TRUE(q.client.sendChunk(part.f, 1000, true));
  ASSERT_TRUE(q.client.sendEnd(true));
  ASSERT_TRUE(ReceiveWithin(q.server));
  EXPECT_FALSE(q.server.receiving());
}
