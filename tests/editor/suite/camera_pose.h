#pragma once

// A view camera's place for the views' input tests: taken before a move and compared exactly
// after it, to tell a camera that moved from one that stayed.

#include "editor/frame/viewport4.h"

struct CameraPose {
  float yaw, pitch, dist;
  OE::Vec at;

  static CameraPose Of(const OE::Camera& c) { return {c.yaw, c.pitch, c.dist, c.at}; }
  bool operator==(const CameraPose& o) const {
    return yaw == o.yaw && pitch == o.pitch && dist == o.dist && at.x == o.at.x && at.y == o.at.y &&
           at.z == o.at.z;
  }
};
