#pragma once

// Screenshot tests: a small program draws a scene into a window on a private X server and
// writes what the server shows as a PNG (window_shot_child.h); the test runs it and compares
// the picture with a reference committed beside the test, which only `make references` writes
// (picture.h).

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/picture.h"
#include "tests/support/xvfb_server.h"

namespace TestSupport {

// Runs the drawing program (arguments: the engine pak, the output PNG) on the X display;
// its exit status.
inline int RunShotChild(const char* child, const std::string& display, const std::string& out) {
  std::vector<std::string> env = X11Environment(display);
  std::vector<char*> envp = EnvPointers(env);
  std::string pak = OE_BINARY_DIR "/Data/Engine.pak";
  const char* argv[] = {child, pak.c_str(), out.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, child, nullptr, nullptr, const_cast<char* const*>(argv), envp.data())) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Starts Xvfb, runs the program and loads its picture and the reference. Rasterisers may
// round an edge differently: a few pixels may differ a little from the reference, but not
// many in one place.
inline void ShootAndCompare(const char* child, const std::string& out, const std::string& reference,
                            std::vector<uint8_t>& got, int& w, int& h) {
  XvfbServer server;
  ASSERT_TRUE(server.start("640x480x24")) << "Xvfb did not start: " << server.log();
  ASSERT_EQ(RunShotChild(child, server.display(), out), 0);
  int rw = 0, rh = 0;
  got = LoadPng(out, &w, &h);
  ASSERT_FALSE(got.empty());
  if (WritingReferences()) {  // make references
    ASSERT_TRUE(WritePng(reference, got.data(), w, h));
    return;
  }
  std::vector<uint8_t> ref = LoadPng(reference, &rw, &rh);
  ASSERT_FALSE(ref.empty()) << "the reference picture is missing";
  ASSERT_EQ(w, rw);
  ASSERT_EQ(h, rh);
  size_t far = 0, total = 0;
  for (size_t i = 0; i < got.size(); i++) {
    int d = std::abs(int(got[i]) - int(ref[i]));
    total += size_t(d);
    far += d > 40;
  }
  EXPECT_LE(far, got.size() / 200) << "channels far from the reference (see " << out << ")";
  EXPECT_LE(double(total) / double(got.size()), 1.5) << "mean difference per channel";
  // The few far channels must not pack into one place either (a missing word, a recoloured
  // widget).
  const PictureDifference d = ComparePictures(got, ref, w, h, 40);
  EXPECT_FALSE(d.clustered()) << d.describe() << " (see " << out << ")";
}

}  // namespace TestSupport
