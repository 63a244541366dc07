/*
 * Draws onto a wxDC through a canvas that holds the DC, its bounds and a current font: solid
 * fills, outlines built from fills, lines, polygons, text and scaled images. Text goes through
 * layout_text, which drops carriage returns, splits or word-wraps according to the dt flags, and
 * cuts lines with "..." to fit the rectangle. draw_text then places those lines one DC character
 * height apart, clipped to the rectangle. buffered_paint connects a window's paint event to a
 * double-buffered DC and hands the painter a canvas covering the client area.
 */
#include "platform/wx/canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/graphics.h>
#include <wx/settings.h>

#include "platform/wx/image.h"

namespace platform::wx {

// Only the three colour channels are carried, so the result is always opaque.
wxColour to_colour(colorref c) {
    return wxColour(red_of(c), green_of(c), blue_of(c));
}

colorref from_colour(const wxColour& c) {
    return rgb(c.Red(), c.Green(), c.Blue());
}

wxFont make_font(int cell_height, bool bold) {
    // wxGTK takes a font's pixel size as its line height (the text extent of
    // one line), which is the cell height the layouts ask for: 13 gives the
    // 8 px digits of the dialog font, 18 the 10 px digits of the heading.
    wxFont font(wxFontInfo(wxSize(0, std::max(1, cell_height))).Family(wxFONTFAMILY_SWISS));
    font.SetWeight(bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    return font;
}

wxFont dialog_font() {
    return make_font(13, false);
}

// Each canvas starts with the dialog font and a transparent text background, so text never paints
// a box behind itself.
canvas::canvas(wxDC& dc, rect bounds) : dc_(dc), bounds_(bounds), font_(dialog_font()) {
    dc_.SetFont(font_);
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void canvas::fill(const rect& r, colorref colour) {
    // Right and bottom are exclusive, so an empty or inverted rectangle draws nothing.
    if (r.width() <= 0 || r.height() <= 0) return;
    dc_.SetPen(*wxTRANSPARENT_PEN);
    dc_.SetBrush(wxBrush(to_colour(colour)));
    dc_.DrawRectangle(r.left, r.top, r.width(), r.height());
}

void canvas::rectangle(const rect& r, std::optional<colorref> pen, std::optional<colorref> brush) {
    if (r.width() <= 0 || r.height() <= 0) return;
    // The fill comes first so the outline lies on top of it.
    if (brush) fill(r, *brush);
    if (!pen) return;
    // The outline as four 1-pixel fills: exact on every DC, whatever the
    // backend does with half-pixel pen positions.
    const colorref c = *pen;
    // For {0,0,10,5} the rows are y 0 and y 4 and the columns x 0 and x 9, all inside the
    // rectangle.
    fill({r.left, r.top, r.right, r.top + 1}, c);
    fill({r.left, r.bottom - 1, r.right, r.bottom}, c);
    fill({r.left, r.top, r.left + 1, r.bottom}, c);
    fill({r.right - 1, r.top, r.right, r.bottom}, c);
}

void canvas::polyline(std::span<const point> points, colorref pen) {
    // A line needs at least two points; a polygon needs three.
    if (points.size() < 2) return;
    std::vector<wxPoint> pts;
    pts.reserve(points.size());
    for (const auto& p : points) pts.emplace_back(p.x, p.y);
    dc_.SetPen(wxPen(to_colour(pen), 1));
    dc_.SetBrush(*wxTRANSPARENT_BRUSH);
    dc_.DrawLines(static_cast<int>(pts.size()), pts.data());
}

void canvas::polygon(std::span<const point> points, colorref colour) {
    if (points.size() < 3) return;
    std::vector<wxPoint> pts;
    pts.reserve(points.size());
    for (const auto& p : points) pts.emplace_back(p.x, p.y);
    // The pen has the fill colour, so edge pixels match the inside.
    dc_.SetPen(wxPen(to_colour(colour), 1));
    dc_.SetBrush(wxBrush(to_colour(colour)));
    dc_.DrawPolygon(static_cast<int>(pts.size()), pts.data());
}

void canvas::set_font(const wxFont& font) {
    font_ = font;
    dc_.SetFont(font_);
}

point canvas::text_extent(const std::wstring& text) {
    // The font is applied again because other drawing on the same DC may have changed it.
    dc_.SetFont(font_);
    wxCoord w = 0, h = 0;
    dc_.GetTextExtent(wxString(text), &w, &h);
    // Empty text can measure 0 high; the character height keeps one line's height instead.
    if (h == 0) h = dc_.GetCharHeight();
    return {w, h};
}

namespace {

int width_of(wxDC& dc, const std::wstring& s) {
    if (s.empty()) return 0;
    wxCoord w = 0, h = 0;
    dc.GetTextExtent(wxString(s), &w, &h);
    return w;
}

const std::wstring ellipsis = L"...";

// The longest start of `s` that fits `width` together with "...".
std::wstring cut_with_ellipsis(wxDC& dc, const std::wstring& s, int width) {
    // widths[i] is the width of the first i+1 characters. With width 50, dots 9 and widths
    // {10,20,30,40,50}, keep stops at 4, since 40+9 fits and 50+9 does not. When the dots alone
    // are wider than the limit, only "..." is returned.
    const int dots = width_of(dc, ellipsis);
    wxArrayInt widths;
    const wxString ws(s);
    if (!ws.empty()) dc.GetPartialTextExtents(ws, widths);
    size_t keep = 0;
    while (keep < s.size() && keep < widths.size() && widths[keep] + dots <= width) ++keep;
    std::wstring out = s.substr(0, keep);
    while (!out.empty() && out.back() == L' ') out.pop_back();
    return out + ellipsis;
}

std::wstring fit_line(wxDC& dc, const std::wstring& s, int width) {
    return width_of(dc, s) <= width ? s : cut_with_ellipsis(dc, s, width);
}

// The result always has at least one line: "a\n" gives {"a", ""}.
std::vector<std::wstring> split_lines(const std::wstring& text) {
    std::vector<std::wstring> lines(1);
    for (wchar_t ch : text) {
        if (ch == L'\n')
            lines.emplace_back();
        else
            lines.back() += ch;
    }
    return lines;
}

// Greedy word wrap of each paragraph to `width`. A word wider than the line
// stands on a line of its own; with `break_words` (edit-control wrapping) it
// is split between characters instead.
std::vector<std::wstring> wrap(wxDC& dc, const std::wstring& text, int width, bool break_words) {
    std::vector<std::wstring> out;
    for (const auto& para : split_lines(text)) {
        std::vector<std::wstring> words(1);
        for (wchar_t ch : para) {
            if (ch == L' ')
                words.emplace_back();
            else
                words.back() += ch;
        }
        std::wstring line;
        bool line_started = false;
        for (const auto& word : words) {
            std::wstring candidate = line_started ? line + L" " + word : word;
            // The first word is always taken, fitting or not, which is how a too-wide word ends up
            // alone on its line.
            if (!line_started || width_of(dc, candidate) <= width) {
                line = std::move(candidate);
                line_started = true;
            } else {
                out.push_back(line);
                line = word;
            }
            // Cuts the longest prefix that fits, but always at least one character, and repeats
            // until the rest fits or is a single character.
            while (break_words && line.size() > 1 && width_of(dc, line) > width) {
                size_t n = line.size() - 1;
                while (n > 1 && width_of(dc, line.substr(0, n)) > width) --n;
                out.push_back(line.substr(0, n));
                line = line.substr(n);
            }
        }
        // Each paragraph ends with its line in progress, so an empty paragraph still yields one
        // empty line.
        out.push_back(line);
    }
    return out;
}

}  // namespace

std::vector<std::wstring> canvas::layout_text(const std::wstring& text_in, const rect& r, unsigned flags) {
    dc_.SetFont(font_);
    std::wstring text;
    text.reserve(text_in.size());
    // Dropping carriage returns makes CRLF text split on the line feed alone.
    for (wchar_t ch : text_in)
        if (ch != L'\r') text += ch;

    // The minimum of 1 keeps the division by line_h below safe.
    const int line_h = std::max(1, static_cast<int>(dc_.GetCharHeight()));
    const bool single = (flags & dt::singleline) != 0;
    std::vector<std::wstring> lines;
    if (single) {
        std::replace(text.begin(), text.end(), L'\n', L' ');
        lines.push_back(text);
    } else if (flags & dt::wordbreak) {
        lines = wrap(dc_, text, r.width(), (flags & dt::editcontrol) != 0);
    } else {
        lines = split_lines(text);
    }
    // calcrect measures the full text, so it is never cut.
    if ((flags & dt::end_ellipsis) && !(flags & dt::calcrect)) {
        if (single || lines.size() == 1) {
            lines.back() = fit_line(dc_, lines.back(), r.width());
        } else {
            // The text ends at the last line that shows whole; that line carries
            // the ellipsis when text follows it.
            const size_t visible = static_cast<size_t>(std::max(1, r.height() / line_h));
            if (lines.size() > visible) {
                lines.resize(visible);
                // The ellipsis is added even when this line fits, because text follows it.
                lines.back() = cut_with_ellipsis(dc_, lines.back(), r.width());
            } else {
                lines.back() = fit_line(dc_, lines.back(), r.width());
            }
        }
    }
    return lines;
}

rect canvas::draw_text(const std::wstring& text, const rect& r, unsigned flags, colorref colour) {
    const std::vector<std::wstring> lines = layout_text(text, r, flags);
    const int line_h = std::max(1, static_cast<int>(dc_.GetCharHeight()));
    const bool single = (flags & dt::singleline) != 0;
    // Returns a box from the widest line and the line count, without drawing anything.
    if (flags & dt::calcrect) {
        int w = 0;
        for (const auto& l : lines) w = std::max(w, width_of(dc_, l));
        return {r.left, r.top, r.left + w, r.top + line_h * static_cast<int>(lines.size())};
    }

    int y = r.top;
    const int total_h = line_h * static_cast<int>(lines.size());
    // Vertical alignment applies to single-line text only. With height 30 and line_h 13, y is top
    // + 8.
    if (single && (flags & dt::vcenter))
        y = r.top + (r.height() - line_h) / 2;
    else if (single && (flags & dt::bottom))
        y = r.bottom - line_h;

    dc_.SetTextForeground(to_colour(colour));
    dc_.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    int widest = 0;
    {
        // The clipper is scoped so clipping ends before return; negative sizes are clamped to 0.
        wxDCClipper clip(dc_, wxRect(r.left, r.top, std::max(0, r.width()), std::max(0, r.height())));
        int line_y = y;
        for (const auto& l : lines) {
            const int w = width_of(dc_, l);
            widest = std::max(widest, w);
            int x = r.left;
            // Centering halves in integers: width 100 and w 41 give x = left + 29.
            if (flags & dt::right)
                x = r.right - w;
            else if (flags & dt::center)
                x = r.left + (r.width() - w) / 2;
            // Empty lines are not drawn but still advance y.
            if (!l.empty()) dc_.DrawText(wxString(l), x, line_y);
            line_y += line_h;
        }
    }
    // The returned box starts at r.left even for right or centered text.
    return {r.left, y, r.left + widest, y + total_h};
}

void canvas::draw_image(const image& img, const rect& dest) {
    if (dest.width() <= 0 || dest.height() <= 0 || !img.pixels().IsOk()) return;
    // On GTK 3 every DC paints through a cairo graphics context; draw through
    // it so the DC's origin and clipping apply, with smoothing on.
    wxGraphicsContext* gc = dc_.GetGraphicsContext();
    std::unique_ptr<wxGraphicsContext> own;
    if (!gc) {
        // When the DC has no context, one is made for this call and destroyed on return.
        own.reset(wxGraphicsContext::CreateFromUnknownDC(dc_));
        gc = own.get();
    }
    if (!gc) return;
    // The previous modes are restored so later drawing through the DC's shared context is
    // unaffected.
    const auto old_aa = gc->GetAntialiasMode();
    const auto old_iq = gc->GetInterpolationQuality();
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetInterpolationQuality(wxINTERPOLATION_BEST);
    const wxGraphicsBitmap bmp = gc->CreateBitmapFromImage(img.pixels());
    // The image is stretched to dest, so its aspect ratio is not kept.
    gc->DrawBitmap(bmp, dest.left, dest.top, dest.width(), dest.height());
    gc->SetInterpolationQuality(old_iq);
    gc->SetAntialiasMode(old_aa);
}

void buffered_paint(wxWindow* window, std::function<void(canvas&)> painter) {
    // Together with the empty erase handler, the background is never cleared before a paint, so
    // the painter must cover the whole client area.
    window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    window->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    // Every paint makes a new canvas, which starts again with the dialog font.
    window->Bind(wxEVT_PAINT, [window, painter = std::move(painter)](wxPaintEvent&) {
        wxAutoBufferedPaintDC dc(window);
        const wxSize s = window->GetClientSize();
        canvas c(dc, {0, 0, s.x, s.y});
        painter(c);
    });
}

}  // namespace platform::wx
