/*
 * Turns raw wx mouse, keyboard and focus events into the press state of a self-painted control.
 * Mouse presses (mouse_pressing_) and space presses (key_pressing_) are tracked apart, but both
 * show through pushed_, which set_pushed changes and repaints at once. A click comes only from
 * left-up inside or space-up, and only while enabled. Losing capture, losing focus or being
 * disabled ends the matching press with no click. hovered_ follows enter, leave and motion.
 */
#include "platform/wx/owner_drawn_control.h"

#include <wx/event.h>

namespace platform::wx {

bool owner_drawn_control::create(wxWindow* parent, int id, const rect& r, const std::wstring& text, bool tracks_press,
                                 bool takes_focus) {
    tracks_press_ = tracks_press;
    takes_focus_ = takes_focus;
    // Set before Create, so the window is born with its background erase suppressed.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (!wxControl::Create(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()),
                           wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE))
        return false;
    SetLabel(text);
    // The canvas takes the control's font first, so text drawn by paint() matches the window's
    // font.
    buffered_paint(this, [this](canvas& c) {
        c.set_font(GetFont());
        paint(c);
    });
    Bind(wxEVT_LEFT_DOWN, &owner_drawn_control::handle_left_down, this);
    // A fast second click arrives as a double-click instead of a second left-down, and it would be
    // lost without this binding.
    Bind(wxEVT_LEFT_DCLICK, &owner_drawn_control::handle_left_down, this);
    Bind(wxEVT_LEFT_UP, &owner_drawn_control::handle_left_up, this);
    Bind(wxEVT_MOTION, &owner_drawn_control::handle_motion, this);
    Bind(wxEVT_ENTER_WINDOW, &owner_drawn_control::handle_enter, this);
    Bind(wxEVT_LEAVE_WINDOW, &owner_drawn_control::handle_leave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &owner_drawn_control::handle_capture_lost, this);
    Bind(wxEVT_KEY_DOWN, &owner_drawn_control::handle_key_down, this);
    Bind(wxEVT_KEY_UP, &owner_drawn_control::handle_key_up, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
        Refresh();
        e.Skip();
    });
    // Tabbing away while space is held cancels the press; no click follows.
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
        if (key_pressing_) {
            key_pressing_ = false;
            set_pushed(false);
        }
        e.Skip();
    });
    return true;
}

bool owner_drawn_control::Enable(bool enable) {
    if (!enable) {
        // A disabled control gets no more mouse input: end a press in progress.
        if (HasCapture()) ReleaseMouse();
        // pushed_ is cleared directly rather than through set_pushed, because Refresh below
        // repaints anyway.
        mouse_pressing_ = key_pressing_ = false;
        pushed_ = false;
    }
    const bool changed = wxControl::Enable(enable);
    Refresh();
    return changed;
}

void owner_drawn_control::on_click() {
    wxCommandEvent e(wxEVT_BUTTON, GetId());
    e.SetEventObject(this);
    ProcessWindowEvent(e);
}

wxSize owner_drawn_control::DoGetBestSize() const {
    // The best size is the size given in create(), so layout code keeps the rectangle the dialog
    // chose.
    return GetSize();
}

void owner_drawn_control::set_pushed(bool pushed) {
    // Key auto-repeat sends space down again and again; this early return keeps those repeats from
    // repainting. Update paints at once, so the press shows even while the event loop is busy.
    if (pushed_ == pushed) return;
    pushed_ = pushed;
    Refresh();
    Update();
}

void owner_drawn_control::handle_left_down(wxMouseEvent& e) {
    if (!IsEnabled()) return;
    if (takes_focus_) SetFocus();
    if (!tracks_press_) {
        e.Skip();
        return;
    }
    mouse_pressing_ = true;
    if (!HasCapture()) CaptureMouse();
    set_pushed(true);
}

void owner_drawn_control::handle_left_up(wxMouseEvent& e) {
    if (!mouse_pressing_) {
        e.Skip();
        return;
    }
    mouse_pressing_ = false;
    if (HasCapture()) ReleaseMouse();
    // The right and bottom edges are outside: for an 80x24 control, a release at (80, 5) gives no
    // click.
    const bool inside = wxRect(GetClientSize()).Contains(e.GetPosition());
    set_pushed(false);
    if (inside && IsEnabled()) on_click();
}

void owner_drawn_control::handle_motion(wxMouseEvent& e) {
    const bool inside = wxRect(GetClientSize()).Contains(e.GetPosition());
    if (hovered_ != inside) {
        hovered_ = inside;
        Refresh();
    }
    // While pressed, the face shows pushed only as long as the pointer is over it.
    if (mouse_pressing_) set_pushed(inside);
    if (inside) on_mouse_move({e.GetX(), e.GetY()});
    e.Skip();
}

void owner_drawn_control::handle_enter(wxMouseEvent& e) {
    hovered_ = true;
    if (mouse_pressing_) set_pushed(true);
    Refresh();
    e.Skip();
}

void owner_drawn_control::handle_leave(wxMouseEvent& e) {
    // While captured GTK still reports the pointer leaving; the press stays
    // alive but shows released until the pointer comes back.
    hovered_ = false;
    if (mouse_pressing_) set_pushed(false);
    Refresh();
    on_mouse_leave();
    e.Skip();
}

// The capture was taken away, so the press is dropped with no click.
void owner_drawn_control::handle_capture_lost(wxMouseCaptureLostEvent&) {
    mouse_pressing_ = false;
    set_pushed(false);
}

void owner_drawn_control::handle_key_down(wxKeyEvent& e) {
    if (tracks_press_ && e.GetKeyCode() == WXK_SPACE && IsEnabled()) {
        key_pressing_ = true;
        set_pushed(true);
        return;
    }
    e.Skip();
}

void owner_drawn_control::handle_key_up(wxKeyEvent& e) {
    if (key_pressing_ && e.GetKeyCode() == WXK_SPACE) {
        key_pressing_ = false;
        set_pushed(false);
        if (IsEnabled()) on_click();
        return;
    }
    e.Skip();
}

}  // namespace platform::wx
