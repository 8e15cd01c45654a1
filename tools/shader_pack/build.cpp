// Laying out one shader file: techniques, stage texts, registers and samplers.

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "engine/core/chars.h"
#include "tools/shader_pack/pack.h"

namespace Pack {

namespace {

// Turns one parsed shader file into techniques that share stage texts and know their registers and
// samplers. Build expands each technique's name pattern into variants and calls MakeStage twice
// for each, for the vertex and the pixel stage. MakeStage scans the GLSL for identifiers and gives
// registers and samplers only to the constants and images it finds, writing macros that map their
// names to the slots. Share then stores equal texts once, and the finished techniques are sorted
// by name. The first error stops the build with a message.
constexpr uint32_t VERTEX_REGISTERS = 256;
constexpr uint32_t PIXEL_REGISTERS = 224;
constexpr uint32_t PIXEL_SAMPLERS = 16;
constexpr uint32_t VERTEX_SAMPLERS = 4;
constexpr uint32_t VERTEX_SAMPLER_BASE = 257;  // D3DVERTEXTEXTURESAMPLER0

// One member of a pattern, built up as Expand walks it; it is passed by value, so each branch
// extends its own copy.
struct Variant {
  std::string name;
  std::vector<std::pair<std::string, std::string>> defines;
};

// Every member of a technique pattern with the defines of its choices, in written order.
void Expand(const std::string& p, size_t at, Variant m, int numbers, int alts, std::vector<Variant>& out) {
  while (at < p.size() && p[at] != '[' && p[at] != '{' && p[at] != '(') m.name += p[at++];
  // The pattern is used up, so this member is complete. A pattern without groups gives just one.
  if (at >= p.size()) {
    out.push_back(m);
    return;
  }
  char open = p[at], close = open == '[' ? ']' : open == '{' ? '}' : ')';
  // The first closing sign ends the group, so groups can't nest. An unclosed group runs to the end
  // of the pattern.
  size_t end = p.find(close, at);
  if (end == std::string::npos) end = p.size();
  std::string inside = p.substr(at + 1, end - at - 1);
  size_t rest = end + 1;
  // An option doubles the members, the one with it first: A[B]{2,4} gives AB2, AB4, A2 and A4,
  // with OPT_B 1 for the first two and 0 for the others.
  if (open == '[') {
    Variant with = m, without = m;
    with.name += inside;
    with.defines.push_back({"OPT_" + inside, "1"});
    without.defines.push_back({"OPT_" + inside, "0"});
    Expand(p, rest, with, numbers, alts, out);
    Expand(p, rest, without, numbers, alts, out);
    return;
  }
  char sep = open == '{' ? ',' : '|';
  size_t from = 0;
  // Runs at least once and keeps empty items, so (|Fog) gives a member without Fog and one with
  // it, as ALT0 0 and 1.
  for (int index = 0;; index++) {
    size_t stop = inside.find(sep, from);
    std::string item = inside.substr(from, stop == std::string::npos ? std::string::npos : stop - from);
    Variant next = m;
    next.name += item;
    // A number group defines the item itself, a word group only its index. The two kinds are
    // counted separately from 0, so the first of each is NUM0 and ALT0 wherever it stands.
    if (open == '{') next.defines.push_back({"NUM" + std::to_string(numbers), item});
    else next.defines.push_back({"ALT" + std::to_string(alts), std::to_string(index)});
    Expand(p, rest, next, numbers + (open == '{'), alts + (open == '('), out);
    if (stop == std::string::npos) break;
    from = stop + 1;
  }
}

// Identifiers of a GLSL text outside comments.
std::set<std::string> Identifiers(const std::string& s) {
  // Numbers are skipped together with their letters, so 2.0f does not yield an identifier f. Names
  // in preprocessor lines do count, which lets MakeStage notice a define read only by an #if.
  std::set<std::string> ids;
  size_t i = 0, n = s.size();
  while (i < n) {
    if (s.compare(i, 2, "//") == 0) {
      while (i < n && s[i] != '\n') i++;
    } else if (s.compare(i, 2, "/*") == 0) {
      size_t e = s.find("*/", i + 2);
      i = e == std::string::npos ? n : e + 2;
    } else if (std::isalpha(static_cast<unsigned char>(s[i])) || s[i] == '_') {
      size_t b = i;
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_')) i++;
      ids.insert(s.substr(b, i - b));
    } else if (std::isdigit(static_cast<unsigned char>(s[i]))) {
      while (i < n && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '.')) i++;
    } else {
      i++;
    }
  }
  return ids;
}

// A struct counts as used when one of its member accessors, such as Light_color for a struct
// Light, appears; it then gets registers as a whole.
bool Uses(const std::set<std::string>& ids, const Constant& c) {
  if (ids.count(c.name)) return true;
  if (c.isStruct)
    for (const Member& m : c.members)
      if (ids.count(c.name + "_" + m.name)) return true;
  return false;
}

// dest is a byte offset, with 16 bytes to a register and 4 to a component: a Float2 at 24 starts
// at component 2 and gives .zw. The member must fit within one register.
std::string Swizzle(const Member& m) {
  uint32_t comp = (m.dest % 16) / 4;
  uint32_t count = m.type == Type::Float ? 1 : m.type == Type::Float2 ? 2 : m.type == Type::Float3 ? 3 : 4;
  if (count == 4) return "";
  return "." + std::string("xyzw").substr(comp, count);
}

bool IsMatrix(Type t) { return t == Type::Float3x4 || t == Type::Float4x4; }

// The generated names of constant c at register base in file file ("VC" or "PC").
std::string Accessors(const Constant& c, uint32_t base, const char* file) {
  // A Float3x4 array Bones of 3 registers per element at base 10 becomes Bones(i, r) as VC[10 + 0
  // + 3 * (i) + (r)]. A Float2 member at byte 24 of a struct at base 4 in PC becomes PC[4 + 1].zw.
  std::string out, b = std::string(file) + "[" + std::to_string(base);
  std::string stride = std::to_string(c.regs);
  for (const Member& m : c.members) {
    std::string name = c.isStruct ? c.name + "_" + m.name : c.name;
    std::string reg = std::to_string(m.dest / 16);
    std::string at = b + " + " + reg;
    if (c.elements) {
      if (IsMatrix(m.type))
        out += "#define " + name + "(i, r) " + at + " + " + stride + " * (i) + (r)]\n";
      else
        out += "#define " + name + "(i) " + at + " + " + stride + " * (i)]" + Swizzle(m) + "\n";
    } else {
      if (IsMatrix(m.type))
        out += "#define " + name + "(r) " + at + " + (r)]\n";
      else
        out += "#define " + name + " " + at + "]" + Swizzle(m) + "\n";
    }
  }
  return out;
}

// One stage: its text, the constants it uploads and the slots it samples.
struct Stage {
  std::string text;
  std::vector<TechConst> consts;
  // Sampler number and image name.
  std::vector<std::pair<uint32_t, std::string>> images;
};

// Appends to the lists in out, so it needs a fresh Stage for each call.
bool MakeStage(const Sources& s, const FileSource& f, const std::string& section, const Variant& m,
               const std::vector<std::pair<std::string, std::string>>& extra, bool pixel, Stage& out,
               std::string& error) {
  // The file's own stage, else one that serves every file.
  const std::string* code = nullptr;
  // The file's own list comes first and the first match wins, so a file can override a common
  // stage of the same name.
  for (const auto* list : {pixel ? &f.ps : &f.vs, pixel ? &s.ps : &s.vs})
    for (const auto& x : *list)
      if (!code && x.first == section) code = &x.second;
  if (!code) {
    error = f.path + ": technique \"" + m.name + "\" names the missing " + (pixel ? "ps " : "vs ") + section;
    return false;
  }
  // Only this text is scanned, not the head built below, so a constant named solely in a define's
  // value gets no registers. One named anywhere in the common text outside comments takes
  // registers in every stage.
  std::string body = s.common + f.shared + *code;
  std::set<std::string> ids = Identifiers(body);
  std::string head;
  // Only the defines the stage reads, so that variants that do not differ share one stage.
  for (const auto& d : m.defines)
    if (ids.count(d.first)) head += "#define " + d.first + " " + d.second + "\n";
  for (const auto& d : extra)
    if (ids.count(d.first)) head += "#define " + d.first + " " + d.second + "\n";
  // Registers are handed out without gaps from 0 in the order of s.constants, so stages using the
  // same constants get the same layout.
  uint32_t reg = 0, limit = pixel ? PIXEL_REGISTERS : VERTEX_REGISTERS;
  for (const Constant& c : s.constants) {
    if (!Uses(ids, c)) continue;
    // elements is 0 for a constant that is not an array, which still takes its regs once.
    uint32_t count = c.regs * (c.elements ? c.elements : 1);
    if (reg + count > limit) {
      error = f.path + ": technique \"" + m.name + "\" needs more than " + std::to_string(limit) +
              " constant registers";
      return false;
    }
    head += Accessors(c, reg, pixel ? "PC" : "VC");
    out.consts.push_back({c.name, reg, count, 0});
    reg += count;
  }
  uint32_t sampler = 0;
  for (const Image& img : s.images) {
    if (!ids.count(img.name)) continue;
    if (sampler >= (pixel ? PIXEL_SAMPLERS : VERTEX_SAMPLERS)) {
      error = f.path + ": technique \"" + m.name + "\" samples too many images";
      return false;
    }
    std::string unit = (pixel ? "S" : "VS") + std::to_string(sampler);
    head += "uniform " + img.sampler + " " + unit + ";\n#define " + img.name + " " + unit + "\n";
    // Vertex samplers are numbered from 257 on, so the second vertex image gets 258 while its GLSL
    // name is VS1.
    out.images.push_back({pixel ? sampler : VERTEX_SAMPLER_BASE + sampler, img.name});
    sampler++;
  }
  out.text = head + body;
  return true;
}

// Entries are only appended, so the indices already handed out stay valid.
uint32_t Share(std::vector<std::string>& list, const std::string& text) {
  for (size_t i = 0; i < list.size(); i++)
    if (list[i] == text) return uint32_t(i);
  list.push_back(text);
  return uint32_t(list.size() - 1);
}

}  // namespace

