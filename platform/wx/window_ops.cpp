#include "platform/wx/window_ops.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/textentry.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace platform::wx {

std::wstring window_text(const wxWindow* w) {
  if (!w) return {};
  if (auto* entry = dynamic_cast<const wxTextEntry*>(w)) return entry->GetValue().ToStdWstring();
  if (auto* top = dynamic_cast<const wxTopLevelWindow*>(w)) return top->GetTitle().ToStdWstring();
  return w->GetLabel().ToStdWstring();
}

void set_window_text(wxWindow* w, const std::wstring& text) {
  if (!w) return;
  if (auto* entry = dynamic_cast<wxTextEntry*>(w)) {
    entry->ChangeValue(text);
  } else if (auto* top = dynamic_cast<wxTopLevelWindow*>(w)) {
    top->SetTitle(text);
  } else {
    w->SetLabel(text);
    w->Refresh();
  }
}

void redraw(wxWindow* w) {
  if (!w) return;
  w->Refresh(true);
  w->Update();
}

rect window_rect(const wxWindow* w) {
  if (!w) return {};
  const wxRect r = w->GetRect();
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

void move_window(wxWindow* w, const rect& r, bool repaint) {
  if (!w) return;
  w->SetSize(r.left, r.top, r.width(), r.height(), wxSIZE_ALLOW_MINUS_ONE);
  if (repaint) w->Refresh();
}

rect client_rect(const wxWindow* w) {
  if (!w) return {};
  const wxSize s = w->GetClientSize();
  return {0, 0, s.x, s.y};
}

point client_to_screen(const wxWindow* w, point p) {
  const wxPoint s = w->ClientToScreen(wxPoint(p.x, p.y));
  return {s.x, s.y};
}

point cursor_pos() {
  const wxPoint p = wxGetMousePosition();
  return {p.x, p.y};
}

rect monitor_rect_at(point p) {
  int index = wxDisplay::GetFromPoint(wxPoint(p.x, p.y));
  if (index == wxNOT_FOUND) index = 0;
  const wxRect r = wxDisplay(static_cast<unsigned>(index)).GetGeometry();
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

colorref screen_pixel(point p) {
  wxScreenDC screen;
  wxBitmap one(1, 1, 24);
  wxMemoryDC mem(one);
  mem.Blit(0, 0, 1, 1, &screen, p.x, p.y);
  mem.SelectObject(wxNullBitmap);
  const wxImage img = one.ConvertToImage();
  return rgb(img.GetRed(0, 0), img.GetGreen(0, 0), img.GetBlue(0, 0));
}

}  // namespace platform::wx
