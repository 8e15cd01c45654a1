// The offscreen device with the engine pak's shader files, for the tests that select and draw
// the mesh techniques.
#pragma once

#include <gtest/gtest.h>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/graphics/shader_main.h"
#include "tests/engine/app/engine_pak.h"

inline void AttachShaderDevice() {
  ASSERT_TRUE(OE::AttachBareDevice());
  MountEnginePak();
  if (::testing::Test::HasFatalFailure()) return;
  OE::D.shaderModel = 3;
  if (!OE::MainShader.Draw) OE::MainShader.load();
}
