/*
 * Moves the park view each frame and hands it to the engine camera. update() works on the current
 * mode's record: a flight and edge scrolling both shift its position, the bounds then clamp it,
 * and apply() writes it to the view. The shake is added to the view alone, after that, so the
 * stored position stays free of it. Without a valid mode, update() only refreshes its time stamp.
 */
#include "game/frame/game_camera.h"

#include <cmath>
#include <cstring>

#include "engine/app/display.h"
#include "engine/app/mouse.h"
#include "engine/core/frame_clock.h"
#include "engine/math/ball.h"
#include "engine/math/random.h"
#include "engine/render/view.h"
#include "game/frame/frame_time.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/settings.h"

namespace SVGame {

using namespace OE;

void GameCamera::applyLens() {
  const RectI r = D.viewRectI;
  if (r.max.x <= r.min.x || r.max.y <= r.min.y) return;
  if (D.viewMode == VIEW_FOV_X && D.viewFov.x == LENS_FOV_X) return;
  D.view(r, D.viewNear, D.viewFar, Vec2(LENS_FOV_X, LENS_FOV_X), VIEW_FOV_X);
}

void GameCamera::apply() {
  applyLens();
  if (GameCameraMode* m = mode()) view.setSpherical(m->pos, m->yaw, m->pitch, m->roll, m->dist);
}

void GameCamera::setMode(Int i) {
  if (i < 0 || i >= modes.count) return;
  if (GameCameraMode* left = mode()) {
    if (left != &modes[i]) modes[i] = *left;
  }
  currentMode = i;
  GameCameraMode& m = modes[i];
  if (m.zoomStep < 0) m.zoomStep = 0;
  if (m.zoomStep > m.zoomMax) m.zoomStep = m.zoomMax;
  // The height is rebuilt from the step, not accumulated: startPos.y 40 with step 2 of size 5
  // gives 50.
  m.pos.y = m.startPos.y + float(m.zoomStep) * m.zoomStepSize;
  apply();
}

void GameCamera::reset() {
  arrived = 1;
  inputBlocked = 0;
  if (GameCameraMode* m = mode()) {
    m->pos = m->startPos;
    m->yaw = OVERVIEW_YAW;
    m->pitch = OVERVIEW_PITCH;
    m->roll = 0;
    // Re-entering the same mode copies nothing; it puts the kept zoom step back into the height
    // and refreshes the view.
    setMode(currentMode);
    target = modes[currentMode].startPos;
  }
}

void GameCamera::flyTo(const Vec& position, float yaw, float) {
  if (std::memcmp(&position, &target, sizeof(Vec)) == 0) return;
  GameCameraMode* m = mode();
  flyProgress = 0;
  target = position;
  startYaw = m ? m->yaw : 0;
  targetYaw = yaw;
  arrived = 0;
}

void GameCamera::updateFlight(GameCameraMode& m) {
  if (arrived) return;
  if (!Settings.smoothCam) {
    m.pos = target;
    m.yaw = targetYaw;
    arrived = 1;
    return;
  }
  const Vec to = target - m.pos;
  const float d = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
  Bool posDone = true;
  if (d > 0.1f) {
    flyDir = to * (1.0f / d);
    // The step is a share of the distance left, so the flight slows as it nears: 10 percent at
    // FrameDelta 0.02, half at the 0.1 cap, hence no overshoot.
    m.pos += flyDir * (d * FLY_RATE * FrameDelta);
    posDone = false;
  }
  // Uses the progress of the frame before, so the frame that reaches FLY_YAW_END is not yet done;
  // the next one writes the final angle.
  m.yaw = startYaw + (targetYaw - startYaw) * flyProgress;
  Bool yawDone = true;
  if (flyProgress < FLY_YAW_END) {
    flyProgress += (1 - flyProgress) * FLY_RATE * FrameDelta;
    if (flyProgress > FLY_YAW_END) flyProgress = FLY_YAW_END;
    yawDone = false;
  }
  if (posDone && yawDone) arrived = 1;
}

namespace {

// One axis of edge scrolling; returns the movement of the axis (to be subtracted).
float ScrollAxis(Bool inZone, Bool blocked, float sign, const GameCameraMode& m, Tween& scroll, Tween& brake,
                 Byte& scrolling, Byte& braking, float stepMs) {
  if (inZone && !scrolling && !blocked) {
    scrolling = 1;
    braking = 0;
    // The tweens hold speeds times 100 and reading them multiplies by 0.01: a scrollSpeed of 30 is
    // kept as 3000.
    scroll = Tween{0, 0, 0, m.scrollSpeed * 100 * sign, m.scrollTime};
  }
  if (!braking && (!inZone || blocked)) {
    scrolling = 0;
    braking = 1;
    // Braking starts from the speed reached so far, which may be below full; the speed left is
    // scroll minus brake.
    brake = Tween{0, 0, 0, scroll.value * 0.01f * 100, m.scrollTime};
    Cursor.hintRequested = 0;
  }
  if (scrolling) {
    scroll.stepEaseIn(stepMs);
    return scroll.value * 0.01f * FrameDelta;
  }
  if (braking) {
    brake.stepEaseOut(stepMs);
    return (scroll.value * 0.01f - brake.value * 0.01f) * FrameDelta;
  }
  return 0;
}

}  // namespace

void GameCamera::updateScroll(GameCameraMode& m, float stepMs) {
  const Vec2 mouse = TheMouse.pos;
  const Bool inX = m.borderX > D.w - std::fabs(mouse.x);
  const Bool inZ = m.borderY > D.h - std::fabs(mouse.y);
  // The result is subtracted, so a mouse at the right edge (sign -1) raises pos.x.
  m.pos.x -= ScrollAxis(inX, inputBlocked, mouse.x > 0 ? -1.0f : 1.0f, m, scrollX, brakeX, scrollingX, brakingX, stepMs);
  m.pos.z -= ScrollAxis(inZ, inputBlocked, mouse.y > 0 ? -1.0f : 1.0f, m, scrollZ, brakeZ, scrollingZ, brakingZ, stepMs);
  if ((scrollingX || scrollingZ) && !inputBlocked) {
    Cursor.hint = nullptr;
    Cursor.hintRequested = 1;
  }
}

void GameCamera::clampToBounds() {
  GameCameraMode* m = mode();
  if (!m) return;
  // Touching a bound also ends a flight; a target outside the bounds would otherwise pull at the
  // edge every frame without arriving. The yaw stays where it had got to.
  if (m->pos.x <= m->boundLeft) {
    m->pos.x = m->boundLeft;
    arrived = 1;
  }
  if (m->pos.z >= m->boundTop) {
    m->pos.z = m->boundTop;
    arrived = 1;
  }
  if (m->pos.x >= m->boundRight) {
    m->pos.x = m->boundRight;
    arrived = 1;
  }
  if (m->pos.z <= m->boundBottom) {
    m->pos.z = m->boundBottom;
    arrived = 1;
  }
}

void GameCamera::updateShake(float dt) {
  float sum = shakeIntensity[0] + shakeIntensity[1] + shakeIntensity[2] + shakeIntensity[3];
  if (sum > 1.0f) sum = 1.0f;
  const float i = sum * shakeScale;
  static constexpr float FADE[3] = {0.25f, 1.0f, 4.0f};
  for (Int c = 0; c < 3; c++) {
    shakeIntensity[c + 1] -= FADE[c] * dt;
    if (shakeIntensity[c + 1] < 0) shakeIntensity[c + 1] = 0;
  }
  if (i <= 0.0002f) {
    shakeOffset = Vec(0, 0, 0);
    shakeVelocity = Vec(0, 0, 0);
    return;
  }
  shakePhase -= 20 * dt;
  if (shakePhase <= 0) {
    // Wraps the phase back below 1 and keeps the overshoot: -0.3 becomes 0.7.
    shakePhase -= std::floor(shakePhase);
    shakeFrom = shakeTo;
    shakeTo = SharedRandom(Ball(1, Vec(0, 0, 0)), true);
  }
  // The phase falls from 1 to 0, moving the offset from shakeFrom to shakeTo; at 20 per second,
  // that gives the factor 20 in the velocity.
  shakeOffset = (shakeTo + (shakeFrom - shakeTo) * shakePhase) * i;
  shakeVelocity = (shakeTo - shakeFrom) * (i * 20);
}

void GameCamera::update() {
  const UInt now = Clock.milliseconds();
  if (!hasStamp) {
    // Makes the first stepMs 0 instead of the whole clock reading.
    lastMs = now;
    hasStamp = 1;
  }
  const float stepMs = float(now - lastMs);
  lastMs = now;
  GameCameraMode* m = mode();
  if (!m) return;
  updateFlight(*m);
  updateScroll(*m, stepMs);
  clampToBounds();
  apply();
  updateShake(Clock.delta);
  view += shakeOffset;
  view.updateVelocities();
  view.set();
}

}  // namespace SVGame
