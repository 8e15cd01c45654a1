/*
 * Builds and runs the menu's windows for entering a profile name, choosing a profile, changing
 * options and reading credits. Their buttons call static functions that get the window back as a
 * user pointer. The two profile windows work on the shared Profiles list, save it after a change
 * and bring the rows up to date. The options window edits a pending copy that apply writes to
 * Settings and cancel drops, while volume steps act on Settings at once. Images come from the
 * menu's sprite list, which must be filled before the windows are created.
 */
#include "game/frame/menu_windows.h"

#include "engine/app/keyboard.h"
#include "engine/app/sound.h"
#include "engine/core/chars.h"
#include "engine/gui/gui.h"
#include "game/frame/localization.h"
#include "game/frame/profiles.h"
#include "game/frame/settings.h"
#include "game/frame/data_files.h"
#include "game/frame/state_menu.h"
#include "platform/os/key_codes.h"

namespace SVGame {

using namespace OE;

// Each pointer is set by its window's constructor and cleared by the destructor, so it can be null
// and is tested before use.
ProfileNameWindow* TheNameWindow = nullptr;
ProfilesWindow* TheProfilesWindow = nullptr;
OptionsWindow* TheOptionsWindow = nullptr;
CreditsWindow* TheCreditsWindow = nullptr;

namespace {

// The characters a profile name may not hold: it becomes part of the save file names.
const Char InvalidChars[] = u"<>:\"/\\|?*";

const Color LineBackground(254, 230, 202, 255);

// A rectangle without size: texts are placed by a point, not by a box.
Rect At(float x, float y) { return Rect(x, y, x, y); }

Rect Centered(float x, float y, float w, float h) { return Rect(x - w / 2, y - h / 2, x + w / 2, y + h / 2); }

// A button with a menu image stretched over it.
void ImageButton(Button& b, const Rect& r, const Str& caption, Int image, void (*f)(void*), void* user) {
  b.create(r, caption);
  b.imageMode = 1;
  b.image = MenuImage(image);
  // Without a function the button is just a picture, as the segments of the volume bars are.
  if (f) b.setFunc(f, user);
}

void SetImage(Button& b, Int image) { b.image = MenuImage(image); }

// Shown and enabled, or hidden and disabled.
void Offer(GuiObj& o, Bool on) {
  o.setDisabled(!on);
  if (on)
    o.show();
  else
    o.hide();
}

// An empty menu window: no title bar, not movable, the shared menu style, on the desktop.
void MenuWindow(Window& w, Bool hidden) {
  // Inside a window y runs downwards from 0 at the top, so the children's heights are negative.
  w.create(Rect(-0.8f, -1.0f, 0.8f, 1.0f), Str());
  w.setBarVisible(false);
  // Without a desktop the window is still built, but it has no parent.
  if (TheGui.desktop) TheGui.desktop->addChild(&w);
  if (hidden) w.hide();
  // The complement is an int, so it is cast back to the width of the flags.
  w.flags &= Byte(~WIN_MOVABLE);
  SetMenuWindowStyle();
}

// The empty Str in front makes each + a text operation; w + "x" alone would be pointer arithmetic.
// 1280 and 1024 give "1280x1024".
Str SizeText(UInt w, UInt h) { return Str() + w + "x" + h; }

}  // namespace

Image* MenuImage(Int index) {
  // An index outside the sprite list gives null, as does every index while the list is empty.
  if (index < 0 || index >= Menu.menuSprites.count) return nullptr;
  return Menu.menuSprites[index].image;
}

void SetMenuWindowStyle() {
  // This changes the GUI's one window style, not the style of a single window. With alpha, border
  // and shadow at zero, the panel image makes up the window's look.
  GuiStyle& s = TheGui.windowStyle;
  s.image = MenuImage(MENU_PANEL);
  s.alpha = 0;
  s.borderColor = Color(0, 0, 0, 0);
  s.shadowSize = 0;
  s.borderWidth = 0;
}

// ---------------------------------------------------------------- profile name

ProfileNameWindow::ProfileNameWindow() { TheNameWindow = this; }

ProfileNameWindow::~ProfileNameWindow() {
  // Another window may have registered itself since; its pointer must then stay.
  if (TheNameWindow == this) TheNameWindow = nullptr;
}

void ProfileNameWindow::create(TextStyle& style) {
  // The parts are built once; what follows this block runs on each call and opens the window again
  // with an empty line.
  if (!created) {
    Window::create(Rect(-0.8f, -1.0f, 0.8f, 1.0f), Str());
    setBarVisible(false);
    if (TheGui.desktop) TheGui.desktop->addChild(this);
    const Vec2 c = innerSize();
    title.create(At(c.x / 2, -0.4f), Localization::text(2) + ":", &style);
    addChild(&title);
    okButton.create(Centered(c.x / 2, 0.18f * c.x - c.y + 0.05f, 0.4f, 0.1f), Localization::text(0));
    okButton.setFunc(onOk, this);
    addChild(&okButton);
    nameLine.create(Rect(0.25f * c.x, -c.y / 2 - 0.05f, 0.75f * c.x, -c.y / 2 + 0.05f));
    nameLine.background = LineBackground;
    nameLine.maxLength(12);
    addChild(&nameLine);
    flags &= Byte(~WIN_MOVABLE);
    setLevel(1);
    SetMenuWindowStyle();
    // The style is the caller's own object, so its size and colour change there too.
    style.size = Vec2(0.09f, 0.09f);
    style.color = MenuTextColor;
    created = 1;
  }
  const Vec2 c = innerSize();
  // The rectangle and image are set again on each call, so a reopened window takes the current
  // inner size and menu image.
  okButton.setRect(Centered(c.x / 2, 0.18f * c.x - c.y + 0.05f, 0.4f, 0.1f));
  okButton.imageMode = 1;
  SetImage(okButton, MENU_BUTTON);
  visible = 1;
  nameLine.clear();
  fadeIn();
  // The player types at once, without clicking the line first.
  nameLine.activate();
}

void ProfileNameWindow::update(const GuiCtx& ctx) {
  // Enter is read before the line's update: typing clears every key's push, so text and Enter
  // in one frame (a slow frame, or a typing tool) would lose the Enter.
  Keyboard& k = TheKeyboard;
  // -1 means that no Enter was pushed. The name line must have the keyboard, or an Enter meant for
  // something else would confirm the name.
  Int enter = -1;
  if (visible && TheGui.kbFocus == &nameLine)
    for (Byte key : {Byte(OS::DIK_RETURN), Byte(OS::DIK_NUMPADENTER)})
      if (k.states[key] & KEY_PUSHED) {
        enter = key;
        break;
      }
  Window::update(ctx);
  // The flag is tested again because the update in between may have closed the window.
  if (enter < 0 || !visible) return;
  // The key is used up here, so that the same push is not taken a second time elsewhere.
  k.eat(enter);
  // The confirmation is handed to the GUI as a function call and goes the same way as a click on
  // OK, with the same checks.
  TheGui.addFuncCall(onOk, this);
}

Bool ProfileNameWindow::hasInvalidChar(const Str& name) {
  for (Int i = 0; i < name.length; i++)
    if (HasChar(InvalidChars, name.data[i])) return true;
  return false;
}

// True means that characters were taken out: "a/b" becomes "ab". When nothing is removed the name
// is left untouched.
Bool ProfileNameWindow::stripInvalidChars(Str& name) {
  Str kept;
  for (Int i = 0; i < name.length; i++)
    if (!HasChar(InvalidChars, name.data[i])) kept += name.data[i];
  if (kept.length == name.length) return false;
  name = kept;
  return true;
}

void ProfileNameWindow::onOk(void* user) {
  ProfileNameWindow& w = *static_cast<ProfileNameWindow*>(user);
  Str name = w.nameLine.text;
  // A cleaned name is not accepted at once but put back into the line, so the player sees it and
  // confirms again: "Jo/e" turns into "Joe", and the next OK takes it. An empty name just keeps
  // the window open.
  if (!name.length || stripInvalidChars(name)) {
    w.nameLine.set(name, true);
    // A click on OK took the keys; the player goes on typing.
    w.nameLine.activate();
    return;
  }
  Profiles.add(name);
  // The profile is looked up by name, so this does not depend on where add() puts it. The save
  // comes last, when both the list and the active index are set.
  Profiles.active = Profiles.find(name);
  Profiles.save();
  w.visible = 0;
  w.fadeOut();
  // refresh() works on the rows' controls, which exist only once the profiles window has been
  // created.
  if (TheProfilesWindow && TheProfilesWindow->created) TheProfilesWindow->refresh();
}

// ---------------------------------------------------------------- profiles

namespace {

// A button's function gets a single user pointer, and that is taken by the window. The row number
// is therefore compiled in: each row has its own instance, which passes R on to the shared
// handler.
template <Int R>
void SelectRow(void* user) {
  ProfilesWindow::onSelect(user, R);
}
template <Int R>
void DeleteRow(void* user) {
  ProfilesWindow::onDelete(user, R);
}
template <Int R>
void CreateRow(void* user) {
  ProfilesWindow::onCreate(user, R);
}

using RowFunc = void (*)(void*);
// The tables need an entry for each row. If ROWS grew without new entries here, the added ones
// would be null and ImageButton would leave those buttons without a function.
const RowFunc SelectFuncs[ProfilesWindow::ROWS] = {SelectRow<0>, SelectRow<1>, SelectRow<2>,
                                                   SelectRow<3>, SelectRow<4>, SelectRow<5>};
const RowFunc DeleteFuncs[ProfilesWindow::ROWS] = {DeleteRow<0>, DeleteRow<1>, DeleteRow<2>,
                                                   DeleteRow<3>, DeleteRow<4>, DeleteRow<5>};
const RowFunc CreateFuncs[ProfilesWindow::ROWS] = {CreateRow<0>, CreateRow<1>, CreateRow<2>,
                                                   CreateRow<3>, CreateRow<4>, CreateRow<5>};

}  // namespace

ProfilesWindow::ProfilesWindow() { TheProfilesWindow = this; }

ProfilesWindow::~ProfilesWindow() {
  if (TheProfilesWindow == this) TheProfilesWindow = nullptr;
}

void ProfilesWindow::create(const TextStyle& style) {
  // A second call changes nothing; refresh() is what brings the rows up to date later.
  if (created) return;
  titleStyle = style;
  titleStyle.size = Vec2(0.08f, 0.08f);
  titleStyle.color = MenuTextColor;
  rowStyle = titleStyle;
  // The row numbers in the brush font are short figures: at 0.06 they are 10 pixels tall on a
  // 1280 x 1024 screen.
  rowStyle.size = Vec2(0.09f, 0.09f);

  // The window starts hidden, so creating it does not show it.
  MenuWindow(window, true);
  const Vec2 c = window.innerSize();
  title.create(At(c.x / 2, -0.4f), Localization::text(46), &titleStyle);
  window.addChild(&title);
  // The two columns are 0.4 * (2/3 - 5/12) = 0.1 apart, exactly a button's width, so the buttons
  // touch without overlapping. With an inner width of 1.6 they are centred at about 1.08 and 1.18.
  const float selectX = c.x - 0.4f * (2.0f / 3) - 0.25f * 0.625f * c.x;
  const float deleteX = c.x - 0.4f * (5.0f / 12) - 0.25f * 0.625f * c.x;
  const float lineX = 5.0f / 11 * c.x, lineW = 0.35f * c.x;
  for (Int i = 0; i < ROWS; i++) {
    const float y = -0.6f - 0.1f * float(i);
    rowLabels[i].create(At(c.x / 4, y), Str() + (i + 1) + ".", &rowStyle);
    window.addChild(&rowLabels[i]);
    // 0.08 high (not 0.06): the typed name's letters follow the line's height.
    nameLines[i].create(Rect(lineX - lineW / 2, y - 0.04f, lineX + lineW / 2, y + 0.04f));
    nameLines[i].background = LineBackground;
    nameLines[i].maxLength(12);
    window.addChild(&nameLines[i]);
    ImageButton(selectButtons[i], Centered(selectX, y, 0.1f, 0.1f), Str(), MENU_SELECT, SelectFuncs[i], this);
    ImageButton(deleteButtons[i], Centered(deleteX, y, 0.1f, 0.1f), Str(), MENU_DELETE, DeleteFuncs[i], this);
    // Create lies on the same spot as select. That works because refresh() and updateNewName()
    // offer at most one of the two in a row.
    ImageButton(createButtons[i], Centered(selectX, y, 0.1f, 0.1f), Str(), MENU_CREATE, CreateFuncs[i], this);
    window.addChild(&selectButtons[i]);
    window.addChild(&deleteButtons[i]);
    window.addChild(&createButtons[i]);
  }
  ImageButton(closeButton, Centered(0.25f * 1.5f * c.x + 0.2f, 0.18f * c.x - c.y + 0.025f, 0.4f, 0.1f),
              Localization::text(0), MENU_BUTTON, onClose, this);
  closeButton.show();
  window.addChild(&closeButton);
  // The rows' first state is set here, after the loop, since refresh() touches the controls of all
  // rows.
  refresh();
  created = 1;
}

// Rows come in three kinds. With two profiles, rows 0 and 1 show locked names with select and
// delete, row 2 offers an empty line for a new name, and the rows after it are hidden.
void ProfilesWindow::refresh() {
  const Int n = Profiles.profiles.count;
  for (Int i = 0; i < ROWS; i++) {
    if (i < n) {
      nameLines[i].set(Profiles.profiles[i].name, true);
      // The name of an existing profile is shown but cannot be edited; a row that becomes the free
      // one is enabled again below.
      nameLines[i].setDisabled(true);
      nameLines[i].show();
      Offer(selectButtons[i], true);
      Offer(deleteButtons[i], true);
      Offer(createButtons[i], false);
      SetImage(selectButtons[i], i == Profiles.active ? MENU_SELECT_ACTIVE : MENU_SELECT);
      continue;
    }
    nameLines[i].clear(true);
    Offer(selectButtons[i], false);
    Offer(deleteButtons[i], false);
    if (i == n) {
      Offer(nameLines[i], true);
      // The line has just been cleared, so create stays hidden until updateNewName() finds a
      // usable name.
      Offer(createButtons[i], nameLines[i].text.length > 0);
    } else {
      Offer(createButtons[i], false);
      Offer(nameLines[i], false);
    }
  }
}

void ProfilesWindow::updateNewName() {
  const Int n = Profiles.profiles.count;
  // With all rows taken there is no free line to watch, and index n would lie past the arrays.
  if (n >= ROWS) return;
  Offer(selectButtons[n], false);
  Offer(deleteButtons[n], false);
  const Str& typed = nameLines[n].text;
  // Create is offered only for a name that is not empty, holds no forbidden character and is not
  // taken yet. onCreate() relies on this and does not check again.
  Offer(createButtons[n], typed.length > 0 && !ProfileNameWindow::hasInvalidChar(typed) && Profiles.find(typed) < 0);
}

void ProfilesWindow::select(Int index) {
  if (index < 0 || index >= Profiles.profiles.count) return;
  // There can be more profiles than rows: with eight, just the first six buttons have an image to
  // set, though any of the eight may become active.
  const Int listed = Profiles.profiles.count < ROWS ? Profiles.profiles.count : ROWS;
  for (Int i = 0; i < listed; i++) SetImage(selectButtons[i], i == index ? MENU_SELECT_ACTIVE : MENU_SELECT);
  Profiles.active = index;
  Profiles.save();
}

void ProfilesWindow::onSelect(void* user, Int row) { static_cast<ProfilesWindow*>(user)->select(row); }

void ProfilesWindow::onDelete(void* user, Int row) {
  ProfilesWindow& w = *static_cast<ProfilesWindow*>(user);
  // This is read before the removal, after which the row number and the active index may no longer
  // mean the same profile.
  const Bool wasActive = row == Profiles.active;
  Profiles.remove(row);
  Profiles.save();
  w.refresh();
  // When the active profile or the last one is gone, the player is asked for a new name. The name
  // window writes size and menu colour into the style it gets; rowStyle was given the same ones.
  if ((!Profiles.profiles.count || wasActive) && TheNameWindow) TheNameWindow->create(w.rowStyle);
}

void ProfilesWindow::onCreate(void* user, Int row) {
  ProfilesWindow& w = *static_cast<ProfilesWindow*>(user);
  // Unlike the name window's OK, this does not set the active index; the player picks the new
  // profile with its select button.
  Profiles.add(w.nameLines[row].text);
  Profiles.save();
  w.refresh();
}

void ProfilesWindow::onClose(void* user) {
  ProfilesWindow& w = *static_cast<ProfilesWindow*>(user);
  // A further click while the window is already fading out does nothing.
  if (!w.visible) return;
  w.visible = 0;
  w.window.fadeOut();
}

// ---------------------------------------------------------------- options

namespace {

template <Int S>
void SwitchFunc(void* user) {
  OptionsWindow::onSwitch(user, S);
}
const RowFunc SwitchFuncs[OptionsWindow::SWITCHES] = {SwitchFunc<0>, SwitchFunc<1>, SwitchFunc<2>, SwitchFunc<3>,
                                                      SwitchFunc<4>};

Int SwitchImage(Bool on) { return on ? MENU_SWITCH_ON : MENU_SWITCH_OFF; }

// The current settings' value of a switch.
Bool CurrentSwitch(Int which) {
  const GameSettings& s = Settings;
  switch (which) {
    case OptionsWindow::SW_SHADOWS: return s.shadows;
    case OptionsWindow::SW_BLUR: return s.blur;
    // The settings store full screen, the switch shows its opposite: it is on when the game runs
    // in a window.
    case OptionsWindow::SW_WINDOWED: return !s.fullScreen;
    case OptionsWindow::SW_SMOOTH_CAM: return s.smoothCam;
    default: return s.hwdCursor;
  }
}

// The index of the size in the display modes; -1 when it is not listed.
Int FindMode(UInt w, UInt h) {
  // Width and height must both match exactly; a size from the settings need not be in the list.
  for (Int i = 0; i < DisplayModes.count; i++)
    if (DisplayModes[i].width == w && DisplayModes[i].height == h) return i;
  return -1;
}

void ShowBar(Button* bar, float volume) {
  // The cast cuts off the fraction, so a volume of 0.75 shows seven segments and one below 0.1
  // shows none.
  const Int n = Int(volume * 10);
  for (Int k = 0; k < OptionsWindow::SEGMENTS; k++) {
    if (k < n)
      bar[k].show();
    else
      bar[k].hide();
  }
}

}  // namespace

OptionsWindow::OptionsWindow() { TheOptionsWindow = this; }

OptionsWindow::~OptionsWindow() {
  if (TheOptionsWindow == this) TheOptionsWindow = nullptr;
}

Str OptionsWindow::profileText(Int profile) {
  // Profiles 0, 1 and 2 have texts 40, 41 and 42.
  if (profile >= 0 && profile <= 2) return Localization::text(40 + profile);
  return Str(";)");
}

// Edits go to this copy and reach Settings only through apply(). The volumes are the exception:
// they change in Settings directly, and the copy keeps the old values for cancel().
void OptionsWindow::copySettings() {
  const GameSettings& s = Settings;
  pending.screenWidth = s.screenWidth;
  pending.screenHeight = s.screenHeight;
  pending.fullScreen = s.fullScreen;
  pending.windowed = !s.fullScreen;
  pending.shadows = s.shadows;
  pending.blur = s.blur;
  pending.smoothCam = s.smoothCam;
  pending.gfxProfile = s.gfxProfile;
  pending.musicVolume = s.musicVolume;
  pending.soundVolume = s.soundVolume;
  pending.hwdCursor = s.hwdCursor;
}

// The value texts and the switch images from the pending settings.
void OptionsWindow::showValues() {
  texts[T_RES_VALUE].set(SizeText(pending.screenWidth, pending.screenHeight));
  texts[T_PROFILE_VALUE].set(profileText(pending.gfxProfile));
  for (Int i = 0; i < SWITCHES; i++) SetImage(switches[i], SwitchImage(switchValue(i)));
}

// The reference lets onSwitch() change the value in place, while showValues() just reads it. An
// index without a case of its own means the cursor switch.
Byte& OptionsWindow::switchValue(Int which) {
  switch (which) {
    case SW_SHADOWS: return pending.shadows;
    case SW_BLUR: return pending.blur;
    case SW_WINDOWED: return pending.windowed;
    case SW_SMOOTH_CAM: return pending.smoothCam;
    default: return pending.hwdCursor;
  }
}

void OptionsWindow::create(TextStyle style) {
  // Each opening starts from the settings in force, also when the controls exist already.
  copySettings();
  if (created) {
    // The texts and switches show what is pending now, not an edit left by Escape.
    showValues();
    updateVolumeBars();
    return;
  }
  MenuWindow(*this, true);
  const Vec2 c = innerSize();
  titleStyle = style;
  titleStyle.size = Vec2(0.08f, 0.08f);
  titleStyle.color = MenuTextColor;
  textStyle = titleStyle;
  textStyle.size = Vec2(0.06f, 0.06f);
  texts[T_TITLE].create(At(c.x / 2, -0.4f), Localization::text(33), &titleStyle);

  // The labels follow the rows from top to bottom: resolution, profile, the five switches, music
  // and sound. They fill texts[1] to texts[9], so a new row has to fit in here as well as among
  // the text indexes.
  static const Int labels[9] = {36, 37, 38, 39, 43, 44, 45, 34, 35};
  for (Int r = 0; r < 9; r++)
    texts[1 + r].create(At(c.x / 3, -0.6f - 0.1f * float(r)), Localization::text(labels[r]), &textStyle);
  // With an inner width of 1.6 the arrows are centred at 0.8 and about 1.19, and the value stands
  // between them at about 0.99.
  const float valueX = 50.0f / 81 * c.x, leftX = c.x / 2, rightX = 20.0f / 27 * c.x;
  texts[T_RES_VALUE].create(At(valueX, -0.6f), Str(), &textStyle);
  texts[T_PROFILE_VALUE].create(At(valueX, -0.7f), Str(), &textStyle);

  const float arrow = 0.4f * 0.25f;
  ImageButton(buttons[B_RES_LEFT], Centered(leftX, -0.6f, arrow, 0.1f), Str(), MENU_ARROW_LEFT, resolutionLeft, this);
  ImageButton(buttons[B_RES_RIGHT], Centered(rightX, -0.6f, arrow, 0.1f), Str(), MENU_ARROW_RIGHT, resolutionRight,
              this);
  ImageButton(buttons[B_PROFILE_LEFT], Centered(leftX, -0.7f, arrow, 0.1f), Str(), MENU_ARROW_LEFT, profileLeft, this);
  ImageButton(buttons[B_PROFILE_RIGHT], Centered(rightX, -0.7f, arrow, 0.1f), Str(), MENU_ARROW_RIGHT, profileRight,
              this);
  for (Int i = 0; i < SWITCHES; i++)
    ImageButton(switches[i], Centered(leftX, -0.8f - 0.1f * float(i), arrow, 0.1f), Str(),
                SwitchImage(CurrentSwitch(i)), SwitchFuncs[i], this);
  ImageButton(buttons[B_MUSIC_DOWN], Centered(leftX, -1.3f, arrow, 0.1f), Str(), MENU_ARROW_LEFT, musicDown, this);
  ImageButton(buttons[B_MUSIC_UP], Centered(rightX, -1.3f, arrow, 0.1f), Str(), MENU_ARROW_RIGHT, musicUp, this);
  ImageButton(buttons[B_SOUND_DOWN], Centered(leftX, -1.4f, arrow, 0.1f), Str(), MENU_ARROW_LEFT, soundDown, this);
  ImageButton(buttons[B_SOUND_UP], Centered(rightX, -1.4f, arrow, 0.1f), Str(), MENU_ARROW_RIGHT, soundUp, this);
  const float segment = 0.4f / 14;
  for (Int k = 0; k < SEGMENTS; k++) {
    // The step equals a segment's width, so the segments join into one bar.
    const float x = 20.0f / 37 * c.x + float(k) * segment;
    ImageButton(musicBar[k], Centered(x, -1.3f, segment, 0.1f), Str(), MENU_SEGMENT, nullptr, nullptr);
    ImageButton(soundBar[k], Centered(x, -1.4f, segment, 0.1f), Str(), MENU_SEGMENT, nullptr, nullptr);
  }
  const float buttonY = 0.18f * c.x - c.y + 0.025f;
  ImageButton(buttons[B_OK], Centered(0.25f * c.x + 0.2f, buttonY, 0.4f, 0.1f), Localization::text(0), MENU_BUTTON,
              apply, this);
  ImageButton(buttons[B_CANCEL], Centered(0.75f * c.x - 0.2f, buttonY, 0.4f, 0.1f), Localization::text(1),
              MENU_BUTTON, cancel, this);
  buttons[B_OK].show();

  // The children are members of the window and are handed over by address, so the window must not
  // be moved in memory afterwards.
  for (Text& t : texts) addChild(&t);
  for (Button& b : switches) addChild(&b);
  for (Button& b : buttons) addChild(&b);
  for (Button& b : musicBar) addChild(&b);
  for (Button& b : soundBar) addChild(&b);
  // The value texts were created empty and get their content here.
  showValues();
  updateVolumeBars();
  created = 1;
}

void OptionsWindow::updateVolumeBars() {
  // The bars read Settings, not the pending copy, because volume steps are made there.
  ShowBar(musicBar, Settings.musicVolume);
  ShowBar(soundBar, Settings.soundVolume);
}

float OptionsWindow::StepDown(float v) {
  // At 0 or below nothing changes. A step that would pass the end stops on it: 0.05 becomes 0, and
  // in StepUp() 0.95 becomes 1.
  if (!(v > 0)) return v;
  v -= 0.1f;
  return (v <= 0 || v > 1) ? 0.0f : v;
}

float OptionsWindow::StepUp(float v) {
  if (!(v < 1)) return v;
  v += 0.1f;
  return (v >= 1 || v < 0) ? 1.0f : v;
}

// This flips the pending value and its image; the game itself is unchanged until apply().
void OptionsWindow::onSwitch(void* user, Int which) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  Byte& v = w.switchValue(which);
  v = !v;
  SetImage(w.switches[which], SwitchImage(v));
}

