#include "engine/app/display.h"

namespace OE {

constinit Display D;
IDirect3D9* D3D = nullptr;
IDirect3DDevice9* D3DDevice = nullptr;

Bool Display::created() const { return D3DDevice != nullptr; }

Bool Display::formatSupported(UInt usage, UInt resourceType, ImageType type) const {
  if (!D3D) return false;
  D3DFORMAT format = ImageTypeFormat(type);
  for (D3DFORMAT desktop : {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8})
    if (SUCCEEDED(D3D->CheckDeviceFormat(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, desktop, usage,
                                         D3DRESOURCETYPE(resourceType), format)))
      return true;
  return false;
}

void Display::attach(IDirect3D9* d3d, IDirect3DDevice9* device) {
  D3D = d3d;
  D3DDevice = device;
  texPow2 = volumePow2 = cubePow2 = false;
  D3DCAPS9 caps{};
  if (device && SUCCEEDED(device->GetDeviceCaps(&caps))) {
    texPow2 = (caps.TextureCaps & D3DPTEXTURECAPS_POW2) != 0;
    volumePow2 = (caps.TextureCaps & D3DPTEXTURECAPS_VOLUMEMAP_POW2) != 0;
    cubePow2 = (caps.TextureCaps & D3DPTEXTURECAPS_CUBEMAP_POW2) != 0;
  }
}

}  // namespace OE
