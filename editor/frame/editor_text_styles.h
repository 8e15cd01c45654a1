#pragma once

// The editor suite's text styles: the GUI manager's shared styles changed where the editors'
// small controls need it to stay legible at low resolutions, and put back when the suite goes.

namespace OE {
namespace Edit {

// Saves the GUI manager's text styles and applies the editor's: button captions (tabs, buttons,
// combo boxes) black, so that the font's thinning of small coloured text leaves them their
// full strokes; window titles with an even shade from the glyphs' top to their bottom.
void ApplyEditorTextStyles();
// Puts the saved styles back (nothing when none are saved).
void RestoreTextStyles();

}  // namespace Edit
}  // namespace OE
