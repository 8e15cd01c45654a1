/*
 * Starts a program or passes a document or address to the platform's opener. ShellOpen settles the
 * kind of name in order: address, then executable file, then anything else. Names are converted
 * from UTF-16 to the system's form before the platform calls.
 */
#include "engine/core/shell_open.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_system.h"
#include "platform/os/file_path.h"
#include "platform/os/shell.h"
#include "platform/os/utf.h"


namespace OE {

namespace {

// The parameters as arguments: split at spaces; a double-quoted run keeps its spaces.
std::vector<std::string> SplitParameters(const Str& params) {
  std::vector<std::string> args;
  std::string text = OS::Utf16ToUtf8(params.data), arg;
  // Records that an argument has begun, apart from its text: a pair of quotes with nothing between
  // gives an empty argument, while repeated spaces give none.
  Bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) args.push_back(arg);
      arg.clear();
      any = false;
    } else {
      arg.push_back(c);
      any = true;
    }
  }
  if (any) args.push_back(arg);
  return args;
}

Bool IsProgram(const std::string& path) {
  struct stat st;
  // Directories can carry execute bits too, hence the regular file test. The mode bits are checked
  // besides access, which may grant execution to a privileged user even when no bit is set.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0 &&
         (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH));
}

}  // namespace

Bool ShellOpen(Str name, Str params, Bool hide) {
  if (!name.length) return true;
  // Must come before the name is made absolute, or the current folder would be put in front of the
  // address.
  if (Starts(name.data, "http://")) return OS::ShellOpen(OS::Utf16ToUtf8(name.data).c_str(), nullptr);
  if (!IsAbsolutePath(name.data)) name = CurrentFolder() + u'/' + name;
  std::string path = OS::SystemPath(name.data);
  std::string folder = OS::SystemPath(FolderPart(name).data);
  if (IsProgram(path)) {
    std::vector<std::string> args = SplitParameters(params);
    // Holds bare pointers into path and args, so both must stay alive and unchanged until the
    // spawn call returns; the null ends the list.
    std::vector<const char*> argv;
    argv.push_back(path.c_str());
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    return OS::SpawnProcess(argv.data(), folder.c_str(), true) > 0;
  }
  return OS::ShellOpen(path.c_str(), folder.c_str());
}

Int FileMajorVersion(const Char*) { return -1; }

}  // namespace OE
