#pragma once

// A listening socket on 127.0.0.1 (ephemeral port) for tests that need a peer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "engine/app/socket.h"

struct Listener {
  int fd = -1;
  int port = 0;

  // rcvbuf > 0 sets the receive buffer of the sockets it accepts.
  explicit Listener(int rcvbuf = 0) {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    if (rcvbuf > 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof(rcvbuf));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && listen(fd, 4) == 0) {
      socklen_t n = sizeof(a);
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
      port = ntohs(a.sin_port);
    }
  }
  ~Listener() {
    if (fd >= 0) ::close(fd);
  }

  OE::SockAddr address() const {
    OE::SockAddr a;
    a.set(OE::NarrowStr("127.0.0.1"), port);
    return a;
  }

  // Accepts one connection, waiting at most ms; -1 when none came.
  int accept(int ms = 2000) const {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
    int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    int one = 1;  // small test packets go out at once
    if (peer >= 0) setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return peer;
  }
};

// Reads exactly n bytes from a blocking descriptor, giving up after ms
// without progress; the count read.
inline int ReadExactly(int fd, void* data, int n, int ms = 3000) {
  int got = 0;
  while (got < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) break;
    ssize_t r = ::recv(fd, static_cast<char*>(data) + got, size_t(n - got), 0);
    if (r <= 0) break;
    got += int(r);
  }
  return got;
}

inline bool WriteAll(int fd, const void* data, int n) {
  int done = 0;
  while (done < n) {
    ssize_t r = ::send(fd, static_cast<const char*>(data) + done, size_t(n - done), MSG_NOSIGNAL);
    if (r <= 0) return false;
    done += int(r);
  }
  return true;
}
