// .X files into a tree of data objects: the 16-byte header, the text and binary token forms,
// MSZIP decompression, templates passed over, nested objects and references.
#include "platform/d3dx/x_file.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace d3dx {
namespace xfile {
namespace {

// The header is four 4-byte fields: the magic at 0, the version at 4, the format at 8 and the
// float width at 12. The total in a zipped body counts these bytes too, so Inflate subtracts them.
constexpr size_t HEADER_SIZE = 16;
// Deflate cannot expand a block by more than this.
constexpr uint64_t MAX_INFLATE_RATIO = 1032;

enum Kind { T_END, T_ERROR, T_NAME, T_STRING, T_NUMBER, T_LIST, T_GUID, T_OBRACE, T_CBRACE, T_SEP, T_TEMPLATE, T_OTHER };

// For a list token, list points into the lexer's input and is not copied, so the buffer must
// outlive the token. A GUID token carries no value; it only marks that one stood there.
struct Token {
  Kind kind = T_END;
  std::string text;
  double number = 0;
  // A binary list: count values of size bytes (4: integers unless floats; 8: doubles).
  const uint8_t* list = nullptr;
  uint32_t count = 0;
  int size = 4;
  bool floats = false;
};

// Built byte by byte, so p needs no alignment and the result is little-endian on any host.
uint32_t U16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t U32(const uint8_t* p) { return U16(p) | U16(p + 2) << 16; }

// Needs i < t.count, which the lexer has checked against the data. Integers are read unsigned, so
// the bytes FF FF FF FF give 4294967295 and not -1. The memcpy calls avoid misaligned reads.
double ListValue(const Token& t, uint32_t i) {
  const uint8_t* p = t.list + size_t(i) * t.size;
  if (!t.floats) return double(U32(p));
  if (t.size == 8) {
    double d;
    std::memcpy(&d, p, 8);
    return d;
  }
  float f;
  uint32_t u = U32(p);
  std::memcpy(&f, &u, 4);
  return f;
}

// Turns either form of the body into the same tokens, so the parser does not know which one it
// reads. Tokens are made on demand and queued in ahead_. After T_ERROR the position is at the end,
// so later reads give T_END.
class Lexer {
 public:
  Lexer(const uint8_t* data, size_t size, bool binary, int floatSize)
      : p_(data), end_(data + size), binary_(binary), floatSize_(floatSize) {}

  // Reads on until the queue holds ahead + 1 tokens. The reference dies with the next call that
  // adds to or removes from the queue, since the vector may move its elements.
  const Token& peek(size_t ahead = 0) {
    while (ahead_.size() <= ahead) {
      ahead_.emplace_back();
      binary_ ? readBinary(ahead_.back()) : readText(ahead_.back());
    }
    return ahead_[ahead];
  }
  Token next() {
    peek();
    Token t = std::move(ahead_.front());
    ahead_.erase(ahead_.begin());
    return t;
  }

 private:
  size_t left() const { return size_t(end_ - p_); }

