// video_surface: the stream player as the main window sees it. It runs a
// stream_player whose decoding thread hands each finished picture here,
// already in the 32-bit rows cairo paints; the newest picture wins, and the
// UI thread is asked to repaint control 1724, which then paints it with
// cairo, stretched over the whole control and turned by 180 degrees. Failures are shown in
// one modeless message box at a time, on the UI thread.
// Made by the main window once its controls exist (a video_player seam), owned
// by it; play, stop_all and the destructor run on the UI thread, present and
// the failure report on decoding threads.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include <wx/dialog.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "ui/main/video_player.h"
#include "video/frame_sink.h"
#include "video/stream_player.h"

typedef struct _cairo cairo_t;

// Paints `picture` over the whole width x height area of `cr`, stretched in
// both directions when its size differs (no letterboxing, bilinear filter),
// turned by 180 degrees: the source's top-left corner lands bottom-right.
void paint_video_picture(cairo_t* cr, const video_frame& picture, int width, int height);

class video_surface final : public video_player, private frame_sink {
public:
    // Shows a failure text to the user; called on the UI thread.
    using failure_box = std::function<void(const std::string& message)>;

    // `control` is control 1724 and must outlive this object. `show` defaults
    // to one modeless box with an OK button: a failure while a box is open
    // replaces its text.
    explicit video_surface(wxWindow* control, failure_box show = {});
    // Stops the decoding thread and waits for it; afterwards nothing reaches
    // the control from here, and it paints itself as before.
    ~video_surface() override;
    video_surface(const video_surface&) = delete;
    video_surface& operator=(const video_surface&) = delete;

    void play(const std::string& url) override;
    // Ends every stream; the picture on the screen stays until the control
    // next repaints, which then shows its background colour.
    void stop_all() override;
    video_status status() const override;

    // The picture the control paints now; null when it shows its background.
    std::shared_ptr<const video_frame> picture() const;
    // Decoding threads still running.
    std::size_t running() const { return player_.running(); }

private:
    struct shared_state;

    void present(std::shared_ptr<const video_frame> frame) override;
    size shown_size() const override;
    void note_size();
    void on_size(wxSizeEvent& e);
    void report(const std::string& message);
    void on_paint(wxPaintEvent& e);
    // The default failure_box: at most one box on the screen (see the .cpp).
    void show_failure_box(const std::string& message);

    wxWindow* const control_;
    const failure_box show_;
    wxWeakRef<wxDialog> box_;  // the open failure box, if any (UI thread)
    // Shared with the repaint and message-box calls queued on the UI thread,
    // which may run after this object is gone (they then do nothing).
    const std::shared_ptr<shared_state> state_;
    stream_player player_;  // last: its threads end before the rest goes
};
