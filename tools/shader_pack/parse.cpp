// Reading the annotated sources.

#include <cctype>
#include <cstdlib>
#include <sstream>

#include "tools/shader_pack/pack.h"

namespace Pack {

namespace {

// Matches the whole name against each row. An unknown word gives false and leaves type and bytes
// as they were. The sizes are those of tightly packed floats: float3x4 is 12 floats, 48 bytes,
// which fills three registers.
bool TypeOf(const std::string& t, Type& type, uint32_t& bytes) {
  static const struct {
    const char* name;
    Type type;
    uint32_t bytes;
  } types[] = {{"float", Type::Float, 4},       {"float2", Type::Float2, 8},
               {"float3", Type::Float3, 12},    {"float4", Type::Float4, 16},
               {"float3x4", Type::Float3x4, 48}, {"float4x4", Type::Float4x4, 64}};
  for (const auto& x : types)
    if (t == x.name) {
      type = x.type;
      bytes = x.bytes;
      return true;
    }
  return false;
}

// Cutting \r lets sources with Windows line ends parse the same, since std::getline removes only
// the \n. A blank text gives an empty string, because the first search then finds nothing.
std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "Name[4]" -> Name, 4; "Name" -> Name, 0.
bool NameAndCount(const std::string& s, std::string& name, uint32_t& count) {
  size_t open = s.find('[');
  count = 0;
  name = s.substr(0, open);
  if (open != std::string::npos) {
    long n = std::strtol(s.c_str() + open + 1, nullptr, 10);
    // strtol stops at the bracket, so "Name[4]" gives 4. Counts below 2 are refused, which also
    // catches "Name[]" and text that isn't a number, so a count of 0 can only mean "not an array".
    if (n < 2 || s.back() != ']') return false;
    count = uint32_t(n);
  }
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Commas count as spaces, so "1, 2 3" gives three values. A word must be a number to its last
// character: "1.5f" fails because strtof stops at the f. Whether the count suits the constant is
// checked later, in PutConstant.
bool Defaults(const std::string& text, std::vector<float>& out) {
  std::string t = text;
  for (char& c : t)
    if (c == ',') c = ' ';
  std::istringstream in(t);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    float v = std::strtof(word.c_str(), &end);
    if (!end || *end) return false;
    out.push_back(v);
  }
  return true;
}

// Places the members in registers: no member crosses a register boundary; vectors of four
// and matrices start a register.
void LayOut(Constant& c) {
  uint32_t at = 0;
  for (Member& m : c.members) {
    Type t;
    uint32_t bytes = 0;
    // Indexed by the enum's value, so the order here must follow Type.
    static const char* names[] = {"float", "float2", "float3", "float4", "float3x4", "float4x4"};
    TypeOf(names[int(m.type)], t, bytes);
    bool whole = m.type == Type::Float4 || m.type == Type::Float3x4 || m.type == Type::Float4x4;
    // For example, float3, float, float2, float3 land at 0, 12, 16 and 32: the last would run from
    // 24 to 36, across the boundary at 32, so it moves up. The end at 44 then rounds up to 3
    // registers, which lets the next array element start on a boundary.
    if ((whole && at % 16) || (at % 16) + bytes > 16) at = (at + 15) / 16 * 16;
    m.dest = at;
    at += bytes;
  }
  c.regs = (at + 15) / 16;
}

bool ParseConst(const std::string& rest, Constant& c, std::string& why) {
  std::string body = rest, defaults;
  size_t eq = body.rfind('=');
  size_t close = body.rfind('}');
  // The last = begins the defaults unless it belongs to size=, that is, it stands before the
  // closing brace or ends the word "size=" itself. "float4 Tint = 1, 1, 1, 1" is split at its =,
  // while "struct S size=16 { float4 a @0; }" stays whole.
  if (eq != std::string::npos && (close == std::string::npos || eq > close) &&
      body.compare(eq > 4 ? eq - 4 : 0, 5, "size=") != 0) {
    defaults = body.substr(eq + 1);
    body = body.substr(0, eq);
  }
  std::istringstream in(body);
  std::string type, name;
  in >> type;
  if (type == "struct") {
    c.isStruct = true;
    std::string sizeWord;
    in >> name >> sizeWord;
    // The comma operator sets the message and then returns false; the other failures here use the
    // same form.
    if (!NameAndCount(name, c.name, c.elements)) return why = "bad constant name", false;
    if (sizeWord.compare(0, 5, "size=") != 0) return why = "a structure needs size=<bytes>", false;
    c.srcSize = uint32_t(std::strtoul(sizeWord.c_str() + 5, nullptr, 10));
    size_t open = body.find('{'), end = body.find('}');
    if (open == std::string::npos || end == std::string::npos || end < open)
      return why = "a structure needs { members }", false;
    std::istringstream members(body.substr(open + 1, end - open - 1));
    std::string item;
    // The text after the last semicolon comes out as one more item, so blank items are skipped,
    // and the last member may omit its semicolon.
    while (std::getline(members, item, ';')) {
      item = Trim(item);
      if (item.empty()) continue;
      std::istringstream m(item);
      std::string mt, mn, at;
      m >> mt >> mn >> at;
      Member member;
      uint32_t bytes = 0;
      if (!TypeOf(mt, member.type, bytes) || mn.empty() || at.size() < 2 || at[0] != '@')
        return why = "bad member \"" + item + "\"", false;
      member.name = mn;
      member.src = uint32_t(std::strtoul(at.c_str() + 1, nullptr, 10));
      // The member's end counts, not just its start: a float3 at @56 in a structure of 64 bytes
      // would end at 68 and is refused.
      if (member.src + bytes > c.srcSize) return why = "member \"" + mn + "\" lies outside size", false;
      c.members.push_back(member);
    }
    if (c.members.empty()) return why = "a structure without members", false;
  } else {
    // A plain constant becomes one unnamed member at offset 0, so the layout and the writer handle
    // it just like a structure.
    Member m;
    if (!TypeOf(type, m.type, c.srcSize)) return why = "unknown type \"" + type + "\"", false;
    in >> name;
    if (!NameAndCount(name, c.name, c.elements)) return why = "bad constant name", false;
    c.members.push_back(m);
  }
  LayOut(c);
  if (!defaults.empty() && !Defaults(defaults, c.defaults)) return why = "bad default values", false;
  return true;
}

// Words are split at white space, so neither the pattern nor a define may contain a space. After
// the name the words may come in any order.
bool ParseTech(const std::string& rest, Tech& t, std::string& why) {
  std::istringstream in(rest);
  std::string word;
  in >> t.name;
  if (t.name.empty()) return why = "a technique without a name", false;
  while (in >> word) {
    if (word.compare(0, 3, "vs=") == 0) t.vs = word.substr(3);
    else if (word.compare(0, 3, "ps=") == 0) t.ps = word.substr(3);
    else if (word == "placeholder") t.placeholder = true;
    else if (word.compare(0, 12, "placeholder=") == 0) {
      t.placeholder = true;
      t.replacedBy = word.substr(12);
      if (t.replacedBy.empty()) return why = "placeholder= needs the issue that replaces it", false;
    }
    else if (word.compare(0, 4, "def=") == 0) {
      // NAME:value pairs separated by commas outside parentheses.
      std::string defs = word.substr(4) + ",", d;
      int depth = 0;
      for (char c : defs) {
        // Depth keeps commas inside parentheses in the value: "A:vec2(1,2),B:3" gives A as
        // vec2(1,2) and B as 3. The comma appended to defs above makes the loop store the last
        // pair too.
        depth += c == '(' ? 1 : c == ')' ? -1 : 0;
        if (c != ',' || depth > 0) {
          d += c;
          continue;
        }
        size_t colon = d.find(':');
        if (colon == std::string::npos) return why = "bad define \"" + d + "\"", false;
        t.defines.push_back({d.substr(0, colon), d.substr(colon + 1)});
        d.clear();
      }
    } else
      return why = "unknown word \"" + word + "\"", false;
  }
  if (t.vs.empty() || t.ps.empty()) return why = "a technique needs vs= and ps=", false;
  return true;
}

}  // namespace

// Walks the lines with section pointing at the text being filled; annotations move that pointer or
// add to the model. Constants, images and stages before a file go straight into out, so after a
// failure out may hold part of this source.
bool Parse(const std::string& path, const std::string& text, Sources& out, std::string& error) {
  FileSource file;
  file.path = path;
  std::string* section = &out.common;  // where plain lines go
  bool isFile = false;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& why) {
    error = path + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    number++;
    std::string t = Trim(line);
    // Tested on the trimmed line, so an annotation may be indented, while plain lines are copied
    // with their indentation.
    if (t.compare(0, 3, "//@") != 0) {
      *section += line + "\n";
      continue;
    }
    std::istringstream d(t.substr(3));
    std::string word;
    d >> word;
    std::string rest;
    std::getline(d, rest);
    rest = Trim(rest);
    std::string why;
    if (word == "const") {
      Constant c;
      if (!ParseConst(rest, c, why)) return fail(why);
      // out is carried from one source to the next, so this finds a repeat in another source as
      // well as in this one.
      for (const Constant& o : out.constants)
        if (o.name == c.name) return fail("constant \"" + c.name + "\" declared twice");
      out.constants.push_back(c);
    } else if (word == "image") {
      std::istringstream i(rest);
      Image img;
      std::string kind;
      i >> img.name >> kind;
      if (kind == "2D") img.sampler = "sampler2D";
      else if (kind == "Cube") img.sampler = "samplerCube";
      else if (kind == "3D") img.sampler = "sampler3D";
      else return fail("an image needs 2D, Cube or 3D");
      for (const Image& o : out.images)
        if (o.name == img.name) return fail("image \"" + img.name + "\" declared twice");
      out.images.push_back(img);
    } else if (word == "file") {
      if (rest.empty()) return fail("a file needs a name");
      file.name = rest;
      isFile = true;
      section = &file.shared;
    } else if (word == "declare") {
      std::istringstream i(rest);
      std::string n;
      while (i >> n) file.declare.push_back(n);
    } else if (word == "shared") {
      section = &file.shared;
    } else if (word == "vs" || word == "ps") {
      // Before //@file a stage goes to the lists all files share, after it to this file's own. The
      // check for repeats looks only in the chosen list.
      auto& list = isFile ? (word == "vs" ? file.vs : file.ps) : (word == "vs" ? out.vs : out.ps);
      if (rest.empty()) return fail("a stage needs a name");
      for (const auto& s : list)
        if (s.first == rest) return fail("stage \"" + rest + "\" defined twice");
      list.push_back({rest, "#line " + std::to_string(number + 1) + "\n"});
      // push_back may move the list's strings, so the pointer has to be taken again after each
      // one.
      section = &list.back().second;
    } else if (word == "tech") {
      Tech tech;
      if (!ParseTech(rest, tech, why)) return fail(why);
      file.techs.push_back(tech);
    } else {
      return fail("unknown annotation \"" + word + "\"");
    }
    // file.declare, file.shared and file.techs are kept only when the source names a file, so
    // using these words earlier is an error instead of being silently dropped.
    if (!isFile && (word == "declare" || word == "shared" || word == "tech"))
      return fail("\"" + word + "\" outside a file");
  }
  // A source without //@file adds only common code, shared stages, constants and images.
  if (isFile) out.files.push_back(file);
  return true;
}

}  // namespace Pack
