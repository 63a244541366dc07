#include "tests/video/rtsp_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace {

constexpr char kServerScript[] = LM_SOURCE_DIR "/tests/video/rtsp_test_server.py";
// Debian's own interpreter: the GStreamer bindings are installed for it, not
// for another python3 that may come first on PATH.
constexpr char kPython[] = "/usr/bin/python3";
// The clips are made once per build tree and kept: every test process (ctest
// runs each case in a process of its own) would otherwise spend tens of
// seconds encoding the same eleven clips.
constexpr char kClipFolder[] = LM_CLIP_FOLDER;
// Remembers the recipes the kept clips were made from; any change remakes them.
constexpr char kRecipeFile[] = "recipes.txt";

// One clip: its file name in the clip folder and the ffmpeg arguments that
// make it (input, then codec options).
struct clip_recipe {
    std::string* target;
    std::string file;
    std::string input;
    std::string codec;
};

std::string h264_clip(const std::string& graph) {
    return "-f lavfi -i '" + graph + "'";
}

std::string command_for(const clip_recipe& r, const std::string& out) {
    return "ffmpeg -nostdin -loglevel error -y " + r.input + " " + r.codec + " '" + out + "'";
}

// Makes the clips that the folder does not hold for these exact recipes, each
// written beside its place and renamed over it, under an exclusive lock on
// the folder, so that test processes running side by side make them once.
void make_clips(const std::vector<clip_recipe>& recipes, const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::string wanted;
    for (const clip_recipe& r : recipes) wanted += r.file + ": " + command_for(r, r.file) + "\n";

    const int lock = ::open((folder / ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw std::runtime_error("clip folder not locked: " + folder.string());
    struct unlock {
        int fd;
        ~unlock() { ::close(fd); }
    } release{lock};

    bool all_there = test_support::read_file(folder / kRecipeFile) == wanted;
    for (const clip_recipe& r : recipes) all_there = all_there && std::filesystem::exists(folder / r.file);
    if (all_there) return;

    std::filesystem::remove(folder / kRecipeFile);
    for (const clip_recipe& r : recipes) {
        const std::filesystem::path partial = folder / ("partial-" + r.file);
        const std::string command = command_for(r, partial.string());
        if (std::system(command.c_str()) != 0) throw std::runtime_error("clip not made: " + command);
        std::filesystem::rename(partial, folder / r.file);
    }
    const std::filesystem::path recipes_partial = folder / "partial-recipes.txt";
    {
        std::ofstream out(recipes_partial, std::ios::binary);
        out << wanted;
        if (!out.flush()) throw std::runtime_error("clip recipes not written");
    }
    std::filesystem::rename(recipes_partial, folder / kRecipeFile);
}

}  // namespace

const test_clips& get_test_clips() {
    static const test_clips clips = [] {
        const std::filesystem::path folder = kClipFolder;
        const std::string h264 = "-c:v libx264 -pix_fmt yuv420p -preset ultrafast -g 25";
        const std::string box = ",drawbox=x=0:y=0:w=" + std::to_string(kMarkerWidth) +
                                ":h=" + std::to_string(kMarkerHeight) + ":color=white:t=fill";
        const std::string size = ":s=" + std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight) + ":r=25";

        // Colour bars: six RGB patches stacked, then converted by the ffmpeg
        // command to each stream's pixel format. RTP carries JPEG with the
        // standard Huffman tables only, so the encoder must use them.
        std::string bars;
        for (int i = 0; i < 6; ++i) {
            char colour[16];
            std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", kBars[i].red, kBars[i].green, kBars[i].blue);
            bars += "color=c=" + std::string(colour) + ":s=" + std::to_string(kBarSize) + "x" +
                    std::to_string(kBarSize) + ":r=25:d=10,format=rgb24[p" + std::to_string(i) + "];";
        }
        bars += "[p0][p1][p2]hstack=3[top];[p3][p4][p5]hstack=3[bottom];[top][bottom]vstack";
        const std::string marker10 = "color=c=black" + size + ":d=10" + box;

        test_clips c;
        const std::vector<clip_recipe> recipes = {
            {&c.marker, "marker.mkv", h264_clip("color=c=black" + size + ":d=30" + box), h264},
            {&c.red, "red.mkv", h264_clip("color=c=0xFF0000" + size + ":d=30"), h264},
            {&c.wide, "wide.mkv",
             h264_clip("color=c=black:s=" + std::to_string(kWideWidth) +
                       "x240:r=25:d=30,drawbox=x=" + std::to_string(kStripeLeft) +
                       ":y=0:w=" + std::to_string(kStripeWidth) + ":h=240:color=white:t=fill"),
             h264},
            {&c.short_clip, "short.mkv", h264_clip("color=c=black" + size + ":d=1" + box), h264},
            {&c.tone, "tone.mkv", "-f lavfi -i 'sine=frequency=440:duration=30'", "-c:a pcm_s16le"},
            {&c.bars_yuv420p, "bars_yuv420p.mkv", h264_clip(bars), h264},
            {&c.bars_nv12, "bars_nv12.mkv", h264_clip(bars), "-c:v libx264 -pix_fmt nv12 -preset ultrafast -g 25"},
            {&c.bars_mjpeg, "bars_mjpeg.mkv", h264_clip(bars), "-c:v mjpeg -huffman default -pix_fmt yuvj420p -q:v 2"},
            {&c.marker_h265, "marker_h265.mkv", h264_clip(marker10),
             "-c:v libx265 -pix_fmt yuv420p -preset ultrafast -g 25 -x265-params log-level=error"},
            {&c.marker_bframes, "marker_bframes.mkv", h264_clip(marker10),
             "-c:v libx264 -pix_fmt yuv420p -preset veryfast -g 25 -bf 2"},
            {&c.marker_audio_first, "marker_audio_first.mkv",
             "-f lavfi -i 'sine=frequency=440:duration=10' " + h264_clip(marker10),
             "-map 0:a -map 1:v -c:a pcm_s16le " + h264},
        };
        make_clips(recipes, folder);
        for (const clip_recipe& r : recipes) *r.target = (folder / r.file).string();
        return c;
    }();
    return clips;
}

rtsp_test_server::rtsp_test_server() {
    const test_clips& c = get_test_clips();
    server_.emplace(std::vector<std::string>{kPython, kServerScript, "marker=video:" + c.marker, "red=video:" + c.red,
                                             "wide=video:" + c.wide, "short=video:" + c.short_clip,
                                             "tone=audio:" + c.tone, "bars_yuv420p=video:" + c.bars_yuv420p,
                                             "bars_nv12=video:" + c.bars_nv12, "bars_mjpeg=jpeg:" + c.bars_mjpeg,
                                             "h265=h265:" + c.marker_h265, "bframes=video:" + c.marker_bframes,
                                             "audio_first=audio_video:" + c.marker_audio_first},
                    "port ");
}

std::string rtsp_test_server::url(const std::string& path) const {
    return "rtsp://127.0.0.1:" + std::to_string(port()) + "/" + path;
}

silent_listener::silent_listener() {
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(socket_, 64) != 0 ||
        getsockname(socket_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("silent listener not started");
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] {
        while (!ending_.load()) {
            pollfd pfd{socket_, POLLIN, 0};
            if (poll(&pfd, 1, 20) <= 0) continue;
            const int c = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            accepted_.push_back(c);
            connections_.fetch_add(1);
        }
    });
}

silent_listener::~silent_listener() {
    ending_.store(true);
    thread_.join();
    for (const int c : accepted_) close(c);
    close(socket_);
}
