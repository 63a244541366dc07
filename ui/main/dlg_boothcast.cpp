#include "ui/main/dlg_boothcast.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/icon.h>
#include <wx/thread.h>

#include "core/app_settings.h"
#include "core/message_adapter.h"
#include "core/message_hub.h"
#include "platform/sys/shell_open.h"
#include "platform/wx/window_ops.h"
#include "remote/pairing_code.h"
#include "tools/crt_tool.h"
#include "tools/string_tool.h"
#include "ui/dialogs/dlg_about.h"
#include "ui/dialogs/file_dialog_ex.h"
#include "ui/main/boothcast_template.h"
#include "ui/toolkit/custom_message_box.h"
#include "ui/toolkit/image_cache.h"
#include "ui/toolkit/resource_table.h"
#include "ui/toolkit/themed_dialog.h"

namespace wxp = platform::wx;
using wxp::rect;

namespace {

// Login-result texts by "ret_code"; 114 carries the web host.
constexpr const char* kWrongPassword = "Either username/email or password is incorrect.  Please try again.";
constexpr const char* kOdaNotSupported = "ODA account is not supported.";
constexpr const char* kNotRegistered =
    "You haven't registered to broadcast yet. Please visit the broadcast section at %s and sign up for "
    "broadcasting.";
constexpr const char* kNoInternet = "No Internet connection.";
constexpr const char* kSessionExpired = "User login session expired.  Please re-input username and password.";
constexpr const char* kBroadcastInfoFailed = "Get broadcast info failed.  Please try again.";

constexpr wxp::colorref kHeadingColour = 0x666666;
constexpr wxp::colorref kVideoSurfaceColour = 0xC0C0C0;
constexpr int kHeadingFontHeight = 18;
constexpr const char* kLogoImage = "resource_image_logo_airvane";
constexpr const char* kIconImage = "logo_boothcast";
constexpr const char* kCreateNewTooltip = "tooltips_CreateNew";
constexpr const char* kSwitchTooltip = "tooltips_Switch";

// The station icons all sit at this client position.
constexpr int kStationLeft = 20;
constexpr int kStationTop = 60;

// Geometry of the painted panels, in pixels of the client area.
constexpr int kBannerHeight = 100;
constexpr int kCodeSide = 180;
constexpr int kColumnWidth = 180;
constexpr int kPanelsLeft = 190;
constexpr int kPanelsTop = 110;
// The bottom-right panel: the web remote's code, its line in a column of
// this width, and the status area beyond a divider.
constexpr int kWebTextWidth = 170;
constexpr int kStatusFontHeight = 15;
constexpr int kStatusLineGap = 4;
// Status lines that need the teacher's attention: the palette's red.
constexpr unsigned char kProblemRed[3] = {239, 60, 57};

// printf of one host name into a zeroed 1024-byte buffer, as the pages'
// addresses are built; a longer text is cut at the buffer's end.
std::string format_with_host(const char* format, const std::string& host) {
    char buffer[1024] = {};
    std::snprintf(buffer, sizeof buffer, format, host.c_str());
    return buffer;
}

std::wstring wide(const std::string& utf8) {
    return string_tool::UTF8ToUnicode(utf8);
}

// With LM_TRACE_FIRST_PAINT=1 in the environment, the first paint that shows
// the pairing code writes one line to standard error with the time of the
// system's monotonic clock, which the start-up benchmark compares with the
// moment it started the program. Without it the window prints nothing extra.
void trace_first_code_paint() {
    static const bool wanted = [] {
        const char* v = std::getenv("LM_TRACE_FIRST_PAINT");
        return v && std::strcmp(v, "1") == 0;
    }();
    static bool traced = false;
    if (!wanted || traced) return;
    traced = true;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "first paint with pairing code at monotonic %lld.%09ld\n", static_cast<long long>(now.tv_sec),
                 now.tv_nsec);
    std::fflush(stderr);
}

}  // namespace

// A message-box request of another thread, waiting to be served on the UI
// thread. It lives on the requesting thread's stack until `answered`.
struct DlgBoothcast::pending_request {
    unsigned msg = 0;
    unsigned wparam = 0;
    base_value* record = nullptr;
    bool answered = false;
};

// What the pairing thread found; read by the pump once `done`.
struct DlgBoothcast::pairing_result {
    std::mutex mutex;
    bool done = false;
    std::string address;
    std::string bitmap_path;
    std::vector<std::uint8_t> bitmap;  // the bitmap file's bytes; empty when the symbol failed
    int made = -1;                     // 0 when the file was written
};

// ---- constants -------------------------------------------------------------

const std::vector<int>& DlgBoothcast::subscribed_ids() {
    static const std::vector<int> ids = {1,   513, 514, 2,  258, 7,    771,  259,  260,  515,  773,
                                         516, 517, 13,  14, 4,   1281, 1282, 1283, 1284, 1285, 1286};
    return ids;
}

