// The go-on-air chooser on screen: which playlist it offers first, when
// "Go On Air" can be pressed, and what name it hands back.
#include <gtest/gtest.h>

#include <json/reader.h>

#include "platform/wx/window_ops.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "ui/dialogs/dlg_go_on_air.h"
#include "ui/toolkit/db_combo_box.h"

namespace pw = platform::wx;

namespace {

// The parse result is ignored; text that fails to parse leaves v null, the same as the "no list at
// all" case.
Json::Value parse(const char* text) {
    Json::Value v;
    Json::Reader().parse(text, v);
    return v;
}

struct seen_state {
    std::vector<std::wstring> items;
    // -2 is a value no case expects, so if the drive lambda never ran, the selection check fails
    // instead of passing by accident.
    int selection = -2;
    bool go_enabled = true;
};

// This is read while the dialog is shown; get_cur_sel gives -1 when nothing is selected, as the
// cases below expect.
seen_state look(const DlgGoOnAir& d) {
    seen_state s;
    auto* box = d.item_as<CDBComboBox>(DlgGoOnAir::playlist_id);
    for (int i = 0; i < box->get_count(); ++i) s.items.push_back(box->get_lb_text(i));
    s.selection = box->get_cur_sel();
    s.go_enabled = d.item(pw::id_ok)->IsEnabled();
    return s;
}

class go_on_air_test : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GUI();
        ASSERT_TRUE(dialogs_test::load_shipped_resources());
    }
    // Runs the chooser once; `drive` acts while it shows. Returns its result.
    int run(const std::function<void()>& drive) {
        // Every run reuses the same dlg_, so state set by set_playlists and the name chosen before
        // carry over from run to run.
        return toolkit_test::run_modal([&] { return dlg_.DoModal(nullptr); },
                                       [&] {
                                           ASSERT_TRUE(toolkit_test::wait_shown(&dlg_));
                                           drive();
                                       });
    }
    void press(int key) {
        // Without the pointer inside the dialog, the X server would not route the key to it, since
        // there is no window manager.
        dialogs_test::pointer_into(&dlg_);
        toolkit_test::key_press(key);
    }
    DlgGoOnAir dlg_;
};

TEST_F(go_on_air_test, offers_the_last_hot_playlist_first) {
    // By these cases a playlist is hot only when hot is 1 or "1": in the last case the nameless
    // {"hot":1} at index 1 is selected, while Art with hot 2 is not; the non-object 7 is dropped
    // and a missing name becomes an empty item.
    const struct {
        const char* name;
        const char* playlists;
        std::vector<std::wstring> items;
        int selection;
    } cases[] = {
        {"no list at all", "null", {}, -1},
        {"empty list", "[]", {}, -1},
        {"none hot", R"([{"name":"Maths","hot":0},{"name":"Songs"}])", {L"Maths", L"Songs"}, -1},
        {"one hot", R"([{"name":"Maths","hot":0},{"name":"Songs","hot":1}])", {L"Maths", L"Songs"}, 1},
        {"two hot: the later one",
         R"([{"name":"A","hot":1},{"name":"B","hot":1},{"name":"C"}])",
         {L"A", L"B", L"C"},
         1},
        {"hot as text, as converted replies carry it", R"([{"name":"A"},{"name":"B","hot":"1"}])", {L"A", L"B"}, 1},
        {"UTF-8 names; elements without a name or not objects",
         R"([{"name":"M\u00fcsik"},{"hot":1},7,{"name":"Art","hot":2}])",
         {L"M\u00fcsik", L"", L"Art"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dlg_.set_playlists(parse(c.playlists));
        seen_state seen;
        const int result = run([&] {
            seen = look(dlg_);
            press(WXK_ESCAPE);
        });
        EXPECT_EQ(result, pw::id_cancel);
        EXPECT_EQ(seen.items, c.items);
        EXPECT_EQ(seen.selection, c.selection);
        // The OK button's enabled state must follow the selection: enabled exactly when the
        // selection is not -1.
        EXPECT_EQ(seen.go_enabled, c.selection != -1) << "Go On Air only with a playlist selected";
    }
}

TEST_F(go_on_air_test, enter_goes_on_air_with_the_selected_name) {
    dlg_.set_playlists(parse(R"([{"name":"Morning \u00e4","hot":1}])"));
    EXPECT_EQ(run([&] { press(WXK_RETURN); }), pw::id_ok);
    EXPECT_EQ(dlg_.get_selected_playlist(), "Morning \xC3\xA4");

    // A cancelled run keeps the name chosen before.
    EXPECT_EQ(run([&] { dialogs_test::click(dlg_.item(pw::id_cancel)); }), pw::id_cancel);
    EXPECT_EQ(dlg_.get_selected_playlist(), "Morning \xC3\xA4");
}

TEST_F(go_on_air_test, choosing_a_playlist_enables_go_on_air) {
    dlg_.set_playlists(parse(R"([{"name":"Maths"},{"name":"Songs"}])"));
    const int result = run([&] {
        EXPECT_FALSE(dlg_.item(pw::id_ok)->IsEnabled());
        // The dialog must still be shown afterwards, proving that Enter did not close it while OK
        // was disabled.
        press(WXK_RETURN);  // disabled default button: Enter does nothing
        EXPECT_TRUE(dlg_.IsShown());
        // With the focus on the combo box, Down moves the selection from -1 to index 0, "Maths".
        ASSERT_TRUE(dialogs_test::focus(dlg_.item(DlgGoOnAir::playlist_id)));
        toolkit_test::key_press(WXK_DOWN);
        // OK is enabled only after the selection-change event has been handled, so the check waits
        // for it.
        toolkit_test::wait_for([&] { return dlg_.item(pw::id_ok)->IsEnabled(); });
        EXPECT_TRUE(dlg_.item(pw::id_ok)->IsEnabled());
        dialogs_test::click(dlg_.item(pw::id_ok));
    });
    EXPECT_EQ(result, pw::id_ok);
    EXPECT_EQ(dlg_.get_selected_playlist(), "Maths");
}

}  // namespace
