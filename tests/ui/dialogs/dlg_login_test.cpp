// The login form under the X server, driven by real clicks and keys: its
// input checks and their message boxes, what it posts to the core, Enter
// from every control, the text limits, cancel and the help page.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/app_settings.h"
#include "platform/wx/window_ops.h"
#include "tests/ui/dialogs/dialogs_test_support.h"
#include "ui/dialogs/dlg_login.h"
#include "ui/toolkit/custom_message_box.h"
#include "ui/toolkit/db_check_box.h"
#include "ui/toolkit/db_static.h"

namespace pw = platform::wx;

namespace {

// One post_login call as the fake records it. The defaulted == compares all four fields, so a
// table row's expected value can be checked against a recorded call in one EXPECT_EQ. remember is
// an int here, as post_login takes it, while posted_account keeps a bool.
struct posted_login {
    std::string user, pwd, session_id;
    int remember;
    bool operator==(const posted_login&) const = default;
};
// One post_save_account call, with the same whole-value comparison as posted_login.
struct posted_account {
    std::string user, pwd;
    bool remember;
    bool operator==(const posted_account&) const = default;
};

// Stands in for the core: records what the dialog posts.
class recording_core : public login_core_link {
public:
    // What is_running reports. The cancel test sets it false to check that a quit is posted only
    // to a core that is running.
    bool running = true;
    // Each post appends in call order. Tests that loop over cases clear the vector they check at
    // the start of each case, because the fixture's core lives through the whole test.
    std::vector<posted_login> logins;
    std::vector<posted_account> accounts;
    std::vector<int> quits;

    bool is_running() override { return running; }
    void post_login(const std::string& user, const std::string& pwd, const std::string& session_id,
                    int remember) override {
        // Stored exactly as the dialog passed it, so any lower-casing seen in logins was done by
        // the dialog before posting.
        logins.push_back({user, pwd, session_id, remember});
    }
    void post_save_account(const std::string& user, const std::string& pwd, bool remember) override {
        accounts.push_back({user, pwd, remember});
    }
    void post_quit(int quit_type) override { quits.push_back(quit_type); }
};

// The message box the dialog showed: its title and message.
struct shown_box {
    std::wstring title, message;
};

// Watches for the login dialog's message box, notes what it says and
// answers it with its OK button.
class box_answerer {
public:
    // The predicate picks out CustomMessageBox windows. The action captures this, so whatever the
    // watch sees ends up in this object's seen_.
    box_answerer()
        : watch_([](wxWindow* w) { return dynamic_cast<CustomMessageBox*>(w) != nullptr; },
                 [this](wxWindow* w) {
                     auto* box = dynamic_cast<CustomMessageBox*>(w);
                     // If the box has no CDBStatic under message_id, the message is recorded as an
                     // empty string instead of failing.
                     auto* text = box->item_as<CDBStatic>(CustomMessageBox::message_id);
                     seen_ = shown_box{box->GetTitle().ToStdWstring(), text ? text->shown_text() : L""};
                     // Ending the modal box lets the click handler that opened it return, so the
                     // test's wait loop can go on.
                     box->end_dialog(pw::id_ok);
                 }) {}
    // Stays empty until a box has been answered. Each case makes a fresh answerer, so a box from
    // one case is never counted in the next.
    const std::optional<shown_box>& seen() const { return seen_; }

private:
    // Declared before watch_, so it is built before the watch can fire and destroyed after the
    // watch has gone.
    std::optional<shown_box> seen_;
    dialogs_test::window_watch watch_;
};

class login_dialog_test : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_GUI();
        ASSERT_TRUE(dialogs_test::load_shipped_resources());
        // Starts with empty user and password and remember 0. core_ is declared before dlg_, so it
        // is built before the dialog and destroyed after it.
        dlg_ = std::make_unique<CDlgLogin>(nullptr, core_, L"", L"", 0);
        ASSERT_TRUE(dlg_->Create());
        EXPECT_FALSE(dlg_->IsShown()) << "the login dialog is built hidden";
        show();
    }
    // dlg_ is null when SetUp stopped before it was made. The pointer is parked at (1, 1), away
    // from the (300, 200) spot where show() places the dialog, before the dialog is destroyed.
    void TearDown() override {
        if (!dlg_) return;
        toolkit_test::mouse_move_to(1, 1);
        dlg_.reset();
    }

    // Called again at the start of each looped case, because a posted login or a cancel hides the
    // dialog. wait_shown makes sure the window is mapped before real X clicks and keys are sent to
    // it.
    void show() {
        dlg_->Move(300, 200);
        dlg_->Show();
        ASSERT_TRUE(toolkit_test::wait_shown(dlg_.get()));
    }
    // Sets both edit texts directly and leaves the remember box as it is.
    void fill(const std::wstring& user, const std::wstring& pwd) {
        pw::set_window_text(dlg_->item(CDlgLogin::user_id), user);
        pw::set_window_text(dlg_->item(CDlgLogin::password_id), pwd);
    }
    std::wstring text_of(int id) const { return pw::window_text(dlg_->item(id)); }
    // True only if all five controls are enabled. The check-text test uses it to make sure neither
    // a failed check nor a posted login leaves the form disabled.
    bool controls_enabled() const {
        for (int id : {CDlgLogin::user_id, CDlgLogin::password_id, CDlgLogin::remember_id, pw::id_ok, pw::id_cancel})
            if (!dlg_->item(id)->IsEnabled()) return false;
        return true;
    }
    CDBCheckBox* remember_box() const { return dlg_->item_as<CDBCheckBox>(CDlgLogin::remember_id); }

    recording_core core_;
    std::unique_ptr<CDlgLogin> dlg_;
};