const std::vector<std::uint32_t>& DlgBoothcast::palette() {
    static const std::vector<std::uint32_t> colours = [] {
        const unsigned char rgb[20][3] = {{255, 255, 255}, {153, 153, 153}, {246, 221, 185}, {226, 178, 107},
                                          {165, 123, 81},  {253, 241, 108}, {240, 166, 31},  {236, 119, 35},
                                          {197, 223, 155}, {142, 199, 65},  {180, 226, 237}, {117, 206, 222},
                                          {3, 153, 205},   {149, 149, 201}, {89, 96, 171},   {219, 159, 199},
                                          {205, 102, 153}, {245, 140, 144}, {242, 102, 103}, {239, 60, 57}};
        std::vector<std::uint32_t> v;
        for (const auto& c : rgb) v.push_back(crt_tool::make_colorref(c[0], c[1], c[2]));
        return v;
    }();
    return colours;
}

std::wstring DlgBoothcast::login_error_text(int ret_code, const std::string& web_host) {
    switch (ret_code) {
        case 100:
            return wide(kWrongPassword);
        case 113:
            return wide(kOdaNotSupported);
        case 114:
            return wide(format_with_host(kNotRegistered, web_host));
        case 115:
            return wide(kNoInternet);
        case 116:
            return wide(kSessionExpired);
        case 117:
            return wide(kBroadcastInfoFailed);
        default:
            return {};
    }
}

std::wstring DlgBoothcast::open_failed_text(const std::wstring& path, const std::string& reason) {
    // The box has room for four short lines: the file's name (split by hand,
    // it is Unicode whatever the locale) and the reason.
    const std::size_t slash = path.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    return L"\"" + name + L"\" could not be opened:\r\n" + wide(reason) + L".";
}

std::string DlgBoothcast::help_url(const std::string& help_host) {
    return format_with_host(kHelpUrlFormat, help_host);
}

std::string DlgBoothcast::support_url(const std::string& web_host) {
    return format_with_host(kSupportUrlFormat, web_host);
}

// ---- construction and destruction -----------------------------------------

DlgBoothcast::DlgBoothcast() : DlgBoothcast(boothcast_parts{}) {}

DlgBoothcast::DlgBoothcast(boothcast_parts parts)
    : dialog_window(boothcast_template()),
      core_(parts.core ? parts.core : &default_core_),
      adapter_(parts.adapter ? parts.adapter : message_adapter::get_instance()),
      make_video_player_(std::move(parts.make_video_player)),
      close_requested_(std::move(parts.close_requested)),
      slides_(parts.make_slide_show ? parts.make_slide_show() : nullptr) {
    if (!slides_) slides_ = std::make_unique<present::no_slide_show>();
    // Reports come on the control's thread; the window takes them on the UI
    // thread. The control sends none once quit() returned, which the
    // destructor calls before the window goes (with its pending calls).
    slides_->set_reporter(
        [this](const present::slide_report& report) { CallAfter([this, report] { on_slide_report(report); }); });
    // The presentation application starts with the window; the control keeps
    // any slow start off this thread.
    slides_->start();
}

DlgBoothcast::~DlgBoothcast() {
    // Once the hook is gone no thread queues a pump request any more; one
    // still queued is dropped.
    adapter_->set_wake_up({});
    ui_calls_.reset();
    stop_requests();
    kill_timer(pump_timer);
    kill_timer(station_timer);
    if (pairing_thread_.joinable()) pairing_thread_.join();
    // No decoding thread may touch the video surface once the window goes.
    stop_video_.store(1);
    if (video_) video_->stop_all();
    video_.reset();
    login_dialog_.reset();
    slides_->quit();
    adapter_->set_window(nullptr);
    // Neither the show nor the video outlives the window.
    publish_web_remote_status({});
}

CDBButton& DlgBoothcast::button(int id) {
    switch (id) {
        case boothcast_id::open_presentation:
            return open_button_;
        case boothcast_id::create_new:
            return create_new_;
        case boothcast_id::switch_playlist:
            return switch_button_;
        case boothcast_id::off_air:
            return off_air_;
        case boothcast_id::on_air:
            return on_air_;
        case boothcast_id::waiting:
            return waiting_;
        case boothcast_id::delisted:
            return delisted_;
        case boothcast_id::cued_playlist:
            return cued_playlist_;
        default:
            return cued_help_;
    }
}

CDBStatic& DlgBoothcast::text(int id) {
    switch (id) {
        case boothcast_id::detail_text:
            return detail_text_;
        case boothcast_id::title_text:
            return title_text_;
        case boothcast_id::info_text:
            return info_text_;
        default:
            return video_surface_;
    }
}

void DlgBoothcast::do_data_exchange() {
    ddx_control(boothcast_id::open_presentation, open_button_);
    ddx_control(boothcast_id::create_new, create_new_);
    ddx_control(boothcast_id::switch_playlist, switch_button_);
    ddx_control(boothcast_id::off_air, off_air_);
    ddx_control(boothcast_id::on_air, on_air_);
    ddx_control(boothcast_id::waiting, waiting_);
    ddx_control(boothcast_id::delisted, delisted_);
    ddx_control(boothcast_id::cued_playlist, cued_playlist_);
    ddx_control(boothcast_id::cued_help, cued_help_);
    ddx_control(boothcast_id::detail_text, detail_text_);
    ddx_control(boothcast_id::title_text, title_text_);
    ddx_control(boothcast_id::info_text, info_text_);
    ddx_control(boothcast_id::video_surface, video_surface_);
}

