// Text laid out and drawn by the canvas with the DrawText flags the program
// uses: wrapping, alignment, ellipsis, explicit line breaks.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "platform/wx/canvas.h"
#include "tests/ui/toolkit/toolkit_test_support.h"

namespace pw = platform::wx;
namespace dt = platform::wx::dt;

namespace {

struct memory_canvas {
    wxBitmap bitmap{300, 200, 24};
    wxMemoryDC dc{bitmap};
    pw::canvas canvas{dc, {0, 0, 300, 200}};
    int line_height() { return canvas.text_extent(L"Ag").y; }
    int width(const std::wstring& s) { return canvas.text_extent(s).x; }
};

const std::wstring long_text =
    L"The quick brown fox jumps over the lazy dog while the teacher turns the next page of the lesson";

TEST(canvas_text, lays_out_lines_by_flags) {
    REQUIRE_GUI();
    memory_canvas m;
    const int lh = m.line_height();
    const pw::rect narrow{0, 0, 120, lh};
    const pw::rect box{0, 0, 120, lh * 3 + lh / 2};  // three whole lines fit

    const struct {
        const char* name;
        std::wstring text;
        pw::rect r;
        unsigned flags;
        size_t lines;
        bool ends_with_dots;
    } cases[] = {
        {"single line too narrow ends in an ellipsis", long_text, narrow,
         dt::singleline | dt::vcenter | dt::end_ellipsis, 1, true},
        {"single line that fits is kept whole", L"Hi", narrow, dt::singleline | dt::end_ellipsis, 1, false},
        {"single line ignores line feeds", L"a\r\nb", narrow, dt::singleline, 1, false},
        {"word break wraps within the width", long_text, {0, 0, 120, 1000}, dt::wordbreak, 0, false},
        {"word break with ellipsis ends at the last whole line", long_text, box,
         dt::wordbreak | dt::editcontrol | dt::end_ellipsis, 3, true},
        {"line feeds start new lines",
         L"TIP:If you recently cued \r\nyour playlist\r\nto play",
         {0, 0, 400, 400},
         dt::wordbreak,
         3,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = m.canvas.layout_text(c.text, c.r, c.flags);
        if (c.lines) {
            EXPECT_EQ(lines.size(), c.lines);
        } else {
            EXPECT_GT(lines.size(), 2u);
        }
        for (const auto& l : lines) EXPECT_LE(m.width(l), c.r.width()) << std::string(l.begin(), l.end());
        const std::wstring& last = lines.back();
        EXPECT_EQ(last.size() >= 3 && last.substr(last.size() - 3) == L"...", c.ends_with_dots);
    }
}

TEST(canvas_text, measures_like_calcrect) {
    REQUIRE_GUI();
    memory_canvas m;
    const int lh = m.line_height();
    const std::wstring two_lines = L"first line\nsecond, longer line";
    const pw::rect single = m.canvas.draw_text(long_text, {5, 6, 5, 6 + lh}, dt::calcrect | dt::singleline, 0);
    EXPECT_EQ(single, (pw::rect{5, 6, 5 + m.width(long_text), 6 + lh}));
    const pw::rect multi =
        m.canvas.draw_text(two_lines, {0, 0, m.width(two_lines), 0}, dt::calcrect | dt::wordbreak | dt::vcenter, 0);
    EXPECT_EQ(multi.height(), 2 * lh);
    EXPECT_EQ(multi.width(), m.width(L"second, longer line"));
}

TEST(canvas_text, right_aligned_wrapped_lines_end_at_the_right_edge) {
    REQUIRE_GUI();
    memory_canvas m;
    const pw::rect r{10, 10, 160, 190};
    m.canvas.fill({0, 0, 300, 200}, pw::rgb(255, 255, 255));
    const auto lines = m.canvas.layout_text(long_text, r, dt::wordbreak | dt::right);
    ASSERT_GT(lines.size(), 2u);
    m.canvas.draw_text(long_text, r, dt::wordbreak | dt::right, pw::rgb(0, 0, 0));
    const int lh = m.line_height();
    m.dc.SelectObject(wxNullBitmap);
    const wxImage img = m.bitmap.ConvertToImage();

    // The rightmost inked column of each text line lies just inside the
    // rectangle's right edge, never beyond it.
    for (size_t i = 0; i < lines.size(); ++i) {
        int rightmost = -1;
        for (int y = r.top + static_cast<int>(i) * lh; y < r.top + static_cast<int>(i + 1) * lh; ++y)
            for (int x = 0; x < 300; ++x)
                if (img.GetRed(x, y) < 128) rightmost = std::max(rightmost, x);
        EXPECT_LT(rightmost, r.right) << "line " << i;
        EXPECT_GE(rightmost, r.right - 4) << "line " << i;
    }
}

}  // namespace
