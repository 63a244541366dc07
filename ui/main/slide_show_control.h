// What the main window asks of the slide-show control: start the
// presentation application, open a chosen presentation as a running show,
// turn the show one slide forward or back, and quit the application.
// The window owns one control (made by its construction) and calls it on the
// UI thread only. no_slide_show, the default, does nothing: the window then
// runs without slide control, as when no presentation application exists.
#pragma once
#include <string>

class slide_show_control {
 public:
  virtual ~slide_show_control() = default;

  // Called once by the window's construction. Must return at once: the
  // window's first paint waits for it, so a slow application start belongs
  // on a thread of the control's own.
  virtual void start() = 0;
  // Opens the presentation at `path` (chosen with button 1040) and runs its
  // slide show; the same path twice in a row opens it once.
  virtual void open_and_show(const std::wstring& path) = 0;
  // Message ids 1284 ("nextpage") and 1283 ("lastpage"): nothing before a
  // presentation was opened.
  virtual void next_slide() = 0;
  virtual void previous_slide() = 0;
  // Called once by the window's destruction: ask the application to quit
  // and stop whatever the control runs; nothing may be left running.
  virtual void quit() = 0;
};

class no_slide_show final : public slide_show_control {
 public:
  void start() override {}
  void open_and_show(const std::wstring&) override {}
  void next_slide() override {}
  void previous_slide() override {}
  void quit() override {}
};
