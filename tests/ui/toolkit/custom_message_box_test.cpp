// The message box run modally under the X server and answered with real
// clicks and keys; the core's request answered through it.
#include <gtest/gtest.h>
#include <wx/toplevel.h>

#include "core/base_value.h"
#include "platform/wx/window_ops.h"
#include "tests/ui/toolkit/toolkit_test_support.h"
#include "ui/toolkit/custom_message_box.h"

namespace pw = platform::wx;

namespace {

// Walks every top-level window and returns the first one that is a CustomMessageBox and is shown,
// or null when there is none; the core-request test relies on that null to prove that no box was
// left open.
CustomMessageBox* open_box() {
    for (wxWindow* w : wxTopLevelWindows)
        if (auto* box = dynamic_cast<CustomMessageBox*>(w); box && box->IsShown()) return box;
    return nullptr;
}

// Waits for the box, then answers it.
void answer(const std::function<void(CustomMessageBox&)>& act) {
    CustomMessageBox* box = nullptr;
    // Polls until a shown box exists; the assignment inside the lambda keeps the box found by the
    // successful poll. ASSERT_TRUE in a void function returns from answer only, so act is skipped
    // when the wait times out.
    ASSERT_TRUE(toolkit_test::wait_for([&] { return (box = open_box()) != nullptr; }));
    // Being listed and flagged shown is not enough to take input, so the box itself is waited on
    // before any click or key is sent.
    ASSERT_TRUE(toolkit_test::wait_shown(box));
    act(*box);
}

// Clicks the control with this id at its centre by moving the real pointer there, so the click
// goes through the X server as a user's would. For a client size of 80x26 the point is (40,13) in
// client coordinates, then converted to screen coordinates.
void click(CustomMessageBox& box, int id) {
    wxWindow* b = box.item(id);
    const wxSize s = b->GetClientSize();
    const pw::point p = pw::client_to_screen(b, {s.x / 2, s.y / 2});
    toolkit_test::mouse_move_to(p.x, p.y);
    toolkit_test::mouse_click();
}

void press(CustomMessageBox& box, int key) {
    // Keys go to the window under the pointer's focus: put it over the box.
    const pw::point p = pw::client_to_screen(&box, {4, 4});
    toolkit_test::mouse_move_to(p.x, p.y);
    toolkit_test::key_press(key);
}

// Each case builds a fresh box, runs it modally and answers it from the second callback. The
// expected values are what DoModal returns: 6 and 7 for the two buttons, 1 for Enter, and 2 for
// Esc and the close box.
TEST(custom_message_box, results_of_each_way_to_close_it) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    const struct {
        const char* how;
        // An empty second label gives the one-button box, as the "one button" cases use.
        const wchar_t* second_label;
        std::function<void(CustomMessageBox&)> act;
        int result;
    } cases[] = {
        {"first of two buttons", L"NO", [](auto& b) { click(b, CustomMessageBox::first_button_id); }, 6},
        {"second of two buttons", L"NO", [](auto& b) { click(b, CustomMessageBox::second_button_id); }, 7},
        {"the one button", L"", [](auto& b) { click(b, CustomMessageBox::first_button_id); }, 6},
        {"Enter", L"NO", [](auto& b) { press(b, WXK_RETURN); }, 1},
        {"Esc", L"NO", [](auto& b) { press(b, WXK_ESCAPE); }, 2},
        {"Esc on the one-button box", L"", [](auto& b) { press(b, WXK_ESCAPE); }, 2},
        {"close box", L"NO", [](auto& b) { b.Close(); }, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        CustomMessageBox box(nullptr, L"Synchronize Playlist Manually", L"Do you want to synchronize from server?",
                             L"YES", c.second_label);
        // The first callable runs the modal loop and its return value becomes result; the second
        // answers the box while that loop is up.
        const int result = toolkit_test::run_modal([&] { return box.DoModal(); }, [&] { answer(c.act); });
        EXPECT_EQ(result, c.result);
    }
    // Leaves the pointer near the screen's corner, away from where the boxes stood.
    toolkit_test::mouse_move_to(5, 5);
}

// The one button is 53 by 13 dialog units, centred across the client area and 10 pixels above its
// bottom. A short label and a long label show that its size does not follow the text.
TEST(custom_message_box, one_button_sits_centred_ten_pixels_above_the_bottom) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    for (const wchar_t* label : {L"OK", L"A much longer label than fits"}) {
        CustomMessageBox box(nullptr, L"Login Error", L"Missing username.\nPlease try again.", label, L"");
        toolkit_test::run_modal([&] { return box.DoModal(); },
                                [&] {
                                    answer([&](CustomMessageBox& b) {
                                        const pw::rect client = pw::client_rect(&b);
                                        const pw::rect button =
                                            pw::window_rect(b.item(CustomMessageBox::first_button_id));
                                        EXPECT_EQ(button.width(), pw::dlu_to_px_x(53));
                                        EXPECT_EQ(button.height(), pw::dlu_to_px_y(13));
                                        // Centred: for a client 300 wide and a button 80 wide,
                                        // left is (300 - 80) / 2 = 110.
                                        EXPECT_EQ(button.left, (client.width() - button.width()) / 2);
                                        EXPECT_EQ(button.bottom, client.height() - 10);
                                        // In the one-button box the second button and the
                                        // rich-text control are hidden.
                                        EXPECT_FALSE(b.item(CustomMessageBox::second_button_id)->IsShown());
                                        EXPECT_FALSE(b.item(CustomMessageBox::rich_text_id)->IsShown());
                                        EXPECT_EQ(pw::window_text(b.item(CustomMessageBox::first_button_id)), label);
                                        EXPECT_EQ(pw::window_text(&b), L"Login Error");
                                        // Ends the modal run so DoModal returns; this test does
                                        // not check the value.
                                        b.end_dialog(1);
                                    });
                                });
    }
}

