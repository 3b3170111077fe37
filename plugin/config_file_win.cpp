#include "config_file_win.h"

#include <optional>

#include "config_tokens.h"
#include "handles_win.h"

namespace corvanta {
namespace {

// Reading a value shares the file as the C runtime's fopen(path, "r") does, so that a file
// another program holds open for writing is still read.
constexpr DWORD kShareForReading = FILE_SHARE_READ | FILE_SHARE_WRITE;
// Rewriting it shares reading only: a write in progress by another program then fails the
// open (ERROR_SHARING_VIOLATION) instead of being copied half-written over the file.
constexpr DWORD kShareForRewriting = FILE_SHARE_READ;

// The whole file, or nothing with GetLastError() telling why.
std::optional<std::string> ReadWholeFile(const TString& path, DWORD share) {
  FileHandle file(CreateFile(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (true) {
    if (!ReadFile(file.Get(), chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) break;
    bytes.append(chunk, got);
  }
  return bytes;
}

// "config.dat" -> "config.tmp"
TString TemporaryName(const TString& file) {
  const TString ext = TEXT(".dat");
  if (file.size() >= ext.size() && file.compare(file.size() - ext.size(), ext.size(), ext) == 0) {
    return file.substr(0, file.size() - ext.size()) + TEXT(".tmp");
  }
  return file + TEXT(".tmp");
}

DWORD WriteNewFile(const TString& path, const std::string& bytes) {
  FileHandle file(CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return GetLastError();
  DWORD written = 0;
  if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return GetLastError();
  if (written != bytes.size()) return ERROR_WRITE_FAULT;
  // On disk before it replaces the only other copy.
  if (!FlushFileBuffers(file.Get())) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

TString ReadConfigValue(const TString& file, std::string_view key, const TString& defaultValue) {
  const std::optional<std::string> bytes = ReadWholeFile(file, kShareForReading);
  if (!bytes) return defaultValue;
  const std::optional<std::string> value = FindConfigValue(FromTextMode(*bytes), key);
  return value ? FromAnsiCodePage(*value) : defaultValue;
}

DWORD WriteConfigValue(const TString& file, std::string_view key, const TString& value) {
  const std::optional<std::string> bytes = ReadWholeFile(file, kShareForRewriting);
  if (!bytes) return GetLastError();
  std::string valueBytes;
  if (!ToAnsiCodePage(value, valueBytes)) return ERROR_NO_UNICODE_TRANSLATION;

  const TString temporary = TemporaryName(file);
  DWORD error = WriteNewFile(temporary, ToTextMode(RewriteConfigValue(FromTextMode(*bytes), key, valueBytes)));
  if (error == ERROR_SUCCESS &&
      !MoveFileEx(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error = GetLastError();
  }
  if (error != ERROR_SUCCESS) DeleteFile(temporary.c_str());
  return error;
}

}  // namespace corvanta
