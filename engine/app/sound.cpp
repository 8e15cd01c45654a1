/*
 * Streams sounds through pooled channels, each pairing a decoder with a looping device buffer
 * filled one half at a time. Play fills the first half, starts the buffer, fills the second and
 * lists the channel; from then on SoundUpdate, run by the sound thread, steps fades and refills
 * the half that has been heard. When the data runs out, a countdown lets the last half play before
 * End resets the channel, or removes a temporary one. Helpers that can end a channel take its
 * pointer by reference and may null it; they rely on their caller holding the sound lock.
 */
#include "engine/app/sound.h"

#include <climits>

#include "engine/app/music.h"
#include "engine/core/frame_clock.h"
#include "engine/core/integer.h"
#include "engine/core/memory.h"

namespace OE {

// Defined in this order so that the thread goes first at exit and the pool's channels leave
// the playing list while it still exists.
MemList SoundPlayingList(Int(sizeof(SoundChannel*)), nullptr, nullptr);
MemList SoundChannels(Int(sizeof(SoundChannel)), ConstructElement<SoundChannel>,
                      DestructElement<SoundChannel>);
Thread SoundThread;

float SoundVolume::group[4] = {1, 1, 1, 1};
float SoundVolume::master = 1;

namespace {

float Clamp01(float v) {
  if (!(v > 0)) return 0;  // NaN too
  return v > 1 ? 1 : v;
}

// With sound off the pool may already be deleted, so a handle's pointer is then treated as empty
// and not followed.
SoundChannel* ChannelOf(const Sound& s) { return SoundCreated ? s.channel : nullptr; }

void LeavePlaying(SoundChannel& c) {
  if (!c.playingNode) return;
  SoundPlayingList.remove(c.playingNode);
  c.playingNode = nullptr;
}

void ApplyVolume(SoundChannel& c) {
  const float g = SoundVolume::group[c.group < 4 ? c.group : 3];
  c.buffer.volume(g * c.fadeFactor * c.volume * SoundVolume::master);
}

// Out of the playing list, buffer and stream deleted, every field but the temporary flag zero.
void Reset(SoundChannel& c) {
  LeavePlaying(c);
  c.buffer.stop();
  c.buffer.del();
  c.stream.del();
  c.loop = false;
  c.half = 0;
  c.endCountdown = 0;
  c.group = 0;
  c.fadeState = 0;
  c.dataStart = c.dataEnd = c.position = 0;
  c.volume = c.speed = c.fadeFactor = c.fadeStep = 0;
}

// A channel that ends: a temporary one leaves the pool (c becomes null), another is reset.
void End(SoundChannel*& c) {
  if (c->temporary) {
    SoundChannels.removeData(c);
    c = nullptr;
  } else {
    Reset(*c);
  }
}

// Sets the channel up for a file; on failure it ends (a temporary one is removed).
Bool SetUp(SoundChannel*& c, const Char* name, Bool three_d, Byte group) {
  if (name && name[0]) {
    Reset(*c);
    c->volume = 1;
    c->speed = 1;
    c->group = group;
    c->fadeFactor = 1;
    c->fadeState = SOUND_FADE_NONE;
    c->half = 255;
    if (c->stream.open(name)) {
      const SoundFormat& f = c->stream.format;
      // 320 ms, cut to whole samples in each half.
      ULong bytes = ULong(f.blockAlign) * f.frequency * SOUND_BUFFER_MS / 1000;
      // 22222 Hz 16-bit stereo gives 28444 bytes, cut by 4 to 28440: two halves of 3555 whole
      // samples.
      if (f.blockAlign) bytes -= bytes % (2 * ULong(f.blockAlign));
      if (bytes <= ULong(UINT_MAX) &&
          c->buffer.create(f.frequency, f.bits, f.channels, UInt(bytes), three_d)) {
        c->position = 0;
        c->dataStart = 0;
        c->dataEnd = Int(f.size);
        return true;
      }
    }
  }
  if (c->temporary) {
    End(c);
  } else {
    Reset(*c);
  }
  return false;
}

// Writes n bytes of the sound from the channel's position into dest.
void Fill(SoundChannel& c, Byte* dest, Int n) {
  // 8-bit PCM is unsigned with its middle at 128; wider samples are signed around 0.
  const Byte silence = c.buffer.bits == 8 ? 128 : 0;
  if (c.dataStart >= c.dataEnd && c.endCountdown == 0) c.endCountdown = 2;
  while (n > 0) {
    // With data from 0 to 1000, position 900 and 300 bytes to write, the first pass reads 100,
    // then the position wraps to 0 and the next reads 200.
    if (c.loop && (c.position < c.dataStart || c.position >= c.dataEnd))
      c.position = WrapInRange(c.position, c.dataStart, c.dataEnd - 1);
    Int produced;
    if (c.position < c.dataStart) {
      produced = c.endCountdown ? n : (c.dataStart - c.position < n ? c.dataStart - c.position : n);
      SetMem(dest, silence, produced);
    } else if (c.position >= c.dataEnd) {
      if (c.endCountdown == 0) c.endCountdown = 2;
      produced = n;
      SetMem(dest, silence, produced);
    } else if (c.endCountdown) {
      produced = n;
      SetMem(dest, silence, produced);
    } else {
      const Int want = c.dataEnd - c.position < n ? c.dataEnd - c.position : n;
      const Int got = c.stream.read(dest, c.position, want);
      if (got < 1) {
        c.endCountdown = 2;
        // A read that yields nothing adds no bytes here; the countdown sends the next pass to a
        // silent branch, so the loop still finishes.
        produced = 0;
      } else {
        produced = got < want ? got : want;
      }
    }
    dest += produced;
    n -= produced;
    c.position += produced;
  }
}

// Fills the half not filled last, or ends the channel (c becomes null when it was removed).
// False when the channel ended.
Bool Refill(SoundChannel*& c) {
  Bool ends = false;
  // Fill sets 2 while writing the half with the last data. The next refill, as that half starts to
  // play, makes it 1 and writes silence; the one after, when that half is over, makes it 0 and
  // ends the channel.
  if (c->endCountdown != 0) ends = --c->endCountdown == 0;
  if (!ends) {
    const Byte other = c->half == 0 ? 1 : 0;
    const UInt half = c->buffer.size / 2;
    const Bool locked = c->buffer.lock(Int(other * half), Int(half));
    if (locked) {
      Fill(*c, static_cast<Byte*>(c->buffer.lockedData), Int(c->buffer.lockedSize));
      c->half = other;
    }
    c->buffer.unlock();
    if (locked) return true;
  }
  End(c);
  return false;
}

void Stop(SoundChannel& c) {
  LeavePlaying(c);
  c.buffer.stop();
  c.position = c.dataStart;
  c.half = 255;
  c.endCountdown = 0;  // rewound: the data is there again
}

// Starts a channel; false when it cannot play or ended at once (c null when it was removed).
Bool Play(SoundChannel*& c) {
  if (!c->buffer.created()) return false;
  // A restart rewinds to the data start; a channel that isn't playing keeps its position, so
  // setRawPosition before play takes effect.
  if (c->playingNode) Stop(*c);
  const Bool locked = c->buffer.lock(0, Int(c->buffer.size / 2));
  if (locked) {
    Fill(*c, static_cast<Byte*>(c->buffer.lockedData), Int(c->buffer.lockedSize));
    c->half = 0;
  }
  c->buffer.unlock();
  if (!locked) return false;
  ApplyVolume(*c);
  float s = c->speed > 0 ? c->speed : 0;
  // Music and ambient sounds keep their own pace; other groups follow the game clock, so speed 1
  // at clock speed 0.5 plays at half rate.
  if (c->group != SOUND_GROUP_MUSIC && c->group != SOUND_GROUP_AMBIENT) s *= Clock.speed;
  if (!(s >= 0.01f)) s = 0.01f;
  if (s > 2) s = 2;
  c->buffer.speed(s);
  // The device buffer loops even for a sound that plays once, because it serves as a ring; the
  // countdown decides the end.
  c->buffer.play(true);
  // Writes half 1 before the cursor gets there. A sound shorter than one half still starts, as its
  // countdown only drops from 2 to 1.
  if (!Refill(c)) return false;
  MemList::Node* node = SoundPlayingList.addNode();
  *static_cast<SoundChannel**>(node->data()) = c;
  c->playingNode = node;
  return true;
}

// The fade of one tick; false when the channel ended (c is then null or reset).
Bool FadeStep(SoundChannel*& c) {
  if (c->fadeState == SOUND_FADE_NONE) return true;
  c->fadeFactor += c->fadeStep;
  if (c->fadeState == SOUND_FADE_IN && c->fadeFactor >= 1) {
    c->fadeFactor = 1;
    c->fadeState = SOUND_FADE_NONE;
  } else if (c->fadeState == SOUND_FADE_OUT && c->fadeFactor <= 0) {
    c->fadeFactor = 0;
    End(c);
    return false;
  }
  ApplyVolume(*c);
  return true;
}

// The change per tick that crosses the range 0 to 1 in the given time: 1.06 s gives 53 / 1060 =
// 0.05, about 20 ticks.
float FadeStepFor(float seconds) { return float(SOUND_TICK_MS) / (seconds * 1000); }

void ApplyGroupChange(Byte g, float v) {
  SoundHold hold;
  if (!SoundCreated) return;
  v = Clamp01(v);
  const float d = v - SoundVolume::group[g];
  if (!(d > 3.5e-5f || d < -3.5e-5f)) return;
  SoundVolume::group[g] = v;
  for (MemList::Node* n = SoundPlayingList.first; n; n = n->next)
    ApplyVolume(**static_cast<SoundChannel**>(n->data()));
}

Bool ThreadTick(Thread&) {
  SoundUpdate();
  return true;
}

}  // namespace

SoundChannel::~SoundChannel() {
  // The playing list holds a bare pointer to this channel, which must go before the memory does.
  LeavePlaying(*this);
  buffer.del();
}

void SoundVolume::fx(float v) { ApplyGroupChange(SOUND_GROUP_FX, v); }
void SoundVolume::music(float v) { ApplyGroupChange(SOUND_GROUP_MUSIC, v); }

// ---- Sound ----

Sound& Sound::create(Str name, Bool looping, float vol, Byte group) {
  SoundHold hold;
  load(name, false, group);
  loop(looping);
  volume(vol);
  return *this;
}

Bool Sound::load(Str name, Bool three_d, Byte group) {
  SoundHold hold;
  if (!SoundCreated) {
    del();
    return false;
  }
  if (!channel) channel = static_cast<SoundChannel*>(SoundChannels.addNew());
  return SetUp(channel, name.data, three_d, group);
}

void Sound::del() {
  SoundHold hold;
  if (SoundCreated && channel) SoundChannels.removeData(channel);
  channel = nullptr;
}

Bool Sound::play() {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  // Handle channels aren't temporary, so ending one resets it in place and the handle's pointer
  // stays valid.
  return c && Play(c);
}

void Sound::stop() {
  SoundHold hold;
  if (SoundChannel* c = ChannelOf(*this)) Stop(*c);
}

Bool Sound::playing() const {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  return c && c->buffer.playing();
}

float Sound::length() const {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c) return 0;
  const double rate = double(c->buffer.blockAlign) * c->buffer.baseFrequency;
  return rate > 0 ? float(double(c->dataEnd - c->dataStart) / rate) : 0;
}

