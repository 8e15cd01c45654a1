// Sound recipes: what the synthesiser reads and how it renders and writes them.
//
// A recipe is a text file, one directive a line, "#" starts a comment:
//   length SECONDS           length of the sound (required)
//   rate HZ                  sample rate (default 22050)
//   seed N                   start of every random generator (default 1)
//   gain G                   peak level after normalising, 0..1 (default 0.8)
//   quality Q                Ogg Vorbis quality, -0.1..1 (default 0.3)
//   loop SECONDS             the sound loops: this much more is rendered and blended over the
//                            start, so that the last sample runs on into the first
//   tone WAVE T0 DUR F0 F1 AMP ATTACK RELEASE [VIBRATO_HZ VIBRATO_DEPTH]
//                            an oscillator (sine, square, saw, triangle) gliding from F0 to F1
//                            Hz (exponentially), with a linear attack and release
//   noise T0 DUR AMP ATTACK RELEASE LOWPASS_HZ [HIGHPASS_HZ]
//                            filtered white noise
//   notes WAVE T0 STEP AMP ATTACK RELEASE NOTE...
//                            a row of notes, one every STEP seconds, each STEP long: C4, F#3,
//                            Bb5 ..., "-" a rest, "_" holds the note before one step longer
//   tremolo HZ DEPTH         amplitude wobble of the directive before
//   lowpass HZ               one-pole low-pass of the whole mix
//   echo DELAY FEEDBACK      feedback echo of the whole mix
#pragma once

#include <string>
#include <vector>

namespace Synth {

enum class Wave { Sine, Square, Saw, Triangle, Noise };

struct Voice {
  Wave wave = Wave::Sine;
  double start = 0, duration = 0;
  double freq0 = 0, freq1 = 0;
  double amp = 0, attack = 0, release = 0;
  double vibratoHz = 0, vibratoDepth = 0;
  double tremoloHz = 0, tremoloDepth = 0;
  double lowpass = 0, highpass = 0;  // noise only
};

struct Recipe {
  double length = 0;
  int rate = 22050;
  unsigned seed = 1;
  double gain = 0.8;
  double quality = 0.3;
  double loop = 0;
  double lowpass = 0;
  double echoDelay = 0, echoFeedback = 0;
  std::vector<Voice> voices;

  long frames() const;
};

// False with a message for a file that cannot be read or a line that does not parse.
bool ReadRecipe(const std::string& path, Recipe& recipe, std::string& error);
std::vector<short> Render(const Recipe& recipe);
bool WriteWave(const std::string& path, const std::vector<short>& pcm, int rate);
bool WriteOgg(const std::string& path, const std::vector<short>& pcm, int rate, double quality);

}  // namespace Synth
