// Upload_Info: tells the maker's web service what an installer did on this computer.
#include <string>

#include "export_guard_win.h"
#include "handles_win.h"
#include "nsis_stack_win.h"
#include "report_query.h"
#include "tstring_win.h"
#include "windows_version_win.h"

#ifndef CORVANTA_DEFAULT_REPORT_BASE_URL
#error "CORVANTA_DEFAULT_REPORT_BASE_URL must name the service's http address"
#endif

namespace corvanta {
namespace {

constexpr std::size_t kTextCapacity = 252;

// HKCU\Software\Corvanta "ReportBaseUrl" (REG_SZ) when present, else the built-in address.
TString ReportBaseUrl() {
  RegKey key;
  HKEY opened = nullptr;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, TEXT("Software\\Corvanta"), 0, KEY_QUERY_VALUE, &opened) == ERROR_SUCCESS) {
    key = RegKey(opened);
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueEx(key.Get(), TEXT("ReportBaseUrl"), nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_SZ && size >= sizeof(TCHAR)) {
      TString value(size / sizeof(TCHAR) + 1, 0);
      if (RegQueryValueEx(key.Get(), TEXT("ReportBaseUrl"), nullptr, &type, reinterpret_cast<BYTE*>(value.data()),
                          &size) == ERROR_SUCCESS) {
        value.resize(TStringView(value.c_str()).size());  // the stored text may or may not end in a zero
        if (!value.empty()) return value;
      }
    }
  }
  return TEXT(CORVANTA_DEFAULT_REPORT_BASE_URL);
}

// Creation time of a file or folder, or the current time when it cannot be read.
std::int32_t CreationSeconds(const TCHAR* path) {
  FileHandle file(CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr));
  FILETIME created;
  if (file && GetFileTime(file.Get(), &created, nullptr, nullptr)) return UnixSeconds(created);
  return UnixSecondsNow();
}

void SendReport(const TString& url) {
  InternetHandle root(InternetOpen(TEXT("InetURL/1.0"), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!root) return;
  // Opening the URL sends the request; the answer is not wanted. RELOAD: never answered
  // from the cache; NO_CACHE_WRITE: the report is not stored in the user's cache either.
  InternetHandle request(
      InternetOpenUrl(root.Get(), url.c_str(), nullptr, 0, INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE, 0));
}

}  // namespace
}  // namespace corvanta

using namespace corvanta;

CORVANTA_NSIS_EXPORT(Upload_Info) {
  RunGuarded([&] {
    StoreNsisValues(hwndParent, stringSize, variables, stackTop);
    // Texts the installer did not supply are sent empty.
    TCHAR action[kTextCapacity] = {}, program[kTextCapacity] = {}, version[kTextCapacity] = {},
          path[kTextCapacity] = {};
    for (TCHAR* text : {action, program, version, path}) PopText(text, kTextCapacity);

    ReportFields fields;
    fields.os = GetOsName(&fields.major, &fields.minor);
    fields.action = UrlBytes(action);
    fields.program = UrlBytes(program);
    fields.version = UrlBytes(version);
    fields.timestamp = CreationSeconds(path);
    const std::string query = ReportPathAndQuery(fields);
    SendReport(ReportBaseUrl() + TString(query.begin(), query.end()));
  });
  (void)extra;
}
