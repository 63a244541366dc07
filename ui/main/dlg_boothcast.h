// DlgBoothcast: the program's one top-level window (template 102, caption
// "LessonMate"). It paints the heading (the PC's LAN address) and the pairing
// code, hosts the video surface and the button that opens a presentation,
// drains the core-to-window adapter as soon as a report is posted (and every
// 20 ms, as a safety net) and acts on each report, and answers the adapter's
// synchronous message-box request.
// Owned by the application object, which runs it modally; every member
// function runs on the UI thread, except send_message (any thread).
//
// The window's parts that later work fills in are seams: the slide-show
// control (present/slide_show.h) and the stream player (video_player.h); the
// core is reached through a boothcast_core_link. The defaults are the real
// core and controls that do nothing.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <json/value.h>

#include "core/base_value.h"
#include "core/message_handler.h"
#include "core/message_window.h"
#include "platform/wx/dialog_window.h"
#include "present/slide_show.h"
#include "platform/wx/image.h"
#include "platform/wx/ui_thread_caller.h"
#include "remote/web_remote.h"
#include "ui/dialogs/dlg_go_on_air.h"
#include "ui/dialogs/dlg_login.h"
#include "ui/dialogs/dlg_user_lock.h"
#include "ui/main/app_menu.h"
#include "ui/main/boothcast_core_link.h"
#include "ui/main/status_area.h"
#include "ui/main/video_player.h"
#include "ui/toolkit/db_button.h"
#include "ui/toolkit/db_static.h"

class message_adapter;

// What the window is built from; every part left empty gets its default.
struct boothcast_parts {
    // The core; null: the process's core instance. Must outlive the window.
    boothcast_core_link* core = nullptr;
    // Made once, by the window's construction.
    std::function<std::unique_ptr<present::slide_show>()> make_slide_show;
    // Made once the controls exist; gets the video surface (control 1724).
    std::function<std::unique_ptr<video_player>(wxWindow* surface)> make_video_player;
    // The adapter to drain and to answer; null: message_adapter::get_instance().
    message_adapter* adapter = nullptr;
    // Asked on every pump; true closes the window as its close box does (the
    // program hands in its termination-signal flag).
    std::function<bool()> close_requested;
};

class DlgBoothcast : public platform::wx::dialog_window, public MessageHandler, public message_window {
public:
    static constexpr int template_id = 102;
    static constexpr int pump_timer = 0;
    static constexpr unsigned pump_period_ms = 20;
    static constexpr int station_timer = 1;  // killed by the logged-out reset
    static constexpr int min_track_width = 930;
    static constexpr int min_track_height = 600;
    static constexpr int icon_resource = 128;

    // Standard-output line of the window's end.
    static constexpr char kQuitDoneLine[] = "app_instance quit done:quit UI done\n";
    static constexpr const wchar_t* kInitialHeading = L"Lesson Mate";
    static constexpr const wchar_t* kCuedHelpTooltip =
        L"TIP:If you recently cued \r\nyour playlist to play after \r\nthe current track or \r\nplaylist, "
        L"this playlist may \r\nnot be playing yet.";
    // The line beside the web remote's code, and what the panel says when
    // there is no code to scan (the reason follows "Web remote off: ").
    static constexpr const wchar_t* kWebPanelText = L"No app? Scan with the phone's camera";
    static constexpr const wchar_t* kWebOffText = L"Web remote off";
    static constexpr const wchar_t* kLoginErrorTitle = L"Login Error";
    static constexpr const wchar_t* kOkLabel = L"OK";
    static constexpr const wchar_t* kSyncTitle = L"Synchronize Playlist Manually";
    static constexpr const wchar_t* kSyncText =
        L"Do you want to synchronize from server?\r\nAny local change will be lost.";
    static constexpr const wchar_t* kYesLabel = L"YES";
    static constexpr const wchar_t* kNoLabel = L"NO";
    static constexpr const char* kHelpUrlFormat = "https://%s/pmwiki.php?n=Broadcasting.BoothcastWin";
    static constexpr const char* kSupportUrlFormat = "http://%s/web/components/content/help/ticket.vane";
    // The slide shows run in LibreOffice Impress, so its own .odp decks are
    // offered beside the two presentation formats.
    static constexpr const wchar_t* kPresentationFilter =
        L"ppt files (*.ppt)|*.ppt|pptx files (*.pptx)|*.pptx|odp files (*.odp)|*.odp|all files (*.*)|*.*||";
    static constexpr const wchar_t* kExportFilter = L"CSV Playlist (*.csv)|*.csv||";
    // The names image buttons show when their images cannot be loaded.
    static constexpr const wchar_t* kOpenPresentationLabel = L"Open Presentation";
    static constexpr const wchar_t* kOffAirLabel = L"Off air";
    static constexpr const wchar_t* kOnAirLabel = L"On air";
    static constexpr const wchar_t* kWaitingLabel = L"Waiting";
    static constexpr const wchar_t* kDelistedLabel = L"Delisted";
    // The box of a presentation that could not be opened.
    static constexpr const wchar_t* kOpenFailedTitle = L"Cannot Open Presentation";