  void readBinary(Token& t) {
    // Running out exactly between tokens is a normal end; a single byte left over is half a token
    // id and an error.
    if (left() < 2) {
      t.kind = left() ? T_ERROR : T_END;
      p_ = end_;
      return;
    }
    uint32_t id = U16(p_);
    p_ += 2;
    auto fail = [&] {
      t.kind = T_ERROR;
      p_ = end_;
    };
    switch (id) {
      case 1:    // name
      case 2: {  // string, then its terminator
        if (left() < 4) return fail();
        uint32_t n = U32(p_);
        p_ += 4;
        // n is compared first so that left() - n cannot wrap. A string needs two more bytes for
        // its terminator: n = 5 takes 7 bytes.
        if (n > left() || (id == 2 && left() - n < 2)) return fail();
        t.kind = id == 1 ? T_NAME : T_STRING;
        t.text.assign(reinterpret_cast<const char*>(p_), n);
        // Text stops at an embedded zero, but the position still moves by the full n.
        size_t zero = t.text.find('\0');
        if (zero != std::string::npos) t.text.resize(zero);
        p_ += n + (id == 2 ? 2 : 0);
        return;
      }
      case 3:
        if (left() < 4) return fail();
        t.kind = T_NUMBER;
        t.number = U32(p_);
        p_ += 4;
        return;
      case 5:
        if (left() < 16) return fail();
        t.kind = T_GUID;
        p_ += 16;
        return;
      case 6:
      case 7: {
        if (left() < 4) return fail();
        t.kind = T_LIST;
        t.count = U32(p_);
        p_ += 4;
        t.floats = id == 7;
        t.size = t.floats ? floatSize_ : 4;
        // Dividing avoids the overflow that count * size could have: with 10 bytes left and 4-byte
        // values, a count of 2 passes and 3 fails.
        if (t.count > left() / size_t(t.size)) return fail();
        t.list = p_;
        p_ += size_t(t.count) * t.size;
        return;
      }
      case 10: t.kind = T_OBRACE; return;
      case 11: t.kind = T_CBRACE; return;
      case 19:
      case 20: t.kind = T_SEP; return;
      case 31: t.kind = T_TEMPLATE; return;
      default:
        // These ids are taken without a payload and passed on for the parser to skip. For an id
        // outside the known set the length is unknown, so reading on would lose the token
        // boundaries.
        if ((id >= 12 && id <= 18) || (id >= 40 && id <= 52)) {
          t.kind = T_OTHER;
          return;
        }
        return fail();
    }
  }

  static bool NameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.' || uint8_t(c) >= 128;
  }
  static bool Digit(char c) { return c >= '0' && c <= '9'; }

