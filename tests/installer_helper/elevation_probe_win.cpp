// A program for the elevated run's tests under Wine:
//   elevation_probe --exit N MS                    ends with exit code N after MS ms
//   elevation_probe --run-elevated DLL RESULT ...  calls DLL's RunElevated as NSIS does.
// Each run of the second form is numbered by the files already there: run K writes
// RESULT.K.line (its command line), RESULT.K.elevated ("0" or "1") and RESULT.K.word (what
// the export pushed), and ends with 37 + K. A fourth run ends at once with 99, so that a
// helper that re-runs itself for ever cannot take the machine with it.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

struct StackEntry {
  StackEntry* next;
  wchar_t text[1024];
};

using NsisExport = void(__cdecl*)(HWND, int, wchar_t*, StackEntry**, void*);

bool Elevated() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  const BOOL read = GetTokenInformation(token, TokenElevation, &elevation, sizeof(elevation), &size);
  CloseHandle(token);
  return read && elevation.TokenIsElevated != 0;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Write(const std::wstring& path, const std::wstring& text) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
  CloseHandle(file);
}

std::wstring CallRunElevated(const wchar_t* dllPath) {
  HMODULE dll = LoadLibraryW(dllPath);
  const auto function =
      dll != nullptr ? reinterpret_cast<NsisExport>(reinterpret_cast<void*>(GetProcAddress(dll, "RunElevated"))) : nullptr;
  if (function == nullptr) return L"(no export)";
  StackEntry* top = nullptr;
  static wchar_t variables[25 * 1024] = {};
  function(nullptr, 1024, variables, &top, nullptr);
  std::wstring word = top != nullptr ? top->text : L"(nothing pushed)";
  if (top != nullptr && top->next != nullptr) word += L" (more than one pushed)";
  while (top != nullptr) {
    StackEntry* next = top->next;
    GlobalFree(top);
    top = next;
  }
  FreeLibrary(dll);
  return word;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && std::wstring(argv[1]) == L"--exit") {
    Sleep(std::wcstoul(argv[3], nullptr, 10));
    return static_cast<int>(std::wcstoul(argv[2], nullptr, 10));
  }
  if (argc < 4 || std::wstring(argv[1]) != L"--run-elevated") return 2;
  const std::wstring result = argv[3];
  int run = 0;
  while (run < 3 && Exists(result + L"." + std::to_wstring(run) + L".line")) ++run;
  if (run == 3) return 99;
  const std::wstring prefix = result + L"." + std::to_wstring(run);
  Write(prefix + L".line", GetCommandLineW());
  Write(prefix + L".elevated", Elevated() ? L"1" : L"0");
  Write(prefix + L".word", CallRunElevated(argv[2]));
  return 37 + run;
}
