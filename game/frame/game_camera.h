#pragma once

// The player's view of the park: camera modes from "Desc/Camera.dat", edge scrolling with eased
// acceleration and braking, flights to an area, bounds and a fading random shake, handed to
// the engine's camera every frame.

#include "engine/core/array.h"
#include "engine/core/types.h"
#include "engine/math/vec.h"
#include "engine/render/camera.h"
#include "game/frame/sprite.h"

namespace SVGame {

struct GameCameraMode {
  OE::Vec pos;       // current position
  OE::Vec startPos;  // start position
  float yaw, pitch, roll;  // radians
  float dist;
  float scrollSpeed;  // units per second
  float scrollTime;   // ms of acceleration and of braking
  float borderX, borderY;  // scroll zones at the screen edges, screen units
  float boundLeft, boundTop, boundRight, boundBottom;
  OE::Int zoomMax;
  OE::Int zoomStep;
  float zoomStepSize;
};

// The overview the game and map screens return to.
constexpr float OVERVIEW_X = -4.0f, OVERVIEW_Y = 40.0f, OVERVIEW_Z = -354.0f;
constexpr float OVERVIEW_YAW = 0.034f, OVERVIEW_PITCH = -1.091f;
// The park's lens: a fixed 45 degrees across, its height following the screen's aspect. Through
// a wider lens the steep view lays the upright figures near the screen's sides down.
constexpr float LENS_FOV_X = 0.78539816f;
// Flight speed factor and how far the yaw turns at most.
constexpr float FLY_RATE = 5.0f;
constexpr float FLY_YAW_END = 0.999f;

class GameCamera {
 public:
  OE::_Memc<GameCameraMode> modes;
  OE::Int currentMode = 0;
  OE::Byte inputBlocked = 0;
  Tween scrollX, brakeX, scrollZ, brakeZ;
  OE::Byte scrollingX = 0, brakingX = 0, scrollingZ = 0, brakingZ = 0;
  float shakeScale = 10.0f;
  float shakePhase = 0;
  float shakeIntensity[4] = {0, 0, 0, 0};  // constant, then fading by 0.25, 1 and 4 per second
  OE::Vec shakeFrom{0, 0, 0}, shakeTo{0, 0, 0};
  OE::Vec shakeOffset{0, 0, 0};
  OE::Vec shakeVelocity{0, 0, 0};
  OE::Byte arrived = 1;
  OE::Vec flyDir{0, 0, 0};
  OE::Vec target{0, 0, 0};
  float startYaw = 0;
  float targetYaw = 0;
  float flyProgress = 0;
  // The engine camera the view is handed to, and the camera's own millisecond stamp.
  OE::Camera view;
  OE::UInt lastMs = 0;
  OE::Byte hasStamp = 0;

  virtual ~GameCamera() = default;

  GameCameraMode* mode() const { return currentMode >= 0 && currentMode < modes.count ? &modes[currentMode] : nullptr; }

  void setMode(OE::Int i);
  void reset();
  // Starts a flight unless the position is the target already (bit for bit); the pitch is not
  // used.
  void flyTo(const OE::Vec& position, float yaw, float pitch);
  void update();
  void clampToBounds();
  void updateShake(float dt);
  // Sets the display's view to the park's lens (nothing when it is set already or the view's
  // rectangle is empty).
  static void applyLens();

 private:
  void apply();
  void updateFlight(GameCameraMode& m);
  void updateScroll(GameCameraMode& m, float stepMs);
};

}  // namespace SVGame