void OptionsWindow::resolutionLeft(void* user) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  const Int i = FindMode(w.pending.screenWidth, w.pending.screenHeight);
  // At the first mode, or with a size that is not listed (-1), the size stays as it is.
  if (i > 0) {
    w.pending.screenWidth = DisplayModes[i - 1].width;
    w.pending.screenHeight = DisplayModes[i - 1].height;
  }
  w.texts[T_RES_VALUE].set(SizeText(w.pending.screenWidth, w.pending.screenHeight));
}

void OptionsWindow::resolutionRight(void* user) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  const Int i = FindMode(w.pending.screenWidth, w.pending.screenHeight);
  // An unlisted size has index -1 and so steps to mode 0, the first in the list. With an empty
  // list the test is -1 < -1, and nothing is read.
  if (i < DisplayModes.count - 1) {
    w.pending.screenWidth = DisplayModes[i + 1].width;
    w.pending.screenHeight = DisplayModes[i + 1].height;
  }
  w.texts[T_RES_VALUE].set(SizeText(w.pending.screenWidth, w.pending.screenHeight));
}

void OptionsWindow::profileLeft(void* user) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  // The profile stays within 0 to 2, the range that has texts; the arrows stop at the ends and do
  // not wrap round.
  if (w.pending.gfxProfile > 0) w.pending.gfxProfile--;
  w.texts[T_PROFILE_VALUE].set(profileText(w.pending.gfxProfile));
}

