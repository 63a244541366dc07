// What the program's windows ask of any window: its text, position and size
// in the parent's client area, redraw now, cursor and monitor geometry; and,
// for checks of what a user really sees, the screen's pixels read back from
// the X server and the pointer moved by the X server.
// Free functions over wxWindow; UI thread only.
#pragma once
#include <string>

#include <wx/window.h>

#include "platform/wx/win_types.h"

namespace platform::wx {

// The window text: an edit's contents, a top-level window's caption, any
// other control's label (its text as set, '&' not interpreted).
std::wstring window_text(const wxWindow* w);
void set_window_text(wxWindow* w, const std::wstring& text);

// Invalidate the whole window and repaint it at once (RedrawWindow with
// invalidate, erase and update-now).
void redraw(wxWindow* w);

// The window's rectangle in its parent's client co-ordinates (top-level
// windows: screen co-ordinates), and moving it there (MoveWindow).
rect window_rect(const wxWindow* w);
void move_window(wxWindow* w, const rect& r, bool repaint = true);
// Client rectangle, always starting at (0, 0).
rect client_rect(const wxWindow* w);
// Screen position of a client point of `w`.
point client_to_screen(const wxWindow* w, point p);

// The mouse cursor in screen co-ordinates.
point cursor_pos();
// The whole rectangle of the monitor that holds `p` (not its work area);
// the primary monitor's when no monitor holds it.
rect monitor_rect_at(point p);

// The colour the screen shows at `p` now (XGetImage on the root window; wx's
// screen DC returns stale pixels on GTK 3). Black without an X display.
colorref screen_pixel(point p);
// Moves the pointer to `p` on the screen; the X server sends the motion and
// crossing events as for a real mouse.
void warp_pointer(point p);

}  // namespace platform::wx
