/*
 * Makes one Direct3D 9 device with a 16 by 16 back buffer on first use, keeps it in static
 * pointers, and publishes it through D3D and D3DDevice before D.getCaps reads them.
 */
#include "engine/app/bare_device.h"

#include "engine/app/display.h"
#include "platform/d3d9/d3d9.h"

namespace OE {

Bool AttachBareDevice() {
  static IDirect3D9* d3d = nullptr;
  static IDirect3DDevice9* device = nullptr;
  if (!device) {
    // Kept when device creation fails, so a later call repeats only that step.
    if (!d3d) d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = 16;
    p.BackBufferHeight = 16;
    p.BackBufferFormat = D3DFMT_A8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device)))
      return false;
  }
  D3D = d3d;
  D3DDevice = device;
  D.getCaps();
  return true;
}

}  // namespace OE
