// The message connection fed as a server peer from its handshake on: the first 42 bytes
// go out raw as the peer's handshake; the rest is enciphered with the key both ends then
// derive (so packets reach the reader) and sent in pieces the input's bytes size.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "engine/app/connection.h"
#include "fuzz/support/target.h"

namespace {

int Listen(int& port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 || listen(fd, 4) != 0) return -1;
  socklen_t n = sizeof(a);
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  port = ntohs(a.sin_port);
  return fd;
}

bool ReadExactly(int fd, OE::Byte* data, int n) {
  for (int got = 0; got < n;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) != 1) return false;
    ssize_t r = ::recv(fd, data + got, size_t(n - got), 0);
    if (r <= 0) return false;
    got += int(r);
  }
  return true;
}

void Send(int fd, const OE::Byte* data, size_t n) {
  if (n) ::send(fd, data, n, MSG_NOSIGNAL);
}

}  // namespace

FUZZ_TARGET(data, size) {
  static int port = 0;
  static int listener = Listen(port);
  if (listener < 0) return;
  OE::Connection c;
  OE::SockAddr address;
  address.set(OE::NarrowStr("127.0.0.1"), port);
  if (!c.connect(address)) return;
  int peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (peer < 0) return;
  OE::Byte own[42];
  if (ReadExactly(peer, own, 42)) {
    size_t head = size < 42 ? size : 42;
    Send(peer, data, head);
    c.receive(0);
    OE::Secure cipher;
    OE::Byte key[32];
    for (int i = 0; i < 32; i++) key[i] = own[10 + i] ^ (head == 42 ? data[10 + i] : 0) ^ OE::ConnectionKeyMask;
    cipher.setKey(key);
    std::vector<OE::Byte> rest(data + head, data + size);
    cipher.encrypt(rest.data(), rest.data(), OE::Int(rest.size()), 0);
    // Pieces of 1 to 256 bytes, each followed by a receive call.
    for (size_t at = 0, piece = 0; at < rest.size() && c.state != OE::Connection::CLOSED; at += piece) {
      piece = 1 + (rest[at] ^ data[at % size]) % 256;
      if (piece > rest.size() - at) piece = rest.size() - at;
      Send(peer, rest.data() + at, piece);
      for (int i = 0; i < 4 && c.receive(1); i++) {
      }
    }
  }
  ::close(peer);
  c.del();
}
