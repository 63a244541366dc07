/*
 * Runs the login form: stored texts go into the edits when the window is built or refilled, and OK
 * or Enter runs try_login. try_login reads the edits back, stops with a message box if a text is
 * missing, and otherwise posts the login to the core and hides the form. The check box posts the
 * account to be saved, the help button opens a page for the app server host, and cancel asks a
 * running core to quit.
 */
#include "ui/dialogs/dlg_login.h"

#include <cstdio>

#include "core/app_settings.h"
#include "platform/sys/shell_open.h"
#include "platform/wx/window_ops.h"
#include "tools/string_tool.h"
#include "ui/toolkit/custom_message_box.h"
#include "ui/toolkit/resource_table.h"
#include "ui/toolkit/themed_dialog.h"

namespace pw = platform::wx;

namespace {

using pw::control_kind;
namespace ws = pw::ws;
namespace cs = pw::cs;

const pw::dialog_template& login_template() {
    static const pw::dialog_template t{
        CDlgLogin::template_id,
        166,
        101,
        L"Log In",
        ws::ds_modalframe | ws::popup | ws::caption | ws::sysmenu,
        0,
        {
            {CDlgLogin::user_id, control_kind::edit, L"", cs::es_autohscroll | cs::es_multiline | ws::tabstop, 54, 8,
             100, 14},
            {CDlgLogin::password_id, control_kind::edit, L"", cs::es_autohscroll | cs::es_password | ws::tabstop, 54,
             24, 100, 14},
            {CDlgLogin::user_label_id, control_kind::static_text, L"Username:", 0, 8, 11, 40, 8},
            {CDlgLogin::password_label_id, control_kind::static_text, L"Password:", 0, 8, 27, 40, 8},
            {CDlgLogin::forgot_id, control_kind::push_button, L"Forgot Password", ws::tabstop, 34, 43, 97, 13},
            {CDlgLogin::remember_label_id, control_kind::static_text, L"Remember Me:", 0, 50, 63, 49, 8},
            {CDlgLogin::remember_id, control_kind::check_box, L"", cs::bs_autocheckbox | ws::tabstop, 102, 61, 12, 12},
            {pw::id_ok, control_kind::push_button, L"OK", ws::tabstop, 24, 78, 50, 14},
            {pw::id_cancel, control_kind::push_button, L"CANCEL", ws::tabstop, 92, 78, 50, 14},
        }};
    return t;
}

// The buffers hold at most buffer_chars - 1 characters, as the dialog's
// fixed-size text buffers do; longer texts are cut.
std::wstring cut_to_buffer(std::wstring text) {
    // With buffer_chars 512 the limit is 511: a 600-character text keeps only its first 511
    // characters, while shorter ones pass unchanged.
    if (text.size() > CDlgLogin::buffer_chars - 1) text.resize(CDlgLogin::buffer_chars - 1);
    return text;
}

std::wstring from_nullable(const wchar_t* text) {
    // Null becomes an empty text, which try_login then reports as missing.
    return cut_to_buffer(text ? std::wstring(text) : std::wstring());
}

// Only the letters A to Z change, whatever the locale, so a UTF-8 sequence
// is never altered byte by byte.
std::string lower_ascii(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

}  // namespace

// The texts are cut at once, so the buffers keep the 511-character rule from the start.
CDlgLogin::CDlgLogin(wxWindow* parent, login_core_link& core, const wchar_t* user, const wchar_t* password,
                     int remember)
    : dialog_window(login_template()),
      parent_(parent),
      core_(core),
      open_url_(open_url_in_browser),
      user_buffer_(from_nullable(user)),
      password_buffer_(from_nullable(password)),
      remember_(remember) {}

void CDlgLogin::do_data_exchange() {
    ddx_control(user_id, user_);
    ddx_control(password_id, password_);
    ddx_control(user_label_id, user_label_);
    ddx_control(password_label_id, password_label_);
    ddx_control(forgot_id, forgot_);
    ddx_control(remember_label_id, remember_label_);
    ddx_control(remember_id, remember_box_);
    ddx_control(pw::id_ok, ok_);
    ddx_control(pw::id_cancel, cancel_);
}

// The stored texts and remember state are copied in last, so values given by set_credentials
// before the window existed still show.
bool CDlgLogin::on_init_dialog() {
    const pw::colorref panel = resource_table::get_instance().get_color(color_key::panel_bk);
    user_label_.set_bk_color(panel);
    password_label_.set_bk_color(panel);
    remember_label_.set_bk_color(panel);
    user_.set_limit_text(user_limit);
    password_.set_limit_text(password_limit);
    enable_controls(true);
    pw::set_window_text(&user_, user_buffer_);
    pw::set_window_text(&password_, password_buffer_);
    remember_box_.set_check(remember_);
    return true;
}

// On a built dialog the new values replace what the edits and check box show, dropping anything
// typed.
void CDlgLogin::set_credentials(const wchar_t* user, const wchar_t* password, int remember) {
    user_buffer_ = from_nullable(user);
    password_buffer_ = from_nullable(password);
    remember_ = remember;
    if (!is_built()) return;  // on_init_dialog puts them in
    pw::set_window_text(&user_, user_buffer_);
    pw::set_window_text(&password_, password_buffer_);
    remember_box_.set_check(remember_);
}

// The forgot-password button is left out, so it stays usable whatever the state.
void CDlgLogin::enable_controls(bool enable) {
    enable_and_redraw(&remember_box_, enable);
    user_.Enable(enable);
    password_.Enable(enable);
    ok_.Enable(enable);
    cancel_.Enable(enable);
}

// The edits are read again on each action, so what was typed since the last refill is what gets
// posted.
void CDlgLogin::read_buffers() {
    user_buffer_ = cut_to_buffer(pw::window_text(&user_));
    password_buffer_ = cut_to_buffer(pw::window_text(&password_));
}

void CDlgLogin::try_login() {
    // The controls stay disabled until the message box is dismissed or the login is posted.
    enable_controls(false);
    read_buffers();
    // When both texts are empty, only the missing-user message shows.
    const wchar_t* missing = user_buffer_.empty()       ? missing_user
                             : password_buffer_.empty() ? missing_password
                                                        : nullptr;
    if (missing) {
        CustomMessageBox box(this, error_title, missing, error_button, L"");
        box.DoModal();
        enable_controls(true);
        return;
    }
    // Only the user name is lower-cased: "Alice" is posted as "alice", while the password keeps
    // its case.
    const std::string user = lower_ascii(string_tool::ws2s(user_buffer_));
    const std::string password = string_tool::ws2s(password_buffer_);
    // The remember flag is the check box's current state, not the value stored by the constructor.
    core_.post_login(user, password, "", remember_box_.get_check());
    // Hidden, not ended, so the same dialog can be refilled and shown for a later login.
    Hide();
    enable_controls(true);
}

// Posts the texts as they stand, even empty ones, on every click; any nonzero check state becomes
// true.
void CDlgLogin::save_remember() {
    read_buffers();
    core_.post_save_account(string_tool::ws2s(user_buffer_), string_tool::ws2s(password_buffer_),
                            remember_box_.get_check() != 0);
}

// The quit is posted only while the core runs; the dialog ends either way.
void CDlgLogin::on_cancel() {
    if (core_.is_running()) core_.post_quit(1);
    end_dialog(pw::id_cancel);
}

void CDlgLogin::on_command(int id, pw::notify code) {
    if (id == remember_id && code == pw::notify::clicked) return save_remember();
    if (id == forgot_id && code == pw::notify::clicked) return open_help_page();
    dialog_window::on_command(id, code);
}

// Enter tries to log in whichever control has the focus, and goes no further.
bool CDlgLogin::on_key_down(int key) {
    // Other keys return false, so the default handling still runs.
    if (key != WXK_RETURN && key != WXK_NUMPAD_ENTER) return false;
    try_login();
    return true;
}

void CDlgLogin::on_paint(pw::canvas& c) {
    paint_themed_dialog(c);
}

std::string CDlgLogin::help_url(const std::string& host) {
    char url[1024] = {};
    // The host replaces the single %s of help_url_format; snprintf cuts any result longer than
    // 1023 characters.
    std::snprintf(url, sizeof url, help_url_format, host.c_str());
    return url;
}

void CDlgLogin::open_help_page() {
    // An empty opener makes the button do nothing; the host is read again at each click.
    if (open_url_) open_url_(help_url(get_app_server()));
}

void open_url_in_browser(const std::string& url) {
    platform::shell_open(url);
}
