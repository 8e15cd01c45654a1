#pragma once

// Layout checks of drawn screens: every text line a frame draws is recorded (OE::TextDrawn)
// with the rectangle its measured width and character height cover; a check then holds the
// texts against the screen, the clip rectangle they were drawn in, the frames (panels, boards,
// windows) that hold them and the icons and lines of those frames, against each other, and
// measures their contrast on the rendered picture. A failure names the screen, the text and
// the rectangles.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/display.h"
#include "engine/graphics/text_style.h"
#include "engine/math/rect.h"
#include "tests/support/offscreen_shot.h"

namespace TestSupport {

struct DrawnText {
  std::string text;  // UTF-8
  OE::Rect rect;     // screen units
  OE::Color color;   // the style's
  const OE::TextStyle* style = nullptr;
  bool clipped = false;  // drawn inside a clip rectangle
  OE::Rect clip{0, 0, 0, 0};
  bool measureContrast = true;  // false for pictures of text (their own colours)
  float shade = 1.0f;           // the style's shade: its letters' lower part darkened to this
};

// The texts drawn since the last clear (the hook set while a recorder lives).
class TextRecorder {
 public:
  TextRecorder() {
    list() = {};
    OE::TextDrawn = Record;
  }
  ~TextRecorder() { OE::TextDrawn = nullptr; }
  TextRecorder(const TextRecorder&) = delete;
  TextRecorder& operator=(const TextRecorder&) = delete;

  void clear() { list().clear(); }
  const std::vector<DrawnText>& texts() const { return list(); }

 private:
  static std::vector<DrawnText>& list() {
    static std::vector<DrawnText> l;
    return l;
  }
  static void Record(const OE::Char8* t8, const OE::Char* t16, OE::Int n, const OE::Rect& rect,
                     const OE::TextStyle& style) {
    DrawnText d;
    for (OE::Int i = 0; n < 0 || i < n; i++) {
      const unsigned c = t16 ? unsigned(t16[i]) : unsigned(static_cast<unsigned char>(t8[i]));
      if (!c) break;
      if (c < 0x80) {
        d.text += char(c);
      } else if (c < 0x800) {
        d.text += char(0xC0 | (c >> 6));
        d.text += char(0x80 | (c & 0x3F));
      } else {
        d.text += char(0xE0 | (c >> 12));
        d.text += char(0x80 | ((c >> 6) & 0x3F));
        d.text += char(0x80 | (c & 0x3F));
      }
    }
    d.rect = rect;
    d.color = style.color;
    d.shade = float(style.shade) / 255.0f;
    d.style = &style;
    d.clipped = OE::D.clipOn != 0;
    d.clip = OE::D.clipRect;
    list().push_back(d);
  }
};

// A panel, board or window that holds the texts `holds` picks, with a margin (screen units)
// they keep from its edges.
struct LayoutFrame {
  std::string name;
  OE::Rect rect;
  std::function<bool(const DrawnText&)> holds;
  float margin = 0.0f;
};

// An icon or line of a frame that no text may cross.
struct LayoutMark {
  std::string name;
  OE::Rect rect;
};

inline std::string Describe(const OE::Rect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%.3f, %.3f)-(%.3f, %.3f)", r.min.x, r.min.y, r.max.x, r.max.y);
  return b;
}

inline bool RectInside(const OE::Rect& in, const OE::Rect& out, float tolerance = 0.002f) {
  return in.min.x >= out.min.x - tolerance && in.max.x <= out.max.x + tolerance &&
         in.min.y >= out.min.y - tolerance && in.max.y <= out.max.y + tolerance;
}