Int Sound::rawPosition() const {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c) return 0;
  Long r;
  if (c->half == 255) {
    r = Long(c->position) - c->dataStart;
  } else {
    const Long p = c->buffer.position(), h = c->buffer.size / 2;
    // The position field is where the next fill reads, ahead of what is heard. With half 1 filled
    // last, the buffer holds the 2h bytes before it in order. With half 0 filled last, the older
    // bytes lie in half 1: for h 1000, data start 0 and position 5000, cursor 200 gives 4200 and
    // cursor 1200 gives 3200.
    r = Long(c->position) - c->dataStart - 2 * h + p;
    if (c->half == 0) r += (p < h ? 2 * h : 0) - h;
  }
  // A looping sound's bytes follow each other around its data.
  const Long size = Long(c->dataEnd) - c->dataStart;
  if (c->loop && size > 0) r = ((r % size) + size) % size;
  return Int(r);
}

float Sound::time() const {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c) return 0;
  const double rate = double(c->buffer.blockAlign) * c->buffer.baseFrequency;
  return rate > 0 ? float(rawPosition() / rate) : 0;
}

void Sound::setRawPosition(Int bytes) {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c || !c->buffer.blockAlign) return;
  const Int ba = c->buffer.blockAlign;
  // Rounded to whole samples: 10 with a block of 4 gives 8. On a playing channel, the halves
  // already filled are heard first.
  c->position = (bytes / ba) * ba + c->dataStart;
}

