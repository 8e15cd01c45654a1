// pak: builds a data pak from folder trees, updates one, or lists one's tree, with the engine's
// own pak reader and writer.
//
//   pak create [--stamp SECONDS] <pak> <folder>...
//                                                every file under the folders; for a path found
//                                                under several folders the last one's file wins;
//                                                --stamp gives every entry that modified time
//                                                (seconds since 1970, UTC) instead of the disk's
//   pak update <pak> [<folder>...] [-r <path>]...  stores the folders' files in the pak (adding
//                                                or replacing) and removes the -r paths
//   pak list <pak>                               prints the tree: folders end with "/", files
//                                                show their size
//
// Exit code 0 on success, 1 when something failed (told on standard error), 2 for bad usage.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "engine/core/pak.h"
#include "platform/os/utf.h"

using namespace OE;

namespace {

Str Engine(const char* utf8) { return Str(OS::Utf8ToUtf16(utf8).c_str()); }
std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(s.data); }

int Fail(const std::string& text) {
  std::fprintf(stderr, "pak: %s\n", text.c_str());
  return 1;
}

int Usage() {
  std::fprintf(stderr,
               "usage: pak create [--stamp SECONDS] <pak> <folder>...\n"
               "       pak update <pak> [<folder>...] [-r <path>]...\n"
               "       pak list <pak>\n");
  return 2;
}

// One file found under a source folder: its path inside the pak and on disk.
struct Found {
  Str path;      // inside the pak, components joined with "\"
  Str diskPath;
  DateTime modified;
  Bool folder;
};

struct Walk {
  Str root;
  std::vector<Found>* found;
};

Bool Collect(const Char* path, FileStat& stat, void* user) {
  Walk& w = *static_cast<Walk*>(user);
  const Char* rest = SkipStartPath(path, w.root.data);
  if (!rest || rest == path) return true;
  w.found->push_back(Found{Replace(Str(rest), u'/', u'\\'), Str(path), stat.modified, stat.type == FSTAT_FOLDER});
  return true;
}

// Every file and folder under the folders; a later folder's entry replaces an earlier one of the
// same path. False (told) when a folder cannot be read or a path is a file in one tree and a
// folder in another.
Bool CollectTrees(const std::vector<Str>& folders, std::vector<Found>& out) {
  for (const Str& folder : folders) {
    FileStat s;
    if (!s.readOS(folder) || s.type != FSTAT_FOLDER) {
      Fail("no folder \"" + Utf8(folder) + "\"");
      return false;
    }
    std::vector<Found> found;
    Walk w{folder, &found};
    ForEachFile(folder, Collect, true, true, &w);
    for (Found& f : found) {
      Found* same = nullptr;
      for (Found& o : out)
        if (EqualPath(o.path.data, f.path.data)) same = &o;
      if (!same) {
        out.push_back(f);
      } else if (same->folder != f.folder) {
        Fail("\"" + Utf8(f.path) + "\" is a file in one tree and a folder in another");
        return false;
      } else {
        *same = f;
      }
    }
  }
  return true;
}

// Reads a file whole into a growing memory stream.
Bool ReadInto(const Str& diskPath, File& into) {
  File src;
  if (!src.openReadOS(diskPath)) return false;
  into.openGrowingMemory(65536);
  return src.copyTo(into);
}

PakSource* Child(Memb<PakSource>& list, const Str& name) {
  for (Int i = 0; i < list.count; i++)
    if (Equal(list[i].name.data, name.data)) return &list[i];
  return nullptr;
}

