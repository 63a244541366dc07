// Painting surface of the window code: fills, rectangles with pen and brush,
// lines and filled polygons, text laid out with the DrawText flags the
// program uses (dt::*), and images drawn anti-aliased and stretched.
// A canvas wraps a DC for one paint and owns nothing; UI thread only.
//
// Usage:
//   platform::wx::buffered_paint(this, [this](canvas& c) {   // in the ctor/create
//     c.fill(c.bounds(), panel_colour);
//     c.set_font(make_font(13, false));
//     c.draw_text(L"Hello", c.bounds(), dt::singleline | dt::vcenter | dt::center, text_colour);
//   });
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/window.h>

#include "platform/wx/win_types.h"

namespace platform::wx {

class image;

wxColour to_colour(colorref c);
colorref from_colour(const wxColour& c);

// A font whose cell height (ascent + descent, like a positive LOGFONT
// lfHeight) is about `cell_height` pixels. The program's texts use 13
// (the dialog font) and 17 (the big font).
wxFont make_font(int cell_height, bool bold);
// The dialog font every template dialog and its controls start with: the
// stand-in for "MS Shell Dlg" / "Microsoft Sans Serif" 8.
wxFont dialog_font();

class canvas {
public:
    // `bounds` is the area the painter owns, usually the client rectangle.
    canvas(wxDC& dc, rect bounds);
    canvas(const canvas&) = delete;
    canvas& operator=(const canvas&) = delete;

    const rect& bounds() const { return bounds_; }
    wxDC& dc() { return dc_; }

    void fill(const rect& r, colorref colour);
    // The outline lies on the rectangle's edge pixels (right and bottom are
    // exclusive); no pen or no brush leaves that part undrawn.
    void rectangle(const rect& r, std::optional<colorref> pen, std::optional<colorref> brush);
    // 1-pixel lines through the points, last point included.
    void polyline(std::span<const point> points, colorref pen);
    // A polygon filled and outlined in one colour.
    void polygon(std::span<const point> points, colorref colour);

    void set_font(const wxFont& font);
    const wxFont& font() const { return font_; }
    // Draws text in `r` with dt::* flags, transparent background, clipped to `r`.
    // Returns the rectangle the text takes; with dt::calcrect nothing is drawn
    // and the returned rectangle is the measured one (left/top kept).
    rect draw_text(const std::wstring& text, const rect& r, unsigned flags, colorref colour);
    // The lines draw_text would draw in `r` (wrapped, ellipsis applied; with
    // dt::calcrect no ellipsis), in the current font.
    std::vector<std::wstring> layout_text(const std::wstring& text, const rect& r, unsigned flags);
    // Width and height of the text on one line (GetTextExtentPoint32).
    point text_extent(const std::wstring& text);

    // The image stretched to `dest`, smoothed; transparent parts show what
    // lies below.
    void draw_image(const image& img, const rect& dest);

private:
    wxDC& dc_;
    rect bounds_;
    wxFont font_;
};

// Makes `window` paint through `painter` into an off-screen buffer copied to
// the screen in one go, with the background erase suppressed, so the window
// never flickers. The painter gets a canvas over the client rectangle.
void buffered_paint(wxWindow* window, std::function<void(canvas&)> painter);

}  // namespace platform::wx