void OptionsWindow::profileRight(void* user) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  if (w.pending.gfxProfile < 2) w.pending.gfxProfile++;
  w.texts[T_PROFILE_VALUE].set(profileText(w.pending.gfxProfile));
}

void OptionsWindow::musicDown(void* user) {
  Settings.musicVolume = StepDown(Settings.musicVolume);
  // The new volume is set at once, so the player hears it while choosing. cancel() can still undo
  // it from the pending copy.
  SoundVolume::music(Settings.musicVolume);
  static_cast<OptionsWindow*>(user)->updateVolumeBars();
}

void OptionsWindow::musicUp(void* user) {
  Settings.musicVolume = StepUp(Settings.musicVolume);
  SoundVolume::music(Settings.musicVolume);
  static_cast<OptionsWindow*>(user)->updateVolumeBars();
}

void OptionsWindow::soundDown(void* user) {
  Settings.soundVolume = StepDown(Settings.soundVolume);
  SoundVolume::fx(Settings.soundVolume);
  static_cast<OptionsWindow*>(user)->updateVolumeBars();
}

void OptionsWindow::soundUp(void* user) {
  Settings.soundVolume = StepUp(Settings.soundVolume);
  SoundVolume::fx(Settings.soundVolume);
  static_cast<OptionsWindow*>(user)->updateVolumeBars();
}