// ---- initialisation ----------------------------------------------------------

bool DlgBoothcast::on_init_dialog() {
    // The program's icon, as the big and the small window icon.
    if (const wxp::image* icon = image_cache::get_instance().get_image(kIconImage)) {
        wxIcon i;
        i.CopyFromBitmap(wxBitmap(icon->pixels()));
        SetIcon(i);
    }
    // Loaded and kept, never attached: the window has no menu bar.
    menu_ = app_menu::load(app_menu::main_menu_id);

    for (int id : subscribed_ids()) subscribe(id);
    adapter_->set_window(this);
    adapter_->set_wake_up([this] { request_pump(); });
    for (std::uint32_t colour : palette()) crt_tool::set_colorref_to_list(colour);

    lock_overlay_.Create(this);
    lock_overlay_.Hide();

    set_up_controls();
    start_pairing_code();
    {
        const resource_table& res = resource_table::get_instance();
        resource_folder_ = res.folder();
        unreadable_resources_ = res.unreadable_files();
        std::error_code ignored;
        resource_folder_exists_ = std::filesystem::is_directory(resource_folder_, ignored);
    }
    set_timer(pump_timer, pump_period_ms);

    // The anchors of the seven controls that follow the window's size.
    video_surface_.set_anchor({.left = true,
                               .top = true,
                               .right = true,
                               .bottom = true,
                               .margin_left = 190,
                               .margin_top = 110,
                               .margin_bottom = 140});
    open_button_.set_anchor({.top = true, .right = true, .margin_top = 60, .margin_right = 10});
    cued_playlist_.set_anchor({.left = true, .bottom = true, .margin_left = 10, .margin_bottom = 155});
    cued_help_.set_anchor({.left = true, .bottom = true, .margin_left = 155, .margin_bottom = 155});
    detail_text_.set_anchor({.left = true, .bottom = true, .margin_left = 10, .margin_bottom = 135});
    title_text_.set_anchor({.left = true, .bottom = true, .margin_left = 10, .margin_bottom = 35});
    info_text_.set_anchor({.left = true, .bottom = true, .margin_left = 10, .margin_bottom = 15});
    Enable(true);
    apply_anchors();
    layout_ready_ = true;
    apply_anchors();
    SetMinSize(wxSize(min_track_width, min_track_height));

    for (int id : {boothcast_id::off_air, boothcast_id::on_air, boothcast_id::waiting, boothcast_id::delisted})
        show_item(id, false);
    grey_broadcast_items();

    video_ = make_video_player_ ? make_video_player_(&video_surface_) : nullptr;
    if (!video_) video_ = std::make_unique<no_video_player>();

    // Last: the core starts once the window listens to it.
    core_->start();
    return true;
}

void DlgBoothcast::set_up_controls() {
    const resource_table& res = resource_table::get_instance();

    create_new_.set_tooltip_text(wide(res.get_string(kCreateNewTooltip)));
    switch_button_.set_tooltip_text(wide(res.get_string(kSwitchTooltip)));
    enable_item(boothcast_id::switch_playlist, false);

    cued_help_.set_tooltip_text(kCuedHelpTooltip);
    set_item_text(boothcast_id::cued_help, L"");
    cued_help_.set_bk_color(res.get_color(color_key::detail_bk));
    cued_help_.set_images("icon_help", "", "", "");

    open_button_.set_images("btn_acctInfo", "btn_acctInfo_hover", "btn_acctInfo_pressed", "");
    off_air_.set_images("icon_OffAir", "icon_OffAir_hover", "icon_OffAir_pressed", "");
    on_air_.set_images("icon_OnAir", "", "", "");
    waiting_.set_images("icon_waiting", "", "", "");
    delisted_.set_images("icon_StationDelisted", "", "", "");
    // These buttons are their images. Without them (a missing or damaged
    // resource folder) each stays a plain button with its name on its face,
    // so the teacher can still see and press it.
    const std::pair<CDBButton*, const wchar_t*> labelled[] = {
        {&open_button_, kOpenPresentationLabel},
        {&off_air_, kOffAirLabel},
        {&on_air_, kOnAirLabel},
        {&waiting_, kWaitingLabel},
        {&delisted_, kDelistedLabel},
    };
    for (const auto& [b, label] : labelled) {
        if (b->kind() != CDBButton::drawing_kind::image) wxp::set_window_text(b, label);
    }
    if (open_button_.kind() == CDBButton::drawing_kind::image)
        open_button_.set_bk_color(res.get_color(color_key::banner));
    for (CDBButton* b : {&on_air_, &waiting_, &delisted_})
        if (b->kind() == CDBButton::drawing_kind::image) b->set_bk_color(0);
    for (CDBButton* b : {&off_air_, &on_air_, &waiting_, &delisted_}) b->Move(kStationLeft, kStationTop);

    for (CDBStatic* t : {&detail_text_, &title_text_, &info_text_})
        t->set_bk_color(res.get_color(color_key::detail_bk));
    title_text_.set_text(L"");
    info_text_.set_text(L"");
    enable_item(boothcast_id::cued_playlist, false);
    video_surface_.set_text(L"");
    video_surface_.set_bk_color(kVideoSurfaceColour);
}

