// The engine pak of the build, which creating the display needs: it loads the main shader.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/pak.h"

// Mounts the build's Data/Engine.pak unless it is mounted.
inline void MountEnginePak() {
  using namespace OE;
  if (!LoadedPaks.find(u"Shader\\3\\Main")) {
    ASSERT_TRUE(LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Engine.pak")));
  }
}
