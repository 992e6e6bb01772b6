#pragma once
// What the updater needs of the system, as small interfaces: the Win32 build
// implements them with WinINet, the file and version calls and Authenticode;
// tests implement them in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tovane {

// The body of one response, read in pieces; closed when destroyed.
class HttpBody {
 public:
  virtual ~HttpBody() = default;
  // One read of at most `size` bytes. False when the read failed; true with
  // *delivered == 0 at the end of the body.
  virtual bool Read(uint8_t* buffer, size_t size, size_t* delivered) = 0;
};

class HttpPort {
 public:
  virtual ~HttpPort() = default;
  // True when the client is usable and the system reports a connection.
  virtual bool IsConnected() = 0;
  // A fresh copy from the server (never a cached one), or null.
  virtual std::unique_ptr<HttpBody> Open(const std::string& url) = 0;
};

// A file being written; closed (if not yet) when destroyed.
class UpdateWriter {
 public:
  virtual ~UpdateWriter() = default;
  // True when every byte was written.
  virtual bool Write(const uint8_t* data, size_t size) = 0;
  // True when the file was closed without error.
  virtual bool Close() = 0;
};

// Four 16-bit parts of a file version, most significant first.
using FileVersion = std::array<uint16_t, 4>;

class UpdateFilePort {
 public:
  virtual ~UpdateFilePort() = default;
  // Full path of the running executable; empty when unknown.
  virtual std::string OwnPath() = 0;
  // The file version of an executable's version resource.
  virtual std::optional<FileVersion> VersionOf(const std::string& path) = 0;
  // The system's temporary folder, ending in a separator; empty when unknown.
  virtual std::string TempFolder() = 0;
  // Creates or replaces a file for writing while others may read and write
  // it; null on failure.
  virtual std::unique_ptr<UpdateWriter> CreateForWriting(const std::string& path) = 0;
  // True when the file is gone afterwards or was not there.
  virtual bool Delete(const std::string& path) = 0;
  // Moves a file, copying across volumes when needed; an existing target is
  // replaced only when `replaceExisting` is set.
  virtual bool Move(const std::string& from, const std::string& to, bool replaceExisting) = 0;
};

class SignaturePort {
 public:
  virtual ~SignaturePort() = default;
  // True when the file carries an intact code signature by the signer that
  // our releases are signed with.
  virtual bool VerifyDownloadedExecutable(const std::string& path) = 0;
};

// A question with Yes and No buttons and the question icon; true for Yes.
class UpdateQuestion {
 public:
  virtual ~UpdateQuestion() = default;
  virtual bool AskYesNo(const std::string& text) = 0;
};

struct UpdatePorts {
  HttpPort& http;
  UpdateFilePort& files;
  SignaturePort& signature;
  UpdateQuestion& question;
};

}  // namespace tovane
