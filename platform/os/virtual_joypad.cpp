/*
 * Creates SDL virtual joysticks and sets their buttons, axes and hats from code. Both attach calls
 * go through attach, which opens the device and stores it under its SDL instance id. That id is
 * the handle by which find gets the device back for the setters and for VirtualDetach. Each
 * attached device holds one count on SDL's joystick and game controller subsystems until it is
 * detached.
 */
#include "platform/os/virtual_joypad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <map>
#include <string>

#include "platform/os/os_error.h"

namespace OS {

// VirtualJoystickHat passes the header's bits to SDL unconverted, so a difference has to stop the
// build.
static_assert(HatUp == SDL_HAT_UP && HatRight == SDL_HAT_RIGHT && HatDown == SDL_HAT_DOWN &&
                  HatLeft == SDL_HAT_LEFT && HatCentred == SDL_HAT_CENTERED,
              "hat bits are SDL's");

namespace {

// The map entry owns both handles: attach opens them and VirtualDetach closes them. pad stays null
// for a plain joystick, which is how the pad setters recognise and refuse one.
struct Device {
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* pad = nullptr;  // pads only: to set triggers in the pad's own scale
};

// Built at the first call, so it is ready even when used during static initialisation.
std::map<Int, Device>& devices() {
  static std::map<Int, Device> d;
  return d;
}

void sdlFailure(const char* what) {
  std::string text = std::string(what) + ": " + SDL_GetError();
  SetLastError(text.c_str());
}

Int attach(SDL_JoystickType type, Int axes, Int buttons, Int hats, UShort vendor,
           UShort product, const char* name) {
  // Without this hint SDL drops joystick input while the program's window has no focus.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) {
    sdlFailure("virtual joystick not available");
    return -1;
  }
  SDL_VirtualJoystickDesc desc;
  // Fields not set below, such as the callbacks, must read as absent.
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = static_cast<Uint16>(type);
  desc.naxes = static_cast<Uint16>(axes);
  desc.nbuttons = static_cast<Uint16>(buttons);
  desc.nhats = static_cast<Uint16>(hats);
  desc.vendor_id = vendor;
  desc.product_id = product;
  desc.name = name;
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    sdlFailure("virtual joystick cannot be attached");
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    return -1;
  }
  Device d;
  d.joystick = SDL_JoystickOpen(index);
  if (d.joystick && type == SDL_JOYSTICK_TYPE_GAMECONTROLLER)
    d.pad = SDL_GameControllerOpen(index);
  // The error text is taken before the clean-up calls can replace it; then the steps are undone in
  // reverse, down to the subsystem count.
  if (!d.joystick || (type == SDL_JOYSTICK_TYPE_GAMECONTROLLER && !d.pad)) {
    sdlFailure("virtual joystick cannot be opened");
    if (d.joystick) SDL_JoystickClose(d.joystick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
    return -1;
  }
  // The instance id stays with the device, while index can shift as other devices come and go.
  Int handle = SDL_JoystickInstanceID(d.joystick);
  devices()[handle] = d;
  return handle;
}

// The pointer stays valid until its own entry is erased, since std::map does not move its
// elements.
Device* find(Int handle) {
  auto it = devices().find(handle);
  if (it == devices().end()) {
    SetLastError("no such virtual joystick");
    return nullptr;
  }
  return &it->second;
}

bool setAxis(SDL_Joystick* j, Int axis, Int value) {
  // Clamped before the cast: 40000 would wrap to -25536 in 16 bits, but is sent as 32767.
  return SDL_JoystickSetVirtualAxis(j, axis, static_cast<Sint16>(std::clamp(value, -32768, 32767))) == 0;
}

// A trigger's raw axis spans -32768..32767 and SDL maps it onto 0..32767: take the smallest
// raw value that reads as `value`, so the pad reports exactly what was asked.
bool setTrigger(Device& d, SDL_GameControllerAxis axis, Int value) {
  value = std::clamp(value, 0, 32767);
  auto reads = [&](Int raw) {
    // Each probe really moves the axis; the update carries the new value into the controller state
    // that is read back.
    setAxis(d.joystick, axis, raw);
    SDL_JoystickUpdate();
    return static_cast<Int>(SDL_GameControllerGetAxis(d.pad, axis));
  };
  Int lo = -32768, hi = 32767;
  // Binary search that relies on the reading never falling as raw grows. The first mid is -1; when
  // it reads high enough it stays in the range, as it may be the smallest such value. About 16
  // probes cover all 65536 raw values.
  while (lo < hi) {
    Int mid = lo + (hi - lo) / 2;
    if (reads(mid) >= value) hi = mid;
    else lo = mid + 1;
  }
  // The last probe may have been another raw value, so lo is set once more; this also leaves the
  // axis at the result.
  return reads(lo) == value;
}

}  // namespace

