/*
 * Polls game devices through SDL and offers them in two shapes: pads read by user number, and
 * joysticks opened by instance with state and constant force. JoypadsOpen starts the SDL
 * subsystems and takes a snapshot of the attached devices, on which enumeration, user numbers and
 * JoystickCreate rely until it is called again. Each joystick holds its own subsystem references
 * and so can outlive JoypadsClose. Joysticks and effects point at each other, and releasing either
 * one updates the other. Nothing here locks, so callers on several threads must take turns.
 */
#include "platform/os/joypad.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os_error.h"
#include "platform/os/utf.h"

namespace OS {

// haptic stays null when the device has no force feedback or it couldn't be opened, so the force
// functions test it. The effects listed are still to be freed by JoystickEffectRelease: releasing
// the joystick only detaches them.
struct Joystick {
  SDL_Joystick* sdl = nullptr;
  SDL_Haptic* haptic = nullptr;
  Uint32 subsystems = 0;  // the subsystem references this joystick holds
  bool acquired = false;
  std::vector<JoystickEffect*> effects;
};

// The handle may outlive its joystick. With owner null, start and stop return false and release
// only frees the memory.
struct JoystickEffect {
  Joystick* owner = nullptr;  // null once the joystick is released
  int id = -1;
};

namespace {

constexpr Uint32 baseSystems = SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER;

// Keeps SDL's instance id rather than the device index, because indexes shift as devices come and
// go while the id stays with the device.
struct TakenDevice {
  SDL_JoystickID id;
  bool pad;
  JoystickInfo info;
};

// hapticStarted records whether there is a haptic reference to give back on closing. users owns
// its controller handles and is filled from slot 0 without gaps.
struct JoypadState {
  bool open = false;
  bool hapticStarted = false;
  bool enabled = true;
  std::vector<TakenDevice> devices;
  SDL_GameController* users[XUSER_MAX_COUNT] = {};
};

JoypadState& st() {
  static JoypadState s;
  return s;
}

void sdlFailure(const std::string& what) {
  std::string text = what + ": " + SDL_GetError();
  SetLastError(text.c_str());
}

// Each slot is taken by reference and set to null, so a second call closes nothing twice.
void closeUsers() {
  for (SDL_GameController*& c : st().users) {
    if (c) SDL_GameControllerClose(c);
    c = nullptr;
  }
}

int deviceIndexOf(SDL_JoystickID id) {
  int n = SDL_NumJoysticks();
  for (int i = 0; i < n; ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == id) return i;
  return -1;
}

DeviceGuid instanceGuid(int index, SDL_JoystickID id) {
  // The session-unique instance number, then the device's own identity (vendor, product,
  // version, driver) from SDL's GUID.
  DeviceGuid g{};
  SDL_JoystickGUID sdlGuid = SDL_JoystickGetDeviceGUID(index);
  std::memcpy(g.bytes, sdlGuid.data, sizeof g.bytes);
  UInt n = static_cast<UInt>(id);
  // Overwrites the first four bytes with the id, lowest byte first: id 5 gives 5, 0, 0, 0. Two
  // devices of one model can share SDL's GUID, and this tells them apart.
  for (int b = 0; b < 4; ++b) g.bytes[b] = static_cast<Byte>(n >> (8 * b));
  return g;
}

void copyName(const char* utf8, Char (&out)[JoystickNameMax]) {
  std::u16string name = Utf8ToUtf16(utf8 ? utf8 : "");
  size_t n = std::min(name.size(), static_cast<size_t>(JoystickNameMax - 1));
  // When the name was cut and the last unit kept is a high surrogate, that unit goes too, so that
  // no half pair is left at the end.
  if (n < name.size() && n > 0 && name[n - 1] >= 0xD800 && name[n - 1] <= 0xDBFF) --n;
  std::memcpy(out, name.data(), n * sizeof(Char));
  out[n] = 0;
}

void takeDevices() {
  JoypadState& s = st();
  s.devices.clear();
  // User numbers are dealt afresh from 0 on each call, so a pad's number can change when another
  // one was unplugged.
  closeUsers();
  SDL_JoystickUpdate();  // devices found since the last update join the list
  int n = SDL_NumJoysticks();
  Int user = 0;
  for (int i = 0; i < n; ++i) {
    TakenDevice d{};
    d.id = SDL_JoystickGetDeviceInstanceID(i);
    // SDL gives a negative id for an index that is no longer valid, as when a device left after
    // the count was taken.
    if (d.id < 0) continue;
    d.pad = SDL_IsGameController(i) == SDL_TRUE;
    d.info.instance = instanceGuid(i, d.id);
    // Product in the upper half, vendor in the lower: product 0x1234 and vendor 0xABCD give
    // 0x1234ABCD.
    d.info.productId = (static_cast<UInt>(SDL_JoystickGetDeviceProduct(i)) << 16) |
                       SDL_JoystickGetDeviceVendor(i);
    copyName(SDL_JoystickNameForIndex(i), d.info.productName);
    if (d.pad && user < XUSER_MAX_COUNT) {
      SDL_GameController* c = SDL_GameControllerOpen(i);
      // A pad that can't be opened uses up no number; the next pad gets it. Such a pad, like those
      // beyond the last slot, still joins the device list.
      if (c) s.users[user++] = c;
    }
    s.devices.push_back(d);
  }
}

// Needed for the negated stick axes: -(-32768) is 32768, which doesn't fit a Short and becomes
// 32767.
Short clampShort(int v) {
  return static_cast<Short>(std::clamp(v, -32768, 32767));
}

// SDL triggers run 0..32767; pads report 0..255.
Byte triggerByte(int v) {
  v = std::clamp(v, 0, 32767);
  // Adding about half the divisor rounds to the nearest value: 16383 gives 127, 16384 gives 128
  // and 32767 gives 255. The largest product is some 8.4 million, well inside an int.
  return static_cast<Byte>((v * 255 + 16383) / 32767);
}

// Hundredths of a degree, clockwise from up, so a quarter turn to the right is 9000. The centre
// and combinations such as up with down fall to the default.
UInt hatAngle(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JoyHatCentred;
  }
}

void stopEffects(Joystick* j) {
  if (!j->haptic) return;
  for (JoystickEffect* e : j->effects) SDL_HapticStopEffect(j->haptic, e->id);
}

}  // namespace

