/*
 * Forwards each of the window's slide-show requests to a present::slide_show_control built around
 * the Impress program. Its only logic is in the constructor, which queues a non-empty first
 * presentation before start() is called.
 */
#include "ui/main/office_slide_show.h"

#include "platform/uno/impress_program.h"

office_slide_show::office_slide_show(const std::wstring& first_presentation)
    : control_(platform::make_impress_program()) {
  // Calls made before start() wait for the office, in order.
  if (!first_presentation.empty()) control_.open_and_show(first_presentation);
}

void office_slide_show::start() { control_.start(); }

void office_slide_show::open_and_show(const std::wstring& path) { control_.open_and_show(path); }

void office_slide_show::next_slide() { control_.next_slide(); }

void office_slide_show::previous_slide() { control_.previous_slide(); }

void office_slide_show::quit() { control_.quit(); }