// The address lookup may wait on a name server, so it runs on a thread of
// its own and the window paints at once; the pump shows the result. The
// bitmap's folder is created by write_bitmap, so the code shows on the very
// first start too.
void DlgBoothcast::start_pairing_code() {
    pairing_image_.reset();
    pairing_ = std::make_unique<pairing_result>();
    pairing_thread_ = std::thread([result = pairing_.get()] {
        const std::string address = pairing_code::find_local_address();
        const std::string path = pairing_code::bitmap_path();
        std::vector<std::uint8_t> bitmap = pairing_code::make_bitmap_bytes(address);
        const int made = bitmap.empty() ? -1 : pairing_code::write_bitmap(bitmap, path);
        std::lock_guard<std::mutex> hold(result->mutex);
        result->address = address;
        result->bitmap_path = path;
        result->bitmap = std::move(bitmap);
        result->made = made;
        result->done = true;
    });
}

void DlgBoothcast::take_pairing_result() {
    if (pairing_shown_ || !pairing_) return;
    {
        std::lock_guard<std::mutex> hold(pairing_->mutex);
        if (!pairing_->done) return;
        heading_ = wide(pairing_->address);
        pairing_address_ = pairing_->address;
        if (pairing_->made == 0) pairing_image_ = wxp::image::load(pairing_->bitmap_path);
        if (pairing_->made != 0 && !pairing_->bitmap.empty()) data_folder_failed_ = true;
        // A data folder that is read-only or full keeps no file: the code the
        // phone needs is shown all the same.
        if (!pairing_image_) pairing_image_ = wxp::image::load_bytes(pairing_->bitmap.data(), pairing_->bitmap.size());
    }
    pairing_thread_.join();
    pairing_shown_ = true;
    Refresh(false);
}

// The web remote's link uses the same LAN address as the heading; its code
// is small and made on the UI thread once the address is known (the core
// published the link when it started, before the first pump).
void DlgBoothcast::take_web_link() {
    if (web_panel_done_ || !pairing_shown_) return;
    web_panel_done_ = true;
    const web_remote_link link = current_web_remote_link();
    if (link.current == web_remote_link::state::failed) {
        web_panel_text_ = std::wstring(kWebOffText) + L": " + wide(link.error);
    } else if (link.current == web_remote_link::state::off || pairing_address_.empty()) {
        web_panel_text_ = kWebOffText;
    } else {
        web_link_ = web_remote_url(pairing_address_, link);
        const std::string path = pairing_code::link_bitmap_path();
        const std::vector<std::uint8_t> bitmap = pairing_code::make_link_bitmap_bytes(web_link_);
        if (!bitmap.empty() && pairing_code::write_bitmap(bitmap, path) == 0) web_link_image_ = wxp::image::load(path);
        // Like the pairing code, the link's code shows without its file.
        if (!web_link_image_ && !bitmap.empty()) {
            web_link_image_ = wxp::image::load_bytes(bitmap.data(), bitmap.size());
            data_folder_failed_ = true;
        }
        web_panel_text_ = kWebPanelText;
    }
    Refresh(false);
}

// What the page shows comes from the window's own view of the show and the
// video, so a change by a phone word, the page or the teacher's keyboard
// reaches the page alike.
void DlgBoothcast::publish_remote_status() {
    const present::show_status show = slides_->status();
    const web_remote_status now{show.running, show.slide, show.count,
                                stop_video_.load() == 0 && !stream_address_.empty()};
    if (now == published_status_) return;
    published_status_ = now;
    publish_web_remote_status(now);
}

DlgBoothcast::web_panel_layout DlgBoothcast::layout_web_panel(const rect& panel, int code_side) {
    constexpr int margin = 3;
    constexpr int gap = 12;
    const int top = panel.top + std::max(margin, (panel.bottom - panel.top - code_side) / 2);
    const rect code{panel.left + margin, top, panel.left + margin + code_side, top + code_side};
    const int text_right = std::min(panel.right - margin, code.right + gap + kWebTextWidth);
    const rect text{code.right + gap, panel.top + margin, text_right, panel.bottom - margin};
    const rect status{std::min(panel.right - margin, text.right + 2 * gap), panel.top + margin, panel.right - margin,
                      panel.bottom - margin};
    return {code, text, status};
}

rect DlgBoothcast::web_panel_rect() const {
    const wxSize client = GetClientSize();
    return {kPanelsLeft + 1, client.y - 129, client.x - 1, client.y - 1};
}

