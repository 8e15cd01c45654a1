#pragma once

// The folder a drawing tool reads its data packs from: the current folder when it holds
// "Data/Engine.pak", else the program's own folder (the build folder), so that the tools run
// from the repository root as from the build folder. Paths the user gave are made absolute
// first, since the current folder may change.

#include <filesystem>
#include <string>
#include <system_error>

namespace ToolData {

// `path` as an absolute name, from the folder the tool was started in.
inline std::string Absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.string();
}

// Makes the folder holding "Data/Engine.pak" the current one; false when neither holds it.
inline bool EnterDataFolder() {
  std::error_code ec;
  if (std::filesystem::exists("Data/Engine.pak", ec)) return true;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return false;
  const std::filesystem::path dir = exe.parent_path();
  if (!std::filesystem::exists(dir / "Data" / "Engine.pak", ec)) return false;
  std::filesystem::current_path(dir, ec);
  return !ec;
}

}  // namespace ToolData
