#include "tests/video/rtsp_test_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

constexpr char kServerScript[] = LM_SOURCE_DIR "/tests/video/rtsp_test_server.py";
// Debian's own interpreter: the GStreamer bindings are installed for it, not
// for another python3 that may come first on PATH.
constexpr char kPython[] = "/usr/bin/python3";

void make_clip(const std::string& input, const std::string& codec, const std::string& out) {
  const std::string command = "ffmpeg -nostdin -loglevel error -y " + input + " " + codec + " '" + out + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("clip not made: " + command);
}

std::string h264_clip(const std::string& graph) {
  return "-f lavfi -i '" + graph + "'";
}

}  // namespace

video_test_folder::video_test_folder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lm_video_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

video_test_folder::~video_test_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

const test_clips& get_test_clips() {
  static video_test_folder dir;
  static const test_clips clips = [] {
    const std::string d = dir.path();
    const std::string h264 = "-c:v libx264 -pix_fmt yuv420p -preset ultrafast -g 25";
    const std::string box = ",drawbox=x=0:y=0:w=" + std::to_string(kMarkerWidth) +
                            ":h=" + std::to_string(kMarkerHeight) + ":color=white:t=fill";
    const std::string size = ":s=" + std::to_string(kClipWidth) + "x" + std::to_string(kClipHeight) + ":r=25";
    test_clips c;
    c.marker = d + "/marker.mkv";
    c.red = d + "/red.mkv";
    c.wide = d + "/wide.mkv";
    c.short_clip = d + "/short.mkv";
    c.tone = d + "/tone.mkv";
    make_clip(h264_clip("color=c=black" + size + ":d=30" + box), h264, c.marker);
    make_clip(h264_clip("color=c=0xFF0000" + size + ":d=30"), h264, c.red);
    make_clip(h264_clip("color=c=black:s=" + std::to_string(kWideWidth) + "x240:r=25:d=30,drawbox=x=" +
                        std::to_string(kStripeLeft) + ":y=0:w=" + std::to_string(kStripeWidth) +
                        ":h=240:color=white:t=fill"),
              h264, c.wide);
    make_clip(h264_clip("color=c=black" + size + ":d=1" + box), h264, c.short_clip);
    make_clip("-f lavfi -i 'sine=frequency=440:duration=30'", "-c:a pcm_s16le", c.tone);

    // Colour bars: six RGB patches stacked, then converted by the ffmpeg
    // command to each stream's pixel format. RTP carries JPEG with the
    // standard Huffman tables only, so the encoder must use them.
    std::string bars;
    for (int i = 0; i < 6; ++i) {
      char colour[16];
      std::snprintf(colour, sizeof colour, "0x%02X%02X%02X", kBars[i].red, kBars[i].green, kBars[i].blue);
      bars += "color=c=" + std::string(colour) + ":s=" + std::to_string(kBarSize) + "x" + std::to_string(kBarSize) +
              ":r=25:d=10,format=rgb24[p" + std::to_string(i) + "];";
    }
    bars += "[p0][p1][p2]hstack=3[top];[p3][p4][p5]hstack=3[bottom];[top][bottom]vstack";
    c.bars_yuv420p = d + "/bars_yuv420p.mkv";
    c.bars_nv12 = d + "/bars_nv12.mkv";
    c.bars_mjpeg = d + "/bars_mjpeg.mkv";
    make_clip(h264_clip(bars), h264, c.bars_yuv420p);
    make_clip(h264_clip(bars), "-c:v libx264 -pix_fmt nv12 -preset ultrafast -g 25", c.bars_nv12);
    make_clip(h264_clip(bars), "-c:v mjpeg -huffman default -pix_fmt yuvj420p -q:v 2", c.bars_mjpeg);

    const std::string marker10 = "color=c=black" + size + ":d=10" + box;
    c.marker_h265 = d + "/marker_h265.mkv";
    c.marker_bframes = d + "/marker_bframes.mkv";
    c.marker_audio_first = d + "/marker_audio_first.mkv";
    make_clip(h264_clip(marker10), "-c:v libx265 -pix_fmt yuv420p -preset ultrafast -g 25 -x265-params log-level=error",
              c.marker_h265);
    make_clip(h264_clip(marker10), "-c:v libx264 -pix_fmt yuv420p -preset veryfast -g 25 -bf 2", c.marker_bframes);
    make_clip("-f lavfi -i 'sine=frequency=440:duration=10' " + h264_clip(marker10),
              "-map 0:a -map 1:v -c:a pcm_s16le " + h264, c.marker_audio_first);
    return c;
  }();
  return clips;
}

rtsp_test_server::rtsp_test_server() {
  const test_clips& c = get_test_clips();
  std::vector<std::string> args = {kPython,
                                   kServerScript,
                                   "marker=video:" + c.marker,
                                   "red=video:" + c.red,
                                   "wide=video:" + c.wide,
                                   "short=video:" + c.short_clip,
                                   "tone=audio:" + c.tone,
                                   "bars_yuv420p=video:" + c.bars_yuv420p,
                                   "bars_nv12=video:" + c.bars_nv12,
                                   "bars_mjpeg=jpeg:" + c.bars_mjpeg,
                                   "h265=h265:" + c.marker_h265,
                                   "bframes=video:" + c.marker_bframes,
                                   "audio_first=audio_video:" + c.marker_audio_first};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int in[2], out[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // posix_spawn, not fork: the test process may already run threads.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  const int rc = posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  stdin_fd_ = in[1];
  if (rc != 0) {
    close(out[0]);
    throw std::runtime_error("RTSP test server not started");
  }
  // The first line is "port N"; wait for it generously.
  std::string line;
  pollfd pfd{out[0], POLLIN, 0};
  char ch = 0;
  while (line.find('\n') == std::string::npos && poll(&pfd, 1, 20000) > 0 && read(out[0], &ch, 1) == 1)
    line += ch;
  close(out[0]);
  if (line.rfind("port ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
  if (port_ <= 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    close(stdin_fd_);
    throw std::runtime_error("RTSP test server did not start");
  }
}

rtsp_test_server::~rtsp_test_server() {
  if (paused_) resume();
  close(stdin_fd_);
  // It ends by itself once its input is closed; a short wait, then force.
  for (int i = 0; i < 40; ++i) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

std::string rtsp_test_server::url(const std::string& path) const {
  return "rtsp://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void rtsp_test_server::pause() {
  kill(pid_, SIGSTOP);
  paused_ = true;
}

void rtsp_test_server::resume() {
  kill(pid_, SIGCONT);
  paused_ = false;
}

int unused_loopback_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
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
