/*
 * Fetches update files through one WinINet session held for the object's lifetime. Open checks the
 * address before any request goes out, then gives the request handle to a body object, which reads
 * from it and closes it. Closing a session also ends the requests opened from it, so a body is to
 * be finished with before its WinInetHttp goes.
 */
#include <windows.h>
#include <wininet.h>

#include <algorithm>

#include "platform/wide_win.h"
#include "update/update_trust.h"
#include "update/win32_update_ports.h"

#ifndef TOVANE_UPDATE_LOOPBACK_HTTP
#define TOVANE_UPDATE_LOOPBACK_HTTP 0
#endif

namespace tovane {
namespace {

constexpr wchar_t kAgent[] = L"AutoUpdateAgent";
// Always from the server, never from or into the cache.
constexpr DWORD kRequestFlags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RESYNCHRONIZE |
                                INTERNET_FLAG_HYPERLINK | INTERNET_FLAG_NEED_FILE;

class WinInetBody : public HttpBody {
 public:
  explicit WinInetBody(HINTERNET request) : request_(request) {}
  ~WinInetBody() override { InternetCloseHandle(request_); }
  WinInetBody(const WinInetBody&) = delete;
  WinInetBody& operator=(const WinInetBody&) = delete;

  bool Read(uint8_t* buffer, size_t size, size_t* delivered) override {
    DWORD got = 0;
    // InternetReadFile counts in a DWORD. Clamping keeps a size of 4 GiB from being cut to 0; it
    // asks for 4294967295 bytes.
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(size, MAXDWORD));
    // Success with 0 bytes delivered marks the end of the body.
    const bool ok = InternetReadFile(request_, buffer, ask, &got) != FALSE;
    *delivered = ok ? got : 0;
    return ok;
  }

 private:
  HINTERNET request_;
};

}  // namespace

WinInetHttp::WinInetHttp() : session_(InternetOpenW(kAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0)) {}

WinInetHttp::~WinInetHttp() {
  if (session_) InternetCloseHandle(session_);
}

bool WinInetHttp::IsConnected() {
  DWORD flags = 0;
  return session_ && InternetGetConnectedState(&flags, 0);
}

std::unique_ptr<HttpBody> WinInetHttp::Open(const std::string& url) {
  if (!session_ || !UpdateAddressAllowed(url, TOVANE_UPDATE_LOOPBACK_HTTP != 0)) return nullptr;
  HINTERNET request = InternetOpenUrlW(session_, Widen(url).c_str(), nullptr, 0, kRequestFlags, 0);
  if (!request) return nullptr;
  return std::make_unique<WinInetBody>(request);
}

}  // namespace tovane
