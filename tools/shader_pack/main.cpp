// shader_pack: compiles annotated GLSL 3.30 sources into SHDR shader files.
//
//   shader_pack <output folder> <source.glsl>...
//
// Every source is read (constants and texture slots may be declared in any of them, once);
// every source that names a file (//@file) becomes that file in the output folder. Each
// stage is compiled and each technique linked on an off-screen device first, so a broken
// source fails. Each distinct stage text is compiled once; names with the same stages share
// their code entries. The techniques still marked as placeholders are listed at the end,
// grouped by the issue that replaces them, after the packing time.
// Exit code 0 on success, 1 on a failure (told on standard error), 2 for bad usage.

#include <chrono>
#include <cstdio>
#include <map>
#include <fstream>
#include <sstream>

#include "tools/shader_pack/pack.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: shader_pack <output folder> <source.glsl>...\n");
    return 2;
  }
  std::string outDir = argv[1];
  Pack::Sources sources;
  std::string error;
  for (int i = 2; i < argc; i++) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "shader_pack: can't read %s\n", argv[i]);
      return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!Pack::Parse(argv[i], text.str(), sources, error)) {
      std::fprintf(stderr, "shader_pack: %s\n", error.c_str());
      return 1;
    }
  }
  auto start = std::chrono::steady_clock::now();
  std::map<std::string, std::vector<std::string>> placeholders;  // by the issue replacing them
  size_t placeholderCount = 0, stages = 0;
  for (const Pack::FileSource& source : sources.files) {
    Pack::FileOut file;
    if (!Pack::Build(sources, source, file, error) || !Pack::CheckOnDevice(file, error) ||
        !Pack::Write(file, outDir + "/" + file.name, error)) {
      std::fprintf(stderr, "shader_pack: %s: %s\n", source.name.c_str(), error.c_str());
      return 1;
    }
    for (const Pack::TechOut& t : file.techs)
      if (t.placeholder) {
        placeholders[t.replacedBy].push_back(file.name + ": " + t.name);
        placeholderCount++;
      }
    stages += file.vsCode.size() + file.psCode.size();
    std::printf("%s: %zu techniques, %zu vertex and %zu pixel stages, %zu constants\n", file.name.c_str(),
                file.techs.size(), file.vsCode.size(), file.psCode.size(), file.constants.size());
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("packed %zu files (%zu distinct stages compiled) in %.1f s\n", sources.files.size(), stages, seconds);
  std::printf("placeholder techniques: %zu\n", placeholderCount);
  for (const auto& group : placeholders) {
    std::printf("  replaced by %s: %zu\n", group.first.empty() ? "(no issue named)" : group.first.c_str(),
                group.second.size());
    for (const std::string& p : group.second) std::printf("    %s\n", p.c_str());
  }
  return 0;
}
