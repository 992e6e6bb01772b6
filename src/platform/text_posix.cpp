#include <glib.h>
#include <iconv.h>

#include <cerrno>

#include "platform/text.h"

namespace tovane {
namespace {

// iconv descriptors are not shareable between threads; each thread opens its
// own once.
class Cp932Decoder {
 public:
  Cp932Decoder() : cd_(iconv_open("UTF-8", "CP932")) {}
  ~Cp932Decoder() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Cp932Decoder(const Cp932Decoder&) = delete;
  Cp932Decoder& operator=(const Cp932Decoder&) = delete;

  std::string Decode(std::string_view bytes) {
    std::string out;
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      // Without the converter, keep ASCII and mark the rest.
      for (const char c : bytes) out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c) : "\xEF\xBF\xBD";
      return out;
    }
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = bytes.size();
    char buffer[256];
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      const size_t rc = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (rc == static_cast<size_t>(-1)) {
        if (errno == E2BIG) continue;
        // An undefined or cut-off sequence: one replacement, skip a byte.
        out += "\xEF\xBF\xBD";
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
      }
    }
    return out;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string Cp932ToUtf8(std::string_view bytes) {
  thread_local Cp932Decoder decoder;
  return decoder.Decode(bytes);
}

std::string LowerCase(std::string_view utf8) {
  // GLib's case mapping wants valid UTF-8; a round trip replaces what is not.
  std::string clean = IsValidUtf8(utf8) ? std::string(utf8) : Utf16ToUtf8(Utf8ToUtf16(utf8));
  gchar* lowered = g_utf8_strdown(clean.data(), static_cast<gssize>(clean.size()));
  std::string out(lowered);
  g_free(lowered);
  return out;
}

}  // namespace tovane
