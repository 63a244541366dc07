// Test helpers of the live video: clips made with the ffmpeg command and kept
// in the build tree, and a real RTSP server on 127.0.0.1 serving them
// (tests/video/rtsp_test_server.py under Debian's /usr/bin/python3 with the
// GStreamer RTSP server). One test thread uses them at a time.
#pragma once
#include <string>

#include "tests/support/process.h"

#include <atomic>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

// The clips, made once per build tree (kept in its clip folder and remade
// when their recipes change) and looked up once per process. Video clips are H.264 (yuv420p) at
// 25 pictures a second in Matroska files.
struct test_clips {
    // 320 x 240 black with a white 80 x 60 block in the top-left corner, 30 s.
    std::string marker;
    // 320 x 240, all pure red (255, 0, 0), 30 s.
    std::string red;
    // 642 x 240 black with a white stripe at x 300..307 over the whole height
    // (642 x 3 bytes is no multiple of 4), 30 s.
    std::string wide;
    // The marker picture for one second only: its stream ends by itself.
    std::string short_clip;
    // 16-bit PCM tone and no picture, 30 s.
    std::string tone;
    // Colour bars (kBars: 3 x 2 patches of 128 x 128), 10 s each: H.264 made
    // from yuv420p and from nv12 pictures, and Motion JPEG in full-range
    // yuvj420p as cameras send it.
    std::string bars_yuv420p, bars_nv12, bars_mjpeg;
    // The marker picture, 10 s each: H.265; H.264 with B-frames; a PCM track
    // before an H.264 track.
    std::string marker_h265, marker_bframes, marker_audio_first;
};
const test_clips& get_test_clips();

// Geometry of the marker and stripe clips, for the checks.
inline constexpr int kClipWidth = 320, kClipHeight = 240;
inline constexpr int kMarkerWidth = 80, kMarkerHeight = 60;
inline constexpr int kWideWidth = 642, kStripeLeft = 300, kStripeWidth = 8;

// The colour bars' patches, row by row (top: red, green, blue; bottom:
// white, grey, skin), each kBarSize pixels square.
struct bar_colour {
    const char* name;
    int red, green, blue;
};
inline constexpr bar_colour kBars[6] = {{"red", 255, 0, 0},       {"green", 0, 255, 0},    {"blue", 0, 0, 255},
                                        {"white", 255, 255, 255}, {"grey", 128, 128, 128}, {"skin", 224, 172, 105}};
inline constexpr int kBarSize = 128, kBarsWidth = 3 * kBarSize, kBarsHeight = 2 * kBarSize;

// Serves every clip of get_test_clips() under its own path: /marker, /red,
// /wide, /short, /tone, /bars_yuv420p, /bars_nv12, /bars_mjpeg, /h265,
// /bframes, /audio_first. Each client gets its clip from the start.
class rtsp_test_server {
public:
    rtsp_test_server();
    rtsp_test_server(const rtsp_test_server&) = delete;
    rtsp_test_server& operator=(const rtsp_test_server&) = delete;

    int port() const { return server_->port(); }
    // "rtsp://127.0.0.1:<port>/<path>".
    std::string url(const std::string& path) const;
    // SIGSTOP / SIGCONT: a stopped server keeps its sockets open and answers
    // nothing, like a phone that froze. A paused server is let go on before
    // it is ended.
    void pause() { server_->pause(); }
    void resume() { server_->resume(); }

private:
    std::optional<test_support::server_child> server_;
};

// A TCP listener on 127.0.0.1 that accepts every connection, counts it, keeps
// it open and never sends a byte: a server that stopped answering, and the
// witness that an address was (or was not) connected to.
class silent_listener {
public:
    silent_listener();
    ~silent_listener();
    silent_listener(const silent_listener&) = delete;
    silent_listener& operator=(const silent_listener&) = delete;

    int port() const { return port_; }
    // Connections accepted so far.
    int connections() const { return connections_.load(); }

private:
    int socket_ = -1;
    int port_ = 0;
    std::atomic<int> connections_{0};
    std::atomic<bool> ending_{false};
    std::vector<int> accepted_;  // the accepting thread's
    std::thread thread_;
};
