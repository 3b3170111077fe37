// Stands in for QuilloryInstallerHelper.dll in an installer built for the test of the
// elevation hand-over: RunElevated notes each call in C:\run-elevated-calls.txt and pushes
// the answer written in C:\run-elevated-answer.txt (an exit code, "cancelled" or
// "error <n>"); every other export pushes "error", which the script must refuse. Unicode,
// as the amd64-unicode installer calls it ("Plugin DLLs" in the NSIS manual).
#include <windows.h>

#include <cstdio>
#include <cwchar>

namespace {

struct StackEntry {
  StackEntry* next;
  wchar_t text[1];
};

// NSIS frees each entry with GlobalFree; an entry holds stringSize characters.
void Push(int stringSize, StackEntry** top, const wchar_t* text) {
  auto* entry = static_cast<StackEntry*>(GlobalAlloc(GPTR, sizeof(StackEntry) + stringSize * sizeof(wchar_t)));
  if (entry == nullptr) return;
  lstrcpynW(entry->text, text, stringSize);
  entry->next = *top;
  *top = entry;
}

// Takes every argument off the stack (the script passes at most three).
void PopAll(StackEntry** top, int count) {
  for (int i = 0; i < count && *top != nullptr; ++i) {
    StackEntry* entry = *top;
    *top = entry->next;
    GlobalFree(entry);
  }
}

}  // namespace

#define STUB_EXPORT(name) \
  extern "C" __declspec(dllexport) void __cdecl name(HWND, int stringSize, wchar_t*, StackEntry** top, void*)

STUB_EXPORT(RunElevated) {
  if (FILE* calls = _wfopen(L"C:\\run-elevated-calls.txt", L"a")) {
    std::fputs("called\n", calls);
    std::fclose(calls);
  }
  wchar_t answer[64] = L"error 0";
  if (FILE* file = _wfopen(L"C:\\run-elevated-answer.txt", L"r")) {
    if (std::fgetws(answer, 64, file) == nullptr) lstrcpyW(answer, L"error 0");
    std::fclose(file);
  }
  answer[std::wcscspn(answer, L"\r\n")] = L'\0';
  Push(stringSize, top, answer);
}

#define STUB_REFUSING_EXPORT(name, arguments) \
  STUB_EXPORT(name) {                         \
    PopAll(top, arguments);                   \
    Push(stringSize, top, L"error");          \
  }
STUB_REFUSING_EXPORT(EndQuillory, 2)
STUB_REFUSING_EXPORT(FilesPendingAtRestart, 1)
STUB_REFUSING_EXPORT(IsPlainFolder, 1)
STUB_REFUSING_EXPORT(NormalisePath, 1)
STUB_REFUSING_EXPORT(RemoveFile, 2)
STUB_REFUSING_EXPORT(ReplaceBothWithNew, 3)
STUB_REFUSING_EXPORT(UserProgramFiles, 0)