    // The text of that box: which file (its name) and why.
    static std::wstring open_failed_text(const std::wstring& path, const std::string& reason);

    // The ids the window subscribes to, in subscription order.
    static const std::vector<int>& subscribed_ids();
    // The twenty colours appended to crt_tool's colour list, in order.
    static const std::vector<std::uint32_t>& palette();
    // The login-result text for a "ret_code" (empty: no box); `web_host`
    // fills code 114's "%s".
    static std::wstring login_error_text(int ret_code, const std::string& web_host);
    // The help and support page addresses for a host name (printf into a
    // zeroed 1024-byte buffer, as the pages are built).
    static std::string help_url(const std::string& help_host);
    static std::string support_url(const std::string& web_host);

    DlgBoothcast();
    explicit DlgBoothcast(boothcast_parts parts);
    ~DlgBoothcast() override;

    // Sends a command to the window as a menu or control would (WM_COMMAND).
    void send_command(int id);
    // A later start of the program handed its request over: its presentation
    // (empty: none) opens as if chosen with button 1040, and the window comes
    // to the front.
    void take_later_start(const std::wstring& presentation);

    // message_window: the adapter's synchronous request (message 2025 with
    // wParam 257: the message box). Any thread; on the UI thread it is
    // answered at once, otherwise the request is handed to the UI thread and
    // the caller blocks until it is answered, or until the window stops taking
    // requests (then the record is left unanswered).
    void send_message(unsigned msg, unsigned wparam, base_value& record) override;

    // MessageHandler: one report from the adapter (the dispatch of its id).
    int handle(const handler_message& message) override;

    // Views for the program and its tests.
    const std::wstring& heading() const { return heading_; }
    bool has_pairing_image() const { return pairing_image_ != nullptr; }
    // The web remote's panel: its link (empty while there is none), whether
    // its code shows, and its line of text.
    const std::string& web_link() const { return web_link_; }
    bool has_web_link_image() const { return web_link_image_ != nullptr; }
    const std::wstring& web_panel_text() const { return web_panel_text_; }
    // Where the bottom-right panel puts the web remote's code and its line,
    // for a panel rectangle and a code of `code_side` pixels: the code at the
    // panel's left, vertically centred, the line to its right (wrapped in a
    // narrow column).
    // The status area takes the rest of the panel, to the right of the line.
    struct web_panel_layout {
        platform::wx::rect code;
        platform::wx::rect text;
        platform::wx::rect status;
    };
    static web_panel_layout layout_web_panel(const platform::wx::rect& panel, int code_side);
    // True once the address lookup and the pairing bitmap are done and shown.
    bool pairing_done() const { return pairing_shown_; }
    bool layout_ready() const { return layout_ready_; }
    bool stop_video_flag() const { return stop_video_.load() != 0; }
    const std::string& stream_address() const { return stream_address_; }
    // The last problem slide control reported (reason empty: none yet).
    const present::slide_report& slide_problem() const { return slide_problem_; }
    // The status area's lines as shown now (see status_area.h).
    const std::vector<status_line>& status_lines() const { return status_lines_; }
    const app_menu* menu() const { return menu_.get(); }
    CDlgUserLock& lock_overlay() { return lock_overlay_; }
    CDlgLogin* login_dialog() const { return login_dialog_.get(); }
    CDBButton& button(int id);
    CDBStatic& text(int id);
    // Stops taking message-box requests from other threads and releases every
    // caller still waiting (the application calls this when the modal run has
    // ended, before it stops the core's threads).
    void stop_requests();

protected:
    void do_data_exchange() override;
    bool on_init_dialog() override;
    void on_command(int id, platform::wx::notify code) override;
    void on_close() override;
    void on_paint(platform::wx::canvas& c) override;
    void on_timer(int id) override;
    void on_size(int client_width, int client_height) override;

private:
    struct pending_request;
    struct pairing_result;

    // Initialisation steps.
    void set_up_controls();
    void start_pairing_code();
    void apply_anchors();
    void take_pairing_result();
    void take_web_link();
    void paint_web_panel(platform::wx::canvas& c, const platform::wx::rect& panel);
    void paint_status(platform::wx::canvas& c, const platform::wx::rect& area);
    void publish_remote_status();
    // Ends the modal loop of every box open above the window; true if any.
    bool end_open_boxes();
    // Makes the status lines from the states they show; repaints them when
    // they changed.
    void update_status();
    platform::wx::rect web_panel_rect() const;

