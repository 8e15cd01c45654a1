#pragma once

#include <atomic>
#include <functional>

#include "engine/app/socket.h"
#include "engine/core/file.h"
#include "engine/core/secure.h"
#include "engine/core/types.h"

namespace OE {

// A TCP client connection that exchanges whole messages with a server.
//
// Wire format (both directions): packets of a var-uint size n (7 bits per byte,
// lowest group first, bit 7 = more follow, at most 5 bytes), then n bytes: one type
// byte and n - 1 payload bytes. Integers are little-endian.
//   0 handshake  "OENC", u32 version (0), 32 key bytes     (unenciphered, 42 bytes on the wire)
//   1 close      -
//   2 message    the message bytes
//   3 announce   u32 total size of the message that follows in chunks
//   4 chunk      message bytes to append
//   5 end        -
//   6 clear      -
// Each end sends a random key in its handshake; both then use
// own key XOR peer key XOR ConnectionKeyMask, and every later byte on the wire (sizes
// included) goes through the byte cipher at a running count per direction, starting at 0.
//
// This is obfuscation, not security: both key halves travel in the clear, so anyone who
// sees the handshake can read the traffic, and the peer is never authenticated. Connect
// only to the address the user configured, and send nothing secret.
//
// Sizes from the peer are checked against ConnectionMaxMessage; a larger packet or message
// closes the connection. Used from one thread at a time.
struct Connection {
  enum : Int {
    CLOSED = 0,
    VERSION_CONFLICT = 1,
    HANDSHAKE_SENT = 2,
    CONNECTED = 3,
  };
  enum : Byte {
    PACKET_HANDSHAKE = 0,
    PACKET_CLOSE = 1,
    PACKET_MESSAGE = 2,
    PACKET_ANNOUNCE = 3,
    PACKET_CHUNK = 4,
    PACKET_END = 5,
    PACKET_CLEAR = 6,
  };
  static constexpr Int HANDSHAKE_SIZE = 41;      // type, magic, version, key
  static constexpr Int SEND_PIECE = 66560;       // bytes per socket send
  static constexpr Int COPY_PIECE = 65536;       // source bytes copied at a time; largest receive
  static constexpr Int BLOCK_SIZE = 8192;        // block size of the three memory files
  static constexpr Int SEND_WAIT_MS = 10000;     // longest wait for writability without progress
  static constexpr Int SEND_SLICE_MS = 100;      // longest wait between two calls of sendWait

  File message;             // the last received message, at 0 when complete
  Int state = CLOSED;
  UInt handshakeVersion = 0;  // announced in our handshake; a peer expects 0
  Int sizeByteIndex = 0;    // size bytes of the current packet read; -1 while reading its body
  UInt receiveOffset = 0;   // cipher position of the next received byte
  UInt sendOffset = 0;      // cipher position of the next sent byte
  Int announcedSize = -1;   // size of the message in progress or of the last whole one
  UInt packetRemaining = 0; // the size being decoded, then the body bytes still to read
  UInt handshakeTime = 0;   // Clock milliseconds when the handshake was sent; 0 closed
  File packet;              // the packet being received
  File sendBuffer;          // packets waiting to be sent
  Socket socket;
  SockAddr address;
  Secure cipher;
  // When set, a send that waits for the peer calls it after every wait of at most
  // SEND_SLICE_MS with the milliseconds waited (0 when the socket took bytes at once); false
  // ends the send as a failure, which closes the connection.
  std::function<Bool(UInt waitedMs)> sendWait;

  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() { del(); }

  // Connects (blocking) and sends the handshake; false when either fails.
  Bool connect(const SockAddr& address);
  // The accepting start of a server: takes the next waiting connection of the listening
  // socket and sends the handshake, then runs as the client does (the peer's handshake
  // arrives through receive). False when nothing was accepted or the handshake failed.
  Bool accept(Socket& listener);
  // The same for a connection the caller accepted (and, say, checked) itself: takes over the
  // peer's handle.
  Bool start(Socket& peer, const SockAddr& from);
  // Sends the close notice when connected, then closes everything.
  void del();
  // Reads at most one packet; only the first readability wait of a call lasts up to
  // ms. True when a complete message is now in `message`.
  Bool receive(Int ms);

  // Queueing, only when connected (send and sendChunk of 0 bytes are true otherwise).
  // With flush the queue is sent at once and that result returned.
  Bool send(File& source, Int size, Bool flush);
  Bool sendSize(UInt total, Bool flush);
  Bool sendChunk(File& source, Int size, Bool flush);
  Bool sendEnd(Bool flush);
  // Sends everything queued, then waits at most ms for writability; the wait's result.
  Bool flush(Int ms);

  // Milliseconds since the handshake was sent; 0 when closed.
  UInt timeSinceHandshake() const;
  // Whether bytes of a packet or of an announced message have come and its end has not.
  Bool receiving() const { return inMessage || sizeByteIndex != 0 || packetRemaining > 0; }

 private:
  Bool inMessage = false;  // an announced message is arriving in chunks
  // Waits at most ms for writability, in slices when sendWait is set; false on a timeout, an
  // error, or a false from sendWait.
  Bool waitWritable(Int ms);
  Bool sendHandshake();
  Bool sendQueued();
  Bool sendAll(const Byte* data, Int size);
  Bool queueData(Byte type, File& source, Int size, Bool flush);
  Bool queueSmall(const Byte* packet, Int size, Bool flush);
  Bool takePacket();  // true when a message completed
  Bool fail();        // closes; false
};

// Byte mixed into the agreed key. Both ends must use the same value. Atomic, as both
// settings may be set while other threads' connections read them.
constexpr Byte CONNECTION_KEY_MASK_DEFAULT = 0xC3;
extern std::atomic<Byte> ConnectionKeyMask;
// Largest message (and so packet) accepted from a peer, in bytes; at most 2^31 - 2.
constexpr Int CONNECTION_MAX_MESSAGE_DEFAULT = 256 << 20;
extern std::atomic<Int> ConnectionMaxMessage;

}  // namespace OE