void DlgBoothcast::paint_web_panel(wxp::canvas& c, const rect& panel) {
    const int side = web_link_image_ ? web_link_image_->width() : 0;
    const web_panel_layout at = layout_web_panel(panel, side);
    if (web_panel_done_) {
        if (web_link_image_) c.draw_image(*web_link_image_, at.code);
        // The line wraps in its column, centred on the code.
        c.set_font(wxp::make_font(17, false));
        const unsigned flags = wxp::dt::wordbreak | wxp::dt::end_ellipsis;
        const rect measured = c.draw_text(web_panel_text_, at.text, flags | wxp::dt::calcrect, 0);
        const int height = std::min(measured.bottom - measured.top, at.text.bottom - at.text.top);
        const int top = at.text.top + (at.text.bottom - at.text.top - height) / 2;
        c.draw_text(web_panel_text_, {at.text.left, top, at.text.right, top + height}, flags,
                    resource_table::get_instance().get_color(color_key::ft));
    }
    paint_status(c, at.status);
}

void DlgBoothcast::paint_status(wxp::canvas& c, const rect& area) {
    if (status_lines_.empty() || area.right - area.left < 20) return;
    const resource_table& res = resource_table::get_instance();
    // A divider between the web remote's part and the status lines.
    const int divider = area.left - 12;
    const wxp::point line[] = {{divider, area.top + 8}, {divider, area.bottom - 9}};
    c.polyline(line, res.get_color(color_key::border));
    const wxFont normal = wxp::make_font(kStatusFontHeight, false);
    const wxFont bold = wxp::make_font(kStatusFontHeight, true);
    c.set_font(normal);
    const int line_height = c.text_extent(L"Ag").y + kStatusLineGap;
    const int count = static_cast<int>(status_lines_.size());
    int top = area.top + std::max(0, (area.bottom - area.top - count * line_height) / 2);
    const wxp::colorref problem = crt_tool::make_colorref(kProblemRed[0], kProblemRed[1], kProblemRed[2]);
    for (const status_line& l : status_lines_) {
        c.set_font(l.problem ? bold : normal);
        c.draw_text(l.text, {area.left, top, area.right, top + line_height},
                    wxp::dt::singleline | wxp::dt::vcenter | wxp::dt::end_ellipsis,
                    l.problem ? problem : res.get_color(color_key::ft));
        top += line_height;
    }
}

void DlgBoothcast::update_status() {
    const present::show_status show = slides_->status();
    if (slide_last_.what == present::slide_report::kind::opened && show.running) show_seen_ = true;
    status_inputs in;
    in.port = current_command_listener();
    in.slides_reported = slides_reported_;
    in.slides = slide_last_;
    in.show = show;
    in.show_ended = show_seen_ && !show.running;
    in.video_address = stream_address_;
    in.video_stopped = stop_video_.load() != 0;
    in.video = video_ ? video_->status() : video_status{};
    in.data_folder_failed = data_folder_failed_;
    in.resource_folder = resource_folder_;
    in.unreadable_resources = unreadable_resources_;
    in.resource_folder_exists = resource_folder_exists_;
    std::vector<status_line> lines = make_status_lines(in);
    if (lines == status_lines_) return;
    status_lines_ = std::move(lines);
    if (!layout_ready_) return;
    const rect panel = web_panel_rect();
    RefreshRect(wxRect(panel.left, panel.top, panel.right - panel.left, panel.bottom - panel.top), false);
}

void DlgBoothcast::apply_anchors() {
    for (themed_control* c : std::initializer_list<themed_control*>{
             &video_surface_, &open_button_, &cued_playlist_, &cued_help_, &detail_text_, &title_text_, &info_text_})
        c->apply_anchor();
}

// ---- painting and sizing -----------------------------------------------------

void DlgBoothcast::on_paint(wxp::canvas& c) {
    // While a video plays, control 1724 repaints with every picture, and the
    // toolkit asks the window beneath it to paint that area first. The
    // control covers all of it, so nothing of the window would show: laying
    // out the window's texts and images for it cost a tenth of the
    // program's time while a 1080p stream played.
    if (video_surface_.IsShown()) {
        const wxRect dirty = GetUpdateRegion().GetBox();
        if (!dirty.IsEmpty() && video_surface_.GetRect().Contains(dirty)) return;
    }
    const resource_table& res = resource_table::get_instance();
    const rect r = c.bounds();
    const int L = r.left, T = r.top, R = r.right, B = r.bottom;

    c.fill(r, res.get_color(color_key::wnd_bk));

    const wxp::colorref panel = res.get_color(color_key::panel_bk);
    const wxp::colorref border = res.get_color(color_key::border);
    c.fill({L, T, R, T + kBannerHeight}, res.get_color(color_key::banner));
    // The code square: its left and bottom border lines are covered again.
    c.rectangle({L, B - kCodeSide, L + kCodeSide, B}, border, panel);
    c.fill({L, B - kCodeSide + 1, L + kCodeSide - 1, B}, res.get_color(color_key::detail_bk));
    // The left column.
    c.rectangle({L, T + kPanelsTop, L + kColumnWidth, B - kCodeSide}, border, panel);
    c.fill({L, T + kPanelsTop + 1, L + kColumnWidth - 1, B - kCodeSide}, res.get_color(color_key::dlg_bk));
    // The right panels.
    c.rectangle({L + kPanelsLeft, T + kPanelsTop, R, T + 210}, border, panel);
    c.rectangle({L + kPanelsLeft, B - 130, R, B}, border, panel);
    c.rectangle({L + kPanelsLeft, T + 260, R, B - 140}, border, panel);

    c.set_font(wxp::make_font(kHeadingFontHeight, true));
    c.draw_text(heading_, {L + 20, T + 10, L + 260, T + 40},
                wxp::dt::singleline | wxp::dt::vcenter | wxp::dt::end_ellipsis, kHeadingColour);

    if (const wxp::image* logo = image_cache::get_instance().get_image(kLogoImage))
        c.draw_image(*logo, {R - logo->width() - 10, 10, R - 10, 10 + logo->height()});
    if (pairing_image_) {
        c.draw_image(*pairing_image_, {L, B - kCodeSide, L + kCodeSide, B});
        trace_first_code_paint();
    }
    paint_web_panel(c, web_panel_rect());
}

