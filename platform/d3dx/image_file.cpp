// Image files through stb_image (and the DDS reader), and whole files from disk.
#include "platform/d3dx/image_file.h"

#include <cstdio>
#include <cstring>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_MAX_DIMENSIONS 16384
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include <stb_image.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace d3dx {
namespace {

// Where a JPEG's segments start: after FF, any fill bytes FF and the start-of-image D8, as
// the decoder reads the start. 0 when the data does not start that way.
size_t JpegBody(const uint8_t* d, size_t n) {
  if (n < 2 || d[0] != 0xFF) return 0;
  size_t p = 1;
  while (p < n && d[p] == 0xFF) p++;
  return p < n && d[p] == 0xD8 ? p + 1 : 0;
}

D3DXIMAGE_FILEFORMAT Kind(const uint8_t* d, size_t n) {
  auto is = [&](const char* m, size_t k) { return n >= k && !memcmp(d, m, k); };
  if (is("\x89PNG", 4)) return D3DXIFF_PNG;
  if (JpegBody(d, n)) return D3DXIFF_JPG;
  if (is("BM", 2)) return D3DXIFF_BMP;
  if (is("GIF8", 4)) return D3DXIFF_GIF;
  if (is("8BPS", 4)) return D3DXIFF_PSD;
  if (is("#?", 2)) return D3DXIFF_HDR;
  if (n >= 2 && d[0] == 'P' && d[1] >= '1' && d[1] <= '6') return D3DXIFF_PPM;
  return D3DXIFF_TGA;  // no signature: stb_image decides
}

// Largest pixel count decoded from a file (a claim beyond it is taken as damage).
constexpr uint64_t kMaxPixels = 64ull << 20;

// stb_image builds each JPEG Huffman table into arrays of 257 entries without checking the
// table's symbol count: a count above 256 writes past them. It also decodes a scan with the
// tables its components name whether the file defined them or not, reading unset memory.
// Walks the segments (and the entropy-coded data between them) and refuses such a table, and
// a scan naming a table not defined before it, before stb_image sees the file.
bool JpegTablesFit(const uint8_t* d, size_t n) {
  // A file cut short reads as zeros, as the decoder reads it.
  auto at = [&](size_t i) -> size_t { return i < n ? d[i] : 0; };
  bool defined[2][4] = {};  // [DC, AC][table id]
  bool progressive = false;
  size_t p = JpegBody(d, n);
  while (p + 4 <= n) {
    if (d[p] != 0xFF) {  // entropy-coded data: on to the next marker
      p++;
      continue;
    }
    uint8_t m = d[p + 1];
    if (m == 0xFF || m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD8)) {  // fill, stuffing, restarts
      p += m == 0xFF ? 1 : 2;
      continue;
    }
    if (m == 0xD9) return true;  // end of image
    size_t len = (size_t)d[p + 2] << 8 | d[p + 3];
    if (len < 2) return true;  // stb_image refuses it
    if (m == 0xC2) progressive = true;
    if (m == 0xC4) {  // tables follow one another while the segment lasts
      for (size_t q = p + 4; q < p + 2 + len;) {
        size_t count = 0;
        for (size_t i = 1; i <= 16; i++) count += at(q + i);
        if (count > 256) return false;
        const size_t kind = at(q) >> 4, id = at(q) & 15;
        if (kind <= 1 && id <= 3) defined[kind][id] = true;
        q += 17 + count;
      }
    }
    if (m == 0xDA) {  // a scan: its components' DC tables (baseline, or a progressive DC scan)
                      // and AC tables (baseline, or a progressive AC scan)
      const size_t components = at(p + 4), ss = at(p + 5 + 2 * components);
      const bool dc = !progressive || ss == 0, ac = !progressive || ss != 0;
      for (size_t i = 0; i < components; i++) {
        const size_t tables = at(p + 6 + 2 * i), td = tables >> 4, ta = tables & 15;
        if ((dc && (td > 3 || !defined[0][td])) || (ac && (ta > 3 || !defined[1][ta]))) return false;
      }
    }
    p += 2 + len;
  }
  return true;
}

// stb_image fills what a TGA file lacks with zeros, so a header alone could claim a huge
// image. The pixels a TGA holds are bounded by its bytes: raw, each pixel's bytes; run-length,
// at most 128 pixels per packet of a count byte and at least one pixel.
bool TgaHoldsPixels(const uint8_t* d, size_t n, uint64_t pixels) {
  stbi__context s;
  stbi__start_mem(&s, d, (int)n);
  if (Kind(d, n) != D3DXIFF_TGA || !stbi__tga_test(&s)) return true;  // not a TGA
  // The decoder reads a header cut short as zeros: such a file holds no pixel at all.
  if (n < 18) return pixels == 0;
  uint64_t mapBytes = d[1] ? (uint64_t)(d[5] | d[6] << 8) * ((d[7] + 7) / 8) : 0;
  uint64_t head = 18 + d[0] + mapBytes, left = n > head ? n - head : 0;
  uint64_t bytes = d[16] >= 8 ? (d[16] + 7) / 8 : 1;
  return d[2] >= 8 ? pixels <= left / (1 + bytes) * 128 : pixels * bytes <= left;
}

// stb_image's BMP reader also fills missing rows with zeros. Uncompressed pixels (run-length
// files have their own reader) are bounded by the file's bits.
bool BmpHoldsPixels(const uint8_t* d, size_t n, uint64_t pixels) {
  if (n < 30 || Kind(d, n) != D3DXIFF_BMP) return true;
  uint32_t header = (uint32_t)d[14] | d[15] << 8 | d[16] << 16 | (uint32_t)d[17] << 24;
  size_t at = header == 12 ? 24 : 28;
  uint64_t bits = d[at] | d[at + 1] << 8;
  return pixels * bits <= (uint64_t)n * 8;
}

// stb_image reserves a PNG chunk's claimed length before it reads the chunk (a gigabyte for a
// few bytes of file), and the inflated image's size from the header. Every chunk before IEND
// (with its CRC) must lie within the file, and the header's pixels must be reachable from the
// compressed bytes at deflate's largest ratio (1032 : 1, a 258-byte match per two bits).
bool PngFitsItsBytes(const uint8_t* d, size_t n) {
  if (n < 8 || memcmp(d, "\x89PNG\r\n\x1a\n", 8)) return true;  // not a PNG
  auto be32 = [&](size_t at) { return (uint32_t)d[at] << 24 | d[at + 1] << 16 | d[at + 2] << 8 | d[at + 3]; };
  uint64_t rowBits = 0, rows = 0, compressed = 0;
  for (size_t p = 8; p + 8 <= n;) {
    uint32_t len = be32(p);
    const uint8_t* type = d + p + 4;
    if (!memcmp(type, "IEND", 4)) {
      if (!rowBits || !rows) return true;  // no header: the decoder refuses it
      return rows <= (compressed * 1032 + 1032) / ((rowBits + 7) / 8);
    }
    if (len > n - p - 8 || n - p - 8 - len < 4) return false;  // past the end of the file
    if (!memcmp(type, "IHDR", 4) && len >= 13) {
      static const uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
      uint8_t depth = d[p + 16], colour = d[p + 17];
      rowBits = (uint64_t)be32(p + 8) * (colour < 7 ? channels[colour] : 0) * depth;
      rows = be32(p + 12);
    }
    if (!memcmp(type, "IDAT", 4)) compressed += len;
    p += 12 + (size_t)len;
  }
  return false;  // no IEND: the decoder runs out of data
}

// Binary PGM (P5) and PPM (P6): the header's numbers are read with their limits, the pixel
// bytes must all be in the file, and samples of 9 to 16 bits (two bytes, high first) are
// scaled to 8 bits as a 16-bit PNG's are. The decoder of the other files reads 16-bit samples
// as 8-bit ones, leaves missing pixels unset and overflows on long numbers.
HRESULT ReadPnm(const uint8_t* d, size_t n, bool headerOnly, ImageData& out) {
  if (n < 2 || d[0] != 'P' || (d[1] != '5' && d[1] != '6')) return D3DXERR_INVALIDDATA;
  const unsigned channels = d[1] == '6' ? 3 : 1;
  size_t p = 2;
  auto space = [](uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  // A header number: whitespace and comments before it, at least one digit, at most `limit`.
  auto number = [&](uint32_t limit, uint32_t& v) {
    if (p >= n || !space(d[p])) return false;
    while (p < n && (space(d[p]) || d[p] == '#')) {
      if (d[p] == '#')
        while (p < n && d[p] != '\n' && d[p] != '\r') p++;
      else
        p++;
    }
    if (p >= n || d[p] < '0' || d[p] > '9') return false;
    uint64_t x = 0;
    while (p < n && d[p] >= '0' && d[p] <= '9') {
      x = x * 10 + (d[p++] - '0');
      if (x > limit) return false;
    }
    v = (uint32_t)x;
    return true;
  };
  uint32_t w = 0, h = 0, maxval = 0;
  if (!number(kMaxImageSize, w) || !number(kMaxImageSize, h) || !number(65535, maxval)) return D3DXERR_INVALIDDATA;
  if (!w || !h || !maxval || (uint64_t)w * h > kMaxPixels) return D3DXERR_INVALIDDATA;
  if (p >= n || !space(d[p])) return D3DXERR_INVALIDDATA;  // one whitespace byte, then the pixels
  p++;
  const uint64_t sampleBytes = maxval > 255 ? 2 : 1, samples = (uint64_t)w * h * channels;
  if (samples * sampleBytes > n - p) return D3DXERR_INVALIDDATA;
  ImageData img;
  img.file = D3DXIFF_PPM;
  img.w = w, img.h = h;
  img.format = D3DFMT_A8R8G8B8;
  if (!headerOnly) {
    // Each sample's 8-bit value, for every value up to maxval.
    std::vector<uint8_t> scale(maxval + 1);
    for (uint32_t v = 0; v <= maxval; v++)
      scale[v] = maxval > 255 ? (uint8_t)((((uint64_t)v * 65535 + maxval / 2) / maxval) >> 8)
                              : (uint8_t)((v * 255 + maxval / 2) / maxval);
    const uint8_t* s = d + p;
    auto sample = [&]() {
      uint32_t v = sampleBytes == 2 ? (uint32_t)s[0] << 8 | s[1] : s[0];
      s += sampleBytes;
      return scale[v > maxval ? maxval : v];
    };
    std::vector<uint8_t> bgra((size_t)w * h * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
      uint8_t r = sample(), g = r, b = r;
      if (channels == 3) g = sample(), b = sample();
      bgra[i] = b, bgra[i + 1] = g, bgra[i + 2] = r, bgra[i + 3] = 255;
    }
    img.subs.push_back(std::move(bgra));
  }
  out = std::move(img);
  return D3D_OK;
}

}  // namespace

HRESULT ReadImage(const uint8_t* data, size_t size, bool headerOnly, ImageData& out) {
  if (!data || !size) return D3DXERR_INVALIDDATA;
  if (size >= 4 && !memcmp(data, "DDS ", 4)) return ReadDds(data, size, headerOnly, out);
  if (size > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
  if (IsRleBmp(data, size)) return ReadRleBmp(data, size, headerOnly, out);
  if (Kind(data, size) == D3DXIFF_PPM) return ReadPnm(data, size, headerOnly, out);
  // Whatever the decoder takes for a JPEG has its tables checked first.
  stbi__context jpeg;
  stbi__start_mem(&jpeg, data, (int)size);
  if ((Kind(data, size) == D3DXIFF_JPG || stbi__jpeg_test(&jpeg)) && !JpegTablesFit(data, size))
    return D3DXERR_INVALIDDATA;
  if (!PngFitsItsBytes(data, size)) return D3DXERR_INVALIDDATA;
  int w = 0, h = 0, comp = 0;
  bool known = stbi_info_from_memory(data, (int)size, &w, &h, &comp);
  // A BMP stored top row first reports its height negative here; the decoder gives
  // its rows top first like every other file.
  if (known && h < 0 && h != INT32_MIN && Kind(data, size) == D3DXIFF_BMP) h = -h;
  if (!known || w <= 0 || h <= 0 || (UINT)w > kMaxImageSize ||
      (UINT)h > kMaxImageSize || (uint64_t)w * h > kMaxPixels || !TgaHoldsPixels(data, size, (uint64_t)w * h) ||
      !BmpHoldsPixels(data, size, (uint64_t)w * h))
    return D3DXERR_INVALIDDATA;
  ImageData img;
  img.file = Kind(data, size);
  img.w = (UINT)w, img.h = (UINT)h;
  bool hdr = stbi_is_hdr_from_memory(data, (int)size);
  img.format = hdr ? D3DFMT_A32B32G32R32F : D3DFMT_A8R8G8B8;
  if (!headerOnly) {
    int w2, h2, c2;
    if (hdr) {
      float* px = stbi_loadf_from_memory(data, (int)size, &w2, &h2, &c2, 4);
      if (!px || w2 != w || h2 != h) {
        stbi_image_free(px);
        return D3DXERR_INVALIDDATA;
      }
      const uint8_t* b = (const uint8_t*)px;
      img.subs.emplace_back(b, b + (size_t)w * h * 16);
      stbi_image_free(px);
    } else {
      uint8_t* px = stbi_load_from_memory(data, (int)size, &w2, &h2, &c2, 4);
      if (!px || w2 != w || h2 != h) {
        stbi_image_free(px);
        return D3DXERR_INVALIDDATA;
      }
      std::vector<uint8_t> bgra((size_t)w * h * 4);
      for (size_t i = 0; i < bgra.size(); i += 4)
        bgra[i] = px[i + 2], bgra[i + 1] = px[i + 1], bgra[i + 2] = px[i], bgra[i + 3] = px[i + 3];
      stbi_image_free(px);
      img.subs.push_back(std::move(bgra));
    }
  }
  out = std::move(img);
  return D3D_OK;
}

HRESULT ReadWholeFile(LPCWSTR path, std::vector<uint8_t>& out) {
  if (!path) return D3DERR_INVALIDCALL;
  std::string name;
  for (const char16_t* p = path; *p; p++) {
    uint32_t c = *p;
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) c = 0x10000 + ((c - 0xD800) << 10) + (*++p - 0xDC00);
    if (c == '\\') c = '/';
    if (c < 0x80) {
      name += (char)c;
    } else if (c < 0x800) {
      name += (char)(0xC0 | (c >> 6)), name += (char)(0x80 | (c & 63));
    } else if (c < 0x10000) {
      name += (char)(0xE0 | (c >> 12)), name += (char)(0x80 | ((c >> 6) & 63)), name += (char)(0x80 | (c & 63));
    } else {
      name += (char)(0xF0 | (c >> 18)), name += (char)(0x80 | ((c >> 12) & 63));
      name += (char)(0x80 | ((c >> 6) & 63)), name += (char)(0x80 | (c & 63));
    }
  }
  FILE* f = fopen(name.c_str(), "rb");
  if (!f) return D3DERR_NOTFOUND;
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
    if (data.size() + n > (512u << 20)) {
      fclose(f);
      return D3DXERR_INVALIDDATA;
    }
    data.insert(data.end(), buf, buf + n);
  }
  bool err = ferror(f);
  fclose(f);
  if (err) return D3DERR_NOTFOUND;
  out.swap(data);
  return D3D_OK;
}

}  // namespace d3dx
