#pragma once

// What the application object, the states and the window procedure call of the other parts
// of the engine: the devices and the caches. Each step is one small function
// here, so that a part that is not built yet is stood in for in exactly one place
// (app_steps.cpp) and its owner replaces the body with the real call.

#include "engine/core/str.h"
#include "engine/core/types.h"

namespace OE {

// Create and delete.
Bool SoundDeviceCreate();
void SoundDeviceDel();
Bool InputDevicesCreate();
void InputDevicesDel();
void WorldDel();                  // stops the world's loader thread, releases its areas
void PhysicsDel();
void ResourceCachesClear();       // object templates, enums, animations and skeletons

// Input devices, once per frame and on activation.
void InputDevicesPump();          // the window messages, a button's second push left waiting
void InputDevicesUpdate();
void InputDevicesClear();
void InputDevicesAcquire();

// Display.
void DisplayCreate();             // fatal on failure
void DisplayDel();
Bool DisplayCreated();            // the device exists
Bool DisplayFullScreen();
void DisplaySetFullScreen(Bool full);
Int DisplayWidth();               // resolution, 0 when not set
Int DisplayHeight();
void DisplaySetResolution(Int width, Int height);
void DisplayMode(Int width, Int height, Int fullScreen);  // -1 keeps the full-screen state
Bool DisplayDesktopMode(Bool full);
void DisplayToggle(Bool keepWindowSize);  // full screen <-> window (Left Alt+Enter)
void DisplayViewFull();           // the view covers the whole screen
Bool DisplayFlip();               // presents the frame
void DisplayLock();               // the display lock (recursive)
void DisplayUnlock();

// The screen fade's pictures.
Bool FadeImageExists();           // the fade image has a device texture
void FadeCopyBackBuffer();        // the back buffer into the fade image
void FadeDrawImage(float step);   // the fade image over the screen, "Blend" with this "Step"
void RendererResetLuminance();

// Keyboard.
// modifiers: 1 Control, 2 Shift, 4 Alt held when the key went down or the character was typed.
void KeyboardQueueKey(Int virtualKey, Byte modifiers = 0);
void KeyboardQueueChar(Char c, Byte modifiers = 0);
void KeyboardControlLatchOff();
void KeyboardSetLanguage(Byte language);
void KeyboardImeTakeContext();    // the window's input-method context goes to the keyboard
void KeyboardImeReleaseContext();
void KeyboardIme(Bool on);
// Composition text with its cursor and clause (-1 when none).
void KeyboardImeComposition(const Char* text, Int length, Int cursor, Int clauseStart,
                            Int clauseEnd);
void KeyboardImeCandidatesClear();
void KeyboardImeCandidateAdd(const Char* text);

// Mouse.
void MousePush(Int button);
void MousePushAt(Int button, Int x, Int y);  // the client pixel of the push
void MouseRelease(Int button);
void MouseReleaseAt(Int button, Int x, Int y);  // the client pixel of the release
void MouseSetInWindow(Bool in);
void MouseApplyCursor();
void MouseRebuildCursor();        // after a display reset: the hardware cursor made again
void MouseResetClip();
// The mouse is to be captured (exclusive, or clipped) and may acquire: such a window
// becomes active only through a click in its client area.
Bool MouseWantsCapture();
void MouseDrawCursor();           // the software cursor, when no hardware cursor exists

}  // namespace OE