inline bool RectsOverlap(const OE::Rect& a, const OE::Rect& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// WCAG relative luminance of an sRGB colour.
inline double Luminance(double r, double g, double b) {
  auto lin = [](double c) {
    c /= 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}

inline double ContrastRatio(double l1, double l2) {
  return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// A text as the rendered picture shows it: its contrast and the height of its letters.
struct TextMeasure {
  double contrast = 1.0;
  int height = 0;  // pixel rows from the top of its letters to the line they stand on
};

// The text measured on the picture: its glyph cores are the pixels of its colour (or, when none
// reach it, the pixels nearest it) inside its rectangle; what stands behind them is measured
// twice, in the ring 2 to 3 pixels around the cores (where a shadow or outline lies) and
// farther out (the backing or picture behind), each as the median luminance; the better of the
// two counts. Contrast 1 and height 0 when no glyph core shows (a text of its background's
// colour). Screen units map to the picture's pixels.
inline TextMeasure MeasureTextIn(const Picture& shot, const DrawnText& t, const OE::Color& color) {
  TextMeasure m;
  const float W = float(shot.w), H = float(shot.h);
  auto px = [&](float x) { return (x + OE::D.w) / (2 * OE::D.w) * W; };
  auto py = [&](float y) { return (OE::D.h - y) / (2 * OE::D.h) * H; };
  OE::Rect r = t.rect;
  if (t.clipped) r &= t.clip;
  const int x0 = std::max(0, int(std::floor(px(r.min.x)))), x1 = std::min(shot.w, int(std::ceil(px(r.max.x))));
  const int y0 = std::max(0, int(std::floor(py(r.max.y)))), y1 = std::min(shot.h, int(std::ceil(py(r.min.y))));
  if (x1 <= x0 || y1 <= y0) return m;
  const int pad = 5;
  const int X0 = std::max(0, x0 - pad), X1 = std::min(shot.w, x1 + pad);
  const int Y0 = std::max(0, y0 - pad), Y1 = std::min(shot.h, y1 + pad);
  const int bw = X1 - X0, bh = Y1 - Y0;
  std::vector<int> dist(size_t(bw) * bh, 1 << 20);
  // Strokes thinner than a pixel never reach the text's colour at small sizes: then the cores
  // are the pixels nearest it, and the text's luminance is theirs as drawn.
  std::vector<int> near(size_t(x1 - x0) * (y1 - y0));
  int nearest = 1 << 20, within = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) {
      const uint8_t* p = shot.at(x, y);
      const int d = std::max({std::abs(p[0] - int(color.r)), std::abs(p[1] - int(color.g)),
                              std::abs(p[2] - int(color.b))});
      near[size_t(y - y0) * (x1 - x0) + (x - x0)] = d;
      nearest = std::min(nearest, d);
      within += d <= 40;
    }
  const bool asDrawn = within < 4;
  int limit = 40;
  if (asDrawn) {
    // The twentieth of the rectangle nearest the colour (at least 4 pixels) are the cores.
    std::vector<int> sorted = near;
    const size_t k = std::min(sorted.size() - 1, std::max<size_t>(3, sorted.size() / 20));
    std::nth_element(sorted.begin(), sorted.begin() + k, sorted.end());
    limit = std::max(nearest + 24, sorted[k]);
  }
  std::vector<std::pair<int, int>> cores;
  std::vector<double> coreLum;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if (near[size_t(y - y0) * (x1 - x0) + (x - x0)] <= limit) {
        cores.emplace_back(x, y);
        const uint8_t* p = shot.at(x, y);
        coreLum.push_back(Luminance(p[0], p[1], p[2]));
      }
  // Too many cores: the text's colour is the ground's.
  if (cores.size() < 4 || cores.size() > size_t((x1 - x0) * (y1 - y0)) * 6 / 10) return m;
  for (auto [cx, cy] : cores)
    for (int dy = -4; dy <= 4; dy++)
      for (int dx = -4; dx <= 4; dx++) {
        const int x = cx + dx - X0, y = cy + dy - Y0;
        if (x < 0 || y < 0 || x >= bw || y >= bh) continue;
        int& v = dist[size_t(y) * bw + x];
        v = std::min(v, std::max(std::abs(dx), std::abs(dy)));
      }
  std::vector<double> ring, far, groundRgb[3];
  for (int y = Y0; y < Y1; y++)
    for (int x = X0; x < X1; x++) {
      const int d = dist[size_t(y - Y0) * bw + (x - X0)];
      const uint8_t* p = shot.at(x, y);
      const double l = Luminance(p[0], p[1], p[2]);
      if (d == 2 || d == 3) ring.push_back(l);
      if (d > 4 && x >= x0 - 2 && x < x1 + 2 && y >= y0 - 2 && y < y1 + 2) {
        far.push_back(l);
        for (int c = 0; c < 3; c++) groundRgb[c].push_back(p[c]);
      }
    }
  auto median = [](std::vector<double>& v) {
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
  };
  const double lt = asDrawn ? median(coreLum) : Luminance(color.r, color.g, color.b);
  const double lr = ring.empty() ? -1.0 : median(ring), lf = far.size() >= 8 ? median(far) : -1.0;
  if (lr >= 0) m.contrast = std::max(m.contrast, ContrastRatio(lt, lr));
  if (lf >= 0) m.contrast = std::max(m.contrast, ContrastRatio(lt, lf));
  // The letters' height above their line. Ink is a pixel of the rectangle that lies nearly
  // half as far from the ground's colour (the median of the pixels away from the cores) as the
  // text's as drawn (the cores' median), on the text's side of the ground's luminance (a
  // shadow behind light letters is not ink): half covered edges and shaded strokes count. The
  // line is the median of the lowest ink of the columns holding two or more (descenders are
  // few), the top the first row holding two or more.
  if (far.size() < 8) return m;
  double ground[3], text[3];
  for (int c = 0; c < 3; c++) {
    ground[c] = median(groundRgb[c]);
    std::vector<double> v;
    for (auto [cx, cy] : cores) v.push_back(shot.at(cx, cy)[c]);
    text[c] = median(v);
  }
  double span = 0;
  for (int c = 0; c < 3; c++) span += (text[c] - ground[c]) * (text[c] - ground[c]);
  if (span < 1) return m;
  const double lg = Luminance(ground[0], ground[1], ground[2]), lText = Luminance(text[0], text[1], text[2]);
  std::vector<int> lowest(size_t(x1 - x0), -1), inColumn(size_t(x1 - x0), 0);
  int top = -1;
  for (int y = y0; y < y1; y++) {
    int ink = 0;
    for (int x = x0; x < x1; x++) {
      const uint8_t* p = shot.at(x, y);
      double away = 0;
      for (int c = 0; c < 3; c++) away += (p[c] - ground[c]) * (p[c] - ground[c]);
      const double l = Luminance(p[0], p[1], p[2]);
      if (away >= 0.2 * span && (l - lg) * (lText - lg) > 0) {
        ink++;
        lowest[size_t(x - x0)] = y;
        inColumn[size_t(x - x0)]++;
      }
    }
    if (ink >= 2 && top < 0) top = y;
  }
  std::vector<int> bottoms;
  for (size_t x = 0; x < lowest.size(); x++)
    if (inColumn[x] >= 2) bottoms.push_back(lowest[x]);
  if (top < 0 || bottoms.empty()) return m;
  std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
  const int bottom = bottoms[bottoms.size() / 2];
  m.height = std::max(0, bottom - top + 1);
  return m;
}

// A shaded style draws its letters in its colour at their top and darker below: the contrast
// is the lower of the two measures, so that light letters whose shaded part sinks into a dark
// ground fail as the eye finds them.
inline TextMeasure MeasureText(const Picture& shot, const DrawnText& t) {
  TextMeasure m = MeasureTextIn(shot, t, t.color);
  if (t.shade < 0.95f) {
    const OE::Color c(OE::Byte(t.color.r * t.shade + 0.5f), OE::Byte(t.color.g * t.shade + 0.5f),
                      OE::Byte(t.color.b * t.shade + 0.5f), t.color.a);
    const TextMeasure shaded = MeasureTextIn(shot, t, c);
    m.contrast = std::min(m.contrast, shaded.contrast);
  }
  return m;
}

inline double MeasuredContrast(const Picture& shot, const DrawnText& t) { return MeasureText(shot, t).contrast; }


// The checks of one drawn screen; the failures, one line each, empty when all hold. With a
// least height (a fraction of the picture's height) every measured text's letters must be at
// least that many pixels tall on the picture.
inline std::vector<std::string> CheckLayout(const std::string& screen, const Picture& shot,
                                            const std::vector<DrawnText>& drawn,
                                            const std::vector<LayoutFrame>& frames = {},
                                            const std::vector<LayoutMark>& marks = {}, double minContrast = 4.5,
                                            double minHeight = 0.0) {
  std::vector<std::string> out;
  const OE::Rect screenRect(-OE::D.w, -OE::D.h, OE::D.w, OE::D.h);
  // A text wholly outside its clip (a row scrolled away) draws nothing.
  std::vector<DrawnText> texts;
  for (const DrawnText& t : drawn)
    if (!t.clipped || RectsOverlap(t.rect, t.clip)) texts.push_back(t);
  auto name = [&](const DrawnText& t) { return screen + ": \"" + t.text + "\" " + Describe(t.rect); };
  for (size_t i = 0; i < texts.size(); i++) {
    const DrawnText& t = texts[i];
    if (!RectInside(t.rect, screenRect)) out.push_back(name(t) + " leaves the screen " + Describe(screenRect));
    if (t.clipped && !RectInside(t.rect, t.clip)) out.push_back(name(t) + " is cut by its clip " + Describe(t.clip));
    for (const LayoutFrame& f : frames) {
      if (!f.holds(t)) continue;
      OE::Rect inner = f.rect;
      inner.extend(-f.margin);
      if (!RectInside(t.rect, inner))
        out.push_back(name(t) + " leaves its frame " + f.name + " " + Describe(f.rect) + " (margin " +
                      std::to_string(f.margin) + ")");
    }
    // A text's cell holds room below and above its letters: a tenth of its height on either
    // side may touch a line or another text.
    OE::Rect letters = t.rect;
    letters.extend(0, -0.1f * (t.rect.max.y - t.rect.min.y));
    for (const LayoutMark& m : marks)
      if (RectsOverlap(letters, m.rect)) out.push_back(name(t) + " crosses " + m.name + " " + Describe(m.rect));
    for (size_t j = i + 1; j < texts.size(); j++) {
      const DrawnText& u = texts[j];
      OE::Rect a = t.rect, b = u.rect;
      const float ea = 0.1f * (a.max.y - a.min.y), eb = 0.1f * (b.max.y - b.min.y);
      a.extend(0, -ea);
      b.extend(0, -eb);
      if (RectsOverlap(a, b)) out.push_back(name(t) + " overlaps \"" + u.text + "\" " + Describe(u.rect));
    }
    if (t.measureContrast && t.color.a >= 250 && !shot.rgba.empty()) {
      const TextMeasure m = MeasureText(shot, t);
      if (m.contrast < minContrast) {
        char b[64];
        std::snprintf(b, sizeof b, " has a contrast of %.2f : 1", m.contrast);
        out.push_back(name(t) + b);
      }
      const int least = int(minHeight * shot.h);
      if (m.height < least) {
        char b[96];
        std::snprintf(b, sizeof b, " is %d pixels tall, less than %d", m.height, least);
        out.push_back(name(t) + b);
      }
    }
  }
  return out;
}

inline std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

}  // namespace TestSupport
