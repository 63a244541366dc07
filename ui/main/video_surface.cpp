#include "ui/main/video_surface.h"

#include <cairo.h>

#include <mutex>
#include <utility>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/msgdlg.h>

struct video_surface::shared_state {
  std::mutex mutex;
  std::shared_ptr<const video_frame> picture;  // the newest; painted on every repaint
  bool repaint_queued = false;                 // one queued repaint serves many pictures
  bool accepting = false;                      // false after stop_all: late pictures are dropped
  bool alive = true;                           // false once the surface is gone
};

namespace {

void standard_message_box(const std::string& message) {
  const wxString caption = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString();
  wxMessageBox(wxString::FromUTF8(message), caption, wxOK);
}

}  // namespace

void paint_video_picture(cairo_t* cr, const video_frame& picture, int width, int height) {
  if (picture.width <= 0 || picture.height <= 0 || width <= 0 || height <= 0) return;
  // The rows are whole 32-bit words, so cairo's stride is exactly width x 4.
  // cairo only reads the pixels here.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(picture.pixels.data())), CAIRO_FORMAT_RGB24,
      picture.width, picture.height, picture.width * 4);
  cairo_save(cr);
  // Mirrored: the picture's left edge lands on the area's right edge.
  cairo_translate(cr, width, 0);
  cairo_scale(cr, -static_cast<double>(width) / picture.width, static_cast<double>(height) / picture.height);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(cr);
  cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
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
      show_(show ? std::move(show) : failure_box(&standard_message_box)),
      state_(std::make_shared<shared_state>()),
      player_(*this, [this](const std::string& message) { report(message); }) {
  // Bound after the control's own painter, so it runs first; with no
  // picture it passes the paint on and the control shows its background.
  control_->Bind(wxEVT_PAINT, &video_surface::on_paint, this);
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
}

void video_surface::play(const std::string& url) {
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    state_->accepting = true;
  }
  player_.play(url);
}

void video_surface::stop_all() {
  player_.stop_all();
  const std::lock_guard<std::mutex> lock(state_->mutex);
  state_->accepting = false;
  // No repaint is asked for: the last picture stays on the screen until the
  // control repaints for its own reasons.
  state_->picture.reset();
}

std::shared_ptr<const video_frame> video_surface::picture() const {
  const std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->picture;
}

void video_surface::present(std::shared_ptr<const video_frame> frame) {
  {
    const std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->accepting) return;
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

void video_surface::report(const std::string& message) {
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