  // Skips blanks, zero bytes and comments in a loop, because a comment may be followed by more of
  // them, then picks the token kind from the first character.
  void readText(Token& t) {
    for (;;) {
      while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n' || *p_ == '\0')) p_++;
      if (p_ >= end_) {
        t.kind = T_END;
        return;
      }
      char c = char(*p_);
      if (c == '#' || (c == '/' && left() > 1 && p_[1] == '/')) {
        while (p_ < end_ && *p_ != '\n') p_++;
        continue;
      }
      break;
    }
    const char* s = reinterpret_cast<const char*>(p_);
    const char* e = reinterpret_cast<const char*>(end_);
    char c = *s;
    if (c == '{' || c == '}' || c == ',' || c == ';') {
      t.kind = c == '{' ? T_OBRACE : c == '}' ? T_CBRACE : T_SEP;
      p_++;
      return;
    }
    if (c == '<') {
      const char* close = static_cast<const char*>(std::memchr(s, '>', size_t(e - s)));
      if (!close) {
        t.kind = T_ERROR;
        p_ = end_;
        return;
      }
      t.kind = T_GUID;
      p_ = reinterpret_cast<const uint8_t*>(close + 1);
      return;
    }
    if (c == '"') {
      // The first quote closes the string, as there are no escapes. An opening quote as the last
      // byte searches zero bytes and ends as an error.
      const char* close = static_cast<const char*>(std::memchr(s + 1, '"', size_t(e - s - 1)));
      if (!close) {
        t.kind = T_ERROR;
        p_ = end_;
        return;
      }
      t.kind = T_STRING;
      t.text.assign(s + 1, close);
      p_ = reinterpret_cast<const uint8_t*>(close + 1);
      return;
    }
    bool number = Digit(c) || ((c == '-' || c == '+' || c == '.') && s + 1 < e && (Digit(s[1]) || s[1] == '.'));
    if (number) {
      const char* q = s + 1;
      while (q < e && (Digit(*q) || *q == '.' || *q == 'e' || *q == 'E' || *q == '-' || *q == '+')) q++;
      // A digit-led name ("3dsMesh") is a name.
      if (!(q < e && NameChar(*q) && !Digit(*q) && *q != '.' && *q != '-')) {
        // strtod needs a terminated string and the input has no terminator, hence the copy.
        std::string text(s, q);
        t.kind = T_NUMBER;
        t.number = std::strtod(text.c_str(), nullptr);
        p_ = reinterpret_cast<const uint8_t*>(q);
        return;
      }
    }
    if (NameChar(c)) {
      const char* q = s;
      while (q < e && NameChar(*q)) q++;
      t.text.assign(s, q);
      t.kind = t.text == "template" ? T_TEMPLATE : T_NAME;
      p_ = reinterpret_cast<const uint8_t*>(q);
      return;
    }
    // An unknown character is consumed alone, so the lexer always moves forward.
    t.kind = T_OTHER;
    p_++;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  bool binary_;
  int floatSize_;
  std::vector<Token> ahead_;
};

// MSZIP: the total size (header included), then blocks of {u16 size out, u16 size in, "CK",
// raw deflate}, each inflated with the previous block's output as its dictionary.
bool Inflate(const uint8_t* p, size_t size, std::vector<uint8_t>& out) {
  if (size < 4) return false;
  uint32_t total = U32(p);
  p += 4;
  size -= 4;
  // The first test keeps the subtraction from wrapping; the second bounds the output before
  // anything is inflated. A total of 100016 asks for 100000 bytes, which takes at least 97 bytes
  // of input.
  if (total < HEADER_SIZE || uint64_t(total - HEADER_SIZE) > uint64_t(size) * MAX_INFLATE_RATIO) return false;
  size_t want = total - HEADER_SIZE;
  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Negative window bits tell zlib to expect raw deflate, with no zlib header or checksum, and a
  // 32 KB window.
  if (inflateInit2(&z, -15) != Z_OK) return false;
  bool ok = true;
  size_t previous = 0;  // where the last block's output starts
  while (ok && size && out.size() < want) {
    if (size < 6) {
      ok = false;
      break;
    }
    uint32_t outSize = U16(p), inSize = U16(p + 2);
    // inSize counts the two signature bytes, so 100 means 98 bytes of deflate data.
    if (inSize < 2 || inSize > size - 4 || p[4] != 'C' || p[5] != 'K' || outSize > want - out.size()) {
      ok = false;
      break;
    }
    size_t start = out.size();
    out.resize(start + outSize);
    inflateReset(&z);
    // The dictionary has to follow the reset, which clears the window. Pointers into out are taken
    // after the resize, since that may move the buffer.
    if (start && inflateSetDictionary(&z, out.data() + previous, uInt(start - previous)) != Z_OK) ok = false;
    z.next_in = const_cast<Bytef*>(p + 6);
    z.avail_in = inSize - 2;
    z.next_out = out.data() + start;
    z.avail_out = outSize;
    int r = ok ? inflate(&z, Z_FINISH) : Z_DATA_ERROR;
    // A block must end its stream and fill outSize exactly.
    if (r != Z_STREAM_END || z.avail_out) ok = false;
    previous = start;
    p += 4 + inSize;
    size -= 4 + inSize;
  }
  inflateEnd(&z);
  return ok && out.size() == want;
}

// Recursive descent over the tokens. Objects belong to doc_ from their creation; open_ holds the
// chain now being read and named_ those already closed. A failure leaves all of this half filled,
// and Parse then drops the document.
class Parser {
 public:
  Parser(Lexer& lex, Document& doc) : lex_(lex), doc_(doc) {}

  bool file() {
    for (;;) {
      Token t = lex_.next();
      switch (t.kind) {
        case T_END: return true;
        case T_ERROR: return false;
        case T_TEMPLATE:
          if (!skipTemplate()) return false;
          break;
        case T_NAME: {
          Object* o = object(t.text, 1);
          if (!o) return false;
          doc_.top.push_back(o);
          break;
        }
        default: break;
      }
    }
  }

 private:
  // Counts braces and stops at the one that closes the outermost.
  bool skipTemplate() {
    int depth = 0;
    for (;;) {
      Token t = lex_.next();
      if (t.kind == T_END || t.kind == T_ERROR) return false;
      if (t.kind == T_OBRACE) depth++;
      if (t.kind == T_CBRACE && --depth <= 0) return true;
    }
  }

