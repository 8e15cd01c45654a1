// sound: renders a sound recipe (a text file of oscillators, noise, note rows, envelopes and
// filters) into a RIFF WAVE file (16-bit PCM) or an Ogg Vorbis file, chosen by the output's
// extension. Every random generator starts from the recipe's seed and every Ogg stream has the
// same serial number, so a recipe always gives the same bytes.
//   sound OUT.wav|OUT.ogg RECIPE
//   sound --frames RECIPE        prints the number of sample frames the recipe makes
// Exit code 0 on success, 1 when something failed (told on standard error), 2 for bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/sound/recipe.h"

namespace {

int Usage() {
  std::fprintf(stderr, "usage: sound OUT.wav|OUT.ogg RECIPE\n       sound --frames RECIPE\n");
  return 2;
}

bool EndsWith(const std::string& s, const char* tail) {
  std::string t = tail;
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return Usage();
  std::string first = argv[1];
  bool ogg = EndsWith(first, ".ogg");
  if (first != "--frames" && !ogg && !EndsWith(first, ".wav")) return Usage();
  Synth::Recipe recipe;
  std::string error;
  if (!Synth::ReadRecipe(argv[2], recipe, error)) {
    std::fprintf(stderr, "sound: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  if (first == "--frames") {
    std::printf("%ld\n", long(recipe.frames()));
    return 0;
  }
  std::vector<short> pcm = Synth::Render(recipe);
  bool written = ogg ? Synth::WriteOgg(first, pcm, recipe.rate, recipe.quality)
                     : Synth::WriteWave(first, pcm, recipe.rate);
  if (!written) {
    std::remove(first.c_str());
    std::fprintf(stderr, "sound: can't write %s\n", first.c_str());
    return 1;
  }
  return 0;
}
