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
    test_clips c{d + "/marker.mkv", d + "/red.mkv", d + "/wide.mkv", d + "/short.mkv", d + "/tone.mkv"};
    make_clip(h264_clip("color=c=black" + size + ":d=30" + box), h264, c.marker);
    make_clip(h264_clip("color=c=0xFF0000" + size + ":d=30"), h264, c.red);
    make_clip(h264_clip("color=c=black:s=" + std::to_string(kWideWidth) + "x240:r=25:d=30,drawbox=x=" +
                        std::to_string(kStripeLeft) + ":y=0:w=" + std::to_string(kStripeWidth) +
                        ":h=240:color=white:t=fill"),
              h264, c.wide);
    make_clip(h264_clip("color=c=black" + size + ":d=1" + box), h264, c.short_clip);
    make_clip("-f lavfi -i 'sine=frequency=440:duration=30'", "-c:a pcm_s16le", c.tone);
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
                                   "tone=audio:" + c.tone};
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
