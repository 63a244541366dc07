// The login form: user name, password and remember-me for the service
// account. It checks that both texts are there, lower-cases the user name and
// posts the login to the core; remember-me posts the account to be saved;
// cancel quits the program through the core.
// Modeless; owned by the main window, which creates it on the first login
// request and refills it for later ones. UI thread only.
#pragma once
#include <functional>
#include <string>

#include "platform/wx/dialog_window.h"
#include "ui/dialogs/login_core_link.h"
#include "ui/toolkit/db_button.h"
#include "ui/toolkit/db_check_box.h"
#include "ui/toolkit/db_edit.h"
#include "ui/toolkit/db_static.h"

class CDlgLogin : public platform::wx::dialog_window {
public:
    static constexpr int template_id = 227;
    static constexpr int user_id = 1001;
    static constexpr int password_id = 1002;
    static constexpr int user_label_id = 1526;
    static constexpr int password_label_id = 1527;
    static constexpr int forgot_id = 1677;
    static constexpr int remember_label_id = 1528;
    static constexpr int remember_id = 1193;

    static constexpr int user_limit = 80;             // characters the user name edit takes
    static constexpr int password_limit = 50;         // characters the password edit takes
    static constexpr std::size_t buffer_chars = 512;  // texts are cut to buffer_chars - 1

    static constexpr const wchar_t* error_title = L"Login Error";
    static constexpr const wchar_t* missing_user = L"Missing username.\nPlease try again.";
    static constexpr const wchar_t* missing_password = L"Missing password.\nPlease try again.";
    static constexpr const wchar_t* error_button = L"OK";
    static constexpr const char* help_url_format = "http://%s/web/components/content/help/index.vane";

    // Opens a web page in the user's browser.
    using url_opener = std::function<void(const std::string& url)>;

    // `user` and `password` may be null (empty texts). `core` must outlive the dialog.
    CDlgLogin(wxWindow* parent, login_core_link& core, const wchar_t* user, const wchar_t* password, int remember);

    // Builds the dialog hidden (modeless, template 227).
    bool Create() { return create_modeless(parent_); }

    // Refills the texts and the remember check box of a dialog that exists.
    void set_credentials(const wchar_t* user, const wchar_t* password, int remember);
    // The OK action: checks the texts, then posts the login and hides the dialog.
    void try_login();
    // The remember check box action: posts the account to be saved.
    void save_remember();

    // Replaces how the help page is opened (the default is open_url_in_browser).
    void set_url_opener(url_opener opener) { open_url_ = std::move(opener); }
    // The help page address for the application server host.
    static std::string help_url(const std::string& host);

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_command(int id, platform::wx::notify code) override;
    void on_ok() override { try_login(); }
    void on_cancel() override;
    bool on_key_down(int key) override;
    void on_paint(platform::wx::canvas& c) override;

private:
    void enable_controls(bool enable);
    void read_buffers();
    void open_help_page();

    wxWindow* parent_;
    login_core_link& core_;
    url_opener open_url_;
    std::wstring user_buffer_;
    std::wstring password_buffer_;
    int remember_ = 0;

    CDBEdit user_;
    CDBEdit password_;
    CDBStatic user_label_;
    CDBStatic password_label_;
    CDBButton forgot_;
    CDBStatic remember_label_;
    CDBCheckBox remember_box_;
    CDBButton ok_;
    CDBButton cancel_;
};

// Starts the desktop's browser on `url` (platform::shell_open: xdg-open, no
// shell in between).
void open_url_in_browser(const std::string& url);
