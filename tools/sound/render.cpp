// Rendering a recipe into 16-bit samples.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tools/sound/recipe.h"

namespace Synth {

namespace {

// Sums the voices into one buffer of doubles, then passes the whole mix through low-pass, echo,
// loop blend and scaling, in that order. The buffer is longer than the output by the loop time
// until the blend has used the tail, so the tail is filtered and echoed like the rest. Noise
// voices draw from one shared generator, so their order and lengths affect the noise of those
// after them.
constexpr double TWO_PI = 6.283185307179586;

// xorshift32: the same numbers on every machine for the same seed.
struct Random {
  uint32_t state;
  explicit Random(uint32_t seed) : state(seed * 2654435761u + 0x9E3779B9u) {
    // Zero must be avoided: shifts and xors would keep it at zero for good.
    if (!state) state = 1;
  }
  double next() {  // -1 .. 1
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return double(state) / 2147483648.0 - 1.0;
  }
};

// Phase counts cycles, not radians, and only its fraction matters: 2.25 gives p = 0.25, the top of
// the sine.
double Oscillator(Wave w, double phase) {
  double p = phase - std::floor(phase);
  switch (w) {
    case Wave::Sine: return std::sin(TWO_PI * p);
    case Wave::Square: return p < 0.5 ? 0.7 : -0.7;
    case Wave::Saw: return 2.0 * p - 1.0;
    case Wave::Triangle: return 4.0 * std::fabs(p - 0.5) - 1.0;
    default: return 0;
  }
}

double Envelope(const Voice& v, double t) {
  if (t < 0 || t >= v.duration) return 0;
  double e = 1;
  if (v.attack > 0 && t < v.attack) e = t / v.attack;
  double left = v.duration - t;
  // The smaller ramp wins where attack and release overlap. With duration 1 and release 0.2, t =
  // 0.9 gives 0.5.
  if (v.release > 0 && left < v.release) e = std::min(e, left / v.release);
  return e;
}

// One-pole filter coefficient for a cut-off frequency.
double Pole(double hz, int rate) { return 1.0 - std::exp(-TWO_PI * hz / rate); }

void AddVoice(const Voice& v, std::vector<double>& mix, int rate, Random& random) {
  long first = long(std::lround(v.start * rate));
  long count = long(std::lround(v.duration * rate));
  double phase = 0, low = 0, lowForHigh = 0;
  // With no cut-off given, 1.0 lets the noise through unchanged and 0.0 keeps lowForHigh at zero,
  // so nothing is subtracted.
  double lowA = v.lowpass > 0 ? Pole(v.lowpass, rate) : 1.0;
  double highA = v.highpass > 0 ? Pole(v.highpass, rate) : 0.0;
  for (long i = 0; i < count; i++) {
    long at = first + i;
    if (at < 0) continue;
    if (at >= long(mix.size())) break;
    double t = double(i) / rate;
    double s;
    if (v.wave == Wave::Noise) {
      double n = random.next();
      low += lowA * (n - low);
      lowForHigh += highA * (low - lowForHigh);
      s = low - lowForHigh;
    } else {
      double k = v.duration > 0 ? t / v.duration : 0;
      // Equal times give equal frequency ratios: 200 to 800 Hz passes 400 Hz halfway. Both
      // frequencies must be above zero.
      double f = v.freq0 * std::pow(v.freq1 / v.freq0, k);
      if (v.vibratoHz > 0) f *= 1.0 + v.vibratoDepth * std::sin(TWO_PI * v.vibratoHz * t);
      // Adding up the phase keeps the wave continuous while the frequency changes.
      phase += f / rate;
      s = Oscillator(v.wave, phase);
    }
    double a = v.amp * Envelope(v, t);
    // The factor starts at 1 and dips to 1 - depth: depth 0.5 swings between 1 and 0.5.
    if (v.tremoloHz > 0) a *= 1.0 - v.tremoloDepth * 0.5 * (1.0 - std::cos(TWO_PI * v.tremoloHz * t));
    mix[size_t(at)] += a * s;
  }
}

}  // namespace

std::vector<short> Render(const Recipe& r) {
  long frames = r.frames();
  long blend = r.loop > 0 ? long(std::lround(r.loop * r.rate)) : 0;
  std::vector<double> mix(size_t(frames + blend), 0.0);
  Random random(r.seed);
  for (const Voice& v : r.voices) AddVoice(v, mix, r.rate, random);

  if (r.lowpass > 0) {
    double a = Pole(r.lowpass, r.rate), y = 0;
    for (double& s : mix) s = y += a * (s - y);
  }
  if (r.echoDelay > 0) {
    // At least one sample, or the loop below would feed each sample back into itself.
    size_t d = size_t(std::max(1L, long(std::lround(r.echoDelay * r.rate))));
    // Going forward in place reads samples that already hold echoes, so feedback 0.5 repeats at
    // 0.5, 0.25 and so on.
    for (size_t i = d; i < mix.size(); i++) mix[i] += r.echoFeedback * mix[i - d];
  }
  // A loop: the rendered tail is blended over the start, so that sample frames - 1 runs on
  // into sample 0 as it ran on into sample frames.
  for (long i = 0; i < blend; i++) {
    // At i = 0 the weight is wholly on the tail, and it moves towards the original start.
    double k = double(i) / double(blend);
    mix[size_t(i)] = mix[size_t(i)] * k + mix[size_t(frames + i)] * (1.0 - k);
  }
  mix.resize(size_t(frames));

  double peak = 0;
  for (double s : mix) peak = std::max(peak, std::fabs(s));
  // Silence gets scale 0 instead of a division by zero. Gain 0.8 puts the loudest sample at 26214.
  double scale = peak > 0 ? r.gain * 32767.0 / peak : 0;
  std::vector<short> pcm(mix.size());
  for (size_t i = 0; i < mix.size(); i++)
    pcm[i] = short(std::clamp(std::lround(mix[i] * scale), -32767L, 32767L));
  return pcm;
}

}  // namespace Synth
