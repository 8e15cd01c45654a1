// The cluster fit of DXT3 and DXT5 blocks: the distinct colours with their weights, their
// principal axis, the colours ordered along it, and every split of that order into the four
// ramp points, each solved by least squares on the 5-6-5 grid; the alpha half as 4-bit values
// (DXT3) or the better of the 5- and 7-step ramps (DXT5). The same arithmetic as libsquish's
// kColourClusterFit, so the same bytes; the split search works on four components at once.
#include "platform/d3dx/block_fit.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace d3dx {

#if defined(__SSE2__)

namespace {

// The distinct colours of the pixels in the mask, in [0, 1], each weighted by the square
// root of its pixel count; remap: each pixel's colour, -1 outside the mask. For DXT1 the
// pixels of alpha below 128 are transparent and have no colour.
struct ColourSet {
  int count;
  bool transparent;
  float p[16][3];
  float w[16];
  int remap[16];
};

void MakeSet(const uint8_t* rgba, int mask, bool dxt1, ColourSet& s) {
  s.count = 0;
  s.transparent = false;
  for (int i = 0; i < 16; ++i) {
    if (!(mask & (1 << i))) {
      s.remap[i] = -1;
      continue;
    }
    if (dxt1 && rgba[4 * i + 3] < 128) {
      s.remap[i] = -1;
      s.transparent = true;
      continue;
    }
    for (int j = 0;; ++j) {
      if (j == i) {
        s.p[s.count][0] = float(rgba[4 * i]) / 255.0f;
        s.p[s.count][1] = float(rgba[4 * i + 1]) / 255.0f;
        s.p[s.count][2] = float(rgba[4 * i + 2]) / 255.0f;
        s.w[s.count] = 1.0f;
        s.remap[i] = s.count++;
        break;
      }
      if ((mask & (1 << j)) && rgba[4 * i] == rgba[4 * j] && rgba[4 * i + 1] == rgba[4 * j + 1] &&
          rgba[4 * i + 2] == rgba[4 * j + 2] && (!dxt1 || rgba[4 * j + 3] >= 128)) {
        s.w[s.remap[j]] += 1.0f;
        s.remap[i] = s.remap[j];
        break;
      }
    }
  }
  for (int i = 0; i < s.count; ++i) s.w[i] = std::sqrt(s.w[i]);
}

// The principal axis of the weighted colours: eight power iterations on their covariance,
// scaled by the largest component each time.
void PrincipalAxis(const ColourSet& s, float axis[3]) {
  float total = 0, c[3] = {0, 0, 0};
  for (int i = 0; i < s.count; ++i) {
    total += s.w[i];
    for (int k = 0; k < 3; ++k) c[k] += s.w[i] * s.p[i][k];
  }
  if (total > FLT_EPSILON) {
    const float t = 1.0f / total;
    for (float& v : c) v *= t;
  }
  float cov[6] = {0, 0, 0, 0, 0, 0};
  for (int i = 0; i < s.count; ++i) {
    const float a[3] = {s.p[i][0] - c[0], s.p[i][1] - c[1], s.p[i][2] - c[2]};
    const float b[3] = {s.w[i] * a[0], s.w[i] * a[1], s.w[i] * a[2]};
    cov[0] += a[0] * b[0];
    cov[1] += a[0] * b[1];
    cov[2] += a[0] * b[2];
    cov[3] += a[1] * b[1];
    cov[4] += a[1] * b[2];
    cov[5] += a[2] * b[2];
  }
  const float rows[3][3] = {{cov[0], cov[1], cov[2]}, {cov[1], cov[3], cov[4]}, {cov[2], cov[4], cov[5]}};
  float v[3] = {1, 1, 1};
  for (int it = 0; it < 8; ++it) {
    float w[3];
    for (int k = 0; k < 3; ++k) w[k] = rows[2][k] * v[2] + (rows[1][k] * v[1] + rows[0][k] * v[0]);
    const float r = 1.0f / std::max(w[0], std::max(w[1], w[2]));
    for (int k = 0; k < 3; ++k) v[k] = w[k] * r;
  }
  axis[0] = v[0], axis[1] = v[1], axis[2] = v[2];
}

int FloatToInt(float a, int limit) {
  const int i = int(a + 0.5f);
  return i < 0 ? 0 : i > limit ? limit : i;
}

int To565(const float* c) {
  return FloatToInt(31.0f * c[0], 31) << 11 | FloatToInt(63.0f * c[1], 63) << 5 | FloatToInt(31.0f * c[2], 31);
}

// The colour half: the end points as 5-6-5, the larger first (equal ones: every index 0).
void WriteColour4(const float* start, const float* end, const uint8_t* indices, uint8_t* bytes) {
  int a = To565(start), b = To565(end);
  uint8_t r[16];
  for (int i = 0; i < 16; ++i) r[i] = a < b ? uint8_t((indices[i] ^ 1) & 3) : a == b ? 0 : indices[i];
  if (a < b) std::swap(a, b);
  bytes[0] = uint8_t(a & 0xFF), bytes[1] = uint8_t(a >> 8), bytes[2] = uint8_t(b & 0xFF), bytes[3] = uint8_t(b >> 8);
  for (int i = 0; i < 4; ++i)
    bytes[4 + i] = uint8_t(r[4 * i] | r[4 * i + 1] << 2 | r[4 * i + 2] << 4 | r[4 * i + 3] << 6);
}

// The three-colour half: the smaller end point first; index 3 is transparent.
void WriteColour3(const float* start, const float* end, const uint8_t* indices, uint8_t* bytes) {
  int a = To565(start), b = To565(end);
  uint8_t r[16];
  for (int i = 0; i < 16; ++i) r[i] = a <= b || indices[i] > 1 ? indices[i] : uint8_t(indices[i] ^ 1);
  if (a > b) std::swap(a, b);
  bytes[0] = uint8_t(a & 0xFF), bytes[1] = uint8_t(a >> 8), bytes[2] = uint8_t(b & 0xFF), bytes[3] = uint8_t(b >> 8);
  for (int i = 0; i < 4; ++i)
    bytes[4 + i] = uint8_t(r[4 * i] | r[4 * i + 1] << 2 | r[4 * i + 2] << 4 | r[4 * i + 3] << 6);
}

// The colours of a set ordered along its principal axis (stable), weighted, w holding the
// weight; sum: their total.
struct Ordered {
  const ColourSet* set;
  int count;
  uint8_t order[16];
  __m128 points[16];
  __m128 sum;
};

void Order(const ColourSet& s, Ordered& o) {
  float axis[3];
  PrincipalAxis(s, axis);
  o.set = &s;
  o.count = s.count;
  float dps[16];
  for (int i = 0; i < s.count; ++i) {
    dps[i] = s.p[i][0] * axis[0] + s.p[i][1] * axis[1] + s.p[i][2] * axis[2];
    o.order[i] = uint8_t(i);
  }
  for (int i = 0; i < s.count; ++i)
    for (int j = i; j > 0 && dps[j] < dps[j - 1]; --j) {
      std::swap(dps[j], dps[j - 1]);
      std::swap(o.order[j], o.order[j - 1]);
    }
  o.sum = _mm_setzero_ps();
  for (int i = 0; i < s.count; ++i) {
    const int j = o.order[i];
    o.points[i] = _mm_mul_ps(_mm_setr_ps(s.p[j][0], s.p[j][1], s.p[j][2], 1.0f), _mm_set1_ps(s.w[j]));
    o.sum = _mm_add_ps(o.sum, o.points[i]);
  }
}

// The least-squares end points a and b of one split on the 5-6-5 grid, from the weighted
// sums of the points towards a (alphax) and b (betax), whose w components hold the squared
// weights (alpha2, beta2); alphabeta: the shared term in all four. The error less the
// constant sum of squares.
inline float Solve(__m128 alphax, __m128 betax, __m128 alphabeta, __m128& a, __m128& b) {
  const __m128 two = _mm_set1_ps(2.0f), one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
  const __m128 grid = _mm_setr_ps(31.0f, 63.0f, 31.0f, 0.0f);
  const __m128 gridRcp = _mm_setr_ps(1.0f / 31.0f, 1.0f / 63.0f, 1.0f / 31.0f, 0.0f);
  const __m128 alpha2 = _mm_shuffle_ps(alphax, alphax, 0xFF), beta2 = _mm_shuffle_ps(betax, betax, 0xFF);
  const __m128 factor = _mm_div_ps(one, _mm_sub_ps(_mm_mul_ps(alpha2, beta2), _mm_mul_ps(alphabeta, alphabeta)));
  a = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(alphax, beta2), _mm_mul_ps(betax, alphabeta)), factor);
  b = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(betax, alpha2), _mm_mul_ps(alphax, alphabeta)), factor);
  // Clamped to [0, 1] (a result that is not a number becomes 0), then to the grid.
  a = _mm_min_ps(_mm_max_ps(a, zero), one);
  b = _mm_min_ps(_mm_max_ps(b, zero), one);
  a = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(grid, a), half))), gridRcp);
  b = _mm_mul_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(grid, b), half))), gridRcp);
  const __m128 e1 = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(a, a), alpha2), _mm_mul_ps(_mm_mul_ps(b, b), beta2));
  const __m128 e2 = _mm_sub_ps(_mm_mul_ps(_mm_mul_ps(a, b), alphabeta), _mm_mul_ps(a, alphax));
  const __m128 e3 = _mm_sub_ps(e2, _mm_mul_ps(b, betax));
  const __m128 e4 = _mm_add_ps(_mm_mul_ps(two, e3), e1);
  return _mm_cvtss_f32(e4) + _mm_cvtss_f32(_mm_shuffle_ps(e4, e4, 0x55)) + _mm_cvtss_f32(_mm_shuffle_ps(e4, e4, 0xAA));
}

