// Stands in for QuilloryInstallerHelper.dll in an installer built for the tests of the
// elevation hand-over and of a Quillory in another session, which Wine's single session
// cannot show. RunElevated notes each call in C:\run-elevated-calls.txt and pushes the
// answer written in C:\run-elevated-answer.txt (an exit code, "cancelled" or "error <n>").
// Every other export pushes "error", which the script must refuse, unless the real helper
// is there as C:\real-helper\QuilloryInstallerHelper-real.dll (a name of its own, so that
// no lookup by name finds this stand-in): then it is called in their place, but for
// EndQuillory while C:\end-quillory-answer.txt holds the word it pushes instead, noted in
// C:\end-quillory-calls.txt.
// Unicode, as the amd64-unicode installer calls it ("Plugin DLLs" in the NSIS manual).
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <memory>
#include <type_traits>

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

namespace {

using PluginFunction = void(__cdecl*)(HWND, int, wchar_t*, StackEntry**, void*);

// Calls the real helper's export of this name, loaded for the call only (it registers no
// callback that would outlive it); false when it is not there.
bool CallRealHelper(const char* name, HWND parent, int stringSize, wchar_t* variables, StackEntry** top,
                    void* extra) {
  const std::unique_ptr<std::remove_pointer_t<HMODULE>, decltype(&FreeLibrary)> real(
      LoadLibraryW(L"C:\\real-helper\\QuilloryInstallerHelper-real.dll"), &FreeLibrary);
  if (real == nullptr) return false;
  const auto function = reinterpret_cast<PluginFunction>(reinterpret_cast<void*>(GetProcAddress(real.get(), name)));
  if (function != nullptr) function(parent, stringSize, variables, top, extra);
  return function != nullptr;
}

}  // namespace

// Without the real helper: "error", under an empty detail for the exports that push two words.
#define STUB_FORWARDING_EXPORT(name, arguments, results)                                                 \
  extern "C" __declspec(dllexport) void __cdecl name(HWND parent, int stringSize, wchar_t* variables,    \
                                                     StackEntry** top, void* extra) {                   \
    if (CallRealHelper(#name, parent, stringSize, variables, top, extra)) return;                       \
    PopAll(top, arguments);                                                                             \
    if (results == 2) Push(stringSize, top, L"");                                                       \
    Push(stringSize, top, L"error");                                                                    \
  }
STUB_FORWARDING_EXPORT(FilesPendingAtRestart, 1, 1)
STUB_FORWARDING_EXPORT(IsPlainFolder, 1, 1)
STUB_FORWARDING_EXPORT(NormalisePath, 1, 1)
STUB_FORWARDING_EXPORT(RemoveFile, 2, 2)
STUB_FORWARDING_EXPORT(ReplaceBothWithNew, 3, 2)
STUB_FORWARDING_EXPORT(UserProgramFiles, 0, 1)

extern "C" __declspec(dllexport) void __cdecl EndQuillory(HWND parent, int stringSize, wchar_t* variables,
                                                          StackEntry** top, void* extra) {
  wchar_t answer[64] = L"";
  if (FILE* file = _wfopen(L"C:\\end-quillory-answer.txt", L"r")) {
    if (std::fgetws(answer, 64, file) == nullptr) answer[0] = L'\0';
    std::fclose(file);
    answer[std::wcscspn(answer, L"\r\n")] = L'\0';
  }
  if (answer[0] == L'\0' && CallRealHelper("EndQuillory", parent, stringSize, variables, top, extra)) return;
  char narrow[64] = "";
  WideCharToMultiByte(CP_UTF8, 0, answer, -1, narrow, sizeof narrow, nullptr, nullptr);
  if (FILE* calls = _wfopen(L"C:\\end-quillory-calls.txt", L"ab")) {
    std::fprintf(calls, "%s\n", narrow);
    std::fclose(calls);
  }
  PopAll(top, 2);
  Push(stringSize, top, answer[0] != L'\0' ? answer : L"error");
}
