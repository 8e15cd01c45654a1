// A small program for the forms screenshot test: the display in a window and the GUI with
// the file dialog over a prepared folder and a property window whose colour row has its
// picker open; what the X server shows written as a PNG.
//   oe_forms_shot_child ENGINE.pak OUT.png
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "engine/app/app.h"
#include "engine/app/display.h"
#include "engine/app/game_hooks.h"
#include "engine/gui/color_picker.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/file_dialog.h"
#include "engine/gui/gui.h"
#include "tests/support/window_shot_child.h"

const OE::GameHooks OE::TheGameHooks{nullptr, nullptr, nullptr};

namespace {

using namespace OE;

constexpr int W = 640, H = 480;

struct Thing {
  Int count;
  float weight;
  Bool visible;
  Color tint;
};

void Write(const char* path, int bytes) {
  if (FILE* f = std::fopen(path, "wb")) {
    for (int i = 0; i < bytes; i++) std::fputc('x', f);
    std::fclose(f);
  }
}

struct Scene {
  WindowIO io;
  Edit::PropWin props;
  Thing thing{12, 2.5f, true, Color(40, 160, 90, 255)};

  bool build() {
    // The folder, relative to the current one so that the title is the same everywhere.
    mkdir("forms-shot", 0755);
    mkdir("forms-shot/meshes", 0755);
    mkdir("forms-shot/textures", 0755);
    Write("forms-shot/lion.obj", 1500);
    Write("forms-shot/zebra.obj", 40000);
    Write("forms-shot/tree.obj", 0);
    Write("forms-shot/notes.txt", 10);
    io.create(u"obj", Str(), u"forms-shot", nullptr, nullptr);
    io.move(Vec2(-0.6f, 0));
    io.load();
    io.select(u"zebra.obj");

    props.create(Rect(0.15f, 0.2f, 1.3f, 0.95f), u"Thing");
    TheGui.desktop->addChild(&props);
    props.buttons[2].show();
    props.props.addNew()->create(DataMember(DATA_INT, MemberOffset(&Thing::count), 4), u"Count");
    props.props.addNew()->create(DataMember(DATA_REAL, MemberOffset(&Thing::weight), 4), u"Weight");
    props.props.addNew()->create(DataMember(DATA_BOOL, MemberOffset(&Thing::visible), 1), u"Visible");
    props.props.addNew()->create(DataMember(DATA_COLOR, MemberOffset(&Thing::tint), 4), u"Tint").setColor();
    AddProperties(props.props, props, Vec2(0.05f, -0.05f), nullptr, 0.4f);
    props.toGui(&thing);
    props.activate();
    ColorPicker* picker = props.props[3].picker;
    picker->move(Vec2(0.75f, -0.55f));
    picker->activate();
    return true;
  }
};

std::unique_ptr<Scene> TheScene;

bool Prepare() {
  TheScene = std::make_unique<Scene>();
  return TheGui.images[GUI_IMAGE_BUTTON] && TheScene->build();
}

void DrawScene() {
  D.viewRect(nullptr);
  D.clear(Color(96, 104, 112, 255));
  TheGui.draw();
}

void Release() {
  TheScene.reset();
  for (const char* f : {"forms-shot/lion.obj", "forms-shot/zebra.obj", "forms-shot/tree.obj", "forms-shot/notes.txt"})
    unlink(f);
  for (const char* d : {"forms-shot/meshes", "forms-shot/textures", "forms-shot"}) rmdir(d);
}

}  // namespace

int main(int argc, char** argv) {
  return TestSupport::ShotChildMain(argc, argv, {"oe_forms_shot_child", W, H, Prepare, DrawScene, Release});
}
