#include "ui/main/video_surface.h"

#include <cairo.h>
#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/graphics.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

struct video_surface::shared_state {
    // Control 1724's client size in pixels, written on the UI thread, read by
    // the decoding thread for each picture.
    std::atomic<int> shown_width{0}, shown_height{0};
    std::mutex mutex;
    std::shared_ptr<const video_frame> picture;             // the newest; painted on every repaint
    bool repaint_queued = false;                            // one queued repaint serves many pictures
    bool accepting = false;                                 // false after stop_all: late pictures are dropped
    bool alive = true;                                      // false once the surface is gone
    video_status::state phase = video_status::state::idle;  // of the stream asked for last
    std::string failure;                                    // its failure text, if it failed
};

namespace {

// The failure box: the application's name as caption, the text and an OK
// button, like the toolkit's standard message box, but modeless: it runs no
// event loop of its own, so boxes cannot stack up in nested loops and a close
// of the main window (or SIGTERM) ends the program while one is open. OK or
// its close button destroys it.
class failure_dialog final : public wxDialog {
public:
    failure_dialog(wxWindow* parent, const wxString& text)
        : wxDialog(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString(), wxDefaultPosition,
                   wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
        auto* column = new wxBoxSizer(wxVERTICAL);
        text_ = new wxStaticText(this, wxID_ANY, text);
        column->Add(text_, 0, wxALL, 16);
        auto* ok = new wxButton(this, wxID_OK, "OK");
        column->Add(ok, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
        SetSizerAndFit(column);
        ok->SetDefault();
        ok->SetFocus();
        Bind(
            wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_OK);
        Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
        CentreOnParent();
    }
    void set_text(const wxString& text) {
        text_->SetLabel(text);
        GetSizer()->Fit(this);
    }

private:
    wxStaticText* text_;
};

}  // namespace

void paint_video_picture(cairo_t* cr, const video_frame& picture, int width, int height) {
    if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return;
    // cairo only reads the pixels here; the rows are whole 32-bit words,
    // `stride` words apart.
    cairo_surface_t* source = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels.data())), CAIRO_FORMAT_RGB24,
        picture.width, picture.height, picture.stride * 4);
    cairo_save(cr);
    // Turned by 180 degrees: mirrored in both directions.
    cairo_translate(cr, width, height);
    cairo_scale(cr, -static_cast<double>(width) / picture.width, -static_cast<double>(height) / picture.height);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    // At the control's own size every pixel lands on a pixel: the nearest
    // one is exact and saves the filter's work.
    const bool same_size = picture.width == width && picture.height == height;
    cairo_pattern_set_filter(pattern, same_size ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    // The edge pixels reach the area's edges instead of fading out.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, picture.width, picture.height);
    cairo_fill(cr);
    cairo_restore(cr);
    cairo_surface_destroy(source);
}

video_surface::video_surface(wxWindow* control, failure_box show)
    : control_(control),
      show_(show ? std::move(show) : failure_box([this](const std::string& m) { show_failure_box(m); })),
      state_(std::make_shared<shared_state>()),
      player_(*this, [this](const std::string& message) { report(message); }) {
    // Bound after the control's own painter, so it runs first; with no
    // picture it passes the paint on and the control shows its background.
    control_->Bind(wxEVT_PAINT, &video_surface::on_paint, this);
    control_->Bind(wxEVT_SIZE, &video_surface::on_size, this);
    note_size();
}

video_surface::~video_surface() {
    player_.stop_all();
    player_.wait_all();
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->alive = false;
        state_->picture.reset();
    }
    control_->Unbind(wxEVT_PAINT, &video_surface::on_paint, this);
    control_->Unbind(wxEVT_SIZE, &video_surface::on_size, this);
}

void video_surface::play(const std::string& url) {
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        state_->accepting = true;
        state_->phase = video_status::state::connecting;
        state_->failure.clear();
    }
    player_.play(url);
}

