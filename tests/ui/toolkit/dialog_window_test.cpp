// The template dialog of the window layer, as the toolkit's dialogs use it:
// which command Enter and Esc give, ending during initialisation, window
// timers by id.
#include <gtest/gtest.h>

#include "platform/wx/dialog_window.h"
#include "platform/wx/window_ops.h"
#include "tests/ui/toolkit/toolkit_test_support.h"

namespace pw = platform::wx;
using pw::control_kind;

namespace {

// A 120x40 template holding one edit (1698) and a Go button whose style each case chooses. The
// dialog records every command id and every timer id it receives, and it runs an optional hook
// during initialisation.
class probe_dialog : public pw::dialog_window {
public:
    // A go_style of bs_defpushbutton makes Go the default button; 0 leaves the dialog without one.
    explicit probe_dialog(std::uint32_t go_style)
        : dialog_window({902,
                         120,
                         40,
                         L"probe",
                         pw::ws::caption | pw::ws::sysmenu,
                         0,
                         {{1698, control_kind::edit, L"", 0, 60, 10, 50, 14},
                          {go_id, control_kind::push_button, L"Go", go_style, 10, 10, 40, 14}}}) {}
    static constexpr int go_id = 1044;

    // Called from on_init_dialog, so a test can disable items or end the dialog before it shows.
    std::function<void(probe_dialog&)> init;
    std::vector<int> commands;
    std::vector<int> timer_hits;

protected:
    bool on_init_dialog() override {
        if (init) init(*this);
        return true;
    }
    // Each id is recorded before it is handled, so the list also holds ids that the base class
    // then acts on. Go ends the dialog with its own id. Everything else goes to the base, which is
    // what ends the run with 1 and 2 in the Enter and Esc cases.
    void on_command(int id, pw::notify code) override {
        commands.push_back(id);
        if (id == go_id) return end_dialog(id);
        dialog_window::on_command(id, code);
    }
    void on_timer(int id) override { timer_hits.push_back(id); }
};

// Puts the pointer at (3,3) inside the window's client area, then presses the key.
void press_over(wxWindow* w, int key) {
    const pw::point p = pw::client_to_screen(w, {3, 3});
    toolkit_test::mouse_move_to(p.x, p.y);
    toolkit_test::key_press(key);
}

TEST(dialog_window, enter_and_esc_give_the_dialog_managers_commands) {
    REQUIRE_GUI();
    const struct {
        const char* how;
        std::uint32_t go_style;
        bool go_enabled;
        int key;
        std::vector<int> commands;  // before the run ends
        // -1 means the key must not end the run; the answering callback then ends it with -1
        // itself.
        int result;
    } cases[] = {
        {"Enter gives the default button's command", pw::cs::bs_defpushbutton, true, WXK_RETURN, {1044}, 1044},
        {"Enter without a default button gives OK", 0, true, WXK_RETURN, {1}, 1},
        {"Enter on a disabled default button does nothing", pw::cs::bs_defpushbutton, false, WXK_RETURN, {}, -1},
        {"Esc gives cancel", pw::cs::bs_defpushbutton, true, WXK_ESCAPE, {2}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        probe_dialog dlg(c.go_style);
        // Only the disabled-default case passes false here.
        dlg.init = [&](probe_dialog& d) { d.enable_item(probe_dialog::go_id, c.go_enabled); };
        const int result =
            toolkit_test::run_modal([&] { return dlg.do_modal(nullptr); },
                                    [&] {
                                        ASSERT_TRUE(toolkit_test::wait_shown(&dlg));
                                        // A key that should end the run is pressed again while the dialog
                                        // stays up: on a busy display the first press can come before the
                                        // dialog takes keys. A key that should do nothing is given half a
                                        // second to show that it does nothing.
                                        const bool ends = c.result != -1;
                                        // A key that should end the run gets up to five presses,
                                        // each followed by a wait of up to two seconds. A key that
                                        // should do nothing gets one press and half a second.
                                        for (int press = 0; press < (ends ? 5 : 1); ++press) {
                                            press_over(&dlg, c.key);
                                            if (toolkit_test::wait_for([&] { return !dlg.IsShown(); },
                                                                       std::chrono::milliseconds(ends ? 2000 : 500)))
                                                return;
                                        }
                                        // For a key that should do nothing this gives the expected
                                        // -1. For a key that should end the run, the -1 fails the
                                        // comparison with its result.
                                        dlg.end_dialog(-1);
                                    });
        EXPECT_EQ(result, c.result);
        // Compared whole: the disabled-default case must record no command at all, not even OK.
        EXPECT_EQ(dlg.commands, c.commands);
    }
}

// Calling end_dialog from the init hook makes do_modal return 7 at once: the modal loop never runs
// and the dialog never shows.
TEST(dialog_window, ending_during_initialisation_returns_without_showing) {
    REQUIRE_GUI();
    probe_dialog dlg(0);
    dlg.init = [](probe_dialog& d) { d.end_dialog(7); };
    bool ran_loop = false;
    const int result = toolkit_test::run_modal([&] { return dlg.do_modal(nullptr); }, [&] { ran_loop = true; });
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(ran_loop);
    EXPECT_FALSE(dlg.IsShown());
}

TEST(dialog_window, timers_repeat_restart_and_stop_by_id) {
    REQUIRE_GUI();
    probe_dialog dlg(0);
    // Timers need a created window; a modeless one leaves the test free to set and kill them.
    dlg.create_modeless(nullptr);
    dlg.set_timer(0, 20);
    dlg.set_timer(1, 60000);
    dlg.kill_timer(5);  // unknown: nothing happens
    // Timer 0 fires every 20 ms. Timer 1 waits 60 seconds, so in this stretch every hit comes from
    // id 0.
    ASSERT_TRUE(toolkit_test::wait_for([&] { return dlg.timer_hits.size() >= 3; }));
    dlg.kill_timer(0);
    const size_t hits = dlg.timer_hits.size();
    // Setting id 1 again replaces its 60000 ms period with 30 ms.
    dlg.set_timer(1, 30);  // restarts with the new period
    ASSERT_TRUE(toolkit_test::wait_for([&] { return dlg.timer_hits.size() >= hits + 2; }));
    dlg.kill_timer(1);
    // Allows 100 ms for a tick that may already be on its way, then requires 200 more ms with no
    // hit at all.
    toolkit_test::wait_for([] { return false; }, std::chrono::milliseconds(100));
    const size_t after_kill = dlg.timer_hits.size();
    toolkit_test::wait_for([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(dlg.timer_hits.size(), after_kill);
    // The first hits entries are all 0 and the rest are all 1. That means killing 0 stopped it and
    // timer 1 fired only after its restart.
    for (size_t i = 0; i < hits; ++i) EXPECT_EQ(dlg.timer_hits[i], 0);
    for (size_t i = hits; i < dlg.timer_hits.size(); ++i) EXPECT_EQ(dlg.timer_hits[i], 1);
}

}  // namespace