void Sound::loop(Bool on) {
  SoundHold hold;
  if (SoundChannel* c = ChannelOf(*this)) c->loop = on;
}

void Sound::volume(float v) {
  SoundHold hold;
  if (SoundChannel* c = ChannelOf(*this)) {
    c->volume = Clamp01(v);
    ApplyVolume(*c);
  }
}

void Sound::fadeIn(float seconds) {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c) return;
  if (seconds >= 0.0002f) {
    c->fadeState = SOUND_FADE_IN;
    c->fadeStep = FadeStepFor(seconds);
    c->fadeFactor = 0;
  } else {
    c->fadeState = SOUND_FADE_NONE;
    c->fadeFactor = 1;
  }
  ApplyVolume(*c);
}

// The step is that of a full 0 to 1 ramp, so starting at level 0.5 takes half the given time.
void Sound::fadeInFromCurrent(float seconds) {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c) return;
  if (seconds >= 0.0002f) {
    c->fadeState = SOUND_FADE_IN;
    c->fadeStep = FadeStepFor(seconds);
  } else {
    c->fadeState = SOUND_FADE_NONE;
    c->fadeFactor = 1;
    ApplyVolume(*c);
  }
}

void Sound::fadeOut(float seconds) {
  SoundHold hold;
  SoundChannel* c = ChannelOf(*this);
  if (!c) return;
  c->fadeState = SOUND_FADE_OUT;
  if (seconds >= 0.0002f) {
    c->fadeStep = -FadeStepFor(seconds);
  } else {
    c->fadeStep = 0;
    c->fadeFactor = 0;
    ApplyVolume(*c);
  }
}

