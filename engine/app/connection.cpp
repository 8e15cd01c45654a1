/*
 * Carries whole messages over a TCP socket. connect, accept and start end in sendHandshake, which
 * leaves the state at HANDSHAKE_SENT until receive passes the peer's handshake to takePacket and
 * the state becomes CONNECTED. Outgoing packets gather unenciphered in sendBuffer and sendQueued
 * enciphers them as they leave; incoming bytes are deciphered at once, gathered in packet and
 * moved to message. The two offsets must count exactly the enciphered bytes of their direction, or
 * the two ends lose step.
 */
#include "engine/app/connection.h"

#include "engine/core/frame_clock.h"
#include "engine/core/memory.h"

namespace OE {

std::atomic<Byte> ConnectionKeyMask{CONNECTION_KEY_MASK_DEFAULT};
std::atomic<Int> ConnectionMaxMessage{CONNECTION_MAX_MESSAGE_DEFAULT};

namespace {

const Byte MAGIC[4] = {'O', 'E', 'N', 'C'};

// The message limit as used: never negative, never beyond what an Int size holds.
UInt MaxMessage() {
  // Read once, as another thread may change the setting between the tests below.
  Int m = ConnectionMaxMessage;
  if (m < 0) return 0;
  // The cap leaves room for the type byte: MaxPacket adds 1 and still gets no more than
  // 0x7FFFFFFF.
  if (m > 0x7FFFFFFE) return 0x7FFFFFFE;
  return UInt(m);
}

// Largest packet body accepted: a whole message and its type byte; the handshake always fits.
UInt MaxPacket() {
  UInt m = MaxMessage();
  // A limit of 10 still gives 41, the handshake's size; a limit of 1000 gives 1001.
  return (m < UInt(Connection::HANDSHAKE_SIZE) ? UInt(Connection::HANDSHAKE_SIZE) : m + 1);
}

}  // namespace

Bool Connection::fail() {
  del();
  return false;
}

Bool Connection::connect(const SockAddr& to) {
  del();
  if (!socket.create() || !socket.connect(to)) {
    socket.del();
    return false;
  }
  address = to;
  // Messages go out whole with an explicit flush: waiting to fill a segment only delays the
  // small request that follows an upload until the server acknowledges the upload's tail.
  socket.noDelay(true);
  return sendHandshake();
}

Bool Connection::accept(Socket& listener) {
  Socket peer;
  SockAddr from;
  if (!listener.accept(peer, &from)) {
    del();
    return false;
  }
  return start(peer, from);
}

Bool Connection::start(Socket& peer, const SockAddr& from) {
  del();
  if (peer.handle == Socket::NONE) return false;
  // The handle changes owner: peer is left with none, so two objects do not hold the same socket.
  socket.handle = peer.handle;
  peer.handle = Socket::NONE;
  address = from;
  socket.noDelay(true);
  return sendHandshake();
}

Bool Connection::sendHandshake() {
  // From here on, waiting is done by waitReadable and waitWritable with their own limits, not
  // inside send or receive.
  socket.block(false);
  sendOffset = receiveOffset = 0;
  packet.openGrowingMemory(BLOCK_SIZE, nullptr);
  sendBuffer.openGrowingMemory(BLOCK_SIZE, nullptr);
  message.openGrowingMemory(BLOCK_SIZE, nullptr);
  cipher.randomize();

  Byte hs[HANDSHAKE_SIZE] = {PACKET_HANDSHAKE, MAGIC[0], MAGIC[1], MAGIC[2], MAGIC[3]};
  // The version takes bytes 5 to 8, lowest first, and the key bytes 9 to 40, which fills the 41
  // bytes.
  for (Int i = 0; i < 4; i++) hs[5 + i] = Byte(handshakeVersion >> (8 * i));
  cipher.getKey(hs + 9);
  sendBuffer.putVarUInt(HANDSHAKE_SIZE);
  sendBuffer.put(hs, HANDSHAKE_SIZE);

  // As the state is not CONNECTED yet, sendQueued lets the handshake out unenciphered and
  // sendOffset stays 0.
  state = HANDSHAKE_SENT;
  handshakeTime = Clock.milliseconds();
  return sendQueued();
}

void Connection::del() {
  if (state == CONNECTED) {
    const Byte notice[2] = {1, PACKET_CLOSE};
    sendBuffer.put(notice, 2);
    // If this fails, sendQueued has already set CLOSED and run del itself; the lines below then
    // run again on closed members.
    sendQueued();
    socket.waitWritable(0);
  }
  state = CLOSED;
  handshakeTime = 0;
  sizeByteIndex = 0;
  packetRemaining = 0;
  announcedSize = -1;
  inMessage = false;
  socket.del();
  packet.close();
  sendBuffer.close();
  message.close();
}

// Writes all of data, resuming after partial sends; fails on an error or when the
// socket stays unwritable for SEND_WAIT_MS.
Bool Connection::waitWritable(Int ms) {
  if (!sendWait) return socket.waitWritable(ms);
  const UInt start = Clock.milliseconds();
  for (;;) {
    const UInt spent = Clock.milliseconds() - start;
    // spent is capped at ms, so left does not go below 0. With 50 ms left the slice is 50 and this
    // is the last wait.
    const Int left = ms - Int(spent < UInt(ms) ? spent : UInt(ms));
    const Int slice = left < SEND_SLICE_MS ? left : SEND_SLICE_MS;
    const UInt before = Clock.milliseconds();
    const Bool writable = socket.waitWritable(slice);
    // Compared with the slice below, with 1 ms of tolerance: for a slice of 100, 99 counts as a
    // whole wait, while 98 without writability ends the send.
    const UInt waited = Clock.milliseconds() - before;
    if (!sendWait(waited)) return false;
    if (writable) return true;
    // A wait that ended early without writability is an error; a whole one may be the last.
    if (waited + 1 < UInt(slice) || left <= slice) return false;
  }
}

Bool Connection::sendAll(const Byte* data, Int size) {
  Int done = 0;
  UInt since = Clock.milliseconds();
  while (done < size) {
    UInt waited = Clock.milliseconds() - since;
    if (waited >= UInt(SEND_WAIT_MS)) return false;
    if (!waitWritable(SEND_WAIT_MS - Int(waited))) return false;
    Int r = socket.send(data + done, size - done);
    if (r > 0) {
      done += r;
      // Progress restarts the limit, so a slow peer may take longer than SEND_WAIT_MS for the
      // whole of data.
      since = Clock.milliseconds();
    } else if (r == 0 || !Socket::wouldBlock()) {
      return false;
    }
  }
  return true;
}

Bool Connection::sendQueued() {
  if (sendBuffer.size == 0) return true;
  sendBuffer.seek(0);
  Byte piece[SEND_PIECE];
  Bool ok = true;
  while (ok && sendBuffer.left() > 0) {
    Int n = sendBuffer.left() < ULong(SEND_PIECE) ? Int(sendBuffer.left()) : SEND_PIECE;
    sendBuffer.getUpTo(piece, n);
    if (state == CONNECTED) {
      // Enciphered in the local copy just before sending, at the count of bytes enciphered so far.
      cipher.encrypt(piece, piece, n, Int(sendOffset));
      sendOffset += UInt(n);
    }
    ok = sendAll(piece, n);
  }
  if (!ok) {
    // Set before del, which would otherwise see CONNECTED and try to send a close notice over the
    // failed socket.
    state = CLOSED;
    del();
    return false;
  }
  sendBuffer.clearMemory();
  return true;
}

Bool Connection::queueSmall(const Byte* bytes, Int size, Bool flush) {
  if (state != CONNECTED) return false;
  sendBuffer.put(bytes, size);
  return flush ? sendQueued() : true;
}

Bool Connection::queueData(Byte type, File& source, Int size, Bool flush) {
  if (state != CONNECTED) return size == 0;
  if (size > 0) {
    // A packet never announces more bytes than the source can give.
    if (source.left() < ULong(size)) return false;
    ULong start = sendBuffer.size;
    sendBuffer.seek(Long(start));
    // The announced size includes the type byte: 200 payload bytes give 201, written as 0xC9 0x01.
    sendBuffer.putVarUInt(UInt(size) + 1);
    if (!sendBuffer.put(&type, 1) || !source.copyTo(sendBuffer, COPY_PIECE, nullptr, size, false)) {
      sendBuffer.size = start;  // drop the unfinished packet
      sendBuffer.seek(Long(start));
      return false;
    }
  }
  return flush ? sendQueued() : true;
}

Bool Connection::send(File& source, Int size, Bool flush) {
  return queueData(PACKET_MESSAGE, source, size, flush);
}

Bool Connection::sendChunk(File& source, Int size, Bool flush) {
  return queueData(PACKET_CHUNK, source, size, flush);
}

Bool Connection::sendSize(UInt total, Bool flush) {
  const Byte p[6] = {5, PACKET_ANNOUNCE, Byte(total), Byte(total >> 8), Byte(total >> 16), Byte(total >> 24)};
  return queueSmall(p, 6, flush);
}

Bool Connection::sendEnd(Bool flush) {
  const Byte p[2] = {1, PACKET_END};
  return queueSmall(p, 2, flush);
}

Bool Connection::flush(Int ms) {
  sendQueued();
  return waitWritable(ms);
}

UInt Connection::timeSinceHandshake() const {
  return state == CLOSED ? 0 : Clock.milliseconds() - handshakeTime;
}

Bool Connection::receive(Int ms) {
  if (state != HANDSHAKE_SENT && state != CONNECTED) return false;
  Int wait = ms;  // only the first wait of a call lasts
  auto readable = [&] {
    Bool r = socket.waitReadable(wait);
    wait = 0;
    return r;
  };

  // Size: one byte at a time, so that nothing of the next packet is taken.
  while (sizeByteIndex != -1) {
    // Returning here loses nothing: sizeByteIndex and packetRemaining keep the part read, and the
    // next call goes on from there.
    if (!readable()) return false;
    Byte b;
    if (socket.receive(&b, 1) != 1) return fail();
    if (state == CONNECTED) {
      cipher.decrypt(&b, &b, 1, Int(receiveOffset));
      receiveOffset++;
    }
    if (sizeByteIndex == 4) {
      // Four bytes have filled 28 bits, so only 4 bits fit from the fifth.
      if (b > 0x0F) return fail();  // beyond 32 bits, or a sixth byte
      packetRemaining |= UInt(b) << 28;
    } else {
      // For 0xC9 0x01 the first byte gives 73 and the second adds 1 << 7, together 201.
      packetRemaining |= UInt(b & 0x7F) << (7 * sizeByteIndex);
      if (b & 0x80) {
        sizeByteIndex++;
        continue;
      }
    }
    if (packetRemaining > MaxPacket()) return fail();
    // With -1 a later call skips the size and goes straight on with an unfinished body.
    sizeByteIndex = packetRemaining > 0 ? -1 : 0;  // an empty packet is skipped
  }

  // Body.
  Byte buffer[COPY_PIECE];
  while (packetRemaining > 0) {
    if (!readable()) return false;
    Int want = packetRemaining < UInt(COPY_PIECE) ? Int(packetRemaining) : COPY_PIECE;
    Int got = socket.receive(buffer, want);
    if (got <= 0) return fail();
    if (state == CONNECTED) {
      cipher.decrypt(buffer, buffer, got, Int(receiveOffset));
      receiveOffset += UInt(got);
    }
    if (!packet.put(buffer, got)) return fail();
    packetRemaining -= UInt(got);
  }

  sizeByteIndex = 0;
  return takePacket();
}

Bool Connection::takePacket() {
  // Receiving left the position at the end of the packet.
  packet.seek(0);
  Byte type = packet.getByte();
  Bool complete = false;
  switch (type) {
    case PACKET_HANDSHAKE: {
      if (state != HANDSHAKE_SENT) return fail();
      Byte magic[4];
      if (!packet.get(magic, 4) || magic[0] != MAGIC[0] || magic[1] != MAGIC[1] ||
          magic[2] != MAGIC[2] || magic[3] != MAGIC[3])
        return fail();
      if (packet.getInt() != 0) {
        // Unlike fail, this leaves the socket open and the state tells the caller the cause;
        // further calls of receive return false at once.
        state = VERSION_CONFLICT;
        packet.clearMemory();
        return false;
      }
      if (packet.left() != 32) return fail();
      Byte theirs[32], key[32];
      packet.get(theirs, 32);
      cipher.getKey(key);
      // XOR gives the same result whichever key is one's own, so both ends agree: 0x12 and 0x34
      // with the mask 0xC3 give 0xE5 on either side.
      for (Int i = 0; i < 32; i++) key[i] ^= theirs[i] ^ ConnectionKeyMask;
      cipher.setKey(key);
      state = CONNECTED;
      break;
    }
    case PACKET_MESSAGE:
      inMessage = false;
      message.clearMemory();
      if (!packet.copyTo(message, COPY_PIECE, nullptr, -1, false)) return fail();
      message.seek(0);
      announcedSize = Int(message.size);
      complete = message.size > 0;
      break;
    case PACKET_ANNOUNCE: {
      message.clearMemory();
      UInt total = UInt(packet.getInt());
      if (total > MaxMessage()) return fail();
      announcedSize = Int(total);
      inMessage = true;
      break;
    }
    case PACKET_CHUNK:
      // Checked for the sum, as many small chunks could otherwise grow the message past the limit.
      if (message.size + packet.left() > MaxMessage()) return fail();
      message.seek(Long(message.size));
      if (!packet.copyTo(message, COPY_PIECE, nullptr, -1, false)) return fail();
      break;
    case PACKET_END:
      inMessage = false;
      message.seek(0);
      // An empty message is not reported: receive returns false for it, as for a packet that
      // completes nothing.
      complete = message.size > 0;
      break;
    case PACKET_CLEAR:
      inMessage = false;
      message.clearMemory();
      break;
    default:  // close, or a type we do not know
      return fail();
  }
  packet.clearMemory();
  return complete;
}

}  // namespace OE