// Each row either names the message the "Login Error" box must show, with nothing posted, or gives
// the login that must be posted, with the dialog hidden. Example: "Teacher"/"PassWord" with the
// box ticked posts {"teacher", "PassWord", "", 1}.
TEST_F(login_dialog_test, ok_checks_the_texts_before_posting_the_login) {
    const struct {
        const char* name;
        std::wstring user, pwd;
        bool tick_remember;
        const wchar_t* box_message;  // null: no box, the login is posted
        posted_login posted;
    } cases[] = {
        {"no user name", L"", L"secret", false, CDlgLogin::missing_user, {}},
        {"no password", L"Teacher", L"", false, CDlgLogin::missing_password, {}},
        {"neither: the user name is asked first", L"", L"", false, CDlgLogin::missing_user, {}},
        {"user name lower-cased, password kept",
         L"Teacher",
         L"PassWord",
         true,
         nullptr,
         {"teacher", "PassWord", "", 1}},
        {"only A to Z change; other letters keep their bytes",
         L"\u00C4nna B\u00D6HM",
         L"x",
         false,
         nullptr,
         {"\xC3\x84nna b\xC3\x96hm", "x", "", 0}},
    };
    // All cases share one dialog. The logins are cleared and the dialog is shown again so that
    // each row starts from the same state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core_.logins.clear();
        show();
        fill(c.user, c.pwd);
        // The check state is read when OK is pressed: a ticked box gives remember 1 in the posted
        // login. Setting it from code posts no account, as the empty accounts check at the end
        // shows.
        remember_box()->set_check(c.tick_remember ? 1 : 0);
        // Made before the click so that its watch is already active when the box opens.
        box_answerer answer;
        dialogs_test::click(dlg_->item(pw::id_ok));
        // Waits for either outcome, a box answered or a login posted. The branches below then
        // check that the outcome was the one the row expects.
        ASSERT_TRUE(toolkit_test::wait_for([&] { return answer.seen() || !core_.logins.empty(); }));
        // A wait whose condition is never true, used here as a 50 ms event pump, so that whatever
        // the dialog does after the box closes or the login posts has run before the checks.
        toolkit_test::wait_for([] { return false; }, std::chrono::milliseconds(50));
        EXPECT_TRUE(controls_enabled());
        if (c.box_message) {
            ASSERT_TRUE(answer.seen());
            EXPECT_EQ(answer.seen()->title, L"Login Error");
            EXPECT_EQ(answer.seen()->message, c.box_message);
            EXPECT_TRUE(core_.logins.empty());
            EXPECT_TRUE(dlg_->IsShown()) << "the dialog stays open after a failed check";
        } else {
            EXPECT_FALSE(answer.seen());
            ASSERT_EQ(core_.logins.size(), 1u);
            EXPECT_EQ(core_.logins[0], c.posted);
            EXPECT_FALSE(dlg_->IsShown()) << "the dialog hides once the login is posted";
        }
    }
    // OK never posts a quit, whatever the texts are.
    EXPECT_TRUE(core_.quits.empty());
    EXPECT_TRUE(core_.accounts.empty());
}