    // Timer 0, every 20 ms: the pairing result, the close request, a drain.
    void pump();
    // Hands every queued report to the hub, in order; also run at once when
    // a report is posted.
    void drain();
    // The adapter's wake-up hook (any thread): asks the UI thread to pump.
    void request_pump();
    // UI thread: the pump that request_pump asked for.
    void on_pump_request();

    // Reports.
    void on_login_request(const base_value& record);
    void on_login_result(const base_value& record);
    void on_logged_out();
    void on_lock(const base_value& record);
    void on_message_box_request(unsigned msg, unsigned wparam, base_value& record);
    void on_slide_report(const present::slide_report& report);
    void serve_requests();

    // Commands.
    void open_presentation();
    void logout();
    void exit_program();
    void go_on_air();
    void go_off_air();
    void confirm_sync();
    void open_page(const std::string& url);
    void show_about();
    void export_csv();

    void show_waiting_icon();
    void grey_broadcast_items();

    // Members of the window, in the order they are built.
    DlgGoOnAir go_on_air_;
    CDlgUserLock lock_overlay_;
    CDBButton open_button_;    // 1040
    CDBButton create_new_;     // 1041
    CDBButton switch_button_;  // 1042
    CDBButton off_air_;        // 1691
    CDBButton on_air_;         // 1692
    CDBButton waiting_;        // 1693
    CDBButton delisted_;       // 1694
    CDBButton cued_playlist_;  // 1104
    CDBButton cued_help_;      // 1110
    CDBStatic detail_text_;    // 1113
    CDBStatic title_text_;     // 1112
    CDBStatic info_text_;      // 1114
    CDBStatic video_surface_;  // 1724
    std::wstring heading_ = kInitialHeading;
    Json::Value spare_value_;       // nothing uses it
    std::string export_file_name_;  // initial name of the export dialog; nothing fills it
    int station_number_ = 0;        // zeroed at construction and by the logged-out reset
    int playlist_number_ = 0;       // likewise
    std::unique_ptr<app_menu> menu_;
    base_value saved_record_;
    std::unique_ptr<platform::wx::image> pairing_image_;
    std::string stream_address_;
    // The window's stop-video state as play and stop commands set it; the
    // player itself ends its threads through one stop flag per thread.
    std::atomic<std::uint8_t> stop_video_{0};
    bool layout_ready_ = false;
    std::unique_ptr<CDlgLogin> login_dialog_;

    // Wiring.
    core_instance_link default_core_;
    boothcast_core_link* core_;
    message_adapter* adapter_;
    std::function<std::unique_ptr<video_player>(wxWindow*)> make_video_player_;
    std::function<bool()> close_requested_;
    std::unique_ptr<present::slide_show> slides_;
    present::slide_report slide_problem_;
    // The control's last report of any kind, and whether the show it opened
    // last was seen running (so that its end can be told).
    present::slide_report slide_last_;
    bool slides_reported_ = false;
    bool show_seen_ = false;
    // The pairing code or the web link's code could not be saved.
    bool data_folder_failed_ = false;
    // The resource folder as the window found it at its start.
    std::string resource_folder_;
    std::vector<std::string> unreadable_resources_;
    bool resource_folder_exists_ = true;
    std::vector<status_line> status_lines_;
    std::unique_ptr<video_player> video_;
    bool ended_ = false;
    // True while the pump drains: a handler that runs a modal loop must not
    // start a second drain (reports posted meanwhile follow in this one).
    bool pumping_ = false;
    // One pump request at a time waits in the UI thread's queue; postings
    // while it waits are drained by it.
    std::atomic<bool> pump_requested_{false};
    std::unique_ptr<platform::wx::ui_thread_caller> ui_calls_ = std::make_unique<platform::wx::ui_thread_caller>();

    // The pairing code is made off the UI thread (the address lookup may wait
    // on a name server); the pump picks the result up.
    std::unique_ptr<pairing_result> pairing_;
    std::thread pairing_thread_;
    bool pairing_shown_ = false;
    std::string pairing_address_;

    // The web remote's panel, made once the address and the link are known.
    bool web_panel_done_ = false;
    std::string web_link_;
    std::unique_ptr<platform::wx::image> web_link_image_;
    std::wstring web_panel_text_;
    // What the page shows, as last handed to the web remote.
    web_remote_status published_status_;

    // Message-box requests from other threads, served on the UI thread.
    std::mutex requests_mutex_;
    std::condition_variable requests_done_;
    std::deque<pending_request*> requests_;
    bool taking_requests_ = true;
};