  Object* object(const std::string& type, int depth) {
    if (depth > MAX_DEPTH) return nullptr;
    doc_.objects.push_back(std::make_unique<Object>());
    // The raw pointer stays valid while doc_.objects grows, because only the unique_ptrs move.
    Object* o = doc_.objects.back().get();
    o->type = type;
    Token t = lex_.next();
    if (t.kind == T_NAME) {
      o->name = t.text;
      t = lex_.next();
    }
    if (t.kind == T_GUID) t = lex_.next();
    if (t.kind != T_OBRACE) return nullptr;
    open_.push_back(o);
    for (;;) {
      t = lex_.next();
      switch (t.kind) {
        case T_CBRACE:
          open_.pop_back();
          // Registered only once closed, so references reach backwards only. A later object of the
          // same name replaces the earlier one.
          if (!o->name.empty()) named_[o->name] = o;
          return o;
        case T_END:
        case T_ERROR:
        case T_TEMPLATE: return nullptr;
        case T_NUMBER: o->numbers.push_back(t.number); break;
        case T_LIST:
          // List values join single numbers in one array, so binary and text files read alike.
          for (uint32_t i = 0; i < t.count; i++) o->numbers.push_back(ListValue(t, i));
          break;
        case T_STRING: o->strings.push_back(t.text); break;
        case T_OBRACE:
          if (!reference(*o)) return nullptr;
          break;
        case T_NAME: {
          // A name opens a nested object if a brace or GUID follows, directly or after one more
          // name, as in "Frame Root {". Otherwise it is a plain word kept as a string. The field
          // of a is read before peek(1), which may invalidate it.
          const Token& a = lex_.peek();
          bool nested = a.kind == T_OBRACE || a.kind == T_GUID ||
                        (a.kind == T_NAME && (lex_.peek(1).kind == T_OBRACE || lex_.peek(1).kind == T_GUID));
          if (!nested) {
            o->strings.push_back(t.text);
            break;
          }
          Object* child = object(t.text, depth + 1);
          if (!child) return nullptr;
          o->children.push_back({child, std::string()});
          break;
        }
        default: break;
      }
    }
  }

  // "{ name }", "{ <guid> }" or "{ name <guid> }".
  bool reference(Object& o) {
    std::string name;
    for (;;) {
      Token t = lex_.next();
      if (t.kind == T_CBRACE) break;
      if (t.kind == T_NAME) name = t.text;
      else if (t.kind != T_GUID && t.kind != T_SEP) return false;
    }
    // Together with registration on closing, this keeps the graph free of cycles, so walks over it
    // end. One object may still have several parents.
    for (Object* e : open_)
      if (!name.empty() && e->name == name) return false;  // leads back to itself
    // A GUID alone leaves name empty, which named_ never holds, so that child stays unresolved.
    auto it = named_.find(name);
    o.children.push_back({it != named_.end() ? it->second : nullptr, name});
    return true;
  }

  Lexer& lex_;
  Document& doc_;
  std::vector<Object*> open_;
  std::map<std::string, Object*> named_;
};

}  // namespace

bool Parse(const uint8_t* data, size_t size, Document& doc) {
  doc = Document();
  if (size < HEADER_SIZE || std::memcmp(data, "xof ", 4)) return false;
  if (std::memcmp(data + 4, "0302", 4) && std::memcmp(data + 4, "0303", 4)) return false;
  // The field gives the width in bits as text: "0064" means 8-byte floats. It affects only binary
  // float lists.
  int floatSize = !std::memcmp(data + 12, "0032", 4) ? 4 : !std::memcmp(data + 12, "0064", 4) ? 8 : 0;
  if (!floatSize) return false;
  const uint8_t* format = data + 8;
  bool binary = !std::memcmp(format, "bin ", 4) || !std::memcmp(format, "bzip", 4);
  bool zip = !std::memcmp(format, "tzip", 4) || !std::memcmp(format, "bzip", 4);
  if (!binary && !zip && std::memcmp(format, "txt ", 4)) return false;
  std::vector<uint8_t> inflated;
  const uint8_t* body = data + HEADER_SIZE;
  size_t bodySize = size - HEADER_SIZE;
  if (zip) {
    if (!Inflate(body, bodySize, inflated)) return false;
    // The lexer reads straight from inflated, which therefore lives outside this block.
    body = inflated.data();
    bodySize = inflated.size();
  }
  Lexer lex(body, bodySize, binary, floatSize);
  Parser parser(lex, doc);
  if (parser.file()) return true;
  doc = Document();
  return false;
}

}  // namespace xfile
}  // namespace d3dx
