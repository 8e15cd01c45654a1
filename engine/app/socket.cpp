/*
 * Wraps one TCP socket in a handle that is either open or NONE, and converts between the engine's
 * address record and sockaddr_in around the system calls. A client goes through create and
 * connect; a server through create, bind, listen and accept, which puts the connection into
 * another Socket. System failures leave their cause in errno, which wouldBlock reads, so ask it
 * before making another system call.
 */
#include "engine/app/socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstddef>

#include "engine/core/chars.h"
#include "engine/core/number_text.h"

namespace OE {

static_assert(offsetof(SockAddr, family) == offsetof(sockaddr_in, sin_family));
static_assert(offsetof(SockAddr, port) == offsetof(sockaddr_in, sin_port));
static_assert(offsetof(SockAddr, address) == offsetof(sockaddr_in, sin_addr));
static_assert(sizeof(SockAddr) == sizeof(sockaddr_in));

namespace {

sockaddr_in ToSystem(const SockAddr& address) {
  sockaddr_in a{};
  a.sin_family = address.family;
  a.sin_port = address.port;
  a.sin_addr.s_addr = address.address;
  return a;
}

SockAddr FromSystem(const sockaddr_in& a) {
  SockAddr r;
  r.family = a.sin_family;
  r.port = a.sin_port;
  r.address = a.sin_addr.s_addr;
  return r;
}

}  // namespace

Bool InitSocket() { return true; }

void ShutSocket() {}

void SockAddr::set(NarrowStr ip, Int p) {
  *this = SockAddr();
  address = inet_addr(ip.data ? ip.data : "");
  port = htons(UShort(p));
}

Bool SockAddr::fromText(const Str& text) {
  Int colon = TextPos(text.data, Char(':'));
  if (colon < 0) return false;
  Int p = TextToInt(text.data + colon + 1);
  Str ip = text;
  ip.clip(colon);
  set(NarrowStr(ip), p);
  return true;
}

void Socket::del() {
  if (handle != NONE) {
    ::close(handle);
    // Forgetting the number makes a second del do nothing; the system may already have given that
    // number to another file.
    handle = NONE;
  }
}

Bool Socket::create() {
  del();
  handle = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (handle < 0) handle = NONE;
  return handle != NONE;
}

Bool Socket::block(Bool on) {
  if (handle == NONE) return false;
  int flags = fcntl(handle, F_GETFL);
  if (flags < 0) return false;
  flags = on ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK);
  return fcntl(handle, F_SETFL, flags) == 0;
}

Bool Socket::connect(const SockAddr& address) {
  sockaddr_in a = ToSystem(address);
  return ::connect(handle, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0;
}

Bool Socket::bind(const SockAddr& address) {
  if (handle == NONE) return false;
  // Has to be set before bind to take effect. Its own failure is ignored; bind's result decides.
  int one = 1;
  setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  sockaddr_in a = ToSystem(address);
  return ::bind(handle, reinterpret_cast<const sockaddr*>(&a), sizeof(a)) == 0;
}

Bool Socket::listen(Int backlog) { return handle != NONE && ::listen(handle, backlog) == 0; }

Bool Socket::accept(Socket& peer, SockAddr* from) {
  // Emptied before any check, so a failed accept never leaves an old connection in peer.
  peer.del();
  if (handle == NONE) return false;
  sockaddr_in a{};
  socklen_t n = sizeof(a);
  int fd = ::accept4(handle, reinterpret_cast<sockaddr*>(&a), &n, SOCK_CLOEXEC);
  if (fd < 0) return false;
  peer.handle = fd;
  if (from) *from = FromSystem(a);
  return true;
}

Bool Socket::localAddress(SockAddr& address) const {
  if (handle == NONE) return false;
  sockaddr_in a{};
  socklen_t n = sizeof(a);
  if (getsockname(handle, reinterpret_cast<sockaddr*>(&a), &n) != 0) return false;
  address = FromSystem(a);
  return true;
}

Bool Socket::noDelay(Bool on) {
  int v = on ? 1 : 0;
  return handle != NONE && setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &v, sizeof(v)) == 0;
}

Int Socket::send(const void* data, Int size) {
  if (handle == NONE || size < 0) return -1;
  return Int(::send(handle, data, size_t(size), MSG_NOSIGNAL));
}

Int Socket::receive(void* data, Int size) {
  // A negative size would turn into a huge size_t.
  if (handle == NONE || size < 0) return -1;
  return Int(::recv(handle, data, size_t(size), 0));
}

Bool Socket::wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

static Long NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return Long(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// poll rather than select: select cannot take a handle at or above FD_SETSIZE.
// A signal that interrupts the wait resumes it for the time that is left.
static Bool Wait(Int handle, short events, Int ms) {
  // poll skips negative descriptors and would sit out the whole time, so an empty socket fails
  // here.
  if (handle == Socket::NONE) return false;
  // A negative time would make poll wait without limit.
  if (ms < 0) ms = 0;
  Long end = NowMs() + ms;
  for (;;) {
    pollfd p{handle, events, 0};
    int r = ::poll(&p, 1, ms);
    // Errors and hang-ups count as ready, so the caller's next send or receive gets to report
    // them.
    if (r > 0) return (p.revents & (events | POLLERR | POLLHUP)) != 0;
    if (r == 0 || errno != EINTR) return false;
    // With 100 ms asked and a signal after 40, the next poll gets 60; once the time is used up it
    // gets 0 and looks once more.
    Long left = end - NowMs();
    ms = left > 0 ? Int(left) : 0;
  }
}

Bool Socket::waitReadable(Int ms) { return Wait(handle, POLLIN, ms); }

Bool Socket::waitWritable(Int ms) { return Wait(handle, POLLOUT, ms); }

}  // namespace OE
