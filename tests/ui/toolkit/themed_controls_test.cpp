// The themed controls in a real dialog under the X server: what the screen
// shows in each state, driven by real mouse input.
#include <gtest/gtest.h>

#include "platform/wx/dialog_window.h"
#include "platform/wx/window_ops.h"
#include "tests/ui/toolkit/toolkit_test_support.h"
#include "ui/toolkit/app_color.h"
#include "ui/toolkit/db_button.h"
#include "ui/toolkit/db_check_box.h"
#include "ui/toolkit/db_combo_box.h"
#include "ui/toolkit/db_edit.h"
#include "ui/toolkit/db_static.h"
#include "ui/toolkit/themed_dialog.h"

namespace pw = platform::wx;
namespace colors = toolkit_test::colors;
using pw::control_kind;

namespace {

// These ids match the template below and the ddx_control bindings.
constexpr int flat_id = 10, image_id = 11, edit_id = 12, combo_id = 13, check_id = 14, static_id = 15;

// A dialog holding one control of each themed kind, each bound through DDX to its wrapper. Every
// command it receives is recorded, and the dialog is painted as a themed dialog.
class controls_dialog : public pw::dialog_window {
public:
    controls_dialog()
        : dialog_window({901,
                         220,
                         160,
                         L"controls",
                         pw::ws::caption | pw::ws::sysmenu,
                         0,
                         {
                             {flat_id, control_kind::push_button, L"", 0, 10, 10, 60, 20},
                             {image_id, control_kind::push_button, L"", 0, 100, 10, 60, 20},
                             {edit_id, control_kind::edit, L"text", 0, 10, 40, 80, 14},
                             {combo_id, control_kind::combo_box, L"", 0, 100, 40, 80, 60},
                             {check_id, control_kind::check_box, L"Remember", 0, 10, 70, 80, 12},
                             {static_id, control_kind::static_text, L"", 0, 100, 70, 80, 12},
                         }}) {}

    CDBButton flat, image;
    CDBEdit edit;
    CDBComboBox combo;
    CDBCheckBox check;
    CDBStatic label;
    std::vector<std::pair<int, pw::notify>> commands;

    // Builds it, puts it at a known place and waits until it shows.
    bool open() {
        create_modeless(nullptr);
        // A known place puts every control well away from the corner where the tests leave the
        // pointer.
        Move(200, 150);
        Show();
        return toolkit_test::wait_shown(this);
    }

protected:
    void do_data_exchange() override {
        ddx_control(flat_id, flat);
        ddx_control(image_id, image);
        ddx_control(edit_id, edit);
        ddx_control(combo_id, combo);
        ddx_control(check_id, check);
        ddx_control(static_id, label);
    }
    // Commands are only recorded and never passed on, so no click ends the dialog.
    void on_command(int id, pw::notify code) override { commands.emplace_back(id, code); }
    void on_paint(pw::canvas& c) override { paint_themed_dialog(c); }
};

pw::point center_on_screen(const wxWindow* w) {
    const wxSize s = w->GetClientSize();
    return pw::client_to_screen(w, {s.x / 2, s.y / 2});
}

// Waits until the screen shows `expected` at the window's centre; returns
// what it shows then.
pw::colorref center_pixel_becomes(const wxWindow* w, pw::colorref expected) {
    // The wait's own result is ignored. The caller compares the last value seen, so a failure
    // prints the colour that was actually on the screen.
    pw::colorref seen = 0;
    toolkit_test::wait_for([&] {
        const pw::point p = center_on_screen(w);
        seen = pw::screen_pixel(p);
        return seen == expected;
    });
    return seen;
}

// The steps run in order, and each one builds on the pointer position and button state that the
// step before left behind.
TEST(themed_controls, flat_button_face_in_each_state) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    controls_dialog dlg;
    ASSERT_TRUE(dlg.open());
    const pw::point center = center_on_screen(&dlg.flat);
    // Sends the pointer to (5,5), off the dialog.
    const auto away = [] { toolkit_test::mouse_move_to(5, 5); };

