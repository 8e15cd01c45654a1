// The sync server's list index reader: the whole input is the index file.
#include <cstring>

#include "fuzz/support/target.h"
#include "server/sync_store.h"

FUZZ_TARGET(data, size) {
  std::vector<std::pair<std::string, OE::SyncNewest>> records;
  if (OE::SyncReadListIndex(data, size, 200000, records)) {
    // What was read writes back to the same bytes.
    const std::vector<OE::Byte> again = OE::SyncWriteListIndex(records);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0) __builtin_trap();
  }
}
