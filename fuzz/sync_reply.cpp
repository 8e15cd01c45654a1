// The sync client's reply readers: the first byte is the command, the rest its fields.
#include "editor/sync/sync_message.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  using namespace OE;
  using namespace OE::Edit;
  if (size < 1) return;
  File f;
  f.openMemory(data + 1, Int(size - 1));
  Str name;
  Byte a = 0, b = 0, c = 0;
  DateTime t;
  switch (data[0]) {
    case SYNC_LIST: {
      _Memc<SyncListEntry> entries;
      SyncReadList(f, name, a, entries);
      break;
    }
    case SYNC_FILE: {
      SyncReadFile(f, name, a, b, t, &c);
      File whole;  // the message from its command byte, as a server's refusal is read
      whole.openMemory(data, Int(size));
      SyncReadRefusal(whole, name);
      break;
    }
    case SYNC_CHECK_RESULT:
      SyncReadCheckResult(f, name, a);
      break;
    case SYNC_SET_INFO: {
      Pak pak;
      if (SyncReadSetInfo(f, name, a, t, pak))
        for (Int i = 0; i < pak.files.count; i++) pak.entryPath(i);
      break;
    }
    case SYNC_FILE_SET: {
      Memb<PakFileUpdate> records(32);
      SyncReadFileSet(f, name, records, a);
      break;
    }
    default:
      break;
  }
}