// With two buttons, their left edges stay at 43 and 121 dialog units, and the second carries its
// own label.
TEST(custom_message_box, two_buttons_keep_their_places_and_labels) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    CustomMessageBox box(nullptr, L"Question", L"Go on?", L"YES", L"NO");
    toolkit_test::run_modal(
        [&] { return box.DoModal(); },
        [&] {
            answer([](CustomMessageBox& b) {
                EXPECT_EQ(pw::window_rect(b.item(CustomMessageBox::first_button_id)).left, pw::dlu_to_px_x(43));
                EXPECT_EQ(pw::window_rect(b.item(CustomMessageBox::second_button_id)).left, pw::dlu_to_px_x(121));
                EXPECT_EQ(pw::window_text(b.item(CustomMessageBox::second_button_id)), L"NO");
                EXPECT_TRUE(b.item(CustomMessageBox::second_button_id)->IsShown());
                b.end_dialog(1);
            });
        });
}

// show_message_box_request reads title, msg, btn_num and both labels from the request. After a
// two-button box it writes ret_code: 1 for the first button, 0 for the second and 0 for Esc. A
// one-button box writes nothing, and a request for three buttons shows no box.
TEST(custom_message_box, answers_the_cores_request) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    const struct {
        const char* how;
        int buttons;
        std::function<void()> act;  // null: no box may show
        bool writes_answer;
        int ret_code;
    } cases[] = {
        {"two buttons, first", 2, [] { answer([](auto& b) { click(b, CustomMessageBox::first_button_id); }); }, true,
         1},
        {"two buttons, second", 2, [] { answer([](auto& b) { click(b, CustomMessageBox::second_button_id); }); }, true,
         0},
        {"two buttons, Esc", 2, [] { answer([](auto& b) { press(b, WXK_ESCAPE); }); }, true, 0},
        {"one button", 1, [] { answer([](auto& b) { click(b, CustomMessageBox::first_button_id); }); }, false, 0},
        {"three buttons shows nothing", 3, nullptr, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // A fresh request for each case, so a ret_code written in one case can never be read in
        // the next.
        base_value request;
        request.write_string_value("title", "Title");
        request.write_string_value("msg", "Message");
        request.write_int_value("btn_num", c.buttons);
        request.write_string_value("btn1_label", "YES");
        request.write_string_value("btn2_label", "NO");
        toolkit_test::run_modal(
            [&] {
                show_message_box_request(nullptr, request);
                // The answer comes back through the request, not through a return value, so the
                // run returns 0.
                return 0;
            },
            [&] {
                // The answering callback runs only while a modal run is up, so in the three-button
                // case reaching it means that a box showed.
                if (c.act) {
                    c.act();
                } else {
                    ADD_FAILURE() << "a box showed";
                }
            });
        EXPECT_EQ(open_box(), nullptr);
        // Starts at -1 so that a value that was never written cannot pass for 0.
        int ret_code = -1;
        // read_int_value reports whether ret_code exists, so the one-button and three-button cases
        // must leave it out entirely.
        EXPECT_EQ(request.read_int_value("ret_code", ret_code), c.writes_answer);
        if (c.writes_answer) {
            EXPECT_EQ(ret_code, c.ret_code);
        }
    }
    toolkit_test::mouse_move_to(5, 5);
}

}  // namespace
