// The display's Direct3D object and device on a hidden window (SDL's off-screen
// driver in the tests), made once per test program and attached to the display.
#pragma once

#include <gtest/gtest.h>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "platform/d3d9/d3d9.h"

inline bool UseTestDevice() {
  D3D9GlForcePow2(false);
  return OE::AttachBareDevice();
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(UseTestDevice()); }
  void TearDown() override {
    D3D9GlForcePow2(false);
    OE::D.getCaps();
  }
};
