#include "game/frame/state_cut_scene.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/math/rect.h"
#include "game/frame/frame_time.h"
#include "game/frame/loading_note.h"
#include "game/frame/localization.h"
#include "game/frame/state_game.h"
#include "game/frame/startup.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"

namespace SVGame {

using namespace OE;

StateCutScene* StateCutScene::self = nullptr;

Bool StateNoInit() { return true; }

namespace {

// The painted border of the frame pictures, as fractions of their width and height.
constexpr float FRAME_BORDER_X = 0.034f, FRAME_BORDER_Y = 0.045f;

// The opening story, step by step: what is drawn, what fades out and what fades in as the
// step ends (the pictures of the next step). Each list ends at -1.
struct Scene0Step {
  Int drawn[5];
  Int out[4];
  Int in[4];
};

constexpr Scene0Step SCENE0[StateCutScene::SCENE0_END + 1] = {
    {{0, 1, 3, -1}, {3, -1}, {4, -1}},
    {{0, 1, 4, -1}, {4, 1, -1}, {5, 2, -1}},
    {{0, 2, 5, -1}, {5, -1}, {6, -1}},
    {{0, 2, 6, -1}, {5, 0, 2, -1}, {7, 8, 9, -1}},
    {{7, 8, 9, -1}, {9, -1}, {10, 11, -1}},
    {{7, 8, 10, 11, -1}, {11, -1}, {12, -1}},
    {{7, 8, 10, 12, -1}, {12, -1}, {13, -1}},
    {{7, 8, 10, 13, -1}, {13, -1}, {14, -1}},
    {{7, 8, 10, 14, -1}, {14, -1}, {15, -1}},
    {{7, 8, 10, 15, -1}, {15, -1}, {16, -1}},
    {{7, 8, 10, 16, -1}, {8, 16, -1}, {17, 18, -1}},
    {{7, 10, 17, 18, -1}, {-1}, {-1}},
};

// The closing story's step k: B0 and B(k + 1) drawn, B(k + 1) out, B(k + 2) in.
struct Scene1Step {
  Int drawn[3];
  Int out[2];
  Int in[2];
  explicit Scene1Step(Int k) : drawn{0, k + 1, -1}, out{k + 1, -1}, in{k + 2, -1} {
    if (k >= StateCutScene::SCENE1_END) out[0] = in[0] = -1;
  }
};

// The scenes' places are laid out for a screen of the layout's aspect or wider; on a narrower
// one the pictures shrink with its width (PictureScale), and so do the places, so that every
// caption stays on its frame.
void Place(_Memc<Sprite>& list, Int i, float x, float y) {
  const float k = PictureScale();
  list[i].x = x * k;
  list[i].y = y * k;
}

void Scale(_Memc<Sprite>& list, Int i, float sx, float sy) {
  list[i].scaleX = sx;
  list[i].scaleY = sy;
}

Bool Listed(const Int* ids, Int id) {
  for (; *ids >= 0; ids++)
    if (*ids == id) return true;
  return false;
}

void DrawAll(const _Memc<Sprite>& list, const Int* ids) {
  for (; *ids >= 0; ids++) list[*ids].draw();
}

Bool Released() { return (TheMouse.buttons[0] & KEY_RELEASED) != 0; }

}  // namespace

StateCutScene::StateCutScene() : state(stateUpdate, stateDraw, StateNoInit, shut) { self = this; }

StateCutScene::~StateCutScene() {
  if (self == this) self = nullptr;
}

Bool StateCutScene::playable(Int s) const {
  return s == 0 ? scene0.count >= SCENE0_SPRITES : scene1.count >= SCENE1_SPRITES;
}

void StateCutScene::start(Int s) {
  // A scene started from the end of the other one finds the lists filled: they are read anew.
  scene0.clear();
  scene1.clear();
  LoadSpriteList(u"Desc/Cut-scene/Scene01.dat", scene0);
  LoadSpriteList(u"Desc/Cut-scene/Scene02.dat", scene1);
  sounds.loadMusic(u"Desc/MusicCutScene.dat");
  layoutSprites();
  reset();
  scene = s;
  timer = 0;
  levelPending = loadingShown = 0;
  state.set(SWITCH_FADE, true);
  textStyle = GameTextStyle;
  StartMusic(sounds, 0);
}

void StateCutScene::layoutSprites() {
  if (!playable(0)) return;
  _Memc<Sprite>& a = scene0;
  Scale(a, 0, 1.9f, 1.6f);
  Place(a, 1, -0.1f, -0.25f), Scale(a, 1, 1.9f, 1.6f);
  Place(a, 2, -0.1f, -0.25f), Scale(a, 2, 1.9f, 1.9f);
  for (Int i : {3, 4}) Place(a, i, 0.1f, 0.5f), Scale(a, i, 1.2f, 1.2f);
  for (Int i : {5, 6}) Place(a, i, 0.6f, 0.6f), Scale(a, i, 1.2f, 1.2f);
  Scale(a, 7, 1.9f, 1.6f);
  Place(a, 8, -0.4f, -0.25f), Scale(a, 8, 1.9f, 1.6f);
  Scale(a, 9, 1.2f, 1.2f);
  Place(a, 9, 0, 0.7f);
  a[9].x = a[0].screenWidth() / 2 - 0.7f * a[9].screenWidth();
  Place(a, 10, 0.4f, -0.25f), Scale(a, 10, 1.9f, 1.6f);
  for (Int i : {11, 15, 18}) Place(a, i, -0.1f, 0.6f), Scale(a, i, 1.2f, 1.2f);
  for (Int i : {12, 13, 14, 16}) Place(a, i, 0.95f, 0.6f), Scale(a, i, 1.2f, 1.2f);
  Place(a, 17, -0.4f, -0.25f), Scale(a, 17, 1.9f, 1.6f);
}

void StateCutScene::reset() {
  if (playable(1)) {
    Scale(scene1, 0, 1.9f, 1.6f);
    for (Int i = 1; i < SCENE1_SPRITES; i++) Place(scene1, i, 0.1f, 0.7f), Scale(scene1, i, 1.2f, 1.2f);
  }
  // A scene left in a transition would otherwise take its next step at once on its return.
  steps[0] = CutSceneSteps();
}

Bool StateCutScene::overSkipText(const Vec2& p) const {
  const float w = textStyle.textWidth(Localization::text(SKIP_TEXT));
  const float h = textStyle.size.y;
  return p.x >= skipX - w / 2 && p.x <= skipX + w / 2 && p.y >= skipY - h / 2 && p.y <= skipY + h / 2;
}

void StateCutScene::endScene() {
  if (scene == 0) {
    seen = 1;
    if (GameScreen.gameCompleted) {
      steps[1] = CutSceneSteps();
      reset();
      start(1);
    } else {
      // The level's start blocks the main thread for seconds: this frame shows the note first.
      levelPending = loadingShown = 1;
    }
  } else {
    Menu.backFromCutScene();
  }
}

Bool StateCutScene::update() {
  if (levelPending) {
    levelPending = 0;
    GameScreen.state.set(SWITCH_FADE);
    GameScreen.startLevel();
    return true;
  }
  while (UpdateFrameTime()) {
    Sounds.update();
    sounds.update();
    timer += FrameMs;

    const Str skip = Localization::text(SKIP_TEXT);
    const Sprite* frame = scene1.count ? &scene1[0] : nullptr;
    const float frameW = frame ? frame->screenWidth() : 0, frameH = frame ? frame->screenHeight() : 0;
    // The lower right corner of the frame's field, the text's plate clear of the painted border
    // (a thirtieth of the width, a twentieth of the height) that fills a 16:10 screen's edge.
    const float plateW = 0.5f * textStyle.textWidth(skip) + 0.3f * textStyle.size.y, plateH = 0.6f * textStyle.size.y;
    skipX = frameW * (0.5f - FRAME_BORDER_X) - plateW - 0.01f;
    skipY = -frameH * (0.5f - FRAME_BORDER_Y) + plateH + 0.01f;

    const Bool over = overSkipText(TheMouse.pos);
    textStyle.color = over ? Color(0, 255, 255, 255) : Color(255, 255, 255, 255);
    const Bool skipped =
        (over && Released()) || (!over && (TheKeyboard.states[OS::DIK_ESCAPE] & KEY_PUSHED));
    // A scene whose list is short is passed over as if skipped.
    if (skipped || !playable(scene)) {
      endScene();
      continue;
    }
    if (scene == 0)
      updateScene1();
    else
      updateScene2();
  }
  return true;
}

void StateCutScene::stepScene(_Memc<Sprite>& list, CutSceneSteps& s, const Int* drawn, const Int* out,
                              const Int* in, Int lastStep) {
  if (!s.transition) {
    for (const Int* i = drawn; *i >= 0; i++) list[*i].update();
    if (!Released() && timer < STEP_MS) return;
    if (s.step >= lastStep) {
      endScene();
      return;
    }
    timer = 0;
    s.next = s.step + 1;
    s.transition = 1;
    for (const Int* i = out; *i >= 0; i++) list[*i].fadeOut(FADE_SPEED, 255, 0);
    for (const Int* i = in; *i >= 0; i++) list[*i].fadeIn(FADE_SPEED, 0, 255);
    return;
  }
  // Each sprite once: the step's own, those fading out and those fading in.
  for (const Int* i = drawn; *i >= 0; i++) list[*i].update();
  for (const Int* i = out; *i >= 0; i++)
    if (!Listed(drawn, *i)) list[*i].update();
  Bool done = true;
  for (const Int* i = in; *i >= 0; i++) {
    if (!Listed(drawn, *i) && !Listed(out, *i)) list[*i].update();
    if (!list[*i].alphaDone) done = false;
  }
  if (done) {
    s.step = s.next;
    s.transition = 0;
  }
}

void StateCutScene::updateScene1() {
  CutSceneSteps& s = steps[0];
  if (s.step < 0 || s.step > SCENE0_END) s = CutSceneSteps();
  const Scene0Step& t = SCENE0[s.step];
  stepScene(scene0, s, t.drawn, t.out, t.in, SCENE0_END);
}

void StateCutScene::updateScene2() {
  CutSceneSteps& s = steps[1];
  if (s.step < 0 || s.step > SCENE1_END) s = CutSceneSteps();
  const Scene1Step t(s.step);
  stepScene(scene1, s, t.drawn, t.out, t.in, SCENE1_END);
}

void StateCutScene::drawScene1() {
  const CutSceneSteps& s = steps[0];
  if (s.step < 0 || s.step > SCENE0_END) return;
  DrawAll(scene0, SCENE0[s.step].drawn);
  if (s.transition) DrawAll(scene0, SCENE0[s.step].in);
}

void StateCutScene::drawScene2() {
  const CutSceneSteps& s = steps[1];
  if (s.step < 0 || s.step > SCENE1_END) return;
  const Scene1Step t(s.step);
  DrawAll(scene1, t.drawn);
  if (s.transition) DrawAll(scene1, t.in);
}

void StateCutScene::draw() {
  D.clear(Color(0, 0, 0, 255));
  if (playable(scene)) {
    if (scene == 0)
      drawScene1();
    else
      drawScene2();
  }
  const Str skip = Localization::text(SKIP_TEXT);
  if (skip.data) {
    // A dark plate under the skip text: it lies on the frame's light border and field.
    const float hw = 0.5f * textStyle.textWidth(skip) + 0.3f * textStyle.size.y, hh = 0.6f * textStyle.size.y;
    Rect(skipX - hw, skipY - hh, skipX + hw, skipY + hh).draw(Color(20, 12, 4, 200), true);
    textStyle.draw(skipX, skipY, skip.data);
  }
  if (loadingShown) DrawLoadingNote();
}

void StateCutScene::shut() {
  StateCutScene& c = *self;
  c.scene0.clear();
  c.scene1.clear();
  c.levelPending = c.loadingShown = 0;
  if (c.scene == 1) GameScreen.clear();
  TheMouse.visible(true);
}

Bool StateCutScene::stateUpdate() { return self->update(); }

void StateCutScene::stateDraw() { self->draw(); }

}  // namespace SVGame