// Enter is tried with the focus on each of six controls, including the forgot link and Cancel.
// Each time it posts the same login: "Teacher" lower-cased to "teacher", with remember 0 because
// the box is never ticked.
TEST_F(login_dialog_test, enter_on_any_control_tries_to_log_in) {
    for (int id : {CDlgLogin::user_id, CDlgLogin::password_id, CDlgLogin::remember_id, CDlgLogin::forgot_id, pw::id_ok,
                   pw::id_cancel}) {
        SCOPED_TRACE(id);
        core_.logins.clear();
        show();
        fill(L"Teacher", L"pw");
        // The key press goes through the X server to the focused control, so the focus has to be
        // confirmed first.
        ASSERT_TRUE(dialogs_test::focus(dlg_->item(id)));
        toolkit_test::key_press(WXK_RETURN);
        ASSERT_TRUE(toolkit_test::wait_for([&] { return !core_.logins.empty(); }));
        EXPECT_EQ(core_.logins[0], (posted_login{"teacher", "pw", "", 0}));
        EXPECT_FALSE(dlg_->IsShown());
    }
    EXPECT_TRUE(core_.quits.empty()) << "Enter on the Cancel button logs in; it does not cancel";
    EXPECT_TRUE(core_.accounts.empty()) << "Enter on the check box does not tick it";
}

// Types 7 characters past each limit (87 into the user name, 57 into the password) and expects
// exactly the first 80 or 50 to remain.
TEST_F(login_dialog_test, edits_take_at_most_80_and_50_characters) {
    const struct {
        int id;
        std::size_t limit;
    } cases[] = {{CDlgLogin::user_id, 80}, {CDlgLogin::password_id, 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(dialogs_test::focus(dlg_->item(c.id)));
        dialogs_test::type_text(std::string(c.limit + 7, 'k'));
        // The result of the wait is not checked. If the text never gets long enough, the EXPECT_EQ
        // below reports it.
        toolkit_test::wait_for([&] { return text_of(c.id).size() >= c.limit; });
        EXPECT_EQ(text_of(c.id), std::wstring(c.limit, L'k'));
    }
}

// Each click on the box posts the current texts with the new check state. The first click goes
// from unticked to ticked (true) with both edits empty. The second unticks (false) and passes
// "Teacher" unchanged, unlike the login, which lower-cases it.
TEST_F(login_dialog_test, ticking_remember_posts_the_account_as_typed) {
    CDBCheckBox* box = remember_box();
    dialogs_test::click(box);
    ASSERT_TRUE(toolkit_test::wait_for([&] { return core_.accounts.size() == 1; }));
    EXPECT_EQ(core_.accounts[0], (posted_account{"", "", true})) << "empty fields are posted too";

    fill(L"Teacher", L"Pw");
    dialogs_test::click(box);
    ASSERT_TRUE(toolkit_test::wait_for([&] { return core_.accounts.size() == 2; }));
    EXPECT_EQ(core_.accounts[1], (posted_account{"Teacher", "Pw", false})) << "not lower-cased here";
    EXPECT_TRUE(core_.logins.empty());
}

// Three ways to cancel are each run with the core running and stopped, six cases in all. Quit type
// 1 is posted only in the three running cases, and the dialog's result is id_cancel in all six.
TEST_F(login_dialog_test, cancel_hides_and_quits_through_a_running_core) {
    const struct {
        const char* how;
        std::function<void(CDlgLogin&)> cancel;
    } ways[] = {
        {"Cancel button", [](CDlgLogin& d) { dialogs_test::click(d.item(pw::id_cancel)); }},
        {"Esc key",
         [](CDlgLogin& d) {
             ASSERT_TRUE(dialogs_test::focus(d.item(CDlgLogin::user_id)));
             toolkit_test::key_press(WXK_ESCAPE);
         }},
        {"close box", [](CDlgLogin& d) { d.Close(); }},
    };
    for (bool running : {true, false}) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(w.how) + (running ? ", core running" : ", core stopped"));
            core_.running = running;
            core_.quits.clear();
            show();
            w.cancel(*dlg_);
            ASSERT_TRUE(toolkit_test::wait_for([&] { return !dlg_->IsShown(); }));
            EXPECT_EQ(core_.quits, running ? std::vector<int>{1} : std::vector<int>{});
            EXPECT_EQ(dlg_->result(), pw::id_cancel);
        }
    }
    // None of the six cancels posts a login.
    EXPECT_TRUE(core_.logins.empty());
}