using ColourWriter = void (*)(const float* start, const float* end, const uint8_t* indices, uint8_t* bytes);

// Writes the best split: the pixel indexes from the clusters' bounds along the order (cluster
// c holds the ordered colours from bounds[c - 1], 0 for the first, up to bounds[c], count for
// the last) and the end points.
void WriteFit(const Ordered& o, const int* bounds, const uint8_t* codes, int clusters, __m128 start, __m128 end,
              ColourWriter write, uint8_t* block) {
  uint8_t unordered[16], indices[16];
  for (int c = 0, m = 0; c < clusters; ++c)
    for (const int last = c + 1 < clusters ? bounds[c] : o.count; m < last; ++m) unordered[o.order[m]] = codes[c];
  for (int i = 0; i < 16; ++i) indices[i] = o.set->remap[i] < 0 ? 3 : unordered[o.set->remap[i]];
  float s[4], e[4];
  _mm_storeu_ps(s, start);
  _mm_storeu_ps(e, end);
  write(s, e, indices, block);
}

// The four-colour fit: every split into the clusters [0, i) at the start, [i, j) one third
// along, [j, k) two thirds along and [k, count) at the end, never all in the first or last.
// Writes the block and lowers bestError when a split beats it.
bool Fit4(const Ordered& o, float& bestError, uint8_t* block) {
  const int count = o.count;
  const __m128 zero = _mm_setzero_ps();
  const __m128 third = _mm_setr_ps(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 9.0f);
  const __m128 twoThirds = _mm_setr_ps(2.0f / 3.0f, 2.0f / 3.0f, 2.0f / 3.0f, 4.0f / 9.0f);
  const __m128 twoNinths = _mm_set1_ps(2.0f / 9.0f);
  __m128 bestStart = zero, bestEnd = zero;
  int best[3] = {0, 0, 0};
  bool found = false;
  __m128 part0 = zero;
  for (int i = 0; i < count; ++i) {
    __m128 part1 = zero;
    for (int j = i;;) {
      __m128 part2 = j == 0 ? o.points[0] : zero;
      const __m128 alphaPart = _mm_add_ps(_mm_mul_ps(part1, twoThirds), part0);
      const __m128 betaPart = _mm_mul_ps(part1, third);
      for (int k = j == 0 ? 1 : j;;) {
        const __m128 part3 = _mm_sub_ps(_mm_sub_ps(_mm_sub_ps(o.sum, part2), part1), part0);
        const __m128 alphax = _mm_add_ps(_mm_mul_ps(part2, third), alphaPart);
        const __m128 betax = _mm_add_ps(betaPart, _mm_add_ps(_mm_mul_ps(part2, twoThirds), part3));
        const __m128 middle = _mm_add_ps(part1, part2);
        __m128 a, b;
        const float error = Solve(alphax, betax, _mm_mul_ps(twoNinths, _mm_shuffle_ps(middle, middle, 0xFF)), a, b);
        if (error < bestError) {
          bestStart = a, bestEnd = b, bestError = error;
          best[0] = i, best[1] = j, best[2] = k;
          found = true;
        }
        if (k == count) break;
        part2 = _mm_add_ps(part2, o.points[k]);
        ++k;
      }
      if (j == count) break;
      part1 = _mm_add_ps(part1, o.points[j]);
      ++j;
    }
    part0 = _mm_add_ps(part0, o.points[i]);
  }
  if (!found) return false;
  static const uint8_t codes[4] = {0, 2, 3, 1};
  WriteFit(o, best, codes, 4, bestStart, bestEnd, WriteColour4, block);
  return true;
}

