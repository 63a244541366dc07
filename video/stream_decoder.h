// The decoding procedure of one stream: opens the address with FFmpeg,
// decodes its first video stream, converts every picture to RGB24 and hands it
// to a frame_sink, until the stop flag is set or the stream ends.
// Runs on the calling thread (a stream_player thread or a test); it owns every
// FFmpeg object it makes and releases them all before it returns.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "video/frame_sink.h"

// The texts the procedure reports, shown to the user as they are.
struct stream_message {
  static constexpr char open_failed[] = "open  input  file  faile !";
  static constexpr char no_video_stream[] = "could  not find video stream !";
  static constexpr char no_decoder[] = "could not find decoder";
  static constexpr char decoder_not_opened[] = "could not open decoder";
  static constexpr char no_picture_memory[] = "open mem faile";
  static constexpr char no_conversion[] = "Cannot initialize the conversion context !";
};

// Called on the decoding thread with one of the stream_message texts.
using failure_report = std::function<void(const std::string& message)>;

// The only protocols an address may use: it comes from the network, and
// FFmpeg would otherwise open files, pipes or any other protocol it names.
inline constexpr char stream_protocols[] = "rtsp,rtsps,rtp,srtp,udp,tcp,tls";

// Decodes `url` (the caller's own copy) into `sink`. `stop` is the stop-video
// flag: 0 lets it run, 1 ends it; FFmpeg's interrupt callback reads it too,
// so a network read or an open that blocks ends as well. Returns 0 after a
// normal end (stop flag, end of stream, read error, or a stop that cut an open
// short) and -1 after a failure, which has been reported through `report`
// first, except that a failed stream-information read reports nothing.
int decode_stream(const std::string& url, const std::atomic<std::uint8_t>& stop, frame_sink& sink,
                  const failure_report& report);
