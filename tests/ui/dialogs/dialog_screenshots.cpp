// Shows each dialog of the program with sample contents on the display and
// saves what the screen shows as PNG files into the folder named by the
// first argument, so that anyone can look at them. The X server of the
// screenshot script has no window manager, so the program draws a plain
// title bar with the caption above the picture of each window that has one.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <memory>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <json/reader.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include "platform/wx/canvas.h"
#include "platform/wx/gui_session.h"
#include "platform/wx/window_ops.h"
#include "ui/dialogs/dlg_about.h"
#include "ui/dialogs/dlg_go_on_air.h"
#include "ui/dialogs/dlg_login.h"
#include "ui/dialogs/dlg_user_lock.h"
#include "ui/toolkit/custom_message_box.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/resource_table.h"

namespace pw = platform::wx;

namespace {

constexpr int title_bar = 26;

// A core that is not there: the screenshots post nothing.
class no_core : public login_core_link {
public:
    bool is_running() override { return false; }
    void post_login(const std::string&, const std::string&, const std::string&, int) override {}
    void post_save_account(const std::string&, const std::string&, bool) override {}
    void post_quit(int) override {}
};

void settle(wxWindow* w) {
    pw::pump_events_until([w] { return w->IsShownOnScreen(); }, std::chrono::seconds(5));
    pw::pump_events_for(std::chrono::milliseconds(400));
}

// The screen's pixels in `r`, read from the X server (GTK 3 gives wx's
// screen DC stale pixels).
wxImage grab_screen(const pw::rect& r) {
    wxImage img(r.width(), r.height());
    std::unique_ptr<Display, int (*)(Display*)> x(XOpenDisplay(nullptr), XCloseDisplay);
    if (!x) return img;
    std::unique_ptr<XImage, int (*)(XImage*)> shot(
        XGetImage(x.get(), DefaultRootWindow(x.get()), r.left, r.top, static_cast<unsigned>(r.width()),
                  static_cast<unsigned>(r.height()), AllPlanes, ZPixmap),
        [](XImage* i) { return XDestroyImage(i); });
    if (!shot) return img;
    for (int y = 0; y < r.height(); ++y)
        for (int x_ = 0; x_ < r.width(); ++x_) {
            const unsigned long p = XGetPixel(shot.get(), x_, y);
            img.SetRGB(x_, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    return img;
}

bool save_window(wxWindow* w, const std::string& file) {
    const wxSize size = w->GetClientSize();
    const pw::point at = pw::client_to_screen(w, {0, 0});
    const wxImage client = grab_screen({at.x, at.y, at.x + size.x, at.y + size.y});
    // Only windows with a caption get a title bar (the lock overlay has none).
    const int bar = w->HasFlag(wxCAPTION) ? title_bar : 0;
    wxBitmap shot(size.x, size.y + bar, 24);
    {
        wxMemoryDC mem(shot);
        if (bar) {
            mem.SetPen(*wxTRANSPARENT_PEN);
            mem.SetBrush(wxBrush(wxColour(58, 66, 72)));
            mem.DrawRectangle(0, 0, size.x, bar);
            mem.SetFont(pw::make_font(14, true));
            mem.SetTextForeground(*wxWHITE);
            const wxString title = w->GetLabel();
            const wxSize extent = mem.GetTextExtent(title);
            mem.DrawText(title, 10, (bar - extent.y) / 2);
        }
        mem.DrawBitmap(wxBitmap(client), 0, bar);
        mem.SelectObject(wxNullBitmap);
    }
    const bool ok = shot.SaveFile(wxString::FromUTF8(file.c_str()), wxBITMAP_TYPE_PNG);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", file.c_str());
    return ok;
}

// Runs a modal dialog, saves it once it shows, and closes it.
bool shoot_modal(pw::dialog_window& dlg, const std::function<int()>& run, const std::string& file,
                 const std::function<void()>& prepare = {}) {
    bool ok = false;
    wxTheApp->CallAfter([&] {
        settle(&dlg);
        if (prepare) {
            prepare();
            pw::pump_events_for(std::chrono::milliseconds(200));
        }
        ok = save_window(&dlg, file);
        dlg.end_dialog(pw::id_cancel);
    });
    run();
    return ok;
}

Json::Value sample_playlists() {
    Json::Value v;
    Json::Reader().parse(R"([{"name":"Morning circle songs","hot":0},{"name":"Fractions, lesson 3","hot":1},
                           {"name":"Reading corner"}])",
                         v);
    return v;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string out = std::string(argv[1]) + "/";
    std::error_code made;
    std::filesystem::create_directories(argv[1], made);
    pw::gui_session session;
    if (!session.ok()) {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    resource_table::get_instance().init(resource_table::folder_beside_executable());
    // Decoding the first image makes the image layer register its file
    // handlers, the PNG writer among them.
    if (!image_cache::get_instance().get_image(CDlgAbout::logo_key)) {
        std::fprintf(stderr, "no resource folder beside %s\n", argv[0]);
        return 1;
    }
    bool all = true;

    {
        CustomMessageBox box(nullptr, CDlgLogin::error_title, CDlgLogin::missing_user, CDlgLogin::error_button, L"");
        all &= shoot_modal(
            box, [&] { return box.DoModal(); }, out + "message_box.png");
    }
    {
        CustomMessageBox box(nullptr, L"Synchronize Playlist Manually",
                             L"Your playlist has changed on this PC.\nSend the changes now?", L"YES", L"NO");
        all &= shoot_modal(
            box, [&] { return box.DoModal(); }, out + "message_box_two_buttons.png");
    }
    {
        no_core core;
        CDlgLogin login(nullptr, core, L"teacher", L"secret", 1);
        login.Create();
        login.Show();
        settle(&login);
        all &= save_window(&login, out + "login.png");
        login.Hide();
    }
    {
        CDlgAbout about(nullptr);
        all &= shoot_modal(
            about, [&] { return about.DoModal(); }, out + "about.png");
    }
    {
        DlgGoOnAir chooser;
        all &= shoot_modal(
            chooser, [&] { return chooser.DoModal(nullptr); }, out + "go_on_air_empty.png");
        chooser.set_playlists(sample_playlists());
        all &= shoot_modal(
            chooser, [&] { return chooser.DoModal(nullptr); }, out + "go_on_air.png");
    }
    {
        CDlgUserLock lock;
        lock.Create(nullptr);
        lock.set_text(L"Login...");
        lock.Show();
        settle(&lock);
        pw::pump_events_for(std::chrono::milliseconds(1600));  // three steps of the bar
        all &= save_window(&lock, out + "lock_overlay.png");
        lock.Hide();
    }
    return all ? 0 : 1;
}