// The three-colour fit of DXT1: the splits into [0, i) at the start, [i, j) half way and
// [j, count) at the end.
bool Fit3(const Ordered& o, float& bestError, uint8_t* block) {
  const int count = o.count;
  const __m128 zero = _mm_setzero_ps();
  const __m128 halves = _mm_setr_ps(0.5f, 0.5f, 0.5f, 0.25f);
  __m128 bestStart = zero, bestEnd = zero;
  int best[2] = {0, 0};
  bool found = false;
  __m128 part0 = zero;
  for (int i = 0; i < count; ++i) {
    __m128 part1 = i == 0 ? o.points[0] : zero;
    for (int j = i == 0 ? 1 : i;;) {
      const __m128 part2 = _mm_sub_ps(_mm_sub_ps(o.sum, part1), part0);
      const __m128 halfPart1 = _mm_mul_ps(part1, halves);
      const __m128 alphax = _mm_add_ps(halfPart1, part0);
      const __m128 betax = _mm_add_ps(halfPart1, part2);
      __m128 a, b;
      const float error = Solve(alphax, betax, _mm_shuffle_ps(halfPart1, halfPart1, 0xFF), a, b);
      if (error < bestError) {
        bestStart = a, bestEnd = b, bestError = error;
        best[0] = i, best[1] = j;
        found = true;
      }
      if (j == count) break;
      part1 = _mm_add_ps(part1, o.points[j]);
      ++j;
    }
    part0 = _mm_add_ps(part0, o.points[i]);
  }
  if (!found) return false;
  static const uint8_t codes[3] = {0, 2, 1};
  WriteFit(o, best, codes, 3, bestStart, bestEnd, WriteColour3, block);
  return true;
}

