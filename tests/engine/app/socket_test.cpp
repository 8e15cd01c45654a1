#include "engine/app/socket.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "loopback.h"
#include "tests/support/cpu_time.h"

using namespace OE;

namespace {

UInt Ip(const char* dotted) { return inet_addr(dotted); }

long long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since)
      .count();
}

}  // namespace

TEST(SockAddr, StartsZeroedAsIPv4AndMatchesTheSystemLayout) {
  SockAddr a;
  Byte bytes[16];
  std::memcpy(bytes, &a, 16);
  EXPECT_EQ(bytes[0] | bytes[1] << 8, AF_INET);
  for (int i = 2; i < 16; i++) EXPECT_EQ(bytes[i], 0) << i;

  a.set(NarrowStr("10.1.2.3"), 5000);
  std::memcpy(bytes, &a, 16);
  const Byte wire[8] = {0x13, 0x88, 10, 1, 2, 3};  // port and address in network order
  EXPECT_EQ(std::memcmp(bytes + 2, wire, 8), 0);
  EXPECT_EQ(std::memcmp(bytes + 8, "\0\0\0\0\0\0\0\0", 8), 0);
}

TEST(SockAddr, FromText) {
  struct Case {
    const Char* text;
    Bool ok;
    const char* ip;
    int port;
  } cases[] = {
      {u"127.0.0.1:5000", true, "127.0.0.1", 5000},
      {u"192.168.0.7:0x10", true, "192.168.0.7", 16},
      {u"127.0.0.1:abc", true, "127.0.0.1", 0},   // port is not a number
      {u"127.0.0.1:", true, "127.0.0.1", 0},
      {u"nohost:80", true, "255.255.255.255", 80},  // invalid address: all bits set
      {u"127.0.0.1:80:90", true, "127.0.0.1", 80},
  };
  for (const Case& c : cases) {
    SockAddr a;
    ASSERT_EQ(a.fromText(Str(c.text)), c.ok);
    EXPECT_EQ(a.address, Ip(c.ip));
    EXPECT_EQ(ntohs(a.port), c.port);
    EXPECT_EQ(a.family, AF_INET);
  }

  SockAddr keep;
  keep.set(NarrowStr("1.2.3.4"), 9);
  EXPECT_FALSE(keep.fromText(Str(u"127.0.0.1")));
  EXPECT_FALSE(keep.fromText(Str()));
  EXPECT_EQ(keep.address, Ip("1.2.3.4"));  // a refused text changes nothing
  EXPECT_EQ(ntohs(keep.port), 9);
}

TEST(Socket, WithoutAHandleEverythingFails) {
  Socket s;
  s.del();
  s.del();
  EXPECT_EQ(s.handle, Socket::NONE);
  EXPECT_FALSE(s.block(true));
  EXPECT_FALSE(s.block(false));
  EXPECT_FALSE(s.waitReadable(0));
  EXPECT_FALSE(s.waitWritable(10));
  char b[4] = {};
  EXPECT_EQ(s.send(b, 4), -1);
  EXPECT_EQ(s.receive(b, 4), -1);
  EXPECT_FALSE(s.connect(SockAddr()));
  EXPECT_TRUE(InitSocket());
}

TEST(Socket, ExchangesBytesOverLoopback) {
  Listener l;
  ASSERT_GT(l.port, 0);
  Socket s;
  ASSERT_TRUE(s.create());
  int first = s.handle;
  ASSERT_TRUE(s.create());  // a second create replaces the handle
  EXPECT_NE(s.handle, Socket::NONE);
  if (s.handle != first) {
    EXPECT_EQ(fcntl(first, F_GETFD), -1);  // the old one is closed
  }
  ASSERT_TRUE(s.connect(l.address()));
  int peer = l.accept();
  ASSERT_GE(peer, 0);

  EXPECT_TRUE(s.waitWritable(0));
  EXPECT_FALSE(s.waitReadable(0));  // nothing sent yet: a poll of 0 ms
  EXPECT_EQ(s.send("hello", 5), 5);
  char got[8] = {};
  ASSERT_EQ(ReadExactly(peer, got, 5), 5);
  EXPECT_STREQ(got, "hello");

  ASSERT_TRUE(s.block(false));
  EXPECT_EQ(s.receive(got, 8), -1);  // non-blocking and nothing there
  EXPECT_TRUE(Socket::wouldBlock());

  ASSERT_TRUE(WriteAll(peer, "abc", 3));
  ASSERT_TRUE(s.waitReadable(2000));
  EXPECT_EQ(s.receive(got, 8), 3);
  EXPECT_EQ(std::memcmp(got, "abc", 3), 0);

  ::close(peer);
  ASSERT_TRUE(s.waitReadable(2000));  // the close is readable
  EXPECT_EQ(s.receive(got, 8), 0);
  // Sending to a closed peer fails instead of raising SIGPIPE.
  int r = 0;
  for (int i = 0; i < 20 && r >= 0; i++) {
    r = s.send("x", 1);
    s.waitReadable(10);
  }
  EXPECT_EQ(r, -1);
  s.del();
  EXPECT_EQ(s.handle, Socket::NONE);
}

