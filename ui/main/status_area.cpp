/*
 * Builds the window's status text: one line each for the phone's command port, the slide show and
 * the video stream, then optional lines about the data folder and the resources. Each line is a
 * wide string, with a second value set to true on lines that report a failure.
 * shown_stream_address reduces a stream URL to the form the video line prints.
 */
#include "ui/main/status_area.h"

#include "tools/string_tool.h"
#include "video/stream_decoder.h"

namespace {

// A long address is cut, so that the line keeps room for what it says.
constexpr std::size_t kLongestAddress = 120;

std::wstring wide(const std::string& utf8) {
    return string_tool::UTF8ToUnicode(utf8);
}

// A presentation's file name, in quotes; the path is split by hand since it
// is Unicode whatever the locale.
std::wstring quoted_name(const std::wstring& path) {
    // Only '/' separates: "/home/a/talk.odp" gives "talk.odp" in quotes, and a path without a
    // slash is quoted whole.
    const std::size_t slash = path.rfind(L'/');
    return L"\"" + (slash == std::wstring::npos ? path : path.substr(slash + 1)) + L"\"";
}

status_line port_line(const command_listener_state& port) {
    using state = command_listener_state::state;
    switch (port.current) {
        case state::starting:
            return {L"Phone port: starting"};
        case state::listening:
            return {L"Phone port: listening on " + std::to_wstring(port.port)};
        case state::failed:
            break;
    }
    // In the failed state the most specific cause wins: a setting that is not a number, then a
    // port already in use, else the error text.
    if (port.bad_setting) return {L"Phone port: \"" + wide(port.wanted) + L"\" is not a port number", true};
    if (port.taken) return {L"Phone port " + wide(port.wanted) + L": taken by another program", true};
    return {L"Phone port " + wide(port.wanted) + L": cannot listen (" + wide(port.error) + L")", true};
}

status_line slides_line(const status_inputs& in) {
    using kind = present::slide_report::kind;
    // Until a first slide report has arrived, the office is taken to be still starting.
    if (!in.slides_reported) return {L"Slides: starting the office"};
    const present::slide_report& r = in.slides;
    switch (r.what) {
        case kind::ready:
            return {L"Slides: ready"};
        case kind::opening:
            return {L"Slides: opening " + quoted_name(r.path)};
        case kind::opened:
            // The last report can still say opened after the show ended; show_ended is checked
            // first so the line falls back to ready.
            if (in.show_ended) return {L"Slides: ready"};
            // Slide numbers appear only while the show runs with a known slide count; otherwise
            // only the file name is shown.
            if (in.show.running && in.show.count > 0)
                return {L"Slides: " + quoted_name(r.path) + L", slide " + std::to_wstring(in.show.slide) + L" of " +
                        std::to_wstring(in.show.count)};
            return {L"Slides: showing " + quoted_name(r.path)};
        case kind::open_failed:
            return {L"Slides: could not open " + quoted_name(r.path) + L": " + wide(r.reason), true};
        case kind::unavailable:
            return {L"Slides: not available: " + wide(r.reason), true};
    }
    // A kind value outside the cases above gives an empty default line.
    return {};
}

status_line video_line(const status_inputs& in) {
    using state = video_status::state;
    // These checks come before the stream state, so a stopped or absent stream never shows a stale
    // state.
    if (in.video_address.empty()) return {L"Video: none"};
    if (in.video_stopped) return {L"Video: stopped"};
    const std::wstring address = wide(shown_stream_address(in.video_address));
    switch (in.video.current) {
        case state::idle:
        case state::connecting:
            return {L"Video: connecting to " + address};
        case state::playing:
            return {L"Video: playing " + address};
        case state::ended:
            return {L"Video: ended"};
        case state::failed:
            break;
    }
    // A stream that could not be opened or stopped sending: nobody answers
    // at that address (the phone's camera is off, or the address is wrong).
    if (in.video.message == stream_message::open_failed || in.video.message == stream_message::silent)
        return {L"Video: no answer from " + address, true};
    return {L"Video: " + address + L" cannot be shown", true};
}

}  // namespace

std::vector<status_line> make_status_lines(const status_inputs& in) {
    // The first three lines always appear, in this order; the extra lines follow them.
    std::vector<status_line> lines{port_line(in.port), slides_line(in), video_line(in)};
    if (in.data_folder_failed)
        lines.push_back({L"Data folder not writable: the pairing code is shown but not saved", true});
    // A missing folder is reported instead of any damaged files, and only the first unreadable
    // file is named.
    if (!in.resource_folder_exists) {
        lines.push_back(
            {L"Resources: folder \"" + wide(in.resource_folder) + L"\" not found, default looks used", true});
    } else if (!in.unreadable_resources.empty()) {
        const std::string& first = in.unreadable_resources.front();
        // When there is no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is
        // kept.
        const std::wstring name = wide(first.substr(first.rfind('/') + 1));
        lines.push_back({L"Resources: \"" + name + L"\" is damaged, default looks used", true});
    }
    return lines;
}

std::string shown_stream_address(const std::string& url) {
    // Leading blanks are skipped; a URL made only of blanks gives an empty string.
    const std::size_t first = url.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::string shown = url.substr(first);
    // The query, the fragment and anything after a space or line break are dropped.
    shown = shown.substr(0, shown.find_first_of("?# \t\r\n"));
    const std::size_t scheme = shown.find("://");
    const std::size_t host = scheme == std::string::npos ? 0 : scheme + 3;
    const std::size_t path = shown.find('/', host);
    const std::size_t at = shown.rfind('@', path == std::string::npos ? std::string::npos : path);
    if (at != std::string::npos && at >= host) shown.erase(host, at + 1 - host);
    // Control characters (a phone may send anything) are not shown.
    std::string clean;
    for (char c : shown)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) clean += c;
    if (clean.size() > kLongestAddress) {
        // Cut before a whole UTF-8 character, never inside one.
        std::size_t cut = kLongestAddress;
        while (cut > 0 && (static_cast<unsigned char>(clean[cut]) & 0xC0) == 0x80) --cut;
        clean = clean.substr(0, cut) + "...";
    }
    return clean;
}
