#pragma once

#include <vector>

#include "engine/core/types.h"

// Element callbacks that log what they do: the constructor gives each element
// the next id (1, 2, ...) and logs it, the destructor logs the id negated.
namespace ElementLog {

inline std::vector<OE::Int> events;
inline OE::Int lastId = 0;

inline void Build(void* e) {
  *static_cast<OE::Int*>(e) = ++lastId;
  events.push_back(lastId);
}

inline void Destroy(void* e) { events.push_back(-*static_cast<OE::Int*>(e)); }

inline void Reset() {
  events.reserve(256);  // so that logging allocates nothing while blocks are counted
  events.clear();
  lastId = 0;
}

}  // namespace ElementLog
