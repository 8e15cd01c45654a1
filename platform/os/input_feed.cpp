/*
 * Holds keyboard and mouse data between the side that feeds events and the side that reads them. A
 * fed key or button updates a held-state table and joins a bounded ring, while motion and wheel
 * are summed. Reading takes events and sums away; held states last until the opposite event or a
 * reset. Every public function takes the one mutex, so feeding and reading may run on different
 * threads.
 */
#include "platform/os/input_feed.h"

#include <cstring>
#include <mutex>

namespace OS {

namespace {

// A first-in, first-out ring in which head is the oldest event. It has no lock of its own: callers
// hold the feed's.
template <class E>
struct EventRing {
  E items[InputBufferSize];
  Int head = 0, count = 0;
  bool overflow = false;

  void push(const E& e) {
    if (count == InputBufferSize) {  // full: the newest event is lost, as the devices do
      overflow = true;
      return;
    }
    // Wraps past the end: head 250 with count 10 gives 260 % 256 = 4. The slot is free because a
    // full ring returned above.
    items[(head + count) % InputBufferSize] = e;
    ++count;
  }
  Int take(E* out, Int max, Bool* lost) {
    Int n = 0;
    if (out && max > 0) {
      while (n < max && count > 0) {
        out[n++] = items[head];
        head = (head + 1) % InputBufferSize;
        --count;
      }
    }
    // The mark is reported and cleared even when out is null or max is 0, so each loss is told
    // once.
    if (lost) *lost = overflow;
    overflow = false;
    return n;
  }
  void reset() {
    head = count = 0;
    overflow = false;
  }
};

struct Feed {
  std::mutex lock;
  EventRing<KeyEvent> keys;
  EventRing<MouseButtonEvent> buttons;
  Byte keyState[256] = {};
  Byte buttonState[8] = {};
  Int dx = 0, dy = 0, dz = 0;
};

// Built on first use, which C++ makes safe when several threads come at once.
Feed& feed() {
  static Feed f;
  return f;
}

}  // namespace

Int KeyboardRead(KeyEvent* out, Int max, Bool* overflow) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  return f.keys.take(out, max, overflow);
}

void KeyboardState(Byte state[256]) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  std::memcpy(state, f.keyState, 256);
}

Int MouseRead(MouseButtonEvent* out, Int max, Bool* overflow) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  return f.buttons.take(out, max, overflow);
}

void MouseTake(MouseMotion& out) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  out.dx = f.dx;
  out.dy = f.dy;
  out.dz = f.dz;
  std::memcpy(out.buttons, f.buttonState, 8);
  // Zeroed under the same lock as the copy, so motion fed meanwhile falls wholly into this read or
  // the next.
  f.dx = f.dy = f.dz = 0;
}

UInt MouseButtonsFed() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  // Left and middle held, buttons 0 and 2, give 1 | 4 = 5.
  UInt bits = 0;
  for (Int i = 0; i < 8; ++i)
    if (f.buttonState[i]) bits |= 1u << i;
  return bits;
}

void InputFeedReset() {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  f.keys.reset();
  f.buttons.reset();
  std::memset(f.keyState, 0, sizeof f.keyState);
  std::memset(f.buttonState, 0, sizeof f.buttonState);
  f.dx = f.dy = f.dz = 0;
}

void FeedKey(Int scanCode, bool down) {
  if (scanCode <= 0 || scanCode > 255) return;
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  // Set before the push and whether or not the ring has room, so the held state stays right when
  // events are lost.
  f.keyState[scanCode] = down ? 0x80 : 0;
  f.keys.push(KeyEvent{static_cast<Byte>(scanCode), down});
}

void FeedMouseButton(Int button, bool down) {
  if (button < 0 || button > 7) return;
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  f.buttonState[button] = down ? 0x80 : 0;
  f.buttons.push(MouseButtonEvent{static_cast<Byte>(button), down});
}

void FeedMouseMotion(Int dx, Int dy) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  f.dx += dx;
  f.dy += dy;
}

void FeedMouseWheel(Int dz) {
  Feed& f = feed();
  std::lock_guard<std::mutex> g(f.lock);
  f.dz += dz;
}

}  // namespace OS
