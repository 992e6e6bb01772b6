/*
 * Looks for the filter anywhere in a name, both lowered first.
 */
#include "session/name_filter.h"

#include "platform/text.h"

namespace tovane {

NameFilter::NameFilter(const std::string& filter) : lowered_(LowerCase(filter)) {}

bool NameFilter::Matches(const std::string& name) const {
  if (lowered_.empty()) return true;
  return LowerCase(name).find(lowered_) != std::string::npos;
}

std::string ExtensionOf(const std::string& name) {
  // The last dot decides: "a.tar.gz" gives ".gz", and ".profile" is all extension.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace tovane
