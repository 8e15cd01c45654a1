#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "engine/math/shape.h"

// Component-wise comparison of two vectors within a tolerance.
#define EXPECT_VEC_NEAR(a, b, tolerance)  \
  do {                                    \
    OE::Vec a_ = (a), b_ = (b);           \
    EXPECT_NEAR(a_.x, b_.x, tolerance);   \
    EXPECT_NEAR(a_.y, b_.y, tolerance);   \
    EXPECT_NEAR(a_.z, b_.z, tolerance);   \
  } while (0)

// A shape of the given type holding the record.
template <typename T>
OE::Shape MakeShape(OE::UInt type, const T& record) {
  static_assert(sizeof(T) <= sizeof(OE::Shape::data));
  OE::Shape s;
  s.type = type;
  std::memcpy(s.data, &record, sizeof(T));
  return s;
}