// The colour half of a block (DXT1: the whole block): for DXT1 the three-colour fit, then
// the four-colour one when no pixel is transparent and it does better. False, with the block
// untouched, when neither fits or there are fewer than two colours.
bool ColourBlock(const uint8_t* rgba, int mask, bool dxt1, uint8_t* block) {
  ColourSet s;
  MakeSet(rgba, mask, dxt1, s);
  if (s.count <= 1) return false;
  Ordered o;
  Order(s, o);
  float bestError = FLT_MAX;
  uint8_t out[8];
  bool written = dxt1 && Fit3(o, bestError, out);
  if (!dxt1 || !s.transparent) written = Fit4(o, bestError, out) || written;
  if (written) std::memcpy(block, out, 8);
  return written;
}

void AlphaDxt3(const uint8_t* rgba, int mask, uint8_t* bytes) {
  for (int i = 0; i < 8; ++i) {
    int q1 = FloatToInt(float(rgba[8 * i + 3]) * (15.0f / 255.0f), 15);
    int q2 = FloatToInt(float(rgba[8 * i + 7]) * (15.0f / 255.0f), 15);
    if (!(mask & (1 << (2 * i)))) q1 = 0;
    if (!(mask & (1 << (2 * i + 1)))) q2 = 0;
    bytes[i] = uint8_t(q1 | q2 << 4);
  }
}