int Create(const Str& pakName, const std::vector<Str>& folders, const DateTime* stamp) {
  std::vector<Found> found;
  if (!CollectTrees(folders, found)) return 1;
  if (stamp)
    for (Found& f : found) f.modified = *stamp;
  Memb<PakSource> top(32);
  Memb<File> streams(64);
  for (const Found& f : found) {
    // Its parent folders are listed before it: walk down to them.
    Memb<PakSource>* list = &top;
    Str folder = FolderPart(f.path);
    for (Str rest = folder; rest.length; rest = AfterFirstPathPart(rest)) {
      PakSource* parent = Child(*list, FirstPathPart(rest));
      if (!parent) return Fail("no folder for \"" + Utf8(f.path) + "\"");
      list = &parent->children;
    }
    File* data = nullptr;
    if (!f.folder) {
      data = streams.addNew();
      if (!ReadInto(f.diskPath, *data)) return Fail("can't read \"" + Utf8(f.diskPath) + "\"");
    }
    list->addNew()->set(FileNamePart(f.path), data, &f.modified);
  }
  Pak pak;
  Bool written = false;
  if (top.count) {
    pak.create(top, pakName, 0, nullptr, &written);
  } else {
    _Memc<PakWriteEntry> none;
    written = WritePak(none, pak, pakName, 0, nullptr);
  }
  if (!written) return Fail("can't write \"" + Utf8(pakName) + "\"");
  return 0;
}

int Update(const Str& pakName, const std::vector<Str>& folders, const std::vector<Str>& removed) {
  Pak pak;
  if (!pak.load(pakName)) return Fail("can't load pak \"" + Utf8(pakName) + "\"");
  std::vector<Found> found;
  if (!CollectTrees(folders, found)) return 1;
  Memb<PakFileUpdate> updates(32);
  for (const Found& f : found) {
    if (f.folder) continue;
    PakFileUpdate& u = *updates.addNew();
    u.name = f.path;
    u.modified = f.modified;
    if (!ReadInto(f.diskPath, u.data)) return Fail("can't read \"" + Utf8(f.diskPath) + "\"");
  }
  for (const Str& r : removed) {
    PakFileUpdate& u = *updates.addNew();
    u.mode = 0;
    u.name = r;
  }
  if (!WritePakUpdate(pak, updates, pakName)) return Fail("can't update \"" + Utf8(pakName) + "\"");
  return 0;
}

// Depth first, each group in its stored order.
void PrintTree(const Pak& pak) {
  struct Item {
    UInt entry;
    int depth;
  };
  std::vector<Item> stack;
  for (UInt i = pak.rootCount; i > 0; i--) stack.push_back(Item{i - 1, 0});
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    const PakEntry& e = pak.files[Int(item.entry)];
    std::string line(size_t(item.depth) * 2, ' ');
    line += OS::Utf16ToUtf8(e.name);
    line += e.children ? "/\n" : "  " + std::to_string(e.size) + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    for (UInt c = e.children; c > 0; c--) stack.push_back(Item{e.firstChild + c - 1, item.depth + 1});
  }
}

int List(const Str& pakName) {
  Pak pak;
  if (!pak.load(pakName)) return Fail("can't load pak \"" + Utf8(pakName) + "\"");
  PrintTree(pak);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

// A whole number of seconds since 1970 that a date can hold.
Bool ParseStamp(const char* text, DateTime& stamp) {
  char* end = nullptr;
  long long seconds = std::strtoll(text, &end, 10);
  if (!*text || *end || seconds < 0) return false;
  stamp.fromUnixTime(seconds);
  return stamp.isValid();
}

}  // namespace

int main(int argc, char** argv) {
  int first = 1;
  DateTime stamp;
  Bool stamped = false;
  if (argc > 2 && std::string(argv[1]) == "create" && std::string(argv[2]) == "--stamp") {
    if (argc < 4 || !ParseStamp(argv[3], stamp)) return Usage();
    stamped = true;
    first = 3;
  }
  if (argc < first + 2) return Usage();
  std::string command = argv[1];
  Str pakName = Engine(argv[first + 1]);
  std::vector<Str> folders, removed;
  for (int i = first + 2; i < argc; i++) {
    if (std::string(argv[i]) == "-r") {
      if (command != "update" || ++i >= argc) return Usage();
      removed.push_back(Engine(argv[i]));
    } else {
      folders.push_back(Engine(argv[i]));
    }
  }
  if (command == "create" && !folders.empty()) return Create(pakName, folders, stamped ? &stamp : nullptr);
  if (command == "update") return Update(pakName, folders, removed);
  if (command == "list" && folders.empty()) return List(pakName);
  return Usage();
}
