#pragma once

// A private X server (Xvfb) for tests that need a real X11 display. It takes a free
// display number (-displayfd), or the first free one of those OE_XVFB_DISPLAY names, is ready
// once its socket accepts a connection, keeps its own messages for the failure report, and ends
// with the object.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace TestSupport {

class XvfbServer {
 public:
  XvfbServer() = default;
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  ~XvfbServer() { stop(); }

  // False when Xvfb is missing or did not come up within the time-out.
  bool start(const char* screen = "1280x1024x24", int seconds = 30) {
    // OE_XVFB_DISPLAY names the displays to take instead of any free one (":N", "N" or a range
    // "N-M", tried in turn), for a machine whose display numbers are shared out. Test programs
    // run at once each take a free one of them: a taken number ends its server at once.
    const char* named = std::getenv("OE_XVFB_DISPLAY");
    if (!named || !*named) return startOn("", screen, seconds);
    std::string text = named[0] == ':' ? named + 1 : named;
    const size_t dash = text.find('-');
    int first = 0, last = 0;
    try {
      first = std::stoi(text.substr(0, dash));
      last = dash == std::string::npos ? first : std::stoi(text.substr(dash + 1));
    } catch (...) {
      return false;
    }
    for (int n = first; n <= last; n++) {
      if (startOn(":" + std::to_string(n), screen, seconds)) return true;
      stop();
    }
    return false;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
      pid_ = -1;
    }
    if (!log_.empty()) {
      std::ifstream in(log_);
      std::stringstream s;
      s << in.rdbuf();
      logText_ = s.str();
      unlink(log_.c_str());
      log_.clear();
    }
  }

  const std::string& display() const { return display_; }
  pid_t pid() const { return pid_; }

  // The server's own messages (complete once it has stopped).
  std::string log() const {
    if (log_.empty()) return logText_;
    std::ifstream in(log_);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  // Starts the server on display `named` (":N"), or on any free one when it is empty.
  bool startOn(const std::string& named, const char* screen, int seconds) {
    char logName[] = "/tmp/oe-xvfb-XXXXXX";
    int logFd = mkstemp(logName);
    if (logFd < 0) return false;
    close(logFd);
    log_ = logName;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 3);  // dup2 clears close-on-exec
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, log_.c_str(), O_WRONLY | O_TRUNC, 0);
    std::vector<const char*> argv = {"Xvfb"};
    if (!named.empty()) argv.push_back(named.c_str());
    for (const char* a : {"-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}) argv.push_back(a);
    argv.push_back(nullptr);
    int rc = posix_spawnp(&pid_, "Xvfb", &fa, nullptr, const_cast<char* const*>(argv.data()), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(fds[1]);
    if (rc != 0) {
      pid_ = -1;
      close(fds[0]);
      return false;
    }
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
      if (poll(&p, 1, 200) <= 0) continue;
      char buf[32];
      ssize_t n = read(fds[0], buf, sizeof buf);
      if (n <= 0) break;
      number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) return false;
    number.resize(number.find('\n'));
    display_ = ":" + number;
    // Ready when the server's socket takes a connection.
    std::string path = "/tmp/.X11-unix/X" + number;
    while (std::chrono::steady_clock::now() < end) {
      if (accepts(path)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  static bool accepts(const std::string& path) {
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(s);
    return ok;
  }

  pid_t pid_ = -1;
  std::string display_;
  std::string log_;
  std::string logText_;
};

// The environment of a program shown on `display`: ours, with SDL on X11 and DISPLAY there.
inline std::vector<std::string> X11Environment(const std::string& display) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    if (v.rfind("SDL_VIDEODRIVER=", 0) && v.rfind("DISPLAY=", 0) && v.rfind("WAYLAND_DISPLAY=", 0))
      env.push_back(v);
  }
  env.push_back("SDL_VIDEODRIVER=x11");
  env.push_back("DISPLAY=" + display);
  return env;
}

// The null-terminated array over `env` that posix_spawn takes; valid while `env` is unchanged.
inline std::vector<char*> EnvPointers(std::vector<std::string>& env) {
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  return envp;
}

}  // namespace TestSupport
