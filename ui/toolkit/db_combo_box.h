// Themed drop-down list: the face (selected item, border, arrow) is painted
// from the compiled-in app_color colours; a click or Space opens the list as
// a pop-up menu, the arrow keys step through it. A user's choice sends
// wxEVT_COMBOBOX (the dialog's notify::selection_changed).
// A member of its dialog, attached to a template combo box; UI thread only.
#pragma once
#include <string>
#include <vector>

#include "platform/wx/owner_drawn_control.h"
#include "ui/toolkit/themed_dialog.h"

class CDBComboBox : public platform::wx::owner_drawn_control, public themed_control {
public:
    CDBComboBox();

    wxWindow* attach(wxWindow* parent, const platform::wx::control_template& t) override;

    // The list operations of a drop-down list (CB_RESETCONTENT, CB_ADDSTRING,
    // CB_SETCURSEL, CB_GETCURSEL, CB_GETCOUNT, CB_GETLBTEXT). -1 is no
    // selection; the window text is the selected item.
    void reset_content();
    int add_string(const std::wstring& item);
    void set_cur_sel(int index);
    int get_cur_sel() const { return selection_; }
    int get_count() const { return static_cast<int>(items_.size()); }
    std::wstring get_lb_text(int index) const;

    platform::wx::colorref face_text_color() const;

protected:
    void paint(platform::wx::canvas& c) override;
    void on_click() override;

private:
    void choose(int index);  // a user's choice: select and notify the dialog
    void handle_key(wxKeyEvent& e);

    std::vector<std::wstring> items_;
    int selection_ = -1;
};
