#pragma once
// The name filter of a scan: lowered once, matched against lowered names.

#include <string>

namespace tovane {

class NameFilter {
 public:
  NameFilter() = default;
  explicit NameFilter(const std::string& filter);
  bool empty() const { return lowered_.empty(); }
  const std::string& lowered() const { return lowered_; }
  bool Matches(const std::string& name) const;

 private:
  std::string lowered_;
};

// The extension of a name: from its last "." on, or empty.
std::string ExtensionOf(const std::string& name);

}  // namespace tovane
