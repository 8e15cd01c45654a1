/*
 * Gives the fuzz targets their process-wide setup: headless defaults, a fatal exit that becomes a
 * counted exception for Guarded to catch, and input bytes handed on as a file or as text. The
 * device, folder and cipher are set up on first use and kept for later inputs.
 */
#include "fuzz/support/fuzz_support.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "engine/app/app.h"
#include "engine/app/bare_device.h"
#include "platform/os/utf.h"

namespace OEFuzz {
namespace {

std::atomic<long> Rejected{0};

void OnFatalExit(const OE::Char*) {
  Rejected++;
  OE::TheApp.errorText[0] = 0;
  // Throwing unwinds out of the engine, so control does not return to the failing code.
  throw FatalExit{};
}

void Report() { std::fprintf(stderr, "OE_FUZZ_FATAL_EXIT_REJECTIONS: %ld\n", Rejected.load()); }

}  // namespace

void Init() {
  static bool done = false;
  if (done) return;
  done = true;
  // The final 0 keeps any value already set in the environment.
  setenv("OE_NO_MESSAGE_BOX", "1", 0);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
  OE::TheApp.exitCallback = OnFatalExit;
  std::atexit(Report);
}

bool Device() {
  static int state = 0;  // 0 not tried, 1 attached, 2 none
  // A failed attach is stored as 2, so later inputs don't retry it.
  if (!state) state = OE::AttachBareDevice() ? 1 : 2;
  return state == 1;
}

std::string TempFolder() {
  static std::string dir;
  if (dir.empty()) {
    const char* base = getenv("OE_FUZZ_TMP");
    // The process id keeps parallel runs from overwriting each other's input file.
    dir = std::string(base && *base ? base : "/tmp") + "/oe_fuzz_" + std::to_string(getpid());
    std::string cmd = "mkdir -p '" + dir + "'";
    if (std::system(cmd.c_str()) != 0) dir = "/tmp";
  }
  return dir;
}

OE::Str TempFile(const uint8_t* data, size_t size, const char* extension) {
  std::string path = TempFolder() + "/input." + extension;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  return OE::Str(path.c_str());
}

OE::Str Text(const uint8_t* data, size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  for (char& c : s)
    if (!c) c = ' ';  // the engine's texts end at their first zero
  return OE::Str(reinterpret_cast<const OE::Char8*>(s.c_str()));
}

}  // namespace OEFuzz

#include "engine/core/file.h"
#include "engine/core/secure.h"

namespace OEFuzz {

OE::Secure& Cipher() {
  static OE::Secure* cipher = [] {
    auto* s = new OE::Secure;
    OE::Byte key[32];
    for (int i = 0; i < 32; i++) key[i] = OE::Byte(i * 37 + 11);
    s->setKey(key);
    return s;
  }();
  return *cipher;
}

void Drain(OE::File& f) {
  OE::Byte buffer[4096];
  // A short read ends the loop; the cap stops it after 65536 full pieces, 256 MiB.
  for (int i = 0; i < 1 << 16 && f.getUpTo(buffer, sizeof(buffer)) == sizeof(buffer); i++) {
  }
}

}  // namespace OEFuzz
