/*
 * Maps the program's window queries onto wxWindow. Text and geometry go through wx, and most of
 * these return an empty value or do nothing for a null window. Screen pixels and pointer moves go
 * past wx to a private X connection that is opened on first use. Without an X display, those calls
 * give black or do nothing.
 */
#include "platform/wx/window_ops.h"

#include <wx/display.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace platform::wx {

std::wstring window_text(const wxWindow* w) {
    if (!w) return {};
    // Edits are tested first, so their contents are returned rather than their label.
    if (auto* entry = dynamic_cast<const wxTextEntry*>(w)) return entry->GetValue().ToStdWstring();
    if (auto* top = dynamic_cast<const wxTopLevelWindow*>(w)) return top->GetTitle().ToStdWstring();
    return w->GetLabel().ToStdWstring();
}

void set_window_text(wxWindow* w, const std::wstring& text) {
    if (!w) return;
    if (auto* entry = dynamic_cast<wxTextEntry*>(w)) {
        // ChangeValue sets the text without sending a text-changed event.
        entry->ChangeValue(text);
    } else if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
        top->SetTitle(text);
    } else {
        w->SetLabel(text);
        w->Refresh();
    }
}

void redraw(wxWindow* w) {
    if (!w) return;
    w->Refresh(true);
    w->Update();
}

rect window_rect(const wxWindow* w) {
    if (!w) return {};
    const wxRect r = w->GetRect();
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void move_window(wxWindow* w, const rect& r, bool repaint) {
    if (!w) return;
    // With wxSIZE_ALLOW_MINUS_ONE, a coordinate of -1 is a real position and does not mean "keep
    // the current one".
    w->SetSize(r.left, r.top, r.width(), r.height(), wxSIZE_ALLOW_MINUS_ONE);
    if (repaint) w->Refresh();
}

rect client_rect(const wxWindow* w) {
    if (!w) return {};
    const wxSize s = w->GetClientSize();
    return {0, 0, s.x, s.y};
}

point client_to_screen(const wxWindow* w, point p) {
    const wxPoint s = w->ClientToScreen(wxPoint(p.x, p.y));
    return {s.x, s.y};
}

point cursor_pos() {
    const wxPoint p = wxGetMousePosition();
    return {p.x, p.y};
}

rect monitor_rect_at(point p) {
    int index = wxDisplay::GetFromPoint(wxPoint(p.x, p.y));
    // A point on no monitor falls back to display 0.
    if (index == wxNOT_FOUND) index = 0;
    const wxRect r = wxDisplay(static_cast<unsigned>(index)).GetGeometry();
    return {r.x, r.y, r.x + r.width, r.y + r.height};
}

namespace {

// A connection of our own to the X server, opened on first use.
Display* x_display() {
    struct display_closer {
        void operator()(Display* d) const { XCloseDisplay(d); }
    };
    // The static is initialised once: a failed open stays null for the whole process, and the
    // connection closes at exit.
    static std::unique_ptr<Display, display_closer> display(XOpenDisplay(nullptr));
    return display.get();
}

// Shifts the mask down to its lowest set bit. For example, pixel 0x123456 with mask 0xFF00 gives
// shift 8 and 0x1234 & 0xFF = 0x34.
unsigned channel(unsigned long pixel, unsigned long mask) {
    unsigned shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return static_cast<unsigned>((pixel >> shift) & mask);
}

}  // namespace

colorref screen_pixel(point p) {
    Display* display = x_display();
    if (!display) return 0;
    XImage* img = XGetImage(display, DefaultRootWindow(display), p.x, p.y, 1, 1, AllPlanes, ZPixmap);
    if (!img) return 0;
    const unsigned long v = XGetPixel(img, 0, 0);
    const colorref c = rgb(channel(v, img->red_mask), channel(v, img->green_mask), channel(v, img->blue_mask));
    XDestroyImage(img);
    return c;
}

void warp_pointer(point p) {
    Display* display = x_display();
    if (!display) return;
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, p.x, p.y);
    // The request is flushed now, because nothing else flushes this private connection.
    XFlush(display);
}

}  // namespace platform::wx
