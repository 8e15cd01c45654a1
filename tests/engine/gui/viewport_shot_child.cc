// A small program for the viewport screenshot test: the display in a window and a GUI window
// holding a viewport whose function draws the test scene through the renderer; what the X
// server shows written as a PNG.
//   oe_viewport_shot_child ENGINE.pak OUT.png
#include <memory>

#include "engine/app/game_hooks.h"
#include "engine/gui/gui.h"
#include "engine/gui/gui_objects.h"
#include "tests/support/window_shot_child.h"
#include "tools/scene_view/scene.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

using namespace OE;

constexpr int W = 640, H = 480;

struct Shot {
  SceneView::Scene scene;
  Window window;
  Viewport view;
};

std::unique_ptr<Shot> TheShot;

void DrawTestScene(Viewport&) { SceneView::DrawFrame(TheShot->scene, false); }

bool Prepare() {
  if (!TheGui.images[GUI_IMAGE_BUTTON] || !LoadedPaks.add(Str(OE_TEST_SCENE_PAK))) return false;
  TheShot = std::make_unique<Shot>();
  TheShot->scene.load();
  Window& w = TheShot->window;
  w.create(Rect(-1.2f, -0.9f, 1.1f, 0.85f), u"Test scene");
  TheGui.desktop->addChild(&w);
  Viewport& v = TheShot->view;
  v.create(DrawTestScene);
  v.nearZ = 0.1f, v.farZ = 60, v.fov = 0.9f, v.fovMode = VIEW_FOV_Y;
  v.setRect(Rect(0.05f, -1.6f, 2.22f, -0.05f));
  v.frameColor = Color(255, 255, 255, 255);
  w.addChild(&v);
  return true;
}

void DrawScene() {
  D.viewRect(nullptr);
  D.clear(Color(96, 104, 112, 255));
  TheGui.draw();
}

void Release() {
  if (TheShot) {
    TheShot->scene.meshes.clear();
    TheShot->scene.furBall.mesh.clear();
    TheShot->scene.lakeBed.mesh.clear();
  }
  SceneView::Scene::releaseSky();
  TheShot.reset();
}

}  // namespace

int main(int argc, char** argv) {
  return TestSupport::ShotChildMain(argc, argv, {"oe_viewport_shot_child", W, H, Prepare, DrawScene, Release});
}
