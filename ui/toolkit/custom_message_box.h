// The program's message box: a modal dialog with a title, a centred
// word-wrapped message and one or two themed buttons with the caller's
// labels. Results: 6 first button, 7 second, 1 Enter (the dialog's OK
// command), 2 Esc or the close box.
// Created on the caller's stack for one do_modal; UI thread only.
#pragma once
#include <string>

#include "platform/wx/dialog_window.h"
#include "ui/toolkit/db_button.h"
#include "ui/toolkit/db_static.h"

class base_value;

class CustomMessageBox : public platform::wx::dialog_window {
public:
    static constexpr int template_id = 745;
    static constexpr int first_button_id = 1044;
    static constexpr int second_button_id = 1045;
    static constexpr int message_id = 1046;
    static constexpr int rich_text_id = 1720;

    // An empty second label makes a one-button box.
    CustomMessageBox(wxWindow* parent, std::wstring title, std::wstring message, std::wstring first_label,
                     std::wstring second_label);

    int DoModal() { return do_modal(parent_); }

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_command(int id, platform::wx::notify code) override;
    void on_paint(platform::wx::canvas& c) override;

private:
    wxWindow* parent_;
    std::wstring title_;
    std::wstring message_;
    std::wstring first_label_;
    std::wstring second_label_;
    CDBButton first_;
    CDBButton second_;
    CDBStatic message_text_;
};

// The core's message-box request, answered on the window's side: reads
// "title", "msg", "btn_num", "btn1_label" (and "btn2_label" for two
// buttons) from `request`, shows the box with `parent`, and for two buttons
// writes "ret_code" (1 when the first button closed it, else 0). Any
// "btn_num" other than 1 or 2 shows nothing.
void show_message_box_request(wxWindow* parent, base_value& request);
