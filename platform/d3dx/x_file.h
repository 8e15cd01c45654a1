#pragma once

// The data objects of an .X file as a tree: each object's type, name, its numbers and strings
// in file order, and its child objects (nested or referenced) in file order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace d3dx {
namespace xfile {

struct Object {
  std::string type, name;
  std::vector<double> numbers;
  std::vector<std::string> strings;
  // Nested objects and resolved references; an unresolved reference is kept by name only.
  struct Child {
    Object* object;
    std::string reference;
  };
  std::vector<Child> children;
};

struct Document {
  std::vector<std::unique_ptr<Object>> objects;  // every object, owned
  std::vector<Object*> top;                       // the top-level objects in file order
};

// Deepest nesting of objects read; a deeper file fails.
constexpr int MAX_DEPTH = 256;

// Parses a whole file's bytes; false (with an empty document) for anything damaged: a bad
// header, a token or count reaching past the data, a broken MSZIP block, an object left open,
// nesting past MAX_DEPTH, or a reference to an object that encloses it.
bool Parse(const uint8_t* data, size_t size, Document& doc);

// Values of an object read in order, each count checked against the values left.
struct Reader {
  const Object& o;
  size_t pos = 0;
  bool failed = false;

  explicit Reader(const Object& o) : o(o) {}
  size_t left() const { return o.numbers.size() - pos; }
  double number() {
    if (pos < o.numbers.size()) return o.numbers[pos++];
    failed = true;
    return 0;
  }
  float f() { return float(number()); }
  // A count of elements of at least per values each; 0 (failed set) when they are not left.
  uint32_t count(size_t per) {
    double n = number();
    if (failed || !(n >= 0) || n > 4294967295.0 || (per && uint64_t(n) > left() / per)) {
      failed = true;
      return 0;
    }
    return uint32_t(n);
  }
};

}  // namespace xfile
}  // namespace d3dx
