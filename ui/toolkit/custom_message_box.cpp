/*
 * Builds the message box from one fixed dialog template and binds its two themed buttons and its
 * text to template controls. When the dialog opens it lays them out for one or two buttons, and a
 * press of either button ends it with a result. show_message_box_request turns a core request into
 * one modal run of the box.
 */
#include "ui/toolkit/custom_message_box.h"

#include "core/base_value.h"
#include "platform/wx/window_ops.h"
#include "tools/string_tool.h"
#include "ui/toolkit/themed_dialog.h"

namespace pw = platform::wx;

namespace {

using pw::control_kind;
namespace ws = pw::ws;
namespace cs = pw::cs;

// Made on first use and shared by every box; the rich edit lies almost over the static text and is
// hidden when the dialog opens.
const pw::dialog_template& message_box_template() {
    static const pw::dialog_template t{
        CustomMessageBox::template_id,
        218,
        69,
        L"",
        ws::ds_modalframe | ws::caption | ws::sysmenu | ws::ds_sysmodal | ws::popup,
        0,
        {
            {CustomMessageBox::first_button_id, control_kind::push_button, L"Button1", ws::tabstop, 43, 52, 53, 13},
            {CustomMessageBox::second_button_id, control_kind::push_button, L"Button2", ws::tabstop, 121, 52, 53, 13},
            {CustomMessageBox::message_id, control_kind::static_text, L"Static", cs::ss_center, 14, 7, 191, 45},
            {CustomMessageBox::rich_text_id, control_kind::rich_edit, L"", ws::tabstop, 13, 5, 191, 46},
        }};
    return t;
}

}  // namespace

CustomMessageBox::CustomMessageBox(wxWindow* parent, std::wstring title, std::wstring message, std::wstring first_label,
                                   std::wstring second_label)
    : dialog_window(message_box_template()),
      parent_(parent),
      title_(std::move(title)),
      message_(std::move(message)),
      first_label_(std::move(first_label)),
      second_label_(std::move(second_label)) {}

// The rich edit has no member here; it is only hidden by its id.
void CustomMessageBox::do_data_exchange() {
    ddx_control(first_button_id, first_);
    ddx_control(second_button_id, second_);
    ddx_control(message_id, message_text_);
}

bool CustomMessageBox::on_init_dialog() {
    SetTitle(title_);
    if (!second_label_.empty()) {
        pw::set_window_text(&first_, first_label_);
        pw::set_window_text(&second_, second_label_);
    } else {
        // One button: its label is set, then it is moved to the horizontal centre, 10 pixels above
        // the client's bottom; with a client 300 wide and a button 80 wide, x is (300 - 80) / 2 =
        // 110.
        pw::set_window_text(&first_, first_label_);
        const pw::rect client = pw::client_rect(this);
        const pw::rect button = pw::window_rect(&first_);
        const int x = (client.width() - button.width()) / 2;
        const int y = client.height() - button.height() - 10;
        pw::move_window(&first_, {x, y, x + button.width(), y + button.height()});
        second_.Hide();
    }
    show_item(rich_text_id, false);
    message_text_.Show();
    message_text_.set_multiline();
    message_text_.set_text(message_);
    return true;
}

void CustomMessageBox::on_command(int id, pw::notify code) {
    // The first button ends the dialog with id_yes and the second with id_no; every other command
    // goes to the base dialog.
    if (id == first_button_id) return end_dialog(pw::id_yes);
    if (id == second_button_id) return end_dialog(pw::id_no);
    dialog_window::on_command(id, code);
}

void CustomMessageBox::on_paint(pw::canvas& c) {
    paint_themed_dialog(c);
}

void show_message_box_request(wxWindow* parent, base_value& request) {
    std::string title, msg, first, second;
    int buttons = 0;
    request.read_string_value("title", title);
    request.read_string_value("msg", msg);
    request.read_int_value("btn_num", buttons);
    request.read_string_value("btn1_label", first);
    // A one-button box's result is dropped and no ret_code is written.
    if (buttons == 1) {
        CustomMessageBox box(parent, string_tool::s2ws(title), string_tool::s2ws(msg), string_tool::s2ws(first), L"");
        box.DoModal();
    } else if (buttons == 2) {
        request.read_string_value("btn2_label", second);
        CustomMessageBox box(parent, string_tool::s2ws(title), string_tool::s2ws(msg), string_tool::s2ws(first),
                             string_tool::s2ws(second));
        // Only a close by the first button gives 1; the second button, or any other way the dialog
        // ends, gives 0.
        request.write_int_value("ret_code", box.DoModal() == pw::id_yes ? 1 : 0);
    }
}