void video_surface::stop_all() {
    player_.stop_all();
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->accepting = false;
    state_->phase = video_status::state::idle;
    state_->failure.clear();
    // No repaint is asked for: the last picture stays on the screen until the
    // control repaints for its own reasons.
    state_->picture.reset();
}

video_status video_surface::status() const {
    video_status now;
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        now = {state_->phase, state_->failure};
    }
    // The player's thread ends once the stream asked for last has ended
    // (a failure was recorded before that): a stream still connecting or
    // playing without a thread came to its end.
    const bool active = now.current == video_status::state::connecting || now.current == video_status::state::playing;
    if (active && player_.running() == 0) now.current = video_status::state::ended;
    return now;
}

std::shared_ptr<const video_frame> video_surface::picture() const {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->picture;
}

void video_surface::present(std::shared_ptr<const video_frame> frame) {
    {
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (!state_->accepting) return;
        state_->phase = video_status::state::playing;
        state_->picture = std::move(frame);
        if (state_->repaint_queued) return;
        state_->repaint_queued = true;
    }
    // GTK allows no drawing from this thread: the UI thread repaints. The call
    // is queued on the control, so it is dropped if the control is destroyed.
    control_->CallAfter([state = state_, control = control_] {
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            state->repaint_queued = false;
            if (!state->alive) return;
        }
        control->Refresh(false);
    });
}

frame_sink::size video_surface::shown_size() const {
    return {state_->shown_width.load(std::memory_order_relaxed), state_->shown_height.load(std::memory_order_relaxed)};
}

void video_surface::note_size() {
    // Device pixels: on a screen scaled by 2 the paint covers twice as many.
    const wxSize size = control_->GetClientSize();
    const double scale = control_->GetContentScaleFactor();
    state_->shown_width.store(static_cast<int>(std::lround(size.x * scale)), std::memory_order_relaxed);
    state_->shown_height.store(static_cast<int>(std::lround(size.y * scale)), std::memory_order_relaxed);
}

void video_surface::on_size(wxSizeEvent& e) {
    note_size();
    e.Skip();
}

void video_surface::show_failure_box(const std::string& message) {
    const wxString text = wxString::FromUTF8(message);
    // One box at a time: a later failure replaces the text of the open one.
    if (auto* open = static_cast<failure_dialog*>(box_.get())) {
        open->set_text(text);
        open->Raise();
        return;
    }
    auto* box = new failure_dialog(wxGetTopLevelParent(control_), text);
    box_ = box;
    box->Show();
    // The main window runs modally and holds GTK's input grab; the box takes
    // the grab over while it is open (without an event loop of its own), or
    // its button could not be pressed. GTK's own call, looked up in the
    // running process: the toolkit has loaded GTK, and one call does not
    // warrant its development headers.
    using set_modal_call = void (*)(void* window, int modal);
    static const auto set_modal = reinterpret_cast<set_modal_call>(dlsym(RTLD_DEFAULT, "gtk_window_set_modal"));
    if (set_modal && box->GetHandle()) set_modal(box->GetHandle(), 1);
}

void video_surface::report(const std::string& message) {
    {
        // The player forwards only the failures of the stream asked for
        // last, before its thread moves on.
        const std::lock_guard<std::mutex> lock(state_->mutex);
        if (state_->accepting) {
            state_->phase = video_status::state::failed;
            state_->failure = message;
        }
    }
    control_->CallAfter([state = state_, show = show_, message] {
        {
            const std::lock_guard<std::mutex> lock(state->mutex);
            if (!state->alive) return;
        }
        show(message);
    });
}

void video_surface::on_paint(wxPaintEvent& e) {
    const std::shared_ptr<const video_frame> shown = picture();
    if (!shown) {
        e.Skip();
        return;
    }
    wxPaintDC dc(control_);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    cairo_t* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) return;
    const wxSize size = control_->GetClientSize();
    paint_video_picture(cr, *shown, size.x, size.y);
}
