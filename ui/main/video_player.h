// What the main window asks of the stream player: play the stream at an
// address into the video surface (control 1724), and stop every stream.
// The window makes one player once its controls exist, handing it the video
// surface, and calls it on the UI thread only. The player's own decoding
// thread may draw into the surface only until stop_all() has returned.
// no_video_player, the default, plays nothing.
#pragma once
#include <string>

// What the player does now, for the window's status line: nothing played
// since the start or the last stop, waiting for the stream's first picture,
// showing pictures, the stream came to its end, or it failed with `message`
// (one of the stream_message texts).
struct video_status {
    enum class state { idle, connecting, playing, ended, failed };
    state current = state::idle;
    std::string message;
    bool operator==(const video_status&) const = default;
};

class video_player {
public:
    virtual ~video_player() = default;

    // Message id 1281: plays `url` (the phone's whole text, handed on
    // unchanged) instead of the stream that plays now, on the player's
    // decoding thread; returns at once.
    virtual void play(const std::string& url) = 0;
    // Message id 1282 ("stopplay"), window close and window destruction: every
    // running stream ends. Must not block the UI thread for long; when the
    // window is destroyed the player is destroyed right after this call, and
    // its destructor waits for its threads.
    virtual void stop_all() = 0;
    // The stream asked for last, as far as the player knows.
    virtual video_status status() const { return {}; }
};

class no_video_player final : public video_player {
public:
    void play(const std::string&) override {}
    void stop_all() override {}
};
