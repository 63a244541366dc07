// A dialog built from a dialog_template: the window is sized from the
// template's dialog units, each template control is created in template order
// (a control class bound with ddx_control() creates its own window in the
// control's place, the rest get a plain native control), and commands, keys,
// timers, paint and size reach the derived class through virtual hooks in the
// manner of the program's dialog classes. Runs modally (do_modal -> result of
// end_dialog) or modeless (create_modeless).
// The object is owned by its creator (a stack object for a modal run, a member
// for a modeless one); it must outlive nothing it parents. UI thread only.
//
// Usage:
//   class my_box : public platform::wx::dialog_window {
//    public:
//     my_box() : dialog_window(my_template) {}
//    protected:
//     void do_data_exchange() override { ddx_control(1044, ok_button_); }
//     bool on_init_dialog() override { set_item_text(1046, L"Hi"); return true; }
//     void on_command(int id, notify code) override {
//       if (id == 1044) return end_dialog(6);
//       dialog_window::on_command(id, code);     // 1 -> on_ok, 2 -> on_cancel
//     }
//     void on_paint(canvas& c) override { c.fill(c.bounds(), colour); }
//    private:
//     CDBButton ok_button_;   // an attachable
//   };
//   my_box box;  int result = box.do_modal(parent);
//
// Keys: Esc is command 2; Enter is the command of the template's default push
// button (cs::bs_defpushbutton), else command 1, unless on_key_down() took the
// key first. The close box calls on_close(), by default command 2.
// wxDialog ignores a constructor position on GTK 3, so the dialog is built at
// the default position and moved afterwards (centred on its parent, or on the
// screen without one).
#pragma once
#include <map>
#include <string>

#include <wx/dialog.h>

#include "platform/wx/canvas.h"
#include "platform/wx/dialog_template.h"
#include "platform/wx/timer_set.h"
#include "platform/wx/win_types.h"

namespace platform::wx {

// A control class that takes over one template control (like DDX_Control):
// it creates its own window, in the template control's place, when the
// dialog is built.
class attachable {
public:
    virtual ~attachable() = default;
    // Creates the window as a child of `parent` at t.pixel_rect() with t's id,
    // text and style; returns it (owned by wx's parent).
    virtual wxWindow* attach(wxWindow* parent, const control_template& t) = 0;
};

// Why a control sent a command.
enum class notify {
    clicked,            // button or check box pressed
    selection_changed,  // combo or list box selection changed by the user
    text_changed,       // edit text changed
};

class dialog_window : public wxDialog {
public:
    explicit dialog_window(dialog_template t);
    ~dialog_window() override;
    dialog_window(const dialog_window&) = delete;
    dialog_window& operator=(const dialog_window&) = delete;

    // Builds the window on first use, runs on_init_dialog(), centres the
    // dialog and runs it modally; returns the value given to end_dialog.
    int do_modal(wxWindow* parent);
    // Builds the window (hidden unless the template has ws::visible) and runs
    // on_init_dialog(). False when it exists already.
    bool create_modeless(wxWindow* parent);
    // Ends a modal run with `result`; a modeless dialog is hidden.
    void end_dialog(int result);
    bool is_built() const { return built_; }
    int result() const { return result_; }

    const dialog_template& layout() const { return template_; }

    // Controls by id (null when the template has no such control).
    wxWindow* item(int id) const;
    template <class T>
    T* item_as(int id) const {
        return dynamic_cast<T*>(item(id));
    }
    void set_item_text(int id, const std::wstring& text);
    std::wstring item_text(int id) const;
    void show_item(int id, bool show);
    void enable_item(int id, bool enable);

    // Window timers (SetTimer/KillTimer); each firing calls on_timer(id).
    void set_timer(int id, unsigned period_ms) { timers_.set(id, period_ms); }
    void kill_timer(int id) { timers_.kill(id); }

    // Centres over the parent's window, or the screen without one.
    void center_window();

    // Template controls keep their places: no automatic layout (wx would
    // stretch a lone child over the whole dialog) unless a sizer is set.
    bool Layout() override { return GetSizer() ? wxDialog::Layout() : true; }

protected:
    // Called once, before the controls are made: bind control classes here.
    virtual void do_data_exchange() {}
    void ddx_control(int id, attachable& control);

    virtual bool on_init_dialog() { return true; }
    virtual void on_command(int id, notify code);
    virtual void on_ok() { end_dialog(id_ok); }
    virtual void on_cancel() { end_dialog(id_cancel); }
    virtual void on_close() { on_command(id_cancel, notify::clicked); }
    // Every key pressed while the dialog or one of its controls has the focus,
    // before Enter/Esc handling; return true to consume it. `key` is a WXK_*
    // code or the character.
    virtual bool on_key_down(int /*key*/) { return false; }
    // Paints the client area (buffered, erase suppressed). The default fills
    // it with the system's button face colour.
    virtual void on_paint(canvas& c);
    virtual void on_timer(int /*id*/) {}
    virtual void on_size(int /*client_width*/, int /*client_height*/) {}

private:
    void build(wxWindow* parent);
    wxWindow* make_native(const control_template& t);
    void handle_char_hook(wxKeyEvent& e);
    int default_command() const;

    dialog_template template_;
    std::map<int, attachable*> bindings_;
    std::map<int, wxWindow*> items_;
    timer_set timers_;
    bool built_ = false;
    bool initialising_ = false;
    bool ended_in_init_ = false;
    int result_ = 0;
};

}  // namespace platform::wx
