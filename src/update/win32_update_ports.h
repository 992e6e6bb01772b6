#pragma once
// The Windows forms of the updater's ports: WinINet for the server, the file
// and version-resource calls, Authenticode with our pinned signer, and a real
// Yes/No message box. Free of <windows.h>.

#include <memory>
#include <optional>
#include <string>

#include "update/update_ports.h"

namespace tovane {

// One WinINet session, agent "AutoUpdateAgent", the system's proxy settings.
// Only https:// addresses are opened (plain http to 127.0.0.1 in test builds).
class WinInetHttp : public HttpPort {
 public:
  WinInetHttp();
  ~WinInetHttp() override;
  WinInetHttp(const WinInetHttp&) = delete;
  WinInetHttp& operator=(const WinInetHttp&) = delete;

  bool IsConnected() override;
  std::unique_ptr<HttpBody> Open(const std::string& url) override;

 private:
  void* session_ = nullptr;  // HINTERNET; null when the system refused one
};

class Win32UpdateFiles : public UpdateFilePort {
 public:
  std::string OwnPath() override;
  std::optional<FileVersion> VersionOf(const std::string& path) override;
  std::string TempFolder() override;
  std::unique_ptr<UpdateWriter> CreateForWriting(const std::string& path) override;
  bool Delete(const std::string& path) override;
  bool Move(const std::string& from, const std::string& to, bool replaceExisting) override;
};

// Authentic = WinVerifyTrust finds the signature and the digest intact, and
// the signer's certificate is the one whose SHA-256 this build pins.
class AuthenticodeCheck : public SignaturePort {
 public:
  bool VerifyDownloadedExecutable(const std::string& path) override;
};

// MessageBoxW with Yes and No and the question icon, owned by `ownerWindow`
// (an HWND; null for none).
class Win32UpdateQuestion : public UpdateQuestion {
 public:
  explicit Win32UpdateQuestion(void* ownerWindow) : owner_(ownerWindow) {}
  bool AskYesNo(const std::string& text) override;

 private:
  void* owner_;
};

}  // namespace tovane
