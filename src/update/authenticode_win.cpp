#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <memory>
#include <span>
#include <vector>

#include "platform/wide_win.h"
#include "update/update_trust.h"
#include "update/win32_update_ports.h"

#ifndef TOVANE_UPDATE_SIGNER_SHA256
#error "TOVANE_UPDATE_SIGNER_SHA256 must name the certificate that signs our releases"
#endif

namespace tovane {
namespace {

constexpr char kSignerPin[] = TOVANE_UPDATE_SIGNER_SHA256;
constexpr DWORD kEncoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

struct StoreCloser {
  void operator()(void* store) const { CertCloseStore(store, 0); }
};
struct MessageCloser {
  void operator()(void* message) const { CryptMsgClose(message); }
};
struct CertificateFree {
  void operator()(const CERT_CONTEXT* certificate) const { CertFreeCertificateContext(certificate); }
};

// The signature is there and matches the file's contents. On its own this
// says nothing about who signed: Wine accepts any certificate here, and
// Windows any certificate it trusts.
bool SignatureIntact(const std::wstring& path) {
  WINTRUST_FILE_INFO file{};
  file.cbStruct = sizeof file;
  file.pcwszFilePath = path.c_str();
  WINTRUST_DATA data{};
  data.cbStruct = sizeof data;
  data.dwUIChoice = WTD_UI_NONE;
  data.fdwRevocationChecks = WTD_REVOKE_NONE;
  data.dwUnionChoice = WTD_CHOICE_FILE;
  data.pFile = &file;
  data.dwStateAction = WTD_STATEACTION_VERIFY;
  data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  HWND noWindow = static_cast<HWND>(INVALID_HANDLE_VALUE);
  const LONG status = WinVerifyTrust(noWindow, &action, &data);
  data.dwStateAction = WTD_STATEACTION_CLOSE;
  WinVerifyTrust(noWindow, &action, &data);
  return status == ERROR_SUCCESS;
}

// The first signer of the file's embedded signature (the one WinVerifyTrust
// checked) uses the pinned certificate, and its signature was made with that
// certificate's key.
bool SignerIsPinned(const std::wstring& path) {
  HCERTSTORE rawStore = nullptr;
  HCRYPTMSG rawMessage = nullptr;
  DWORD encoding = 0, contentType = 0, formatType = 0;
  if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                        CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &rawStore,
                        &rawMessage, nullptr))
    return false;
  const std::unique_ptr<void, StoreCloser> store(rawStore);
  const std::unique_ptr<void, MessageCloser> message(rawMessage);

  DWORD size = 0;
  if (!CryptMsgGetParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size) || size < sizeof(CMSG_SIGNER_INFO))
    return false;
  // Held in 8-byte units: the signer information holds pointers.
  std::vector<uint64_t> buffer((size + sizeof(uint64_t) - 1) / sizeof(uint64_t));
  if (!CryptMsgGetParam(message.get(), CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &size)) return false;
  const auto* signer = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());

  CERT_INFO wanted{};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  const std::unique_ptr<const CERT_CONTEXT, CertificateFree> certificate(
      CertFindCertificateInStore(store.get(), kEncoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr));
  if (!certificate) return false;
  const std::span<const uint8_t> der(certificate->pbCertEncoded, certificate->cbCertEncoded);
  if (!CertificateMatchesPin(der, kSignerPin)) return false;
  // A signature could name our certificate yet carry a second one with the
  // same issuer and serial number; only our certificate's key may have signed.
  return CryptMsgControl(message.get(), 0, CMSG_CTRL_VERIFY_SIGNATURE, certificate->pCertInfo) != FALSE;
}

}  // namespace

bool AuthenticodeCheck::VerifyDownloadedExecutable(const std::string& path) {
  const std::wstring wide = WidePath(path);
  return SignatureIntact(wide) && SignerIsPinned(wide);
}

}  // namespace tovane