// The volumes are not copied, as Settings holds them already. The settings are applied before they
// are saved, so the file gets the values ApplySettings() leaves behind.
void OptionsWindow::apply(void* user) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  GameSettings& s = Settings;
  s.screenWidth = w.pending.screenWidth;
  s.screenHeight = w.pending.screenHeight;
  s.shadows = w.pending.shadows;
  s.blur = w.pending.blur;
  s.fullScreen = !w.pending.windowed;
  s.gfxProfile = w.pending.gfxProfile;
  s.smoothCam = w.pending.smoothCam;
  s.hwdCursor = w.pending.hwdCursor;
  ApplySettings();
  SaveConfig(UserDataFolder() + TitleFolder + "Config.dat");
  // The size is read back from Settings, so the label agrees with what is in force after applying.
  w.pending.screenWidth = s.screenWidth;
  w.pending.screenHeight = s.screenHeight;
  w.texts[T_RES_VALUE].set(SizeText(w.pending.screenWidth, w.pending.screenHeight));
  w.visible = 0;
  w.fadeOut();
}

void OptionsWindow::cancel(void* user) {
  OptionsWindow& w = *static_cast<OptionsWindow*>(user);
  // The images are taken from Settings, since the pending copy still holds the edits at this
  // point.
  for (Int i = 0; i < SWITCHES; i++) SetImage(w.switches[i], SwitchImage(CurrentSwitch(i)));
  // The volumes go back before the copy, which would take the changed ones.
  Settings.musicVolume = w.pending.musicVolume;
  Settings.soundVolume = w.pending.soundVolume;
  // With the old volumes back in Settings, this copy drops the remaining edits.
  w.copySettings();
  w.texts[T_RES_VALUE].set(SizeText(w.pending.screenWidth, w.pending.screenHeight));
  w.texts[T_PROFILE_VALUE].set(profileText(w.pending.gfxProfile));
  // The steps had already changed the sound itself, so the old volumes must be set there too.
  SoundVolume::music(Settings.musicVolume);
  SoundVolume::fx(Settings.soundVolume);
  w.updateVolumeBars();
  w.visible = 0;
  w.fadeOut();
}

