#pragma once

// The server program started as a process on loopback with a temporary store, and a client
// on the real OE::Connection speaking the sync messages to it.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "editor/sync/sync_message.h"
#include "engine/app/connection.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

struct ServerProcess {
  pid_t pid = -1;
  int port = 0;
  std::string logFile;
  rlim_t fileSizeLimit = 0;  // the program's largest file when set (its writes beyond it fail)

  ServerProcess() = default;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;
  ~ServerProcess() {
    kill(SIGKILL);
    // A sanitizer build of the program reports into its log.
    if (!logFile.empty()) {
      std::string text = log();
      EXPECT_EQ(text.find("Sanitizer"), std::string::npos) << text;
      EXPECT_EQ(text.find("runtime error"), std::string::npos) << text;
    }
  }

  // Starts the program with --port 0 and the given arguments; true once it printed its port.
  bool start(const std::string& store, const std::string& log, std::vector<std::string> args = {}) {
    logFile = log;
    size_t from = this->log().size();  // a restart appends to the same log
    std::vector<std::string> all = {OE_SERVER_PROGRAM, "--store", store, "--port", "0"};
    all.insert(all.end(), args.begin(), args.end());
    pid = fork();
    if (pid == 0) {
      int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
      dup2(fd, 2);
      if (fileSizeLimit) {
        const rlimit r{fileSizeLimit, fileSizeLimit};
        setrlimit(RLIMIT_FSIZE, &r);
      }
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    // A loaded machine can take seconds to start a program.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (pid > 0 && std::chrono::steady_clock::now() < end) {
      std::string text = this->log();
      size_t at = text.find("listening on ", from);
      size_t colon = at == std::string::npos ? at : text.find(':', at);
      if (colon != std::string::npos && text.find('\n', colon) != std::string::npos) {
        port = std::stoi(text.substr(colon + 1));
        return port > 0;
      }
      int status;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  std::string log() const {
    std::ifstream f(logFile);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // Sends the signal and waits for the end; the exit code, or -signal when killed by one.
  int kill(int signal) {
    if (pid <= 0) return -1000;
    ::kill(pid, signal);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  // The program's peak resident memory in KiB (VmHWM); -1 when it cannot be read.
  long peakKiB() const {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
      if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
  }

  OE::SockAddr address() const {
    OE::SockAddr a;
    a.set(OE::NarrowStr("127.0.0.1"), port);
    return a;
  }
};

// A client of the server: connected, through the handshake, and greeted with the hello.
struct SyncClient {
  OE::Connection c;

  bool open(const ServerProcess& server, bool hello = true) {
    if (!c.connect(server.address())) return false;
    TestSupport::WaitFor([&] { return c.state != OE::Connection::HANDSHAKE_SENT || (c.receive(10), false); });
    if (c.state != OE::Connection::CONNECTED) return false;
    return !hello || OE::Edit::SyncSendHello(c, OE::Edit::SYNC_PROTOCOL);
  }

  // The next message's command byte (the message then stands after it); -1 when none came.
  int reply(int ms = int(TestSupport::WAIT_SECONDS * 1000)) {
    for (int waited = 0; waited < ms; waited += 10) {
      if (c.receive(10)) return c.message.getByte();
      if (c.state != OE::Connection::CONNECTED) return -1;
    }
    return -1;
  }

  // True when the server closed the connection within ms.
  bool closedWithin(int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
      c.receive(10);
      if (c.state == OE::Connection::CLOSED) return true;
    }
    return false;
  }
};