TEST_F(login_dialog_test, forgot_password_opens_the_help_page_of_the_application_server) {
    // The application server is a global setting, so it is saved here and put back at the end for
    // the tests that follow.
    const std::string saved_host = get_app_server();
    set_app_server("app.example.test");
    std::vector<std::string> opened;
    // Replacing the opener means no browser is started: the address is only recorded.
    dlg_->set_url_opener([&](const std::string& url) { opened.push_back(url); });
    dialogs_test::click(dlg_->item(CDlgLogin::forgot_id));
    // The result is not checked here. The EXPECT_EQ that follows reports an address that never
    // came.
    toolkit_test::wait_for([&] { return !opened.empty(); });
    // The address is built from the host set above. The dialog stays open afterwards.
    EXPECT_EQ(opened, std::vector<std::string>{"http://app.example.test/web/components/content/help/index.vane"});
    EXPECT_TRUE(dlg_->IsShown());
    set_app_server(saved_host);
}

// set_credentials overwrites both texts and the check box. Passing nullptr for both strings clears
// the texts to empty.
TEST_F(login_dialog_test, a_later_request_refills_texts_and_check_box) {
    dlg_->set_credentials(L"Anna", L"s3cret", 1);
    EXPECT_EQ(text_of(CDlgLogin::user_id), L"Anna");
    EXPECT_EQ(text_of(CDlgLogin::password_id), L"s3cret");
    EXPECT_EQ(remember_box()->get_check(), 1);
    dlg_->set_credentials(nullptr, nullptr, 0);
    EXPECT_EQ(text_of(CDlgLogin::user_id), L"");
    EXPECT_EQ(text_of(CDlgLogin::password_id), L"");
    EXPECT_EQ(remember_box()->get_check(), 0);
}

// Runs without the fixture. The dialog is built on the stack with initial credentials and is never
// shown. Its texts and check box must already hold the values it was constructed with.
TEST(login_dialog, shows_the_credentials_it_was_made_with) {
    REQUIRE_GUI();
    ASSERT_TRUE(dialogs_test::load_shipped_resources());
    recording_core core;
    CDlgLogin dlg(nullptr, core, L"Teacher", L"pw", 1);
    ASSERT_TRUE(dlg.Create());
    // The window from the first Create is kept, and the second call returns false.
    EXPECT_FALSE(dlg.Create()) << "a second Create reuses the window";
    EXPECT_EQ(dlg.GetTitle(), L"Log In");
    EXPECT_EQ(pw::window_text(dlg.item(CDlgLogin::user_id)), L"Teacher");
    EXPECT_EQ(pw::window_text(dlg.item(CDlgLogin::password_id)), L"pw");
    EXPECT_EQ(dlg.item_as<CDBCheckBox>(CDlgLogin::remember_id)->get_check(), 1);
    EXPECT_EQ(CDlgLogin::help_url("h"), "http://h/web/components/content/help/index.vane");
}

}  // namespace
