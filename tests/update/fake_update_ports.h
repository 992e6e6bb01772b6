#pragma once
// In-memory forms of the updater's ports: a server of named bodies, a disk of
// named files, a signature check that accepts one known content, and a
// scripted Yes/No answer. Each keeps what was asked of it.

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "update/update_ports.h"

namespace tovane::test {

struct FakeResource {
  std::string body;
  size_t maxPerRead = 1 << 20;          // bytes one read delivers at most
  size_t failReadAt = std::string::npos;  // a read starting at this offset fails
};

class FakeServer : public HttpPort {
 public:
  bool connected = true;
  std::map<std::string, FakeResource> resources;  // by full address
  std::vector<std::string> opened;                // every address asked for
  int liveBodies = 0;                             // bodies not yet closed

  bool IsConnected() override { return connected; }

  std::unique_ptr<HttpBody> Open(const std::string& url) override {
    opened.push_back(url);
    const auto it = resources.find(url);
    if (it == resources.end()) return nullptr;
    return std::make_unique<Body>(*this, it->second);
  }

 private:
  class Body : public HttpBody {
   public:
    Body(FakeServer& server, const FakeResource& resource) : server_(server), resource_(resource) {
      ++server_.liveBodies;
    }
    ~Body() override { --server_.liveBodies; }
    bool Read(uint8_t* buffer, size_t size, size_t* delivered) override {
      *delivered = 0;
      if (offset_ == resource_.failReadAt) return false;
      size_t n = std::min({size, resource_.maxPerRead, resource_.body.size() - offset_});
      if (resource_.failReadAt > offset_) n = std::min(n, resource_.failReadAt - offset_);
      std::copy_n(resource_.body.data() + offset_, n, buffer);
      offset_ += n;
      *delivered = n;
      return true;
    }

   private:
    FakeServer& server_;
    const FakeResource resource_;
    size_t offset_ = 0;
  };
};

using Disk = std::map<std::string, std::string>;

class FakeFiles : public UpdateFilePort {
 public:
  Disk disk;
  std::string ownPath;
  std::map<std::string, FileVersion> versions;
  std::string tempFolder;
  std::set<std::string> failCreate;          // paths that cannot be created
  std::map<std::string, size_t> writeLimit;  // paths that fill up after so many bytes
  std::set<std::pair<std::string, std::string>> failMoves;  // (from, to) moves that fail...
  bool failedMoveLeavesPart = false;  // ...leaving a part behind, as a failed copy can

  std::string OwnPath() override { return ownPath; }
  std::optional<FileVersion> VersionOf(const std::string& path) override {
    const auto it = versions.find(path);
    if (it == versions.end() || !disk.count(path)) return std::nullopt;
    return it->second;
  }
  std::string TempFolder() override { return tempFolder; }

  std::unique_ptr<UpdateWriter> CreateForWriting(const std::string& path) override {
    if (failCreate.count(path)) return nullptr;
    disk[path].clear();
    return std::make_unique<Writer>(*this, path);
  }

  bool Delete(const std::string& path) override {
    disk.erase(path);
    return true;
  }

  bool Move(const std::string& from, const std::string& to, bool replaceExisting) override {
    if (!disk.count(from)) return false;
    if (failMoves.count({from, to})) {
      if (failedMoveLeavesPart) disk[to] = "part";
      return false;
    }
    if (disk.count(to) && !replaceExisting) return false;
    disk[to] = disk[from];
    disk.erase(from);
    return true;
  }

 private:
  class Writer : public UpdateWriter {
   public:
    Writer(FakeFiles& files, std::string path) : files_(files), path_(std::move(path)) {}
    bool Write(const uint8_t* data, size_t size) override {
      std::string& content = files_.disk[path_];
      const auto limit = files_.writeLimit.find(path_);
      size_t room = limit == files_.writeLimit.end() ? size : limit->second - std::min(limit->second, content.size());
      const size_t n = std::min(size, room);
      content.append(reinterpret_cast<const char*>(data), n);
      return n == size;
    }
    bool Close() override { return true; }

   private:
    FakeFiles& files_;
    std::string path_;
  };
};

// Authentic means: the file holds exactly the content our release signer
// signed.
class FakeSignature : public SignaturePort {
 public:
  FakeSignature(FakeFiles& files, std::string signedContent) : files_(files), signed_(std::move(signedContent)) {}
  std::vector<std::string> checked;

  bool VerifyDownloadedExecutable(const std::string& path) override {
    checked.push_back(path);
    const auto it = files_.disk.find(path);
    return it != files_.disk.end() && it->second == signed_;
  }

 private:
  FakeFiles& files_;
  std::string signed_;
};

class ScriptedQuestion : public UpdateQuestion {
 public:
  bool answer = true;
  std::vector<std::string> asked;
  bool AskYesNo(const std::string& text) override {
    asked.push_back(text);
    return answer;
  }
};

}  // namespace tovane::test
