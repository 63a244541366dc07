// Test helpers of the live video: clips made with the ffmpeg command in a
// temporary folder, and a real RTSP server on 127.0.0.1 serving them
// (tests/video/rtsp_test_server.py under Debian's /usr/bin/python3 with the
// GStreamer RTSP server). One test thread uses them at a time.
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// A temporary folder, removed with everything in it.
class video_test_folder {
 public:
  video_test_folder();
  ~video_test_folder();
  video_test_folder(const video_test_folder&) = delete;
  video_test_folder& operator=(const video_test_folder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The clips, made once per process. Video clips are H.264 (yuv420p) at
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
};
const test_clips& get_test_clips();

// Geometry of the marker and stripe clips, for the checks.
inline constexpr int kClipWidth = 320, kClipHeight = 240;
inline constexpr int kMarkerWidth = 80, kMarkerHeight = 60;
inline constexpr int kWideWidth = 642, kStripeLeft = 300, kStripeWidth = 8;

// Serves every clip of get_test_clips() under its own path: /marker, /red,
// /wide, /short, /tone. Each client gets its clip from the start.
class rtsp_test_server {
 public:
  rtsp_test_server();
  // Lets a paused server go on, then ends it.
  ~rtsp_test_server();
  rtsp_test_server(const rtsp_test_server&) = delete;
  rtsp_test_server& operator=(const rtsp_test_server&) = delete;

  int port() const { return port_; }
  // "rtsp://127.0.0.1:<port>/<path>".
  std::string url(const std::string& path) const;
  // SIGSTOP / SIGCONT: a stopped server keeps its sockets open and answers
  // nothing, like a phone that froze.
  void pause();
  void resume();

 private:
  pid_t pid_ = -1;
  int stdin_fd_ = -1;  // closing it tells the server to end
  int port_ = 0;
  bool paused_ = false;
};

// A loopback port on which nothing listens (bound and closed again).
int unused_loopback_port();
