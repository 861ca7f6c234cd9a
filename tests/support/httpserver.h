#pragma once
// A real HTTP server on 127.0.0.1 for the update tests: tests/data/httpserver.py run as a child
// process on a free port. Routes are set from the test; every request is logged, so a test can
// tell that none was made.
#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct HttpRoute {
  int Status = 200;
  std::string Body;
  std::string File;    // serve this file of Root() instead of Body
  double Delay = 0.0;  // seconds of silence before the answer
  std::map<std::string, std::string> Headers;
  int Cut = -1;  // send only this many bytes of the body (its full length is announced)
};

class TestHttpServer {
 public:
  explicit TestHttpServer(const std::string& Root);  // Root must exist
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int Port() const { return port_; }
  const std::string& Root() const { return root_; }
  std::string Url(const std::string& Path) const;  // "http://127.0.0.1:PORT" + Path

  void Route(const std::string& Path, const HttpRoute& Route);
  void Route(const std::string& Path, int Status, const std::string& Body);
  // The paths requested so far, in order.
  std::vector<std::string> Requests() const;

 private:
  void WriteRoutes() const;

  std::string root_;
  pid_t pid_ = -1;
  int port_ = 0;
  std::map<std::string, HttpRoute> routes_;
};

// An address on 127.0.0.1 where nothing listens: connections are refused.
std::string RefusedUrl(const std::string& Path);
