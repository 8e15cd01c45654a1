#include "game/park/facilities.h"

#include "engine/render/camera.h"
#include "game/frame/frame_time.h"
#include "game/park/park_steps.h"

namespace SVGame::Gplay {

void Bar::serve() {
  if (carried) icon.fadeOut(800, -1, 0);
  carried = 0;
  served = 1;
  timer = 0;
}

void Bar::reset() {
  timer = 0;
  ready = carried = hover = served = hold = 0;
  built = 0;
  building.releaseMesh();
  icon.image = nullptr;
  icon.fadingIn = icon.fadingOut = false;
  icon.alphaDone = true;
  icon.darkening = icon.brightening = false;
  icon.brightnessDone = true;
  icon.growing = icon.shrinking = false;
  icon.scaleDone = true;
  icon.scaleX = icon.scaleY = 1;
  icon.color = OE::Color(255, 255, 255, 255);
}

namespace {

// Time from a served drink to the next one, ms.
constexpr OE::UInt BAR_DRINK_MS = 5000;

}  // namespace

void Bar::update() {
  if (!built) return;
  if (!ready) {
    if (hold) return;
    if (timer < BAR_DRINK_MS) timer += FrameMs;
    if (timer >= BAR_DRINK_MS) {
      ready = 1;
      carried = 0;
      icon.fadeIn(800, 0, 180);
    }
    if (!ready && icon.alphaDone) return;
  }

  const OE::Vec2 mouse = MousePosition();
  const OE::Vec2 tl = icon.screenTopLeft(), br = icon.screenBottomRight();
  const OE::Bool inside = tl.x <= mouse.x && mouse.x <= br.x && br.y <= mouse.y && mouse.y <= tl.y;
  if (inside) {
    if (!hover) {
      hover = 1;
      icon.fadeIn(800, -1, 255);
    }
    if (MouseClicked()) {
      if (!carried) grabOffset = OE::Vec2(mouse.x - icon.x, mouse.y - icon.y);
      carried = !carried;
    }
  } else if (hover) {
    hover = 0;
    icon.fadeOut(800, -1, 180);
  }

  if (!carried && !served) {
    const OE::Vec2 at = OE::PosToScreen(building.position);
    icon.x = at.x;
    icon.y = at.y;
    icon.update();
    return;
  }
  icon.x = mouse.x - grabOffset.x;
  icon.y = mouse.y - grabOffset.y;
  if (served && icon.alphaDone) ready = carried = served = 0;
  icon.update();
}

void Vet::reset() {
  state = 0;
  leaveStep = 0;
  hover = 0;
  seat = -1;
  target = 5;
  searchFrom = 5;
  hold = 0;
}

void Vet::update() {}

}  // namespace SVGame::Gplay
