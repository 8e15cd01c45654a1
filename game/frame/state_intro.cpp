/*
 * Plays a list of splash pictures as a chain of cross-fades and then switches to the menu.
 * loadSplashes() must fill the list before init() takes the first fade times from it. update()
 * advances two indices, showing and hiding, with one tween each, and draw() turns the tween values
 * into the alpha of at most two pictures.
 */
#include "game/frame/state_intro.h"

#include "engine/app/display.h"
#include "engine/app/keyboard.h"
#include "engine/app/mouse.h"
#include "engine/core/number_text.h"
#include "engine/core/xml.h"
#include "game/frame/frame_time.h"
#include "game/frame/messages.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"

namespace SVGame {

using namespace OE;

StateIntro* StateIntro::self = nullptr;

namespace {

const Char* const SplashFile = u"Splash/Splash.dat";

// The change is 25400 hundredths, which Alpha() turns into 254, so the result fits a byte.
Tween FadeTween(float duration) {
  Tween t;
  t.change = StateIntro::ALPHA_CHANGE;
  t.duration = duration;
  return t;
}

// Hundredths of an alpha unit to a whole alpha.
Byte Alpha(float hundredths) { return Byte(Int(hundredths / 100)); }

}  // namespace

StateIntro::StateIntro() : state(stateUpdate, stateDraw, init, shut) { self = this; }

StateIntro::~StateIntro() {
  if (self == this) self = nullptr;
}

Bool StateIntro::loadSplashes() {
  XmlDocument doc;
  if (!doc.load(SplashFile)) {
    DropMessage(Str("Loading file: ") + SplashFile + " failed");
    return false;
  }
  // A document without elements is reported but still counts as loaded; the empty list then sends
  // update() straight to the menu.
  if (!doc.elements.count) {
    DropMessage(Str("File: ") + SplashFile + " is empty");
    return true;
  }
  // The working record is not cleared between elements.
  Splash work;
  for (Int e = 0; e < doc.elements.count; e++) {
    XmlElement& element = doc.elements[e];
    if (!(element.name == "splash")) continue;
    for (Int a = 0; a < element.attributes.count; a++) {
      const XmlAttribute& attr = element.attributes[a];
      // An attribute may have no text; the number parser then gets an empty string instead of a
      // null pointer.
      const Char* value = attr.value.data ? attr.value.data : u"";
      if (attr.name == "name") {
        // Frees the picture of an earlier name attribute in the same element; after each element
        // the pointer is null again.
        delete work.image;
        work.image = new Image;
        work.image->mustImport(attr.value);
      } else if (attr.name == "show_time") {
        work.showTime = TextToReal(value);
      } else if (attr.name == "show_alpha_time") {
        work.showAlphaTime = TextToReal(value);
      } else if (attr.name == "hide_time") {
        work.hideTime = TextToReal(value);
      } else if (attr.name == "hide_alpha_time") {
        work.hideAlphaTime = TextToReal(value);
      } else {
        DropMessage(Str("Unknown param: ") + attr.name + " in file: " + SplashFile);
      }
    }
    Splash& s = *splashes.addNew();
    s.showTime = work.showTime;
    s.showAlphaTime = work.showAlphaTime;
    s.hideTime = work.hideTime;
    s.hideAlphaTime = work.hideAlphaTime;
    // One owner per image: an element without a name of its own gets none.
    s.image = work.image;
    // The list's splash now owns the picture; without this the working record would delete it as
    // well.
    work.image = nullptr;
  }
  return true;
}

Bool StateIntro::init() {
  StateIntro& t = *self;
  // Without a splash the update goes to the menu at once; the durations are then 0.
  const Bool any = t.splashes.count > 0;
  t.fadeIn = FadeTween(any ? t.splashes[0].showAlphaTime : 0);
  t.fadeOut = FadeTween(any ? t.splashes[0].hideAlphaTime : 0);
  return true;
}

void StateIntro::toMenu() {
  Menu.reset();
  Menu.state.set(MENU_FADE);
}

Bool StateIntro::update() {
  // Input is read once per call, outside the step loop, so a skip works even when no time step is
  // due.
  if ((TheKeyboard.states[OS::DIK_RETURN] & KEY_PUSHED) || (TheKeyboard.states[OS::DIK_ESCAPE] & KEY_PUSHED) ||
      (TheMouse.buttons[0] & KEY_RELEASED))
    toMenu();
  while (UpdateFrameTime()) {
    const Int count = splashes.count;
    if (!count) {
      toMenu();
      continue;
    }
    // A finished fade-in moves both indices on. With two splashes they go from 0 and -1 to 1 and
    // 0, where the second fades in while the first fades out, and then to 2 and 1, where only the
    // last fade-out remains.
    if (showing < count && !fadeIn.stepEaseOut(float(FrameMs))) {
      showing++;
      hiding++;
      hideRunning = 1;
      if (showing < count) fadeIn = FadeTween(splashes[showing].showAlphaTime);
    }
    if (hiding >= 0 && hiding < count && hideRunning && !fadeOut.stepEaseIn(float(FrameMs))) {
      hideRunning = 0;
      // Prepares the next splash's fade-out, which waits until hideRunning is set again; with no
      // splash left the menu follows.
      if (hiding + 1 < count)
        fadeOut = FadeTween(splashes[hiding + 1].hideAlphaTime);
      else
        toMenu();
    }
  }
  return true;
}

void StateIntro::draw() {
  D.clear(Color(0, 0, 0, 255));
  const Rect screen(-D.w, -D.h, D.w, D.h);
  const Int count = splashes.count;
  // The incoming picture is drawn first and the outgoing one over it. Halfway, at 12700
  // hundredths, a fade gives alpha 127 to an incoming picture and 255 - 127 = 128 to an outgoing
  // one.
  if (showing < count && splashes[showing].image)
    splashes[showing].image->drawFit(Color(255, 255, 255, Alpha(fadeIn.value)), Color(0, 0, 0, 0), screen);
  if (hiding >= 0 && hiding < count && hideRunning && splashes[hiding].image)
    splashes[hiding].image->drawFit(Color(255, 255, 255, Byte(255 - Alpha(fadeOut.value))), Color(0, 0, 0, 0),
                                    screen);
}

void StateIntro::shut() { TheMouse.visible(true); }

Bool StateIntro::stateUpdate() { return self->update(); }

void StateIntro::stateDraw() { self->draw(); }

}  // namespace SVGame