void DlgBoothcast::on_size(int, int) {
    if (!layout_ready_) return;
    wxp::redraw(this);
    apply_anchors();
    wxp::redraw(this);
    for (int id : {boothcast_id::open_presentation, boothcast_id::cued_playlist, boothcast_id::cued_help,
                   boothcast_id::detail_text, boothcast_id::title_text, boothcast_id::info_text})
        wxp::redraw(item(id));
}

// ---- the pump ------------------------------------------------------------------

void DlgBoothcast::on_timer(int id) {
    if (id == pump_timer) pump();
}

void DlgBoothcast::pump() {
    // A tick while a woken drain shows a modal box waits for the next one.
    if (pumping_) return;
    kill_timer(pump_timer);
    take_pairing_result();
    take_web_link();
    if (close_requested_ && close_requested_()) on_close();
    drain();
    if (!ended_) publish_remote_status();
    if (!ended_) update_status();
    if (!ended_) set_timer(pump_timer, pump_period_ms);
}

void DlgBoothcast::drain() {
    pumping_ = true;
    int id = 0;
    base_value record;
    // A handler that ends the window (quit UI) ends the drain too: nothing
    // after it would be shown.
    while (!ended_ && adapter_->get_message(id, record)) message_hub::get_instance().dispatch({id, record});
    pumping_ = false;
}

// A posting wakes the UI thread through its main loop's thread-safe wake-up,
// so a phone's word is handled at once instead of at the next tick, also
// while a video keeps the loop busy with redraws. Postings in a burst share
// one queued call.
void DlgBoothcast::request_pump() {
    if (!pump_requested_.exchange(true)) ui_calls_->post([this] { on_pump_request(); });
}

void DlgBoothcast::on_pump_request() {
    // Cleared before the drain: a posting after this point queues a new call.
    pump_requested_.store(false);
    // Inside a drain (a handler's modal box) the running drain takes the
    // report once the box closes; after quit UI nothing more is handled. The
    // timer keeps its own beat.
    if (pumping_ || ended_) return;
    drain();
    if (!ended_) update_status();
}

// ---- closing -------------------------------------------------------------------

void DlgBoothcast::on_close() {
    stop_video_.store(1);
    if (video_) video_->stop_all();
    // The window stays until the core answers with "quit UI".
    if (core_->is_running()) core_->post_quit(0);
}

// ---- reports ---------------------------------------------------------------------

bool DlgBoothcast::end_open_boxes() {
    // A box still open (a presentation that could not be opened, a login
    // error) runs a modal loop of its own inside the window's, which would
    // keep the window, and the program, from ending.
    bool ended = false;
    for (wxWindow* top : wxTopLevelWindows) {
        auto* box = dynamic_cast<wxDialog*>(top);
        if (box && box != this && box->IsModal()) {
            box->EndModal(wxp::id_cancel);
            ended = true;
        }
    }
    return ended;
}

int DlgBoothcast::handle(const handler_message& message) {
    const base_value& record = message.second;
    switch (message.first) {
        case adapter_msg::login_request:
            on_login_request(record);
            break;
        case adapter_msg::quit_ui:
            ended_ = true;
            kill_timer(pump_timer);
            // The window's own loop ends once the loops of boxes still open
            // have unwound (ending it from inside a box's loop would end the
            // innermost loop again instead).
            if (end_open_boxes())
                CallAfter([this] { end_dialog(wxp::id_ok); });
            else
                end_dialog(wxp::id_ok);
            std::printf("%s", kQuitDoneLine);
            std::fflush(stdout);
            break;
        case adapter_msg::first_run:
            send_command(menu_cmd::show_help_overlay);
            break;
        case adapter_msg::open_url: {
            std::string url;
            record.read_string_value(adapter_key::url, url);
            open_page(url);
            break;
        }
        case adapter_msg::lock:
            on_lock(record);
            break;
        case adapter_msg::progress_text: {
            std::string desc;
            record.read_string_value(adapter_key::desc, desc);
            lock_overlay_.set_text(wide(desc));
            break;
        }
        case adapter_msg::login_result:
            on_login_result(record);
            break;
        case adapter_msg::logged_out:
            on_logged_out();
            break;
        case adapter_msg::play_url:
            record.read_string_value(adapter_key::play_url, stream_address_);
            stop_video_.store(0);
            video_->play(stream_address_);
            break;
        case adapter_msg::stop_play:
            stop_video_.store(1);
            video_->stop_all();
            // The player leaves its last picture on the control; a stopped video
            // should leave the surface empty, whichever remote stopped it.
            wxp::redraw(&video_surface_);
            break;
        case adapter_msg::last_page:
            slides_->previous_slide();
            break;
        case adapter_msg::next_page:
            slides_->next_slide();
            break;
        default:
            break;  // 1285, 1286 and the other subscribed ids change nothing
    }
    return 1;
}

