// The decoding procedure of one stream: opens the address with FFmpeg,
// decodes its first video stream, converts every picture into the sink's
// 32-bit rows and hands it to a frame_sink, until the stop flag is set, the
// stream ends or it stays silent too long.
// Runs on the calling thread (a stream_player thread or a test); it owns every
// FFmpeg object it makes and releases them all before it returns.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "video/frame_sink.h"

// The texts the procedure reports, shown to the user as they are.
struct stream_message {
    static constexpr char open_failed[] = "open  input  file  faile !";
    static constexpr char no_video_stream[] = "could  not find video stream !";
    static constexpr char no_decoder[] = "could not find decoder";
    static constexpr char decoder_not_opened[] = "could not open decoder";
    static constexpr char no_picture_memory[] = "open mem faile";
    static constexpr char no_conversion[] = "Cannot initialize the conversion context !";
    static constexpr char silent[] = "The video stream sent nothing for 10 seconds and was closed.";
};

// A stream that sends no packet for this long (while opening or playing)
// ends with stream_message::silent: a server that accepts and never answers,
// or a phone that froze, would otherwise look as if it played forever.
inline constexpr std::chrono::seconds kStreamSilenceLimit{10};

// Called on the decoding thread with one of the stream_message texts.
using failure_report = std::function<void(const std::string& message)>;

// The protocols FFmpeg may use underneath an RTSP address (its own control
// connection, RTP over UDP or TCP, TLS for rtsps); the address itself must
// be an RTSP one (stream_address).
inline constexpr char stream_protocols[] = "rtsp,rtsps,rtp,srtp,udp,tcp,tls";

// The address to open for a phone's text: the text without its leading and
// trailing white space, with its scheme in lower case, when it begins with
// "rtsp://" or "rtsps://" in any case; empty for anything else. The text comes
// from anyone on the network, and FFmpeg would otherwise connect wherever a
// "tcp://", "http://" or other address points.
std::string stream_address(std::string_view text);

// Decodes `url` (the caller's own copy) into `sink`. `stop` is the stop-video
// flag: 0 lets it run, 1 ends it; FFmpeg's interrupt callback reads it too,
// so a network read or an open that blocks ends as well. Returns 0 after a
// normal end (stop flag, end of stream, read error, or a stop that cut an open
// short) and -1 after a failure, which has been reported through `report`
// first, except that a failed stream-information read reports nothing.
// An address that stream_address() refuses fails with open_failed, and
// nothing is opened for it.
int decode_stream(const std::string& url, const std::atomic<std::uint8_t>& stop, frame_sink& sink,
                  const failure_report& report);
