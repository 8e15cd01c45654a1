#pragma once

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

// Starts the socket layer (application create). BSD sockets need no start-up:
// always true.
Bool InitSocket();
// Shuts the socket layer down (application delete); nothing to do here.
void ShutSocket();

// An IPv4 socket address, laid out as the system's 16-byte one: family,
// port and address in network byte order, 8 zero bytes.
struct SockAddr {
  UShort family = 2;  // IPv4
  UShort port = 0;    // network byte order
  UInt address = 0;   // network byte order
  Byte zero[8] = {};

  SockAddr() = default;

  // Dotted address text and port; an invalid text gives the address with all bits set.
  void set(NarrowStr ip, Int port);
  // "a.b.c.d:port". False when the text has no ':'; a port that is not a
  // number gives 0.
  Bool fromText(const Str& text);
};
static_assert(sizeof(SockAddr) == 16, "SockAddr is the 16-byte IPv4 address");

// One IPv4 TCP socket.
struct Socket {
  static constexpr Int NONE = -1;  // all bits set

  Int handle = NONE;

  Socket() = default;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  ~Socket() { del(); }

  void del();                               // closes a valid handle
  Bool create();                            // a new IPv4 stream socket over TCP
  Bool block(Bool on);                      // blocking (on) or non-blocking mode
  Bool connect(const SockAddr& address);    // false when the call reports an error
  Int send(const void* data, Int size);     // bytes sent, -1 on error (never raises SIGPIPE)
  Int receive(void* data, Int size);        // bytes received, 0 when the peer closed, -1 on error
  Bool waitReadable(Int ms);                // at most ms milliseconds; 0 polls once
  Bool waitWritable(Int ms);

  // The listening side.
  Bool bind(const SockAddr& address);       // with the address reusable at once after a close
  Bool listen(Int backlog);
  // Takes one waiting connection into peer (closed first), blocking unless the socket is
  // non-blocking; from gets the peer's address when not null. False when none was taken.
  Bool accept(Socket& peer, SockAddr* from);
  Bool localAddress(SockAddr& address) const;  // the address bound (the port chosen for 0)
  Bool noDelay(Bool on);                        // small packets go out without waiting

  // True when the last failed send or receive only found the socket not ready.
  static Bool wouldBlock();
};

}  // namespace OE