Int VirtualPadAttach(UShort vendor, UShort product, const char* name) {
  return attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                SDL_CONTROLLER_BUTTON_MAX, 0, vendor, product, name);
}

Int VirtualJoystickAttach(Int axes, Int buttons, Int hats, UShort vendor, UShort product,
                          const char* name) {
  return attach(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats, vendor, product, name);
}

bool VirtualPadButton(Int pad, PadButton button, bool down) {
  // Indexed by PadButton, so the order must follow the enum. The numbers themselves differ: Start
  // is 5 there but 6 in SDL, which has a guide button before it.
  static const SDL_GameControllerButton sdlButtons[] = {
      SDL_CONTROLLER_BUTTON_A,          SDL_CONTROLLER_BUTTON_B,
      SDL_CONTROLLER_BUTTON_X,          SDL_CONTROLLER_BUTTON_Y,
      SDL_CONTROLLER_BUTTON_BACK,       SDL_CONTROLLER_BUTTON_START,
      SDL_CONTROLLER_BUTTON_LEFTSTICK,  SDL_CONTROLLER_BUTTON_RIGHTSTICK,
      SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
      SDL_CONTROLLER_BUTTON_DPAD_UP,    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
      SDL_CONTROLLER_BUTTON_DPAD_LEFT,  SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
  Device* d = find(pad);
  // A handle from VirtualJoystickAttach is found but has no pad, so it is refused here.
  if (!d || !d->pad) return false;
  // A game-controller-typed virtual device numbers its buttons in SDL's button order.
  return SDL_JoystickSetVirtualButton(d->joystick, sdlButtons[static_cast<int>(button)],
                                      down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool VirtualPadAxis(Int pad, PadAxis axis, Int value) {
  // In the order of PadAxis, whose value is the index.
  static const SDL_GameControllerAxis sdlAxes[] = {
      SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
      SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
  Device* d = find(pad);
  if (!d || !d->pad) return false;
  SDL_GameControllerAxis a = sdlAxes[static_cast<int>(axis)];
  if (a == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a == SDL_CONTROLLER_AXIS_TRIGGERRIGHT)
    return setTrigger(*d, a, value);
  // Sticks need no search, as their raw range is already the reported one.
  return setAxis(d->joystick, a, value);
}

bool VirtualJoystickAxis(Int joystick, Int axis, Int value) {
  Device* d = find(joystick);
  return d && setAxis(d->joystick, axis, value);
}

bool VirtualJoystickButton(Int joystick, Int button, bool down) {
  Device* d = find(joystick);
  return d && SDL_JoystickSetVirtualButton(d->joystick, button,
                                           down ? SDL_PRESSED : SDL_RELEASED) == 0;
}

bool VirtualJoystickHat(Int joystick, Int hat, Byte directions) {
  Device* d = find(joystick);
  return d && SDL_JoystickSetVirtualHat(d->joystick, hat, directions) == 0;
}

bool VirtualDetach(Int handle) {
  Device* d = find(handle);
  if (!d) return false;
  int index = -1;
  // SDL detaches by list index, which may have changed since the attach, so it is looked up again
  // by instance id; -1 remains when the device has gone.
  for (int i = 0, n = SDL_NumJoysticks(); i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == handle) index = i;
  bool ok = index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
  // Closing and erasing go ahead even when the detach failed, so the handle is invalid afterwards
  // either way.
  if (d->pad) SDL_GameControllerClose(d->pad);
  SDL_JoystickClose(d->joystick);
  // d points into the map and must not be used after this.
  devices().erase(handle);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  if (!ok) SetLastError("virtual joystick is no longer attached");
  return ok;
}

// VirtualDetach erases the entry even when it returns false, so each round shortens the map and
// the loop ends.
void VirtualDetachAll() {
  while (!devices().empty()) VirtualDetach(devices().begin()->first);
}

}  // namespace OS
