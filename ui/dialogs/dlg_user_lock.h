// The busy overlay that locks the main window while the core works: a
// borderless, semi-transparent panel (alpha 200 where the display can blend)
// with a progress bar that advances every half second and starts over when
// full, and a line of text telling what is going on.
// Modeless; owned by the main window, created hidden with it and shown and
// hidden on the core's messages. UI thread only.
#pragma once
#include <string>

#include "platform/wx/dialog_window.h"
#include "ui/toolkit/db_static.h"

class wxGauge;

class CDlgUserLock : public platform::wx::dialog_window {
public:
    static constexpr int template_id = 129;
    static constexpr int text_id = 1050;
    static constexpr int progress_id = 1051;
    static constexpr int step_timer_id = 1;
    static constexpr unsigned step_period_ms = 500;
    static constexpr int progress_min = 0;
    static constexpr int progress_max = 100;
    static constexpr int progress_step = 10;
    static constexpr unsigned char alpha = 200;

    CDlgUserLock();

    // Builds the overlay hidden (modeless, template 129) over `parent`.
    bool Create(wxWindow* parent) { return create_modeless(parent); }
    // The text of control 1050.
    void set_text(const std::wstring& text);

    int progress_position() const;
    // Whether the overlay was made semi-transparent (a compositor runs).
    bool is_translucent() const { return translucent_; }

    // The progress bar's step: past the maximum it starts over from the
    // minimum, keeping the overshoot, as the system's progress bar does.
    static int next_position(int position, int step, int lowest, int highest);

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_timer(int id) override;
    void on_paint(platform::wx::canvas& c) override;

private:
    wxGauge* bar() const;

    int timer_switch_ = 1;
    bool translucent_ = false;
    CDBStatic text_;
};
