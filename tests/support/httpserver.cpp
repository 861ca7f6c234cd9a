#include "support/httpserver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

std::string JsonString(const std::string& s) {
  std::string out = "\"";
  for (const unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

TestHttpServer::TestHttpServer(const std::string& Root) : root_(Root) {
  WriteRoutes();
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const std::string script = std::string(SORVANE_TEST_DATA_DIR) + "/httpserver.py";
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    // The system's interpreter first: a version manager's shim on the PATH costs seconds a start.
    ::execl("/usr/bin/python3", "python3", script.c_str(), root_.c_str(), static_cast<char*>(nullptr));
    ::execlp("python3", "python3", script.c_str(), root_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  pollfd p{out[0], POLLIN, 0};
  while (line.find('\n') == std::string::npos && ::poll(&p, 1, 15000) > 0) {
    char buf[64];
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
  }
  ::close(out[0]);
  port_ = std::atoi(line.c_str());
  if (port_ <= 0) throw std::runtime_error("the test HTTP server did not start");
}

TestHttpServer::~TestHttpServer() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
}

std::string TestHttpServer::Url(const std::string& Path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + Path;
}

void TestHttpServer::Route(const std::string& Path, const HttpRoute& Route) {
  routes_[Path] = Route;
  WriteRoutes();
}

void TestHttpServer::Route(const std::string& Path, int Status, const std::string& Body) {
  HttpRoute r;
  r.Status = Status;
  r.Body = Body;
  Route(Path, r);
}

void TestHttpServer::WriteRoutes() const {
  std::ostringstream json;
  json << "{";
  bool first = true;
  for (const auto& [path, r] : routes_) {
    if (!first) json << ",";
    first = false;
    json << JsonString(path) << ":{\"status\":" << r.Status << ",\"delay\":" << r.Delay;
    if (r.File.empty()) {
      json << ",\"body\":" << JsonString(r.Body);
    } else {
      json << ",\"file\":" << JsonString(r.File);
    }
    if (r.Cut >= 0) json << ",\"cut\":" << r.Cut;
    json << ",\"headers\":{";
    bool firstHeader = true;
    for (const auto& [name, value] : r.Headers) {
      if (!firstHeader) json << ",";
      firstHeader = false;
      json << JsonString(name) << ":" << JsonString(value);
    }
    json << "}}";
  }
  json << "}";
  // Written aside and renamed, so the server never reads half a file.
  const std::string temp = root_ + "/routes.json.tmp";
  std::ofstream(temp, std::ios::binary | std::ios::trunc) << json.str();
  std::rename(temp.c_str(), (root_ + "/routes.json").c_str());
}

std::vector<std::string> TestHttpServer::Requests() const {
  std::vector<std::string> out;
  std::ifstream log(root_ + "/requests.log");
  for (std::string line; std::getline(log, line);) out.push_back(line);
  return out;
}

std::string RefusedUrl(const std::string& Path) {
  // Take a free port from the system and let it go: nothing listens there afterwards.
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  ::close(s);
  return "http://127.0.0.1:" + std::to_string(port) + Path;
}