// Widens [lo, hi] to at least `steps`.
void FixRange(int& lo, int& hi, int steps) {
  if (hi - lo < steps) hi = std::min(lo + steps, 255);
  if (hi - lo < steps) lo = std::max(0, hi - steps);
}

// The nearest code of each alpha in the mask (code 0 outside it); the summed squared error.
int FitCodes(const uint8_t* rgba, int mask, const uint8_t* codes, uint8_t* indices) {
  int error = 0;
  for (int i = 0; i < 16; ++i) {
    indices[i] = 0;
    if (!(mask & (1 << i))) continue;
    const int value = rgba[4 * i + 3];
    int least = INT_MAX;
    for (int j = 0; j < 8; ++j) {
      const int d = (value - int(codes[j])) * (value - int(codes[j]));
      if (d < least) least = d, indices[i] = uint8_t(j);
    }
    error += least;
  }
  return error;
}

void WriteAlpha(int alpha0, int alpha1, const uint8_t* indices, uint8_t* bytes) {
  bytes[0] = uint8_t(alpha0), bytes[1] = uint8_t(alpha1);
  for (int i = 0; i < 2; ++i) {
    int value = 0;
    for (int j = 0; j < 8; ++j) value |= indices[8 * i + j] << (3 * j);
    for (int j = 0; j < 3; ++j) bytes[2 + 3 * i + j] = uint8_t(value >> (8 * j));
  }
}

void AlphaDxt5(const uint8_t* rgba, int mask, uint8_t* block) {
  // The 5-step ramp leaves 0 and 255 to codes of their own.
  int min5 = 255, max5 = 0, min7 = 255, max7 = 0;
  for (int i = 0; i < 16; ++i) {
    if (!(mask & (1 << i))) continue;
    const int v = rgba[4 * i + 3];
    min7 = std::min(min7, v), max7 = std::max(max7, v);
    if (v != 0 && v < min5) min5 = v;
    if (v != 255 && v > max5) max5 = v;
  }
  if (min5 > max5) min5 = max5;
  if (min7 > max7) min7 = max7;
  FixRange(min5, max5, 5);
  FixRange(min7, max7, 7);
  uint8_t codes5[8], codes7[8];
  codes5[0] = uint8_t(min5), codes5[1] = uint8_t(max5), codes5[6] = 0, codes5[7] = 255;
  for (int i = 1; i < 5; ++i) codes5[1 + i] = uint8_t(((5 - i) * min5 + i * max5) / 5);
  codes7[0] = uint8_t(min7), codes7[1] = uint8_t(max7);
  for (int i = 1; i < 7; ++i) codes7[1 + i] = uint8_t(((7 - i) * min7 + i * max7) / 7);
  uint8_t indices5[16], indices7[16], swapped[16];
  const int error5 = FitCodes(rgba, mask, codes5, indices5), error7 = FitCodes(rgba, mask, codes7, indices7);
  // The 5-step ramp is stored with the smaller end first, the 7-step one with the larger.
  if (error5 <= error7) {
    if (min5 <= max5) return WriteAlpha(min5, max5, indices5, block);
    for (int i = 0; i < 16; ++i) {
      const uint8_t x = indices5[i];
      swapped[i] = x == 0 ? 1 : x == 1 ? 0 : x <= 5 ? uint8_t(7 - x) : x;
    }
    WriteAlpha(max5, min5, swapped, block);
  } else {
    if (min7 >= max7) return WriteAlpha(min7, max7, indices7, block);
    for (int i = 0; i < 16; ++i) {
      const uint8_t x = indices7[i];
      swapped[i] = x == 0 ? 1 : x == 1 ? 0 : uint8_t(9 - x);
    }
    WriteAlpha(max7, min7, swapped, block);
  }
}

}  // namespace

bool ClusterFitBlock(const uint8_t* rgba, int mask, int format, uint8_t* block) {
  if (format == 1) return ColourBlock(rgba, mask, true, block);
  if (!ColourBlock(rgba, mask, false, block + 8)) return false;
  if (format == 5)
    AlphaDxt5(rgba, mask, block);
  else
    AlphaDxt3(rgba, mask, block);
  return true;
}

#else

bool ClusterFitBlock(const uint8_t*, int, int, uint8_t*) { return false; }

#endif

}  // namespace d3dx