bool Build(const Sources& s, const FileSource& f, FileOut& out, std::string& error) {
  out = FileOut();
  out.name = f.name;
  // Declared constants start out as used, so they are listed even when no stage reads them.
  std::set<std::string> usedConsts(f.declare.begin(), f.declare.end()), usedImages;
  for (const std::string& d : f.declare) {
    bool known = false;
    for (const Constant& c : s.constants) known |= c.name == d;
    if (!known) {
      error = f.path + ": declares the unknown constant \"" + d + "\"";
      return false;
    }
  }
  // Names are compared after expansion and across the whole file: A[B] clashes with a separate
  // technique AB.
  std::set<std::string> names;
  for (const Tech& t : f.techs) {
    std::vector<Variant> members;
    Expand(t.name, 0, Variant(), 0, 0, members);
    for (const Variant& m : members) {
      if (!names.insert(m.name).second) {
        error = f.path + ": technique \"" + m.name + "\" defined twice";
        return false;
      }
      // def= values that name a choice of the pattern take its value.
      std::vector<std::pair<std::string, std::string>> extra = t.defines;
      // With NUM0 chosen as 4, a define whose value is NUM0 gets 4. extra is a copy, so the next
      // variant starts from the written values again.
      for (auto& d : extra)
        for (const auto& chosen : m.defines)
          if (d.second == chosen.first) d.second = chosen.second;
      Stage vs, ps;
      if (!MakeStage(s, f, t.vs, m, extra, false, vs, error)) return false;
      if (!MakeStage(s, f, t.ps, m, extra, true, ps, error)) return false;
      TechOut o;
      o.name = m.name;
      o.placeholder = t.placeholder;
      o.replacedBy = t.replacedBy;
      o.vs = Share(out.vsCode, vs.text);
      o.ps = Share(out.psCode, ps.text);
      o.images = ps.images;
      // Both stages can share one list because the vertex slots lie above the pixel ones.
      o.images.insert(o.images.end(), vs.images.begin(), vs.images.end());
      o.vsConsts = vs.consts;
      o.psConsts = ps.consts;
      for (const auto& c : o.vsConsts) usedConsts.insert(c.name);
      for (const auto& c : o.psConsts) usedConsts.insert(c.name);
      for (const auto& i : o.images) usedImages.insert(i.second);
      out.techs.push_back(o);
    }
  }
  // Walking s.constants keeps its order. The pointers lead into s, so s must outlive out and its
  // constants must not move.
  for (const Constant& c : s.constants)
    if (usedConsts.count(c.name)) out.constants.push_back(&c);
  for (const Image& i : s.images)
    if (usedImages.count(i.name)) out.images.push_back(i.name);
  // The engine finds techniques by binary search with its own name order.
  std::sort(out.techs.begin(), out.techs.end(), [](const TechOut& a, const TechOut& b) {
    return OE::Compare(a.name.c_str(), b.name.c_str(), true) < 0;
  });
  return true;
}

}  // namespace Pack
