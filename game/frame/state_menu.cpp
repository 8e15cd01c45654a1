#include "game/frame/state_menu.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/app/sound.h"
#include "engine/core/number_text.h"
#include "engine/core/xml.h"
#include "engine/gui/gui.h"
#include "engine/math/rect.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"
#include "game/frame/frame_time.h"
#include "game/frame/loading_note.h"
#include "game/frame/localization.h"
#include "game/frame/messages.h"
#include "game/frame/mouse_cursor.h"
#include "game/frame/state_game.h"
#include "game/frame/profiles.h"
#include "game/frame/sound_mgr.h"
#include "game/frame/startup.h"
#include "platform/os/key_codes.h"

namespace SVGame {

using namespace OE;

constinit UInt AttemptCount = 0;

StateMenu* StateMenu::self = nullptr;

namespace {

const Color Shade(0, 0, 0, 150);
const Color CaptionPlate(20, 12, 4, 170);
constexpr Int CLICK_SOUND = 10;
constexpr Int TEXT_LOAD_FAILED = 113;
constexpr Int TEXT_SAVE_FAILED = 115;
constexpr float WELCOME_Y = 0.95f;

const Char* OrEmpty(const Char* t) { return t ? t : u""; }

// The active profile's name; false while no listed profile is active.
Bool ActiveName(Str& name) {
  const Int a = Profiles.active;
  if (a < 0 || a >= Profiles.profiles.count) return false;
  name = Profiles.profiles[a].name;
  return true;
}

void Open(Byte& visible, Window& w) {
  if (visible) return;
  visible = 1;
  w.fadeIn();
}

void CloseIfOpen(Byte& visible, Window& w) {
  if (!visible) return;
  visible = 0;
  w.fadeOut();
}

}  // namespace

StateMenu::StateMenu() : state(stateUpdate, stateDraw, stateInit, stateShut), loadStage(LoadStage) { self = this; }

StateMenu::~StateMenu() {
  if (self == this) self = nullptr;
}

// ---------------------------------------------------------------- data

Bool StateMenu::loadData() {
  if (!Profiles.load(u"Profiles.dat")) return false;
  loadGuiSettings();
  if (!LoadSpriteList(u"Desc/MenuSprites.dat", menuSprites)) return false;
  background.image.require(u"Image/BackgroundW.gfx");
  logo.image.require(u"Image/Logo.gfx");
  for (Sprite* s : {&background, &logo}) {
    s->left = s->top = 0;
    s->right = s->bottom = 1;
    s->scaleX = s->scaleY = 1;
  }
  background.fullScreen = true;
  loadBackground();
  return true;
}

Bool StateMenu::loadGuiSettings(const Str& file) {
  XmlDocument doc;
  if (!doc.load(file)) DropMessage(Str("Can't load gui settings: ") + file);
  XmlElement* button = doc.findElement(u"button");
  if (!button) {
    DropMessage(Str("Can't find node: ") + "button");
    return true;
  }
  guiStyle = TheGui.textStyles[GUI_TS_BUTTON];
  Bool ok = true;
  for (Int i = 0; i < button->children.count; i++) {
    XmlElement& e = button->children[i];
    if (e.name == "font") {
      XmlAttribute* name = e.findAttribute(u"name");
      if (!name) {
        DropMessage(Str("Can't find font param: ") + "name");
        ok = false;
      } else if (guiFont.load(name->value)) {
        guiStyle.font = &guiFont;
      } else {
        DropMessage(Str("Can't load font: ") + name->value);
        ok = false;
      }
    } else if (e.name == "desc") {
      XmlAttribute* r = e.findAttribute(u"r");
      XmlAttribute* g = e.findAttribute(u"g");
      XmlAttribute* b = e.findAttribute(u"b");
      XmlAttribute* a = e.findAttribute(u"a");
      if (r && g && b && a) {
        guiStyle.color = Color(Byte(TextToInt(OrEmpty(r->value.data))), Byte(TextToInt(OrEmpty(g->value.data))),
                               Byte(TextToInt(OrEmpty(b->value.data))), Byte(TextToInt(OrEmpty(a->value.data))));
      } else {
        DropMessage(Str("Can't find text color parameters"));
        ok = false;
      }
      if (XmlAttribute* w = e.findAttribute(u"width")) {
        guiStyle.size.x = TextToReal(OrEmpty(w->value.data));
      } else {
        DropMessage(Str("Can't find param: ") + "width");
        ok = false;
      }
      if (XmlAttribute* h = e.findAttribute(u"height")) {
        guiStyle.size.y = TextToReal(OrEmpty(h->value.data));
      } else {
        DropMessage(Str("Can't find param: ") + "height");
        ok = false;
      }
    }
  }
  if (ok) {
    Gui& gui = TheGui;
    for (Int s : {GUI_TS_BUTTON, GUI_TS_DESC, GUI_TS_TEXT, GUI_TS_TITLE}) gui.textStyles[s] = guiStyle;
    // Button captions are sized as a fraction of the button's height: the settings' size is
    // meant on the screen, like the other texts, at the captioned buttons' height.
    gui.textStyles[GUI_TS_BUTTON].size = guiStyle.size / MENU_BUTTON_HEIGHT;
    // Text lines draw with the settings' font too: the game font's sketched, hollow letters do
    // not read at a text line's size.
    gui.textStyles[GUI_TS_TEXTLINE].font = guiStyle.font ? guiStyle.font : &GameFont;
    gui.textStyles[GUI_TS_TEXTLINE].color = MenuTextColor;
    gui.kbHighlight = Color(0, 0, 0, 0);
  }
  return true;
}

// The scene globals the park is drawn with: the sun without rays, and the default water
// material with its images and values and the infinite ocean plane.
void StateMenu::loadBackground() {
  Sun.image.get(u"gfx/sky/sun.gfx");
  Sun.raysMode = 0;

  const ImagePtr color(u"water/0.gfx"), normal(u"water/0.n.gfx"), reflection(u"water/reflection.gfx");
  WaterMaterial& water = WaterMtrlDefault;
  water.setImages(color, normal, reflection);
  water.wave = 0.4f;
  water.density = 0;
  water.rough = 0;
  water.refl = 0;
  water.refr = 0;
  water.underRefr = 0;
  water.reflFake = 0.2f;
  water.color = Color(0, 220, 255, 255).asVec();
  TheWater.ocean = 1;
}

// ---------------------------------------------------------------- life

Bool StateMenu::init() {
  if (!Profiles.profiles.count) nameWindow.create(guiStyle);
  optionsWindow.create(guiStyle);
  CloseIfOpen(optionsWindow.visible, optionsWindow);
  creditsWindow.create(guiStyle);
  CloseIfOpen(creditsWindow.visible, creditsWindow);
  profilesWindow.create(guiStyle);
  CloseIfOpen(profilesWindow.visible, profilesWindow.window);
  welcomeStyle = GameTextStyle;
  // Larger than the captions' 0.6: at that size the line does not read on a 16:10 screen.
  welcomeStyle.size *= 0.75f;
  playStyle = GameTextStyle;
  // The captions take the menu's GUI font: the game font's sketched, hollow letters do not
  // read at the captions' size over the picture.
  if (guiStyle.font) playStyle.font = guiStyle.font;
  optionsStyle = creditsStyle = quitStyle = playStyle;
  reset();
  // A save the game screen could not write is told here, where the player would otherwise
  // take it for saved; a restart goes straight back into the game and tells it next time.
  if (GameScreen.saveFailed && !restartFromCopy) {
    GameScreen.saveFailed = 0;
    TheMouse.visible(true);
    TheGui.msgBox(Str(), Localization::text(TEXT_SAVE_FAILED));
  }
  return true;
}

void StateMenu::reset() {
  logoBob = 0;
  loaded = 0;
  loadingShown = 0;
  requests = 0;
  profilesRequest = 0;
  logoShrinking = 1;
  logoGrowing = 0;
  logoBobUp = 1;
  logo.scaleX = logo.scaleY = 1.0f;
  logo.scaleEaseIn(1.0f, 0.9f, 10000);
}

void StateMenu::backFromCutScene() {
  reset();
  state.set(FADE);
}

void StateMenu::backFromGame() {
  restartFromCopy = 1;
  GameScreen.writeSaveCopy = 0;
  reset();
  state.set(FADE);
}

Bool StateMenu::windowOpen() const {
  return nameWindow.visible || profilesWindow.visible || optionsWindow.visible || creditsWindow.visible;
}

Str StateMenu::welcomeText() const {
  Str name;
  if (!ActiveName(name)) return Str();
  return Localization::text(30) + " " + name + "! " + Localization::text(31) + " " + Localization::text(32);
}

// ---------------------------------------------------------------- update

void StateMenu::updateButtons() {
  const Vec2 mouse = TheMouse.pos;
  // A message box over the menu takes the click meant for it: nothing under it answers.
  const Bool released = (TheMouse.buttons[0] & KEY_RELEASED) != 0 && TheGui.msgBoxes() == 0;
  const Bool anyOpen = windowOpen();
  struct Caption {
    TextStyle& style;
    Vec2& pos;
    Int text;
    float size;
    Bool ignored;
  };
  Caption captions[4] = {
      {playStyle, playPos, 47, 0.12f, anyOpen},
      {optionsStyle, optionsPos, 48, 0.06f, Bool(optionsWindow.visible || nameWindow.visible || profilesWindow.visible)},
      {creditsStyle, creditsPos, 49, 0.06f, Bool(creditsWindow.visible)},
      {quitStyle, quitPos, 50, 0.06f, anyOpen},
  };
  Byte* bytes[4] = {&playRequest, &optionsRequest, &creditsRequest, &quitRequest};
  for (Int i = 0; i < 4; i++) {
    Caption& c = captions[i];
    c.style.size = Vec2(c.size, c.size);
    const float tw = c.style.textWidth(Localization::text(c.text));
    // One column under the play caption: captions each at their own x read as scattered.
    static const float ROW_Y[4] = {0.2f, -0.06f, -0.22f, -0.38f};
    c.pos = Vec2(-0.03f * D.w, ROW_Y[i]);
    const Bool inside = mouse.x >= c.pos.x - tw / 2 && mouse.x <= c.pos.x + tw / 2 &&
                        mouse.y >= c.pos.y - c.size / 2 && mouse.y <= c.pos.y + c.size / 2;
    if (inside && !c.ignored) {
      c.style.color = CaptionHoverColor;
      if (released) {
        requests = 0;
        *bytes[i] = 1;
        profilesRequest = 0;
      }
    } else {
      c.style.color = CaptionColor;
      *bytes[i] = 0;
    }
  }

  const Str welcome = welcomeText();
  if (!welcome.length) return;
  const float tw = welcomeStyle.textWidth(welcome), sy = welcomeStyle.size.y;
  const Bool inside = mouse.x >= -tw / 2 && mouse.x <= tw / 2 && mouse.y >= WELCOME_Y - sy &&
                      mouse.y <= WELCOME_Y + sy / 2;
  if (inside && released) {
    requests = 0;
    profilesRequest = 1;
    return;
  }
  if (!inside) profilesRequest = 0;
}

void StateMenu::updateLogo() {
  logo.update();
  logoBob += (logoBobUp ? 0.01f : -0.01f) * FrameDelta;
  if (logoShrinking && logo.scaleDone) {
    logo.scaleEaseOut(0.9f, 1.0f, 10000);
    logoGrowing = 1;
    logoShrinking = 0;
    logoBobUp = 0;
  } else if (logoGrowing && logo.scaleDone) {
    logo.scaleEaseIn(1.0f, 0.9f, 10000);
    logoShrinking = 1;
    logoGrowing = 0;
    logoBobUp = 1;
  }
  logo.x = 0;
  logo.y = 0.6f + logoBob;
}

Bool StateMenu::update() {
  Cursor.update();
  if (TheMouse.buttons[0] & KEY_RELEASED) SoundPlay(Sounds.names[CLICK_SOUND], 1.0f, SOUND_GROUP_FX);
  if (!restartFromCopy && !loadingShown) updateButtons();

  if (!nameWindow.visible) {
    if (loadStatus == 0) {
      if ((playRequest || restartFromCopy) && !loadingShown) {
        // The load blocks the main thread for seconds: the click is answered on the screen
        // first, by this frame's note, and the load runs in the next update.
        loadingShown = 1;
      } else if (playRequest || restartFromCopy) {
        if (restartFromCopy) AttemptCount = UInt(GameScreen.player.retries);
        const Str save = restartFromCopy ? Profiles.saveFileCopy() : Profiles.saveFile();
        if (loadStage(&loadStatus, 5, save)) {
          loaded = 1;
          switchPending = 1;
        } else {
          // A level or save that does not load leaves the player in the menu with a word,
          // free to try again or to choose another profile.
          loadStatus = 0;
          restartFromCopy = 0;
          playRequest = 0;
          loadingShown = 0;
          TheMouse.visible(true);
          TheGui.msgBox(Str(), Localization::text(TEXT_LOAD_FAILED));
        }
      } else if (quitRequest) {
        return false;
      }
    } else if (loadStatus == 2 && switchPending) {
      loadStatus = 0;
      if (restartFromCopy) {
        AttemptCount++;
        GameScreen.player.retries = Int(AttemptCount);
        GameScreen.player.retryPending = 1;
      }
      GameScreen.writeSaveCopy = 0;
      if (!CutScene.seen) {
        CutScene.start(0);
        GameScreen.writeSaveCopy = 1;
      } else if (GameScreen.gameCompleted) {
        CutScene.steps[1] = CutSceneSteps();
        CutScene.reset();
        CutScene.start(1);
      } else {
        GameScreen.state.set(FADE);
        StateGame::startLevel();
      }
      switchPending = 0;
      return true;
    }
  }
  if (restartFromCopy) return true;

  TheGui.update();
  if (windowOpen()) {
    while (UpdateFrameTime()) {
      if ((TheKeyboard.states[OS::DIK_ESCAPE] & KEY_ON) && optionsWindow.visible) {
        optionsWindow.visible = 0;
        optionsWindow.fadeOut();
      }
      if (profilesWindow.visible) profilesWindow.updateNewName();
    }
  } else {
    while (UpdateFrameTime()) {
      updateLogo();
      if (optionsRequest) {
        Open(optionsWindow.visible, optionsWindow);
      } else if (creditsRequest) {
        Open(creditsWindow.visible, creditsWindow);
      } else if (profilesRequest) {
        Open(profilesWindow.visible, profilesWindow.window);
        profilesWindow.refresh();
      }
      Sounds.update();
    }
  }
  return true;
}

// ---------------------------------------------------------------- draw

void StateMenu::drawButtonTexts() {
  const struct {
    const TextStyle& style;
    const Vec2& pos;
    Int text;
  } captions[4] = {{playStyle, playPos, 47}, {optionsStyle, optionsPos, 48}, {creditsStyle, creditsPos, 49},
                   {quitStyle, quitPos, 50}};
  for (const auto& c : captions) {
    // Each caption stands on a dark plate of its own, so that it reads over any part of the
    // picture behind it.
    const Str& text = Localization::text(c.text);
    const float hw = 0.5f * c.style.textWidth(text) + 0.3f * c.style.size.y, hh = 0.6f * c.style.size.y;
    Rect(c.pos.x - hw, c.pos.y - hh, c.pos.x + hw, c.pos.y + hh).draw(CaptionPlate, true);
    c.style.draw(c.pos, OrEmpty(text.data));
  }
}

void StateMenu::draw() {
  if (restartFromCopy) {
    D.clear(Color(0, 0, 0, 255));
  } else {
    background.draw();
    logo.draw();
    drawButtonTexts();
    if (windowOpen()) Rect(-D.w, -D.h, D.w, 0.9f).draw(Shade, true);
    Rect(-D.w, 0.9f, D.w, D.h).draw(Shade, true);
    if (!loaded && !loadingShown) {
      const Str welcome = welcomeText();
      if (welcome.length) welcomeStyle.draw(0, WELCOME_Y, welcome.data);
    }
    TheGui.draw();
  }
  if (loadingShown) DrawLoadingNote();
  if (Cursor.hint && Cursor.hint->length) Cursor.style.draw(Cursor.hintPos, Cursor.hint->data);
}

// ---------------------------------------------------------------- state callbacks

Bool StateMenu::stateInit() { return self->init(); }

Bool StateMenu::stateUpdate() { return self->update(); }

void StateMenu::stateDraw() { self->draw(); }

void StateMenu::stateShut() { self->restartFromCopy = 0; }

}  // namespace SVGame
