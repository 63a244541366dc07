/*
 * Builds a wxDialog from its dialog_template and routes the events of its controls to the virtual
 * hooks. build() turns the template's style bits into wx styles and sizes the client area from
 * dialog units. It then lets do_data_exchange() bind control classes and creates each template
 * control in template order, through its binding or as a native control, recording it in items_ by
 * id. Command events from recorded controls, Enter, Esc and the close box all end in on_command()
 * or on_close(). do_modal() and create_modeless() build only once and then run on_init_dialog();
 * end_dialog() stores the result and ends the modal run or hides the dialog.
 */
#include "platform/wx/dialog_window.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/wx/owner_drawn_control.h"
#include "platform/wx/window_ops.h"

namespace platform::wx {

// Each timer firing is forwarded to the virtual on_timer(), so derived classes receive the timer
// id.
dialog_window::dialog_window(dialog_template t) : template_(std::move(t)), timers_([this](int id) { on_timer(id); }) {}

dialog_window::~dialog_window() {
    // Stops the timers before the members are destroyed, so no firing reaches on_timer() during
    // destruction.
    timers_.kill_all();
}

// A dialog can be run modally more than once; only the first run builds it, and each run resets
// the result and the end-during-init flag.
int dialog_window::do_modal(wxWindow* parent) {
    if (!built_) build(parent);
    result_ = 0;
    ended_in_init_ = false;
    initialising_ = true;
    on_init_dialog();
    initialising_ = false;
    // end_dialog() during initialisation ends the run before it shows.
    if (ended_in_init_) return result_;
    center_window();
    // The first control that takes the focus gets it once the dialog shows,
    // as the dialog manager does after initialisation.
    CallAfter([this] {
        for (wxWindow* child : GetChildren())
            if (child->IsShown() && child->IsEnabled() && child->AcceptsFocus()) {
                child->SetFocus();
                break;
            }
    });
    return ShowModal();
}

bool dialog_window::create_modeless(wxWindow* parent) {
    // A second call returns false and does not run on_init_dialog() again.
    if (built_) return false;
    build(parent);
    on_init_dialog();
    // Without ws::visible the dialog stays hidden until the caller shows it.
    if (template_.style & ws::visible) {
        center_window();
        Show();
    }
    return true;
}

void dialog_window::end_dialog(int result) {
    result_ = result;
    // During do_modal's initialisation IsModal() is still false, so the dialog is only hidden and
    // this flag makes do_modal() return the result without showing it.
    if (initialising_) ended_in_init_ = true;
    if (IsModal())
        EndModal(result);
    else
        Hide();
}

// Null for an id the template lacks, or whose attach() returned null; show_item() and
// enable_item() then do nothing.
wxWindow* dialog_window::item(int id) const {
    auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second;
}

void dialog_window::set_item_text(int id, const std::wstring& text) {
    set_window_text(item(id), text);
}

std::wstring dialog_window::item_text(int id) const {
    return window_text(item(id));
}

void dialog_window::show_item(int id, bool show) {
    if (wxWindow* w = item(id)) w->Show(show);
}

void dialog_window::enable_item(int id, bool enable) {
    if (wxWindow* w = item(id)) w->Enable(enable);
}

void dialog_window::center_window() {
    // A hidden parent is treated like no parent, so the dialog centres on the screen.
    if (GetParent() && GetParent()->IsShown())
        CentreOnParent(wxBOTH);
    else
        CentreOnScreen(wxBOTH);
}

void dialog_window::ddx_control(int id, attachable& control) {
    bindings_[id] = &control;
}

// Only ids 1 and 2 have default handling; any other id is ignored unless a derived class handles
// it.
void dialog_window::on_command(int id, notify) {
    if (id == id_ok)
        on_ok();
    else if (id == id_cancel)
        on_cancel();
}

void dialog_window::on_paint(canvas& c) {
    c.fill(c.bounds(), from_colour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
}

void dialog_window::build(wxWindow* parent) {
    const auto st = template_.style;
    long style = 0;
    // Every bit of ws::caption must be set for a title bar, and the system menu and minimise and
    // maximise boxes are only honoured with one.
    if ((st & ws::caption) == ws::caption) {
        style |= wxCAPTION;
        if (st & ws::sysmenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
        if (st & ws::minimizebox) style |= wxMINIMIZE_BOX;
        if (st & ws::maximizebox) style |= wxMAXIMIZE_BOX;
    } else {
        style |= wxBORDER_NONE;
    }
    if (st & ws::thickframe) style |= wxRESIZE_BORDER;
    if (st & ws::ds_sysmodal) style |= wxSTAY_ON_TOP;

    // GTK 3 ignores a position given here; center_window() moves it later.
    wxDialog::Create(parent, wxID_ANY, template_.caption, wxDefaultPosition, wxDefaultSize, style);
    SetFont(dialog_font());
    SetClientSize(template_.pixel_width(), template_.pixel_height());
    buffered_paint(this, [this](canvas& c) { on_paint(c); });

    // Runs before the loop so bindings_ is complete when each control is looked up; ddx_control()
    // calls made after build() have no effect.
    do_data_exchange();
    for (const auto& t : template_.controls) {
        auto b = bindings_.find(t.id);
        wxWindow* w = b != bindings_.end() ? b->second->attach(this, t) : make_native(t);
        // A control with no window is left out of items_, so item() returns null for it.
        if (!w) continue;
        items_[t.id] = w;
        if (t.hidden) w->Hide();
        if (t.disabled) w->Disable();
    }

    // The handler only acts for ids in items_; events from other windows are skipped so they keep
    // propagating.
    auto command = [this](notify code) {
        return [this, code](wxCommandEvent& e) {
            if (items_.count(e.GetId()))
                on_command(e.GetId(), code);
            else
                e.Skip();
        };
    };
    Bind(wxEVT_BUTTON, command(notify::clicked));
    Bind(wxEVT_CHECKBOX, command(notify::clicked));
    Bind(wxEVT_COMBOBOX, command(notify::selection_changed));
    Bind(wxEVT_CHOICE, command(notify::selection_changed));
    Bind(wxEVT_LISTBOX, command(notify::selection_changed));
    Bind(wxEVT_TEXT, command(notify::text_changed));
    Bind(wxEVT_CHAR_HOOK, &dialog_window::handle_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
        // Vetoing keeps wx from destroying the dialog; on_close() decides, by default sending
        // command 2, which ends the dialog with id_cancel.
        if (!e.CanVeto()) {  // the program is going down: let wx close it
            e.Skip();
            return;
        }
        e.Veto();
        on_close();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const wxSize s = GetClientSize();
        on_size(s.x, s.y);
        // Skipped so wx's own size handling still runs after on_size().
        e.Skip();
    });
    built_ = true;
}

// Native controls for the template controls that no control class takes
// over. wx owns every child window through its parent, which deletes them.
wxWindow* dialog_window::make_native(const control_template& t) {
    const rect r = t.pixel_rect();
    const wxPoint pos(r.left, r.top);
    const wxSize size(r.width(), r.height());
    switch (t.kind) {
        case control_kind::push_button: {
            auto* b = new wxButton(this, t.id, t.text, pos, size);
            if (t.style & cs::bs_defpushbutton) b->SetDefault();
            return b;
        }
        case control_kind::check_box:
            return new wxCheckBox(this, t.id, t.text, pos, size);
        case control_kind::static_text: {
            // wxST_NO_AUTORESIZE keeps the template rectangle when the label's text changes.
            long align = wxST_NO_AUTORESIZE;
            if (t.style & cs::ss_right)
                align |= wxALIGN_RIGHT;
            else if (t.style & cs::ss_center)
                align |= wxALIGN_CENTRE_HORIZONTAL;
            return new wxStaticText(this, t.id, t.text, pos, size, align);
        }
        case control_kind::edit: {
            long es = 0;
            if (t.style & cs::es_password) es |= wxTE_PASSWORD;
            if (t.style & cs::es_readonly) es |= wxTE_READONLY;
            return new wxTextCtrl(this, t.id, t.text, pos, size, es);
        }
        case control_kind::combo_box:
            // A wxChoice gives a drop-down list with no editable field.
            return new wxChoice(this, t.id, pos, size);
        case control_kind::list_box:
            return new wxListBox(this, t.id, pos, size);
        case control_kind::progress_bar:
            // The gauge's range is 0 to 100.
            return new wxGauge(this, t.id, 100, pos, size);
        case control_kind::rich_edit:
            return new wxTextCtrl(this, t.id, t.text, pos, size, wxTE_MULTILINE | wxTE_RICH2);
    }
    return nullptr;
}

// The first default push button in template order wins; with none, Enter sends id_ok.
int dialog_window::default_command() const {
    for (const auto& t : template_.controls)
        if (t.kind == control_kind::push_button && (t.style & cs::bs_defpushbutton)) return t.id;
    return id_ok;
}

void dialog_window::handle_char_hook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // A key taken by on_key_down() is not skipped, so it reaches neither Enter or Esc handling nor
    // the focused control.
    if (on_key_down(key)) return;
    if (key == WXK_ESCAPE) {
        on_command(id_cancel, notify::clicked);
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        // A focused native push button takes Enter; otherwise the default
        // button's command goes, unless that button is disabled. Owner-drawn
        // buttons never become the default, as with the dialog manager.
        wxWindow* focus = FindFocus();
        // Only a focused button recorded in items_ takes Enter directly.
        if (auto* b = dynamic_cast<wxButton*>(focus); b && items_.count(b->GetId())) {
            on_command(b->GetId(), notify::clicked);
            return;
        }
        const int id = default_command();
        // When the template has no control with that id, the command is still sent.
        if (wxWindow* def = item(id); def && !def->IsEnabled()) return;
        on_command(id, notify::clicked);
        return;
    }
    // Every other key is skipped so the focused control receives it.
    e.Skip();
}

}  // namespace platform::wx
