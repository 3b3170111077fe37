#include "rtf_log_win.h"

#include "rtf_log_format.h"
#include "tstring_win.h"

namespace corvanta {
namespace {

LocalTime Now() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
}

}  // namespace

RtfLog::RtfLog(const TString& path, bool fresh) {
  if (fresh) {
    file_ = FileHandle(CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    Append(RtfHeader(Now()));
  } else {
    file_ = FileHandle(CreateFile(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
  }
}

void RtfLog::Write(const TString& message) {
  if (!file_) return;
#ifdef UNICODE
  Append(RtfEntry16(Now(), std::u16string_view(reinterpret_cast<const char16_t*>(message.data()), message.size())));
#else
  Append(RtfEntry(Now(), message, ActiveAnsiCodePage()));
#endif
}

void RtfLog::Append(const std::string& bytes) {
  if (!file_) return;
  DWORD written = 0;
  WriteFile(file_.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace corvanta
