// Test tool: trusts a certificate authority in the current Wine prefix only, by adding its
// DER certificate to the local machine's "Root" store, where WinINet's chain checks look,
// and takes it out again.
//   trust_root CA.der            exit code 0 when it is in the store (added now or already there)
//   trust_root --remove CA.der   exit code 0 when it is no longer there (removed now or never added)
// 1 on any failure, with the failing call and its error on stderr.
// CertOpenStore with CERT_STORE_PROV_SYSTEM_W and CertAddEncodedCertificateToStore:
// https://learn.microsoft.com/windows/win32/api/wincrypt/nf-wincrypt-certopenstore
// CertDeleteCertificateFromStore frees the context it is given, even when it fails:
// https://learn.microsoft.com/windows/win32/api/wincrypt/nf-wincrypt-certdeletecertificatefromstore
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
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

UniqueCertStore OpenRootStore() {
  return UniqueCertStore(CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root"));
}

// Deletes every copy of `der` from the Root store and checks, in the store opened anew,
// that none is left; `path` names it in the output.
int Remove(const std::vector<unsigned char>& der, const char* path) {
  UniqueCertContext wanted(CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size())));
  if (!wanted) return Failed("CertCreateCertificateContext");
  int removed = 0;
  {
    UniqueCertStore store = OpenRootStore();
    if (!store) return Failed("CertOpenStore(LocalMachine Root)");
    while (PCCERT_CONTEXT found = CertFindCertificateInStore(store.Get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING,
                                                             wanted.Get(), nullptr)) {
      if (!CertDeleteCertificateFromStore(found)) return Failed("CertDeleteCertificateFromStore");
      ++removed;
    }
    if (GetLastError() != static_cast<DWORD>(CRYPT_E_NOT_FOUND)) return Failed("CertFindCertificateInStore");
    // Writes the deletions through to the registry now; Wine keeps them in the open
    // store otherwise (CertControlStore, CERT_STORE_CTRL_COMMIT).
    if (removed > 0 && !CertControlStore(store.Get(), 0, CERT_STORE_CTRL_COMMIT, nullptr)) {
      return Failed("CertControlStore(COMMIT)");
    }
  }
  UniqueCertStore reopened = OpenRootStore();
  if (!reopened) return Failed("CertOpenStore(LocalMachine Root) again");
  UniqueCertContext left(
      CertFindCertificateInStore(reopened.Get(), X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted.Get(), nullptr));
  if (left) {
    std::fprintf(stderr, "trust_root: %s is still in the store after removing %d\n", path, removed);
    return 1;
  }
  std::printf("removed %d of %s\n", removed, path);
  return 0;
}

int main(int argc, char** argv) {
  const bool remove = argc == 3 && std::strcmp(argv[1], "--remove") == 0;
  if (argc != 2 && !remove) {
    std::fprintf(stderr, "usage: trust_root [--remove] CA.der\n");
    return 1;
  }
  const char* path = argv[argc - 1];
  std::ifstream file(path, std::ios::binary);
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "trust_root: cannot read %s\n", path);
    return 1;
  }
  if (der.empty()) {
    std::fprintf(stderr, "trust_root: %s is empty or missing\n", path);
    return 1;
  }
  if (remove) return Remove(der, path);
  UniqueCertStore store = OpenRootStore();
  if (!store) return Failed("CertOpenStore(LocalMachine Root)");
  UniqueCertContext added;
  if (!CertAddEncodedCertificateToStore(store.Get(), X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                        CERT_STORE_ADD_REPLACE_EXISTING, added.Receive())) {
    return Failed("CertAddEncodedCertificateToStore");
  }
  std::printf("trusted %s\n", path);
  return 0;
}