    const struct {
        const char* state;
        std::function<void()> act;
        pw::colorref face;
    } steps[] = {
        {"at rest", away, colors::ctl_bk},
        {"hover", [&] { toolkit_test::mouse_move_to(center.x, center.y); }, colors::ctl_hover},
        {"pushed wins over hover", [] { toolkit_test::mouse_down(); }, colors::ctl_pushed},
        {"released over it", [] { toolkit_test::mouse_up(); }, colors::ctl_hover},
        {"disabled under the cursor", [&] { enable_and_redraw(&dlg.flat, false); }, colors::ctl_disable},
        {"disabled and pressed",
         [] {
             // Pressing and releasing over the disabled button leaves its face unchanged and sends
             // no command.
             toolkit_test::mouse_down();
             toolkit_test::mouse_up();
         },
         colors::ctl_disable},
        {"enabled again, cursor away",
         [&] {
             enable_and_redraw(&dlg.flat, true);
             away();
         },
         colors::ctl_bk},
        {"custom colour at rest",
         [&] {
             // The custom colour covers only the resting face: the hover step that follows still
             // shows the table's hover colour.
             dlg.flat.set_bk_color(pw::rgb(1, 100, 200));
             pw::redraw(&dlg.flat);
         },
         pw::rgb(1, 100, 200)},
        {"hover keeps the table colour", [&] { toolkit_test::mouse_move_to(center.x, center.y); }, colors::ctl_hover},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(center_pixel_becomes(&dlg.flat, s.face), s.face) << s.state;
    }
    // One click went through: the press released over the enabled button.
    ASSERT_EQ(dlg.commands.size(), 1u);
    // The one command is a click from the flat button.
    EXPECT_EQ(dlg.commands[0], std::make_pair(flat_id, pw::notify::clicked));
    away();
}

// The four keys are, in order, normal, hover, pressed and disabled. The button takes the image
// kind and the image's size only when the normal image loads.
TEST(themed_controls, image_button_takes_its_image_size_and_falls_back_to_the_normal_image) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    controls_dialog dlg;
    ASSERT_TRUE(dlg.open());
    const wxSize flat_size = dlg.image.GetSize();

    // The normal image does not load, so the button stays flat at its template size even though a
    // pressed image is given.
    dlg.image.set_images("img_missing", "img_blue", "", "");
    EXPECT_EQ(dlg.image.kind(), CDBButton::drawing_kind::flat);
    EXPECT_EQ(dlg.image.GetSize(), flat_size);

    // Normal red, no hover image, pressed blue.
    dlg.image.set_images("img_red", "", "img_blue", "");
    EXPECT_EQ(dlg.image.kind(), CDBButton::drawing_kind::image);
    EXPECT_EQ(dlg.image.GetSize(), wxSize(40, 30));

    const pw::point c = center_on_screen(&dlg.image);
    toolkit_test::mouse_move_to(5, 5);
    EXPECT_EQ(center_pixel_becomes(&dlg.image, pw::rgb(255, 0, 0)), pw::rgb(255, 0, 0)) << "at rest";
    toolkit_test::mouse_move_to(c.x, c.y);
    // Waits until the button knows it is hovered, so the next check really tests hover without a
    // hover image.
    ASSERT_TRUE(toolkit_test::wait_for([&] { return dlg.image.hovered(); }));
    EXPECT_EQ(center_pixel_becomes(&dlg.image, pw::rgb(255, 0, 0)), pw::rgb(255, 0, 0)) << "hover without image";
    toolkit_test::mouse_down();
    EXPECT_EQ(center_pixel_becomes(&dlg.image, pw::rgb(0, 0, 255)), pw::rgb(0, 0, 255)) << "pressed";
    toolkit_test::mouse_up();
    // Disabled without a disabled image: only the background shows.
    enable_and_redraw(&dlg.image, false);
    EXPECT_EQ(center_pixel_becomes(&dlg.image, colors::panel_bk), colors::panel_bk) << "disabled";
    toolkit_test::mouse_move_to(5, 5);
}

// Each state sets both the editable flag and the enabled flag, so no case depends on the one
// before it.
TEST(themed_controls, edit_colours_follow_its_state) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    controls_dialog dlg;
    ASSERT_TRUE(dlg.open());
    const struct {
        const char* state;
        bool enabled, editable;
        pw::colorref background, text;
    } cases[] = {
        {"editable", true, true, colors::edit_bk, colors::ft_black},
        {"read-only", true, false, colors::ctl_bk, colors::ft_black},
        {"disabled", false, true, colors::ctl_disable, colors::ft_disable},
        {"disabled read-only", false, false, colors::ctl_disable, colors::ft_disable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        dlg.edit.SetEditable(c.editable);
        dlg.edit.Enable(c.enabled);
        EXPECT_EQ(dlg.edit.background_color(), c.background);
        EXPECT_EQ(dlg.edit.text_color(), c.text);
        // What the screen shows near the field's right end, past the text.
        const wxSize s = dlg.edit.GetClientSize();
        pw::colorref seen = 0;
        toolkit_test::wait_for(
            [&] { return (seen = toolkit_test::pixel_of(&dlg.edit, s.x - 6, s.y / 2)) == c.background; });
        EXPECT_EQ(seen, c.background);
    }
}

