// Reading sound recipes.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "tools/sound/recipe.h"

namespace Synth {

// Turns recipe text into a Recipe, one directive at a time. ReadRecipe passes lines to Line, which
// chooses a branch by the first word and pulls the remaining fields from a string stream that the
// helpers share, so each helper starts where the one before stopped. Voices are appended in file
// order, and a false result from any helper travels up and ends the reading. Rules that span
// several directives are checked only after the last line, because directives may come in any
// order.
long Recipe::frames() const { return long(std::lround(length * rate)); }

namespace {

// Takes a whole word first and then demands that strtod use all of it, so "12x" is refused rather
// than read as 12. Infinity and NaN are refused too. At the end of the line v keeps its old value.
bool Number(std::istringstream& in, double& v) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  v = std::strtod(word.c_str(), &end);
  return *end == 0 && std::isfinite(v);
}

bool Numbers(std::istringstream& in, std::initializer_list<double*> out) {
  for (double* v : out)
    if (!Number(in, *v)) return false;
  return true;
}

bool WaveName(const std::string& name, Wave& w) {
  if (name == "sine") w = Wave::Sine;
  else if (name == "square") w = Wave::Square;
  else if (name == "saw") w = Wave::Saw;
  else if (name == "triangle") w = Wave::Triangle;
  else return false;
  return true;
}

// "A4" is 440 Hz; sharps with "#", flats with "b".
bool NoteFrequency(const std::string& n, double& hz) {
  static const int semitones[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  if (n.size() < 2 || n[0] < 'A' || n[0] > 'G') return false;
  int s = semitones[n[0] - 'A'];
  size_t i = 1;
  // The shift may leave 0..11, which the sum below absorbs: Cb4 gives s = -1 and so 59, the same
  // note as B3.
  if (n[i] == '#') s++, i++;
  else if (n[i] == 'b') s--, i++;
  // Exactly one character, the octave digit, must remain.
  if (i + 1 != n.size() || n[i] < '0' || n[i] > '8') return false;
  // A4 gives 12 * 5 + 9 = 69, so the exponent below is 0 and the result 440 Hz; C4 gives 60, about
  // 261.6 Hz.
  int midi = 12 * (n[i] - '0' + 1) + s;
  hz = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
  return true;
}

bool Notes(std::istringstream& in, std::vector<Voice>& voices) {
  std::string wave;
  Voice base;
  double step;
  if (!(in >> wave) || !WaveName(wave, base.wave) ||
      !Numbers(in, {&base.start, &step, &base.amp, &base.attack, &base.release}) || step <= 0)
    return false;
  double t = base.start;
  // Points into voices, which push_back may reallocate, so it is set again after each push. It is
  // null at the start and after a rest, when there is no note to hold.
  Voice* last = nullptr;
  for (std::string n; in >> n; t += step) {
    if (n == "-") {
      last = nullptr;
      continue;
    }
    if (n == "_") {
      if (!last) return false;
      // Time still advances by a step: with STEP 0.5, "C4 _ E4" makes C4 last 1 second and starts
      // E4 1 second after the first note.
      last->duration += step;
      continue;
    }
    Voice v = base;
    if (!NoteFrequency(n, v.freq0)) return false;
    v.freq1 = v.freq0;
    v.start = t;
    v.duration = step;
    voices.push_back(v);
    last = &voices.back();
  }
  return true;
}

bool Line(const std::string& text, Recipe& r) {
  std::istringstream in(text);
  std::string word;
  // A blank line is valid and changes nothing.
  if (!(in >> word)) return true;
  bool ok;
  double v = 0, w = 0;
  if (word == "length") ok = Number(in, r.length) && r.length > 0 && r.length <= 120;
  else if (word == "rate") ok = Number(in, v) && v >= 8000 && v <= 48000 && (r.rate = int(v), true);
  else if (word == "seed") ok = Number(in, v) && v >= 0 && (r.seed = unsigned(v), true);
  else if (word == "gain") ok = Number(in, r.gain) && r.gain > 0 && r.gain <= 1;
  else if (word == "quality") ok = Number(in, r.quality) && r.quality >= -0.1 && r.quality <= 1;
  else if (word == "loop") ok = Number(in, r.loop) && r.loop > 0;
  else if (word == "lowpass") ok = Number(in, r.lowpass) && r.lowpass > 0;
  else if (word == "echo") ok = Numbers(in, {&r.echoDelay, &r.echoFeedback}) && r.echoDelay > 0 && r.echoFeedback < 1;
  else if (word == "tone") {
    Voice t;
    std::string wave;
    ok = (in >> wave) && WaveName(wave, t.wave) &&
         Numbers(in, {&t.start, &t.duration, &t.freq0, &t.freq1, &t.amp, &t.attack, &t.release}) &&
         t.freq0 > 0 && t.freq1 > 0;
    if (ok && Number(in, v)) ok = Number(in, w) && (t.vibratoHz = v, t.vibratoDepth = w, true);
    r.voices.push_back(t);
  } else if (word == "noise") {
    Voice n;
    n.wave = Wave::Noise;
    ok = Numbers(in, {&n.start, &n.duration, &n.amp, &n.attack, &n.release, &n.lowpass});
    if (ok && Number(in, v)) n.highpass = v;
    r.voices.push_back(n);
  } else if (word == "notes") {
    ok = Notes(in, r.voices);
  } else if (word == "tremolo") {
    ok = !r.voices.empty() && Numbers(in, {&v, &w});
    if (ok) r.voices.back().tremoloHz = v, r.voices.back().tremoloDepth = w;
  } else {
    return false;
  }
  // A word left over after the directive's fields makes the line fail.
  std::string rest;
  return ok && !(in >> rest);
}

}  // namespace

bool ReadRecipe(const std::string& path, Recipe& recipe, std::string& error) {
  std::ifstream f(path);
  if (!f) {
    error = "can't open";
    return false;
  }
  // Directives overwrite only their own fields, so values from an earlier use of the object must
  // go first.
  recipe = Recipe();
  int number = 0;
  for (std::string line; std::getline(f, line);) {
    number++;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    if (!Line(line, recipe)) {
      error = "line " + std::to_string(number) + " does not parse";
      return false;
    }
  }
  // Zero means that no length line was read, since Line accepts only positive lengths. The loop
  // limit keeps the blended stretch within the first half: length 2 allows a loop of 1 but not
  // 1.1.
  if (recipe.length <= 0) error = "no length";
  else if (recipe.voices.empty()) error = "no sound in it";
  else if (recipe.loop * 2 > recipe.length) error = "loop blend longer than half the sound";
  else return true;
  return false;
}

}  // namespace Synth
