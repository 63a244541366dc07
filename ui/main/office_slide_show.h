// The window's slide-show seam filled in: present::slide_show_control driving
// LibreOffice Impress (platform/uno). Made by the application object for the
// main window, which owns it and calls it on the UI thread only.
#pragma once
#include <memory>
#include <string>

#include "present/slide_show_control.h"
#include "ui/main/slide_show_control.h"

class office_slide_show final : public slide_show_control {
 public:
  // `first_presentation` (empty: none) is opened as soon as the office is
  // ready, as if chosen with button 1040: the path given on the command line.
  explicit office_slide_show(const std::wstring& first_presentation = L"");
  office_slide_show(const office_slide_show&) = delete;
  office_slide_show& operator=(const office_slide_show&) = delete;

  void start() override;
  void open_and_show(const std::wstring& path) override;
  void next_slide() override;
  void previous_slide() override;
  void quit() override;

 private:
  present::slide_show_control control_;
};
