#pragma once

#include "engine/core/lock.h"
#include "engine/core/types.h"
#include "engine/graphics/image_type.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

// Stand-in: the least of the display device that images need: the display lock,
// the Direct3D object and device, the power-of-two restrictions, the multisampling
// setting and the format check. The display device replaces this file.
struct Display {
  Bool texPow2 = false;     // textures need power-of-two sizes
  Bool volumePow2 = false;  // volume textures need power-of-two sizes
  Bool cubePow2 = false;    // cube textures need power-of-two sizes
  Byte multiSample = 0;     // 0 none, n: non-maskable multisampling of quality n - 1
  CriticalSection lock;  // the display lock

  Bool created() const;
  // Whether the adapter takes the type's format for the usage and resource type,
  // against the desktop format A8R8G8B8 or X8R8G8B8; false without Direct3D.
  Bool formatSupported(UInt usage, UInt resourceType, ImageType type) const;
  // Stand-in: takes a Direct3D object and device made elsewhere (or nulls) and reads
  // the texture restrictions from the device's capabilities.
  void attach(IDirect3D9* d3d, IDirect3DDevice9* device);
};

extern constinit Display D;
extern IDirect3D9* D3D;              // null before the display is created
extern IDirect3DDevice9* D3DDevice;  // null before the device is created

// Holds the display lock for a scope.
struct DisplayLocker {
  DisplayLocker() { D.lock.enter(); }
  ~DisplayLocker() { D.lock.leave(); }
  DisplayLocker(const DisplayLocker&) = delete;
  DisplayLocker& operator=(const DisplayLocker&) = delete;
};

}  // namespace OE
