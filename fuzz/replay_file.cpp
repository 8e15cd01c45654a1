// The game checks' replay files (tests/support/replay.h): a replay read is written again and
// must read back to the same text.
#include <cstdlib>
#include <string>

#include "fuzz/support/target.h"
#include "tests/support/replay.h"

FUZZ_TARGET(data, size) {
  TestSupport::Replay r;
  if (!TestSupport::ReadReplay(std::string(reinterpret_cast<const char*>(data), size), r)) return;
  const std::string text = TestSupport::WriteReplay(r);
  TestSupport::Replay back;
  if (!TestSupport::ReadReplay(text, back) || TestSupport::WriteReplay(back) != text) std::abort();
}
