#pragma once
// Plain HTTP GET for the update checks and the installer download.
//
// Everything runs on the caller's thread and blocks it, so every request carries time-outs that
// keep a dead or stalled server from freezing the windows for long. Redirections are never
// followed and only http and https are spoken; proxies come from the usual environment
// variables (http_proxy, https_proxy, no_proxy), as every other program on the system.
#include <cstddef>
#include <string>

namespace platform {

struct HttpTimeouts {
  long ConnectSeconds = 10;  // to open the connection (name lookup included)
  // The transfer is abandoned when fewer than LowSpeedBytes arrive per second for LowSpeedSeconds
  // in a row: a server that accepts the connection and then says nothing.
  long LowSpeedBytes = 1;
  long LowSpeedSeconds = 15;
  long TotalSeconds = 0;  // the whole request; 0 = no limit of its own
};

// For the small update descriptors: the whole request ends within 30 seconds.
HttpTimeouts DescriptorTimeouts();
// For the installer: no total limit (a slow line may need minutes), but a stall of 30 seconds
// ends it.
HttpTimeouts DownloadTimeouts();

struct HttpResponse {
  bool Received = false;  // a response (status line and headers) arrived, whatever its status
  long Status = 0;
  std::string Body;  // the body as it arrived, byte for byte
};

// A descriptor is a few hundred bytes; a body beyond this is not one, and the request fails
// (Received stays false) instead of filling the memory.
inline constexpr std::size_t MaxTextBody = 1024 * 1024;

// One GET of Url. Received is false when no complete response arrived: no connection, a
// time-out, a broken transfer, or a body over MaxTextBody.
HttpResponse HttpGet(const std::string& Url, const HttpTimeouts& Timeouts = DescriptorTimeouts());

enum class DownloadResult {
  Ok,              // status 100-299; the body is at Destination
  TransferFailed,  // no response, another status (redirections included), or a broken transfer
  WriteFailed,     // the body arrived but could not be stored
};

// One GET of Url. With a status from 100 to 299 the body is written byte for byte to
// Destination, replacing a file there: it is streamed to a temporary file in the same folder,
// flushed and renamed into place, so Destination is only ever absent, the old file, or the
// complete new one. On any failure nothing is left behind and Destination is untouched.
DownloadResult DownloadFile(const std::string& Url, const std::string& Destination,
                            const HttpTimeouts& Timeouts = DownloadTimeouts());

}  // namespace platform