// ---------------------------------------------------------------- credits

namespace {

// The credits' name lines: the parts of the project, by section (engine, game, pictures,
// sounds and music, fonts).
// Under the headings "Made by", "Fonts" (three lines), "Pictures", "Sounds and music" and
// "Default font"; the fonts' licences are in data/licences.
const char* const CreditNames[CreditsWindow::NAMES] = {
    "The Orvane and Savanora team",
    "Cabin Sketch and Kaushan Script",
    "by Pablo Impallari",
    "and Igino Marini",
    "Drawn for Savanora",
    "Made for Savanora",
    "DejaVu Sans",
};

}  // namespace

CreditsWindow::CreditsWindow() { TheCreditsWindow = this; }

CreditsWindow::~CreditsWindow() {
  if (TheCreditsWindow == this) TheCreditsWindow = nullptr;
}

void CreditsWindow::create(TextStyle& style) {
  MenuWindow(*this, true);
  const Vec2 c = innerSize();
  style.size = Vec2(0.08f, 0.08f);
  style.color = MenuTextColor;
  // The copy is made after size and colour are written to the caller's style, so the names share
  // its other properties and differ only in what is set next.
  nameStyle = style;
  nameStyle.size = Vec2(0.06f, 0.06f);
  // The names in a dark savanna green beside the grey headings: a pure blue glares on the
  // cream panel.
  nameStyle.color = Color(36, 96, 44, 255);

  title.create(At(c.x / 2, -0.4f), Localization::text(49), &style);
  addChild(&title);
  // Headings and names are two separate columns of heights that must be changed together: a
  // section's first name lies 0.08 below its heading, and further names follow at 0.05. The fonts'
  // heading at -0.8 thus has names at -0.88, -0.93 and -0.98.
  static const float headingY[HEADINGS] = {-0.6f, -0.8f, -1.1f, -1.3f, -1.5f};
  for (Int h = 0; h < HEADINGS; h++) {
    headings[h].create(At(c.x / 2, headingY[h]), Localization::text(108 + h), &style);
    addChild(&headings[h]);
  }
  // A new name needs an entry here as well as in CreditNames; a missing height would be 0, at the
  // window's top.
  static const float nameY[NAMES] = {-0.68f, -0.88f, -0.93f, -0.98f, -1.18f, -1.38f, -1.58f};
  for (Int n = 0; n < NAMES; n++) {
    names[n].create(At(c.x / 2, nameY[n]), Str(CreditNames[n]), &nameStyle);
    addChild(&names[n]);
  }
  ImageButton(closeButton, Centered(c.x / 2, 0.18f * c.x - c.y + 0.025f, 0.4f, 0.1f), Localization::text(0),
              MENU_BUTTON, close, this);
  addChild(&closeButton);
}

void CreditsWindow::close(void* user) {
  CreditsWindow& w = *static_cast<CreditsWindow*>(user);
  // The flag drops when the fade starts, not when it ends.
  w.visible = 0;
  w.fadeOut();
}

}  // namespace SVGame
