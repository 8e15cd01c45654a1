#pragma once

// Sound channels: a decoder feeding a 320 ms buffer that the sound thread refills half by half.
// The game holds channels through handles (OE::Sound) or fires one-shot sounds (OE::SoundPlay)
// whose channels free themselves at their end. Every operation takes the sound lock and does
// nothing (false, 0) while sound is off or the handle is empty.

#include "engine/app/sound_device.h"
#include "engine/app/sound_stream.h"
#include "engine/core/linked_list.h"
#include "engine/core/str.h"
#include "engine/core/thread.h"
#include "engine/core/types.h"

namespace OE {

enum : Byte {
  SOUND_GROUP_FX = 0,
  SOUND_GROUP_MUSIC = 1,
  SOUND_GROUP_AMBIENT = 2,
  SOUND_GROUP_FURTHER = 3,
};

enum : Byte {
  SOUND_FADE_NONE = 0,
  SOUND_FADE_IN = 1,
  SOUND_FADE_OUT = 2,
};

// Milliseconds between two sound-thread ticks; fades step once per tick.
constexpr Int SOUND_TICK_MS = 53;
// Milliseconds of audio a channel's buffer holds.
constexpr Int SOUND_BUFFER_MS = 320;

struct SoundChannel {
  Bool loop = false;          // playback wraps to the start at the end of the data
  Bool temporary = false;     // made by OE::SoundPlay; leaves the pool at its end
  Byte half = 255;            // the buffer half filled last; 255 = not started
  Byte endCountdown = 0;      // 2 once the data ran out, counted down by refills
  Byte group = 0;             // SOUND_GROUP_*
  Byte fadeState = 0;         // SOUND_FADE_*
  Int dataStart = 0;          // byte offsets of the sound data in the stream
  Int dataEnd = 0;
  Int position = 0;           // stream byte position of the next fill
  float volume = 0;
  float speed = 0;
  float fadeFactor = 0;
  float fadeStep = 0;         // added to the fade factor every tick
  SoundStream stream;
  SoundBuffer buffer;
  MemList::Node* playingNode = nullptr;  // in SoundPlayingList, null when not

  SoundChannel() = default;
  SoundChannel(const SoundChannel&) = delete;
  SoundChannel& operator=(const SoundChannel&) = delete;
  ~SoundChannel();
};

// The channel pool (handles point into it) and the channels the sound thread serves
// (elements: SoundChannel*).
extern MemList SoundChannels;
extern MemList SoundPlayingList;
extern Thread SoundThread;

// The volume groups and the master volume, all 1 at start. A channel's effective volume is
// group x fade factor x own volume x master. The game may write the groups directly; they
// take effect at each channel's next volume application.
struct SoundVolume {
  static float group[4];  // SOUND_GROUP_*
  static float master;
  // Group 0 and 1: clamped to 0..1; a change of more than 3.5e-5 re-applies the volume of
  // every playing channel, a smaller one does nothing.
  static void fx(float v);
  static void music(float v);
};

// The handle of one pool channel.
struct Sound {
  SoundChannel* channel = nullptr;

  constexpr Sound() = default;
  Sound(const Sound&) = delete;
  Sound& operator=(const Sound&) = delete;
  ~Sound() { del(); }

  // load with a flat buffer, then the loop flag and the volume.
  Sound& create(Str name, Bool loop = false, float volume = 1, Byte group = SOUND_GROUP_FX);
  // Sets the channel up for the file (taking a pool channel when the handle has none); false
  // when it cannot be played (the channel is then reset). Without sound: del.
  Bool load(Str name, Bool three_d = false, Byte group = SOUND_GROUP_FX);
  // Gives the channel back to the pool; the handle becomes empty.
  void del();
  // Starts playback (from the data start when it was playing already).
  Bool play();
  // Stops and rewinds to the data start.
  void stop();
  Bool playing() const;
  // Seconds of data; 0 without a format.
  float length() const;
  // The byte position now being heard (a looping sound's stays inside its data).
  Int rawPosition() const;
  float time() const;
  // The position the next fill or play reads from (whole samples).
  void setRawPosition(Int bytes);
  void loop(Bool on);
  // Own volume 0..1.
  void volume(float v);
  // From silence to the full level in seconds.
  void fadeIn(float seconds);
  // From the current fade level to the full level.
  void fadeInFromCurrent(float seconds);
  // To silence in seconds, then the channel ends; 0 silences at once and ends at the next tick.
  void fadeOut(float seconds);
  // Exchanges the channels of two handles.
  void swap(Sound& other);
};

// Plays a file once on a temporary channel; nothing for an empty name or without sound.
void SoundPlay(Str name, float volume = 1, Byte group = SOUND_GROUP_FX);

// The sound thread: one tick every 53 ms at the highest priority (started by SoundCreate).
void SoundStartThread();
// Stops the thread, waiting for its end; the channels stay.
void SoundStopThread();
// Stops the thread and deletes every channel and the playing list (during SoundDel).
void SoundDelChannels();
// One tick, under the sound lock: listener commit, fades and refills of the playing channels,
// the music players.
void SoundUpdate();

}  // namespace OE