TEST(themed_controls, combo_box_face_and_selection) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    controls_dialog dlg;
    ASSERT_TRUE(dlg.open());
    // add_string returns the index of the new item. Selecting index 5 of two items clears the
    // selection to -1 and empties the text.
    dlg.combo.reset_content();
    EXPECT_EQ(dlg.combo.add_string(L"Morning"), 0);
    EXPECT_EQ(dlg.combo.add_string(L"Afternoon"), 1);
    dlg.combo.set_cur_sel(1);
    EXPECT_EQ(pw::window_text(&dlg.combo), L"Afternoon");
    dlg.combo.set_cur_sel(5);
    EXPECT_EQ(dlg.combo.get_cur_sel(), -1);
    EXPECT_EQ(pw::window_text(&dlg.combo), L"");

    // The arrow keys choose like the user's pick from the list: the dialog
    // hears of each change; nothing is sent past the last item.
    dlg.combo.SetFocus();
    const pw::point over = pw::client_to_screen(&dlg.combo, {3, 3});
    toolkit_test::mouse_move_to(over.x, over.y);
    // From no selection, the first Down picks item 0 and the second picks item 1. The third has
    // nothing past the last item, which makes two notifications and leaves 1 selected.
    for (int i = 0; i < 3; ++i) toolkit_test::key_press(WXK_DOWN);
    ASSERT_TRUE(toolkit_test::wait_for([&] { return dlg.commands.size() >= 2; }));
    EXPECT_EQ(dlg.combo.get_cur_sel(), 1);
    EXPECT_EQ(dlg.commands, (std::vector<std::pair<int, pw::notify>>{{combo_id, pw::notify::selection_changed},
                                                                     {combo_id, pw::notify::selection_changed}}));

    // The arrow's middle shows the text colour: black, or grey when disabled.
    const wxSize s = dlg.combo.GetClientSize();
    const struct {
        bool enabled;
        int colour;
    } cases[] = {{true, app_color::db_font_black_color}, {false, app_color::db_font_disable_color}};
    for (const auto& c : cases) {
        enable_and_redraw(&dlg.combo, c.enabled);
        const pw::colorref expected = static_cast<pw::colorref>(c.colour);
        pw::colorref seen = 0;
        // The point 10 px left of the right edge and 9 px down is the arrow's middle.
        toolkit_test::wait_for([&] { return (seen = toolkit_test::pixel_of(&dlg.combo, s.x - 10, 9)) == expected; });
        EXPECT_EQ(seen, expected) << (c.enabled ? "enabled" : "disabled");
    }
}

// A click turns a checked box off and reports it as clicked. The label then shows ft, and
// ctl_disable once the box is disabled.
TEST(themed_controls, check_box_toggles_on_click_and_reports_it) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    controls_dialog dlg;
    ASSERT_TRUE(dlg.open());
    dlg.check.set_check(1);
    EXPECT_EQ(dlg.check.get_check(), 1);
    // Six pixels in from the left, at mid-height, lands on the box itself rather than on its
    // label.
    const pw::point box = pw::client_to_screen(&dlg.check, {6, dlg.check.GetClientSize().y / 2});
    toolkit_test::mouse_move_to(box.x, box.y);
    toolkit_test::mouse_click();
    ASSERT_TRUE(toolkit_test::wait_for([&] { return !dlg.commands.empty(); }));
    EXPECT_EQ(dlg.check.get_check(), 0);
    EXPECT_EQ(dlg.commands.back(), std::make_pair(check_id, pw::notify::clicked));
    EXPECT_EQ(dlg.check.label_color(), colors::ft);
    dlg.check.Enable(false);
    EXPECT_EQ(dlg.check.label_color(), colors::ctl_disable);
    toolkit_test::mouse_move_to(5, 5);
}

// A static starts with the panel background and ft text. Once set_text has given it its own text,
// later changes to the window text no longer show.
TEST(themed_controls, static_paints_its_background_and_own_text) {
    REQUIRE_GUI();
    toolkit_test::window_resources res;
    controls_dialog dlg;
    ASSERT_TRUE(dlg.open());
    EXPECT_EQ(dlg.label.bk_color(), colors::panel_bk);
    EXPECT_EQ(dlg.label.text_color(), colors::ft);
    dlg.label.set_bk_color(pw::rgb(10, 200, 30));
    EXPECT_EQ(center_pixel_becomes(&dlg.label, pw::rgb(10, 200, 30)), pw::rgb(10, 200, 30));
    // Before set_text, the static shows its window text.
    pw::set_window_text(&dlg.label, L"window text");
    EXPECT_EQ(dlg.label.shown_text(), L"window text");
    dlg.label.set_text(L"own text");
    pw::set_window_text(&dlg.label, L"changed window text");
    EXPECT_EQ(dlg.label.shown_text(), L"own text");
}

}  // namespace