void DlgBoothcast::on_slide_report(const present::slide_report& report) {
    if (report.problem()) slide_problem_ = report;
    slide_last_ = report;
    slides_reported_ = true;
    if (report.what == present::slide_report::kind::opened) show_seen_ = false;
    if (!ended_) update_status();
    if (report.what != present::slide_report::kind::open_failed) return;
    CustomMessageBox box(this, kOpenFailedTitle, open_failed_text(report.path, report.reason), kOkLabel, L"");
    box.DoModal();
}

void DlgBoothcast::on_login_request(const base_value& record) {
    Enable(false);
    std::string user;
    std::string pwd;
    int remember = 0;
    record.read_string_value(adapter_key::user, user);
    record.read_string_value(adapter_key::pwd, pwd);
    record.read_int_value(adapter_key::remember, remember);
    const std::wstring wuser = wide(user);
    const std::wstring wpwd = wide(pwd);
    if (!login_dialog_) {
        login_dialog_ = std::make_unique<CDlgLogin>(this, *core_, wuser.c_str(), wpwd.c_str(), remember);
        login_dialog_->Create();
    } else {
        login_dialog_->set_credentials(wuser.c_str(), wpwd.c_str(), remember);
    }
    enable_and_redraw(login_dialog_.get(), true);
    for (int id : {CDlgLogin::user_id, CDlgLogin::password_id, wxp::id_ok, wxp::id_cancel})
        login_dialog_->enable_item(id, true);
    login_dialog_->center_window();
    login_dialog_->Show();
    login_dialog_->Raise();
}

void DlgBoothcast::on_login_result(const base_value& record) {
    int code = 0;
    if (record.read_int_value(adapter_key::ret_code, code)) {
        const std::wstring message = login_error_text(code, get_app_server());
        if (!message.empty()) {
            CustomMessageBox box(this, kLoginErrorTitle, message, kOkLabel, L"");
            box.DoModal();
            return;
        }
    }
    show_waiting_icon();
}

void DlgBoothcast::on_logged_out() {
    saved_record_ = base_value();
    for (int id : {boothcast_id::off_air, boothcast_id::on_air, boothcast_id::waiting, boothcast_id::delisted})
        show_item(id, false);
    grey_broadcast_items();
    enable_item(boothcast_id::switch_playlist, false);
    enable_item(boothcast_id::cued_playlist, false);
    for (CDBStatic* t : {&detail_text_, &title_text_, &info_text_, &video_surface_}) t->set_text(L"");
    station_number_ = 0;
    playlist_number_ = 0;
    kill_timer(station_timer);
}

void DlgBoothcast::on_lock(const base_value& record) {
    bool lock = false;
    record.read_bool_value(adapter_key::lock, lock);
    if (lock) {
        Enable(false);
        lock_overlay_.center_window();
        lock_overlay_.Show();
    } else {
        Enable(true);
        lock_overlay_.Hide();
    }
}

void DlgBoothcast::show_waiting_icon() {
    show_item(boothcast_id::off_air, false);
    show_item(boothcast_id::on_air, false);
    show_item(boothcast_id::waiting, true);
    show_item(boothcast_id::delisted, false);
    grey_broadcast_items();
}

void DlgBoothcast::grey_broadcast_items() {
    if (!menu_) return;
    menu_->grey_item(app_menu::advanced_submenu, app_menu::start_broadcast_position);
    menu_->grey_item(app_menu::advanced_submenu, app_menu::stop_broadcast_position);
}

// ---- the synchronous message-box request -------------------------------------------

void DlgBoothcast::send_message(unsigned msg, unsigned wparam, base_value& record) {
    if (wxIsMainThread()) {
        on_message_box_request(msg, wparam, record);
        return;
    }
    pending_request request{msg, wparam, &record, false};
    std::unique_lock<std::mutex> hold(requests_mutex_);
    if (!taking_requests_) return;
    requests_.push_back(&request);
    // CallAfter is safe from any thread; the window outlives the call
    // because it stops taking requests (and releases this one) before it
    // goes away.
    CallAfter([this] { serve_requests(); });
    requests_done_.wait(hold, [&request] { return request.answered; });
}

