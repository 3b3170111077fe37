// Test tool: trusts a certificate authority in the current Wine prefix only, by adding its
// DER certificate to the local machine's "Root" store, where WinINet's chain checks look.
//   trust_root CA.der
// Exit code 0 when the certificate is in the store (added now or already there), 1 on any
// failure, with the failing call and its error on stderr.
// CertOpenStore with CERT_STORE_PROV_SYSTEM_W and CertAddEncodedCertificateToStore:
// https://learn.microsoft.com/windows/win32/api/wincrypt/nf-wincrypt-certopenstore
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/unique_resource_win.h"

namespace {

struct CertStoreTraits {
  using Type = HCERTSTORE;
  static Type Invalid() { return nullptr; }
  static void Close(Type store) { CertCloseStore(store, 0); }
};
struct CertContextTraits {
  using Type = PCCERT_CONTEXT;
  static Type Invalid() { return nullptr; }
  static void Close(Type context) { CertFreeCertificateContext(context); }
};
using UniqueCertStore = UniqueResource<CertStoreTraits>;
using UniqueCertContext = UniqueResource<CertContextTraits>;

int Failed(const char* call) {
  std::fprintf(stderr, "trust_root: %s failed [%lu]\n", call, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: trust_root CA.der\n");
    return 1;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "trust_root: cannot read %s\n", argv[1]);
    return 1;
  }
  if (der.empty()) {
    std::fprintf(stderr, "trust_root: %s is empty or missing\n", argv[1]);
    return 1;
  }
  UniqueCertStore store(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root"));
  if (!store) return Failed("CertOpenStore(LocalMachine Root)");
  UniqueCertContext added;
  if (!CertAddEncodedCertificateToStore(store.Get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                        CERT_STORE_ADD_REPLACE_EXISTING, added.Receive())) {
    return Failed("CertAddEncodedCertificateToStore");
  }
  std::printf("trusted %s\n", argv[1]);
  return 0;
}
