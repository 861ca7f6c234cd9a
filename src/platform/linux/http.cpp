#include "platform/http.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace platform {

namespace {

// libcurl and the TLS, Kerberos and LDAP libraries it pulls in take megabytes of resident memory,
// for update checks that run once a day at most: it is loaded on the first request, not at start.
struct Curl {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  bool Loaded() const { return easy_perform != nullptr; }
};

template <class F>
bool Bind(void* lib, const char* name, F& fn) {
  fn = reinterpret_cast<F>(::dlsym(lib, name));
  return fn != nullptr;
}

// Null when the library is missing: every request then fails as a transfer that found no server.
const Curl* LoadCurl() {
  static const Curl* const loaded = []() -> const Curl* {
    void* lib = ::dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return nullptr;
    static Curl c;
    if (!Bind(lib, "curl_global_init", c.global_init) || !Bind(lib, "curl_easy_init", c.easy_init) ||
        !Bind(lib, "curl_easy_cleanup", c.easy_cleanup) || !Bind(lib, "curl_easy_setopt", c.easy_setopt) ||
        !Bind(lib, "curl_easy_getinfo", c.easy_getinfo) || !Bind(lib, "curl_easy_perform", c.easy_perform)) {
      c = Curl();
      return nullptr;
    }
    c.global_init(CURL_GLOBAL_DEFAULT);
    return &c;
  }();
  return loaded;
}

const Curl& curl() { return *LoadCurl(); }

struct CurlDeleter {
  void operator()(CURL* c) const { curl().easy_cleanup(c); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;

CurlHandle NewRequest(const std::string& Url, const HttpTimeouts& Timeouts) {
  if (!LoadCurl()) return CurlHandle();
  CurlHandle c(curl().easy_init());
  if (!c) return c;
  curl().easy_setopt(c.get(), CURLOPT_URL, Url.c_str());
  curl().easy_setopt(c.get(), CURLOPT_HTTPGET, 1L);
  // A redirection is an answer like any other: it is never followed.
  curl().easy_setopt(c.get(), CURLOPT_FOLLOWLOCATION, 0L);
  // The addresses come from a settings value and a downloaded descriptor: never let them reach
  // file://, or any other protocol libcurl happens to know.
  curl().easy_setopt(c.get(), CURLOPT_PROTOCOLS_STR, "http,https");
  // Signals would disturb the GUI program; time-outs then rely on the threaded resolver.
  curl().easy_setopt(c.get(), CURLOPT_NOSIGNAL, 1L);
  curl().easy_setopt(c.get(), CURLOPT_CONNECTTIMEOUT, Timeouts.ConnectSeconds);
  curl().easy_setopt(c.get(), CURLOPT_LOW_SPEED_LIMIT, Timeouts.LowSpeedBytes);
  curl().easy_setopt(c.get(), CURLOPT_LOW_SPEED_TIME, Timeouts.LowSpeedSeconds);
  curl().easy_setopt(c.get(), CURLOPT_TIMEOUT, Timeouts.TotalSeconds);
  return c;
}

long StatusOf(CURL* c) {
  long status = 0;
  curl().easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  return status;
}

bool Accepted(long status) { return status >= 100 && status <= 299; }

size_t AppendText(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const size_t n = size * count;
  if (body->size() + n > MaxTextBody) return 0;  // ends the transfer with a write error
  body->append(data, n);
  return n;
}

struct DownloadSink {
  CURL* Curl = nullptr;
  int Fd = -1;
  bool Refused = false;     // the status says there is nothing to store
  bool WriteError = false;  // the disk refused the bytes
};

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<DownloadSink*>(user);
  // Judge the status before the first byte lands, so an error page is never written.
  if (!Accepted(StatusOf(sink->Curl))) {
    sink->Refused = true;
    return 0;
  }
  const size_t n = size * count;
  size_t done = 0;
  while (done < n) {
    const ssize_t w = ::write(sink->Fd, data + done, n - done);
    if (w < 0) {
      if (errno == EINTR) continue;
      sink->WriteError = true;
      return 0;
    }
    done += static_cast<size_t>(w);
  }
  return n;
}

}  // namespace

HttpTimeouts DescriptorTimeouts() {
  HttpTimeouts t;
  t.ConnectSeconds = 10;
  t.LowSpeedBytes = 1;
  t.LowSpeedSeconds = 15;
  t.TotalSeconds = 30;
  return t;
}

HttpTimeouts DownloadTimeouts() {
  HttpTimeouts t;
  t.ConnectSeconds = 10;
  t.LowSpeedBytes = 1;
  t.LowSpeedSeconds = 30;
  t.TotalSeconds = 0;
  return t;
}

HttpResponse HttpGet(const std::string& Url, const HttpTimeouts& Timeouts) {
  HttpResponse response;
  CurlHandle c = NewRequest(Url, Timeouts);
  if (!c) return response;
  std::string body;
  curl().easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, AppendText);
  curl().easy_setopt(c.get(), CURLOPT_WRITEDATA, &body);
  if (curl().easy_perform(c.get()) != CURLE_OK) return response;
  response.Received = true;
  response.Status = StatusOf(c.get());
  response.Body = std::move(body);
  return response;
}

DownloadResult DownloadFile(const std::string& Url, const std::string& Destination,
                            const HttpTimeouts& Timeouts) {
  namespace fs = std::filesystem;
  const fs::path dest(Destination);
  if (dest.filename().empty()) return DownloadResult::WriteFailed;
  fs::path folder = dest.parent_path();
  if (folder.empty()) folder = ".";

  CurlHandle c = NewRequest(Url, Timeouts);
  if (!c) return DownloadResult::TransferFailed;

  // The partial file is hidden and unlike any name the programs look for.
  std::string temp = (folder / ("." + dest.filename().string() + ".part-XXXXXX")).string();
  DownloadSink sink;
  sink.Curl = c.get();
  sink.Fd = ::mkstemp(temp.data());
  if (sink.Fd < 0) return DownloadResult::WriteFailed;

  curl().easy_setopt(c.get(), CURLOPT_WRITEFUNCTION, WriteToFile);
  curl().easy_setopt(c.get(), CURLOPT_WRITEDATA, &sink);
  const CURLcode rc = curl().easy_perform(c.get());

  DownloadResult result = DownloadResult::Ok;
  if (sink.WriteError) {
    result = DownloadResult::WriteFailed;
  } else if (rc != CURLE_OK || sink.Refused || !Accepted(StatusOf(c.get()))) {
    result = DownloadResult::TransferFailed;
  } else if (::fsync(sink.Fd) != 0) {
    result = DownloadResult::WriteFailed;
  }
  if (::close(sink.Fd) != 0 && result == DownloadResult::Ok) result = DownloadResult::WriteFailed;
  if (result == DownloadResult::Ok && ::rename(temp.c_str(), Destination.c_str()) != 0) {
    result = DownloadResult::WriteFailed;
  }
  if (result != DownloadResult::Ok) ::unlink(temp.c_str());
  return result;
}

}  // namespace platform
