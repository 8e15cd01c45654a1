#pragma once

// Two real message connections over loopback: `client` connected by OE::Connection::connect,
// `server` started by OE::Connection::accept on a listening OE::Socket, both driven through
// the handshake. Used where a test needs the real framing and cipher on both ends.

#include "engine/app/connection.h"
#include "engine/app/socket.h"
#include "tests/support/wait_for.h"

struct ConnectionPair {
  OE::Socket listener;
  OE::Connection client, server;
  OE::SockAddr address;

  ConnectionPair() {
    address.set(OE::NarrowStr("127.0.0.1"), 0);
    if (listener.create() && listener.bind(address) && listener.listen(4)) listener.localAddress(address);
  }

  // Connects and accepts; true once both ends are connected.
  bool open(OE::UInt serverVersion = 0) {
    server.handshakeVersion = serverVersion;
    const int waitMs = int(TestSupport::WAIT_SECONDS * 1000);
    if (!client.connect(address) || !listener.waitReadable(waitMs) || !server.accept(listener)) return false;
    TestSupport::WaitFor([&] {
      if (client.state == OE::Connection::HANDSHAKE_SENT) client.receive(5);
      if (server.state == OE::Connection::HANDSHAKE_SENT) server.receive(5);
      return client.state != OE::Connection::HANDSHAKE_SENT && server.state != OE::Connection::HANDSHAKE_SENT;
    });
    return client.state == OE::Connection::CONNECTED && server.state == OE::Connection::CONNECTED;
  }
};

// Calls receive until a message completes: false when the connection closes or none completes
// within about ms.
inline bool ReceiveWithin(OE::Connection& c, int ms = int(TestSupport::WAIT_SECONDS * 1000)) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (c.receive(10)) return true;
    if (c.state != OE::Connection::CONNECTED) return false;
  }
  return false;
}