// Calling it again refreshes the device list: the subsystems start once, the devices are taken
// each time. The refresh leaves the XInputEnable setting alone, but it closes and reopens the
// pads.
bool JoypadsOpen() {
  JoypadState& s = st();
  if (!s.open) {
    // The state follows the device whatever window has the focus: reading is gated by
    // acquisition and by XInputEnable.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(baseSystems) != 0) {
      sdlFailure("joysticks not available");
      return false;
    }
    // Devices are polled; their events would only fill the message queue.
    SDL_JoystickEventState(SDL_IGNORE);
    SDL_GameControllerEventState(SDL_IGNORE);
    // Force feedback is optional.
    s.hapticStarted = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    s.open = true;
    s.enabled = true;
  }
  takeDevices();
  return true;
}

void JoypadsClose() {
  JoypadState& s = st();
  if (!s.open) return;
  // Controllers are closed while their subsystem still runs. SDL counts subsystem references, so
  // the calls below give back only what JoypadsOpen took, and unreleased joysticks keep theirs.
  closeUsers();
  s.devices.clear();
  if (s.hapticStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  SDL_QuitSubSystem(baseSystems);
  s.hapticStarted = false;
  s.open = false;
}

bool XInputGetState(Int user, XInputGamepad& state) {
  // Cleared first, so that each early return leaves a pad at rest instead of old values.
  state = XInputGamepad{};
  JoypadState& s = st();
  if (!s.open || user < 0 || user >= XUSER_MAX_COUNT || !s.users[user]) return false;
  SDL_GameController* c = s.users[user];
  // With joystick events switched off, the state is refreshed by asking for it before each read.
  SDL_GameControllerUpdate();
  if (!SDL_GameControllerGetAttached(c)) return false;
  // A disabled pad still counts as connected but shows no buttons, triggers or stick movement.
  if (!s.enabled) return true;

  static const struct {
    SDL_GameControllerButton button;
    UShort bit;
  } buttons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, XINPUT_GAMEPAD_DPAD_UP},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, XINPUT_GAMEPAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, XINPUT_GAMEPAD_DPAD_LEFT},
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, XINPUT_GAMEPAD_DPAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, XINPUT_GAMEPAD_START},
      {SDL_CONTROLLER_BUTTON_BACK, XINPUT_GAMEPAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, XINPUT_GAMEPAD_LEFT_THUMB},
      {SDL_CONTROLLER_BUTTON_RIGHTSTICK, XINPUT_GAMEPAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, XINPUT_GAMEPAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, XINPUT_GAMEPAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, XINPUT_GAMEPAD_A},
      {SDL_CONTROLLER_BUTTON_B, XINPUT_GAMEPAD_B},
      {SDL_CONTROLLER_BUTTON_X, XINPUT_GAMEPAD_X},
      {SDL_CONTROLLER_BUTTON_Y, XINPUT_GAMEPAD_Y},
  };
  for (const auto& b : buttons)
    if (SDL_GameControllerGetButton(c, b.button)) state.buttons |= b.bit;
  state.leftTrigger = triggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  state.rightTrigger =
      triggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  // SDL's stick y points down; pads report it pointing up.
  state.thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
  state.thumbLY = clampShort(-SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
  state.thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
  state.thumbRY = clampShort(-SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
  return true;
}

void XInputEnable(bool enable) { st().enabled = enable; }

Int JoystickEnumerate(JoystickInfo* out, Int max) {
  Int n = 0;
  for (const TakenDevice& d : st().devices) {
    // Tested before writing, so a max of 0 returns 0 without touching out.
    if (n >= max) break;
    out[n++] = d.info;
  }
  return n;
}

// Compares the model, not the single device. Pads that got no user number answer true as well,
// since d.pad is set for them too.
bool IsXInputDevice(UInt productId) {
  for (const TakenDevice& d : st().devices)
    if (d.pad && d.info.productId == productId) return true;
  return false;
}

Joystick* JoystickCreate(const DeviceGuid& instance) {
  const TakenDevice* found = nullptr;
  for (const TakenDevice& d : st().devices)
    if (d.info.instance == instance) found = &d;
  if (!found) {
    SetLastError("joystick not found");
    return nullptr;
  }
  // The snapshot may be old, so the id is looked up among the devices attached now, right before
  // the index is used.
  int index = deviceIndexOf(found->id);
  if (index < 0) {
    SetLastError("joystick is no longer attached");
    return nullptr;
  }
  // The joystick keeps its subsystems running until it is released.
  Uint32 systems = baseSystems | (st().hapticStarted ? SDL_INIT_HAPTIC : 0);
  if (SDL_InitSubSystem(systems) != 0) {
    sdlFailure("joystick cannot be opened");
    return nullptr;
  }
  SDL_Joystick* sdl = SDL_JoystickOpen(index);
  if (!sdl) {
    sdlFailure("joystick cannot be opened");
    // Gives back the references taken just above; without this each failed attempt would keep the
    // subsystems running.
    SDL_QuitSubSystem(systems);
    return nullptr;
  }
  Joystick* j = new Joystick;
  j->sdl = sdl;
  j->subsystems = systems;
  // Failing to open the haptic side is no error: the joystick still reads, and the force functions
  // refuse.
  if ((systems & SDL_INIT_HAPTIC) && SDL_JoystickIsHaptic(sdl) == 1)
    j->haptic = SDL_HapticOpenFromJoystick(sdl);
  return j;
}

// The order matters: effects are destroyed while the haptic device is open, that is closed before
// the joystick it was opened from, and the subsystems go last. Clearing owner keeps effect handles
// still in use from reaching the deleted joystick.
void JoystickRelease(Joystick* j) {
  if (!j) return;
  for (JoystickEffect* e : j->effects) {
    if (j->haptic) SDL_HapticDestroyEffect(j->haptic, e->id);
    e->owner = nullptr;
  }
  if (j->haptic) SDL_HapticClose(j->haptic);
  SDL_JoystickClose(j->sdl);
  SDL_QuitSubSystem(j->subsystems);
  delete j;
}

bool JoystickAcquire(Joystick* j) {
  if (!j) return false;
  if (!SDL_JoystickGetAttached(j->sdl)) {
    SetLastError("joystick is no longer attached");
    j->acquired = false;
    return false;
  }
  j->acquired = true;
  return true;
}

void JoystickUnacquire(Joystick* j) {
  if (!j || !j->acquired) return;
  // Forces are created with infinite length, so a running one would go on after the joystick was
  // given up.
  stopEffects(j);
  j->acquired = false;
}

bool JoystickPoll(Joystick* j) {
  if (!j || !j->acquired) return false;
  SDL_JoystickUpdate();
  return true;
}

// Reads the values SDL stored at its last update and makes no update itself, so JoystickPoll comes
// first. A device found unplugged loses its acquired flag, and reads then fail until
// JoystickAcquire succeeds.
bool JoystickGetState(Joystick* j, JoyState& state) {
  if (!j || !j->acquired) return false;
  if (!SDL_JoystickGetAttached(j->sdl)) {
    j->acquired = false;
    return false;
  }
  Int* axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                  &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
  int nAxes = SDL_JoystickNumAxes(j->sdl);
  // Moves SDL's -32768..32767 to 0..65535, so an axis at 0 reads 32768. Axes the device lacks
  // report the centre, so they look untouched.
  for (int a = 0; a < 8; ++a)
    *axes[a] = a < nAxes ? SDL_JoystickGetAxis(j->sdl, a) + 32768 : JoyAxisCentre;
  int nHats = SDL_JoystickNumHats(j->sdl);
  for (int h = 0; h < 4; ++h)
    state.pov[h] = h < nHats ? hatAngle(SDL_JoystickGetHat(j->sdl, h)) : JoyHatCentred;
  int nButtons = SDL_JoystickNumButtons(j->sdl);
  for (int b = 0; b < 32; ++b)
    state.buttons[b] = b < nButtons && SDL_JoystickGetButton(j->sdl, b) ? 0x80 : 0;
  return true;
}

bool JoystickSetAutoCenter(Joystick* j, bool on) {
  if (!j || !j->haptic || !(SDL_HapticQuery(j->haptic) & SDL_HAPTIC_AUTOCENTER)) return false;
  return SDL_HapticSetAutocenter(j->haptic, on ? 100 : 0) == 0;
}

Int JoystickForceFeedbackAxes(Joystick* j) {
  if (!j || !j->haptic || !(SDL_HapticQuery(j->haptic) & SDL_HAPTIC_CONSTANT)) return 0;
  // SDL reports failure as a negative count, which becomes 0 here and so reads as no force
  // feedback.
  return std::max(SDL_HapticNumAxes(j->haptic), 0);
}

JoystickEffect* JoystickCreateConstantForce(Joystick* j, Int magnitude) {
  // This also covers a null joystick and one without haptic, so j->haptic can be used below.
  if (JoystickForceFeedbackAxes(j) == 0) {
    SetLastError("joystick has no constant force");
    return nullptr;
  }
  if (SDL_HapticQuery(j->haptic) & SDL_HAPTIC_GAIN) SDL_HapticSetGain(j->haptic, 100);
  SDL_HapticEffect fx;
  // The effect is a union of several kinds; zeroing all of it leaves the fields not set below,
  // such as delay and envelope, at 0.
  std::memset(&fx, 0, sizeof fx);
  fx.type = SDL_HAPTIC_CONSTANT;
  fx.constant.direction.type = SDL_HAPTIC_CARTESIAN;  // all components 0
  fx.constant.length = SDL_HAPTIC_INFINITY;
  // The clamp keeps the scaled level within a Sint16: full magnitude gives 32767, the negative
  // extreme -32767, and anything beyond is held there.
  Int m = std::clamp(magnitude, -FfMaxMagnitude, FfMaxMagnitude);
  fx.constant.level = static_cast<Sint16>(m * 32767 / FfMaxMagnitude);
  int id = SDL_HapticNewEffect(j->haptic, &fx);
  if (id < 0) {
    sdlFailure("constant force cannot be created");
    return nullptr;
  }
  JoystickEffect* e = new JoystickEffect;
  e->owner = j;
  e->id = id;
  j->effects.push_back(e);
  return e;
}

bool JoystickEffectStart(JoystickEffect* e, UInt iterations) {
  // Only starting asks for an acquired joystick; stopping works without it, so a force can be
  // ended at any time.
  if (!e || !e->owner || !e->owner->acquired) return false;
  return SDL_HapticRunEffect(e->owner->haptic, e->id, iterations) == 0;
}

bool JoystickEffectStop(JoystickEffect* e) {
  if (!e || !e->owner) return false;
  return SDL_HapticStopEffect(e->owner->haptic, e->id) == 0;
}

void JoystickEffectRelease(JoystickEffect* e) {
  if (!e) return;
  if (Joystick* j = e->owner) {
    SDL_HapticDestroyEffect(j->haptic, e->id);
    // Leaves the joystick's list before the memory goes, or JoystickRelease would later write to a
    // freed effect.
    j->effects.erase(std::find(j->effects.begin(), j->effects.end(), e));
  }
  delete e;
}

}  // namespace OS
