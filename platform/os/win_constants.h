#pragma once

// Numbers of the window messages, styles and parameters the engine's window procedure reads.
// They keep the values of the system the engine was designed on, so message records built
// here carry the same ids and parameter packing.

#include <cstdint>

#include "base/types.h"

namespace OS {

using OE::UInt;

// Message ids.
constexpr UInt WM_NULL = 0x0000;
constexpr UInt WM_CREATE = 0x0001;
constexpr UInt WM_DESTROY = 0x0002;
constexpr UInt WM_MOVE = 0x0003;
constexpr UInt WM_SIZE = 0x0005;
constexpr UInt WM_ACTIVATE = 0x0006;
constexpr UInt WM_SETFOCUS = 0x0007;
constexpr UInt WM_KILLFOCUS = 0x0008;
constexpr UInt WM_PAINT = 0x000F;
constexpr UInt WM_CLOSE = 0x0010;
constexpr UInt WM_QUIT = 0x0012;
constexpr UInt WM_ERASEBKGND = 0x0014;
constexpr UInt WM_SHOWWINDOW = 0x0018;
constexpr UInt WM_ACTIVATEAPP = 0x001C;
constexpr UInt WM_SETCURSOR = 0x0020;
constexpr UInt WM_WINDOWPOSCHANGED = 0x0047;
constexpr UInt WM_INPUTLANGCHANGE = 0x0051;
constexpr UInt WM_KEYDOWN = 0x0100;
constexpr UInt WM_KEYUP = 0x0101;
constexpr UInt WM_CHAR = 0x0102;
constexpr UInt WM_SYSKEYDOWN = 0x0104;
constexpr UInt WM_SYSKEYUP = 0x0105;
constexpr UInt WM_SYSCHAR = 0x0106;
constexpr UInt WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UInt WM_IME_ENDCOMPOSITION = 0x010E;
constexpr UInt WM_IME_COMPOSITION = 0x010F;
constexpr UInt WM_SYSCOMMAND = 0x0112;
constexpr UInt WM_INITMENUPOPUP = 0x0117;
constexpr UInt WM_UNINITMENUPOPUP = 0x0125;
constexpr UInt WM_MOUSEMOVE = 0x0200;
constexpr UInt WM_LBUTTONDOWN = 0x0201;
constexpr UInt WM_LBUTTONUP = 0x0202;
constexpr UInt WM_LBUTTONDBLCLK = 0x0203;
constexpr UInt WM_RBUTTONDOWN = 0x0204;
constexpr UInt WM_RBUTTONUP = 0x0205;
constexpr UInt WM_MBUTTONDOWN = 0x0207;
constexpr UInt WM_MBUTTONUP = 0x0208;
constexpr UInt WM_MOUSEWHEEL = 0x020A;
constexpr UInt WM_XBUTTONDOWN = 0x020B;
constexpr UInt WM_XBUTTONUP = 0x020C;
constexpr UInt WM_MOUSEHWHEEL = 0x020E;
constexpr UInt WM_POWERBROADCAST = 0x0218;
constexpr UInt WM_ENTERSIZEMOVE = 0x0231;
constexpr UInt WM_EXITSIZEMOVE = 0x0232;
constexpr UInt WM_DROPFILES = 0x0233;
constexpr UInt WM_IME_SETCONTEXT = 0x0281;
constexpr UInt WM_IME_NOTIFY = 0x0282;
constexpr UInt WM_IME_COMPOSITIONFULL = 0x0284;
constexpr UInt WM_IME_SELECT = 0x0285;
constexpr UInt WM_IME_CHAR = 0x0286;
constexpr UInt WM_IME_REQUEST = 0x0288;
constexpr UInt WM_IME_KEYDOWN = 0x0290;
constexpr UInt WM_IME_KEYUP = 0x0291;

// WM_SIZE kinds (first parameter).
constexpr UInt SIZE_RESTORED = 0;
constexpr UInt SIZE_MINIMIZED = 1;
constexpr UInt SIZE_MAXIMIZED = 2;

// WM_ACTIVATE states (low word of the first parameter; the high word is 1 when minimised).
constexpr UInt WA_INACTIVE = 0;
constexpr UInt WA_ACTIVE = 1;
constexpr UInt WA_CLICKACTIVE = 2;

// WM_SYSCOMMAND commands.
constexpr UInt SC_SIZE = 0xF000;
constexpr UInt SC_MOVE = 0xF010;
constexpr UInt SC_MINIMIZE = 0xF020;
constexpr UInt SC_MAXIMIZE = 0xF030;
constexpr UInt SC_CLOSE = 0xF060;
constexpr UInt SC_KEYMENU = 0xF100;
constexpr UInt SC_RESTORE = 0xF120;
constexpr UInt SC_MONITORPOWER = 0xF170;

// WM_SETCURSOR hit-test codes (low word of the second parameter).
constexpr UInt HTNOWHERE = 0;
constexpr UInt HTCLIENT = 1;

// Mouse message key-state bits (low word of the first parameter).
constexpr UInt MK_LBUTTON = 0x0001;
constexpr UInt MK_RBUTTON = 0x0002;
constexpr UInt MK_SHIFT = 0x0004;
constexpr UInt MK_CONTROL = 0x0008;
constexpr UInt MK_MBUTTON = 0x0010;
constexpr UInt MK_XBUTTON1 = 0x0020;
constexpr UInt MK_XBUTTON2 = 0x0040;

// Extra buttons (high word of the first parameter of WM_XBUTTONDOWN/UP).
constexpr UInt XBUTTON1 = 0x0001;
constexpr UInt XBUTTON2 = 0x0002;

constexpr int WHEEL_DELTA = 120;

// WM_IME_COMPOSITION contents (second parameter).
constexpr UInt GCS_COMPSTR = 0x0008;
constexpr UInt GCS_COMPCLAUSE = 0x0020;
constexpr UInt GCS_CURSORPOS = 0x0080;
constexpr UInt GCS_RESULTSTR = 0x0800;

// Key message second parameter bits (beside the repeat count and the scan code).
constexpr UInt KF_EXTENDED_BIT = 1u << 24;
constexpr UInt KF_ALTDOWN_BIT = 1u << 29;
// Ours, in bits the key and character messages leave unused: Control and Shift held when the
// message was made (where the system would be asked for the key states at the message's time).
constexpr UInt KF_CTRLDOWN_BIT = 1u << 25;
constexpr UInt KF_SHIFTDOWN_BIT = 1u << 26;
constexpr UInt KF_REPEAT_BIT = 1u << 30;
constexpr UInt KF_UP_BIT = 1u << 31;

// Window styles.
constexpr UInt WS_OVERLAPPED = 0x00000000;
constexpr UInt WS_POPUP = 0x80000000;
constexpr UInt WS_VISIBLE = 0x10000000;
constexpr UInt WS_MINIMIZE = 0x20000000;
constexpr UInt WS_MAXIMIZE = 0x01000000;
constexpr UInt WS_BORDER = 0x00800000;
constexpr UInt WS_DLGFRAME = 0x00400000;
constexpr UInt WS_CAPTION = 0x00C00000;
constexpr UInt WS_SYSMENU = 0x00080000;
constexpr UInt WS_THICKFRAME = 0x00040000;
constexpr UInt WS_SIZEBOX = WS_THICKFRAME;
constexpr UInt WS_MINIMIZEBOX = 0x00020000;
constexpr UInt WS_MAXIMIZEBOX = 0x00010000;

// Extended window styles.
constexpr UInt WS_EX_TOPMOST = 0x00000008;
constexpr UInt WS_EX_ACCEPTFILES = 0x00000010;

// Class styles.
constexpr UInt CS_NOCLOSE = 0x0200;

// Packing of the two message parameters.
constexpr std::uintptr_t MakeWParam(UInt low, UInt high) {
  return static_cast<std::uintptr_t>((low & 0xFFFF) | ((high & 0xFFFF) << 16));
}
constexpr std::intptr_t MakeLParam(int low, int high) {
  return static_cast<std::intptr_t>(static_cast<std::int32_t>(
      (static_cast<UInt>(low) & 0xFFFF) | ((static_cast<UInt>(high) & 0xFFFF) << 16)));
}
constexpr UInt LoWord(std::uintptr_t v) { return static_cast<UInt>(v & 0xFFFF); }
constexpr UInt HiWord(std::uintptr_t v) { return static_cast<UInt>((v >> 16) & 0xFFFF); }
// Signed coordinates packed in a second parameter (client or screen pixels).
constexpr int XFromLParam(std::intptr_t l) { return static_cast<std::int16_t>(l & 0xFFFF); }
constexpr int YFromLParam(std::intptr_t l) { return static_cast<std::int16_t>((l >> 16) & 0xFFFF); }

}  // namespace OS