TEST(Socket, ConnectToAPortWithoutListenerFails) {
  SockAddr a;
  {
    Listener l;  // take a free port, then free it again
    a = l.address();
  }
  Socket s;
  ASSERT_TRUE(s.create());
  EXPECT_FALSE(s.connect(a));
}

TEST(Socket, NonBlockingConnectReportsItsProgressAsAnError) {
  Listener l;
  Socket s;
  ASSERT_TRUE(s.create());
  ASSERT_TRUE(s.block(false));
  EXPECT_FALSE(s.connect(l.address()));  // in progress (or refused): not a success
  EXPECT_TRUE(s.waitWritable(2000));     // done once writable
  int peer = l.accept();
  EXPECT_GE(peer, 0);
  if (peer >= 0) ::close(peer);
}

TEST(Socket, TimedWaitEndsAfterItsTime) {
  Listener l;
  Socket s;
  ASSERT_TRUE(s.create());
  ASSERT_TRUE(s.connect(l.address()));
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  // The upper bounds are on the time the thread waited: a busy machine adds the time it stood
  // ready for a processor.
  auto t = std::chrono::steady_clock::now();
  TestSupport::BlockedTime blocked;
  EXPECT_FALSE(s.waitReadable(150));
  EXPECT_GE(ElapsedMs(t), 140);
  EXPECT_LT(blocked.seconds(), 1.5);
  TestSupport::BlockedTime once;
  EXPECT_FALSE(s.waitReadable(-5));  // a negative time polls once
  EXPECT_LT(once.seconds(), 0.1);
  ::close(peer);
}

TEST(Socket, ListensAndAcceptsWithThePeersAddress) {
  Socket l;
  EXPECT_FALSE(l.listen(4));  // no handle
  Socket none;
  EXPECT_FALSE(l.accept(none, nullptr));
  ASSERT_TRUE(l.create());
  SockAddr any;
  any.set(NarrowStr("127.0.0.1"), 0);
  ASSERT_TRUE(l.bind(any));
  ASSERT_TRUE(l.listen(4));
  SockAddr bound;
  ASSERT_TRUE(l.localAddress(bound));
  EXPECT_NE(bound.port, 0);  // port 0 asks for a free one
  EXPECT_EQ(bound.address, Ip("127.0.0.1"));

  // A second socket cannot take the same address while the first listens.
  Socket other;
  ASSERT_TRUE(other.create());
  EXPECT_FALSE(other.bind(bound));

  Socket c;
  ASSERT_TRUE(c.create());
  ASSERT_TRUE(c.connect(bound));
  ASSERT_TRUE(l.waitReadable(2000));
  Socket peer;
  SockAddr from;
  ASSERT_TRUE(l.accept(peer, &from));
  EXPECT_NE(peer.handle, Socket::NONE);
  EXPECT_EQ(from.address, Ip("127.0.0.1"));
  SockAddr mine;
  ASSERT_TRUE(c.localAddress(mine));
  EXPECT_EQ(from.port, mine.port);
  EXPECT_TRUE(peer.noDelay(true));
  EXPECT_EQ(c.send("ok", 2), 2);
  char got[2] = {};
  ASSERT_TRUE(peer.waitReadable(2000));
  EXPECT_EQ(peer.receive(got, 2), 2);
  EXPECT_EQ(std::memcmp(got, "ok", 2), 0);

  // Non-blocking and nothing waiting: no peer.
  ASSERT_TRUE(l.block(false));
  EXPECT_FALSE(l.accept(peer, nullptr));
  EXPECT_EQ(peer.handle, Socket::NONE);
}
