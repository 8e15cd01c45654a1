#pragma once

// A language server driven over its standard input and output with LSP messages: started with
// an argument vector (no shell), requests written with their Content-Length headers, replies
// read until the one with the request's id (notifications in between are skipped). Its
// standard error stays the caller's.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace Bench {

class LspClient {
 public:
  // Starts the program; false when it cannot be started.
  bool start(const std::vector<std::string>& argv) {
    int in[2], out[2];
    if (pipe(in) != 0) return false;
    if (pipe(out) != 0) {
      close(in[0]);
      close(in[1]);
      return false;
    }
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
    signal(SIGPIPE, SIG_IGN);
    return true;
  }
  ~LspClient() { stop(); }

  void stop() {
    if (pid_ <= 0) return;
    send(R"({"jsonrpc":"2.0","id":)" + std::to_string(++id_) + R"(,"method":"shutdown","params":null})");
    reply(id_, 5000);
    send(R"({"jsonrpc":"2.0","method":"exit","params":null})");
    close(to_);
    close(from_);
    int status = 0;
    for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; i++) usleep(20000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
    pid_ = -1;
  }

  // A request with these params; its reply's text ("" after timeout_ms or a closed pipe).
  std::string request(const std::string& method, const std::string& params, int timeout_ms = 60000) {
    const int id = ++id_;
    send(R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":")" + method + R"(","params":)" + params + "}");
    return reply(id, timeout_ms);
  }
  void notify(const std::string& method, const std::string& params) {
    send(R"({"jsonrpc":"2.0","method":")" + method + R"(","params":)" + params + "}");
  }

  // s as a JSON string literal.
  static std::string Quote(const std::string& s) {
    std::string r = "\"";
    for (char c : s) {
      if (c == '"' || c == '\\') {
        r += '\\';
        r += c;
      } else if (c == '\n') {
        r += "\\n";
      } else if (c == '\t') {
        r += "\\t";
      } else if (static_cast<unsigned char>(c) < 0x20) {
        r += ' ';
      } else {
        r += c;
      }
    }
    return r + "\"";
  }

 private:
  void send(const std::string& body) {
    const std::string msg = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    for (size_t done = 0; done < msg.size();) {
      const ssize_t n = write(to_, msg.data() + done, msg.size() - done);
      if (n <= 0) return;
      done += size_t(n);
    }
  }
  // Reads bytes into the buffer until it holds n or the time is up.
  bool fill(size_t n, std::chrono::steady_clock::time_point end) {
    char chunk[65536];
    while (buffer_.size() < n) {
      const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
      if (left <= 0) return false;
      pollfd p{from_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      const ssize_t got = read(from_, chunk, sizeof chunk);
      if (got <= 0) return false;
      buffer_.append(chunk, size_t(got));
    }
    return true;
  }
  // The next message's body; "" on failure.
  std::string next(std::chrono::steady_clock::time_point end) {
    size_t header_end;
    while ((header_end = buffer_.find("\r\n\r\n")) == std::string::npos)
      if (!fill(buffer_.size() + 1, end)) return "";
    const size_t at = buffer_.find("Content-Length:");
    if (at == std::string::npos || at > header_end) return "";
    const long length = std::strtol(buffer_.c_str() + at + 15, nullptr, 10);
    if (length < 0 || length > (1L << 30)) return "";
    const size_t total = header_end + 4 + size_t(length);
    if (!fill(total, end)) return "";
    std::string body = buffer_.substr(header_end + 4, size_t(length));
    buffer_.erase(0, total);
    return body;
  }
  std::string reply(int id, int timeout_ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    const std::string key = "\"id\":" + std::to_string(id);
    for (;;) {
      std::string body = next(end);
      if (body.empty()) return "";
      if (body.find(key + ",") != std::string::npos || body.find(key + "}") != std::string::npos) return body;
    }
  }

  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int id_ = 0;
  std::string buffer_;
};

}  // namespace Bench
