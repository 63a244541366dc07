// Themed edit field: the native single-line entry (GTK's own text editing,
// selection and input methods) coloured by state from the colour table:
// editable, read-only, disabled. The colours follow every change of state.
// A member of its dialog, attached to a template edit; UI thread only.
#pragma once
#include <string>

#include <wx/textctrl.h>

#include "ui/toolkit/themed_dialog.h"

class CDBEdit : public wxTextCtrl, public themed_control {
public:
    CDBEdit();

    wxWindow* attach(wxWindow* parent, const platform::wx::control_template& t) override;

    bool Enable(bool enable = true) override;
    void SetEditable(bool editable) override;
    // EM_LIMITTEXT: the most characters the user can type.
    void set_limit_text(int characters) { SetMaxLength(static_cast<unsigned long>(characters)); }

    // The colours of the current state (the state table of the themed edit).
    platform::wx::colorref background_color() const;
    platform::wx::colorref text_color() const;

private:
    void apply_colors();
};