void Sound::swap(Sound& other) {
  SoundChannel* c = channel;
  channel = other.channel;
  other.channel = c;
}

void SoundPlay(Str name, float volume, Byte group) {
  SoundHold hold;
  if (!SoundCreated || !name.data || !name.data[0]) return;
  SoundChannel* c = static_cast<SoundChannel*>(SoundChannels.addNew());
  // Set before SetUp, so that a failed load removes the channel from the pool.
  c->temporary = true;
  if (!SetUp(c, name.data, false, group)) return;
  c->volume = Clamp01(volume);
  ApplyVolume(*c);
  // A channel that could not start would otherwise stay in the pool for good.
  if (!Play(c) && c) SoundChannels.removeData(c);
}

// ---- the thread ----

void SoundStartThread() { SoundThread.start(ThreadTick, 2, SOUND_TICK_MS, 2); }

void SoundStopThread() { SoundThread.shutdown(-1); }

void SoundDelChannels() {
  // Comes before the lock is taken: the thread's tick needs it, and waiting for the thread while
  // holding it could never return.
  SoundStopThread();
  SoundHold hold;
  // The channels go first because their destructors take them off the playing list.
  SoundChannels.del();
  SoundPlayingList.del();
}

void SoundUpdate() {
  SoundHold hold;
  SoundListenerCommit();
  for (MemList::Node *n = SoundPlayingList.first, *next; n; n = next) {
    next = n->next;  // only this channel can leave the list below
    SoundChannel* c = *static_cast<SoundChannel**>(n->data());
    if (!FadeStep(c)) continue;
    const UInt p = c->buffer.position();
    // Refills once the cursor has entered the half filled last, which leaves the other free: with
    // 2000 bytes, half 1 and cursor 1100, half 0 is written. At normal speed a half lasts 160 ms,
    // about three ticks.
    if ((p >= c->buffer.size / 2) == (c->half == 1)) Refill(c);
  }
  MusicManager::update();
}

}  // namespace OE