void DlgBoothcast::serve_requests() {
    for (;;) {
        pending_request* request = nullptr;
        {
            std::lock_guard<std::mutex> hold(requests_mutex_);
            if (requests_.empty()) return;
            request = requests_.front();
            requests_.pop_front();
        }
        // The box runs without the lock: other requests may queue meanwhile.
        on_message_box_request(request->msg, request->wparam, *request->record);
        {
            std::lock_guard<std::mutex> hold(requests_mutex_);
            request->answered = true;
        }
        requests_done_.notify_all();
    }
}

void DlgBoothcast::stop_requests() {
    {
        std::lock_guard<std::mutex> hold(requests_mutex_);
        taking_requests_ = false;
        for (pending_request* request : requests_) request->answered = true;
        requests_.clear();
    }
    requests_done_.notify_all();
}

void DlgBoothcast::on_message_box_request(unsigned msg, unsigned wparam, base_value& record) {
    if (msg != adapter_msg::message_box || wparam != adapter_msg::message_box_wparam) return;
    show_message_box_request(this, record);
}

// ---- commands ------------------------------------------------------------------------

void DlgBoothcast::send_command(int id) {
    on_command(id, wxp::notify::clicked);
}

void DlgBoothcast::on_command(int id, wxp::notify code) {
    switch (id) {
        case boothcast_id::open_presentation:
            return open_presentation();
        case menu_cmd::logout:
            return logout();
        case menu_cmd::exit:
            return exit_program();
        case menu_cmd::start_broadcast:
        case boothcast_id::off_air:
            return go_on_air();
        case menu_cmd::stop_broadcast:
        case boothcast_id::on_air:
            return go_off_air();
        case menu_cmd::sync_playlist:
            return confirm_sync();
        case menu_cmd::help_tips:
            return open_page(help_url(get_help_site_host()));
        case menu_cmd::contact_support:
            return open_page(support_url(get_app_server()));
        case menu_cmd::about:
            return show_about();
        case menu_cmd::export_csv:
            return export_csv();
        case boothcast_id::track_library:
        case boothcast_id::playlist_list:
        case boothcast_id::create_new:
        case boothcast_id::switch_playlist:
        case boothcast_id::cued_playlist:
        case menu_cmd::track_upload_preferences:
        case menu_cmd::web_broadcast_tools:
        case menu_cmd::save_a_copy:
        case menu_cmd::show_help_overlay:
            return;  // wired, with nothing to do
        case wxp::id_ok:
        case wxp::id_cancel:
            // Enter and Esc do not end the main window: it ends only through the
            // core's quit sequence (see on_close).
            return;
        default:
            dialog_window::on_command(id, code);
    }
}

void DlgBoothcast::open_presentation() {
    // The window itself is the chooser's parent. Without one the toolkit
    // takes whichever window it last saw active, and after a show in
    // another program has had the focus that may be a window long gone.
    wxFileDialog chooser(this, wxFileSelectorPromptStr, wxEmptyString, wxEmptyString,
                         CFileDialogEx::chooser_wildcard(kPresentationFilter), wxFD_OPEN);
    if (chooser.ShowModal() != wxID_OK) return;
    slides_->open_and_show(chooser.GetPath().ToStdWstring());
}

void DlgBoothcast::take_later_start(const std::wstring& presentation) {
    // Raised first: the show that opens comes up over the window when ready.
    if (IsIconized()) Iconize(false);
    Raise();
    if (!presentation.empty()) slides_->open_and_show(presentation);
}

void DlgBoothcast::logout() {
    core_->post_logout(get_current_user());
}

void DlgBoothcast::exit_program() {
    if (core_->is_running()) core_->post_quit(0);
}

void DlgBoothcast::go_on_air() {
    if (go_on_air_.DoModal(this) != wxp::id_ok) return;
    show_waiting_icon();
    core_->post_start_broadcast(go_on_air_.get_selected_playlist());
}

void DlgBoothcast::go_off_air() {
    show_waiting_icon();
    core_->post_stop_broadcast();
}

void DlgBoothcast::confirm_sync() {
    CustomMessageBox box(this, kSyncTitle, kSyncText, kYesLabel, kNoLabel);
    box.DoModal();  // the answer changes nothing
}

// The desktop's opener shows the page; when it cannot, nothing is reported.
void DlgBoothcast::open_page(const std::string& url) {
    platform::shell_open(url);
}

void DlgBoothcast::show_about() {
    CDlgAbout about(this);
    about.DoModal();
}

void DlgBoothcast::export_csv() {
    CFileDialogEx dialog(wide(export_file_name_), wxFD_OVERWRITE_PROMPT, kExportFilter, this);
    if (dialog.DoModal() != wxp::id_ok) return;
    // The chosen paths are taken; nothing is written.
    for (CFileDialogEx::position pos = dialog.GetStartPosition(); pos != 0;) {
        const std::string path = string_tool::UnicodeToUTF8(dialog.GetNextPathName(pos));
        (void)path;
    }
}
