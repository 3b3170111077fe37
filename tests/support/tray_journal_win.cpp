#include "tests/support/tray_journal_win.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "ui/tray_icon_win.h"

namespace {

// The colour of the icon's top-left pixel: the frame.
std::string FrameColour(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !GetIconInfo(icon, &info)) return "-";
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = 32;
  format.bmiHeader.biHeight = -32;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  DWORD pixels[32 * 32] = {};
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, info.hbmColor, 0, 32, pixels, &format, DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  if (rows == 0) return "-";
  const DWORD bgra = pixels[0];
  char text[16];
  std::snprintf(text, sizeof text, "0x%06lX",
                static_cast<unsigned long>(((bgra & 0xFF) << 16) | (bgra & 0xFF00) | ((bgra >> 16) & 0xFF)));
  return text;
}

std::mutex g_journalMutex;

}  // namespace

BOOL RecordTrayIconCall(DWORD message, NOTIFYICONDATAA* record) {
  const BOOL result = Shell_NotifyIconA(message, record);
  if (const char* path = std::getenv("QUILLORY_TRAY_JOURNAL")) {
    const char* name = message == NIM_ADD ? "ADD" : message == NIM_MODIFY ? "MODIFY" : "DELETE";
    std::lock_guard<std::mutex> lock(g_journalMutex);
    if (std::FILE* journal = std::fopen(path, "a")) {
      std::fprintf(journal, "%s %s %s\n", name, FrameColour(record->hIcon).c_str(), record->szTip);
      std::fclose(journal);
    }
  }
  return result;
}

void RecordTrayIconCalls() { SetNotifyIconFunction(&RecordTrayIconCall); }
