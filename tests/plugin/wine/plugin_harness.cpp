#include "plugin_harness.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace plugin_test {
namespace {

struct StackEntry {
  StackEntry* next;
  // followed by the text
};

using NsisExport = void(__cdecl*)(HWND, int, void*, StackEntry**, void*);

std::wstring DllPath(Flavour flavour, const char* dllName) {
  // PLUGIN_OUTPUT_DIR is the build's Plugins folder as a Unix path; Wine maps / to Z:.
  // The flavour folders are those of this build's architecture.
  std::string path = std::string("Z:") + PLUGIN_OUTPUT_DIR + "/" +
                     (flavour == Flavour::Ansi ? PLUGIN_ANSI_FLAVOUR : PLUGIN_UNICODE_FLAVOUR) + "/" + dllName;
  std::replace(path.begin(), path.end(), '/', '\\');
  return std::wstring(path.begin(), path.end());
}

std::string ToAnsi(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring FromAnsi(const char* text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, out.data(), n);
  out.resize(wcslen(out.c_str()));
  return out;
}

}  // namespace

std::string FlavourName(Flavour flavour) { return flavour == Flavour::Ansi ? "Ansi" : "Unicode"; }

PluginDll::PluginDll(Flavour flavour, const char* dllName)
    : flavour_(flavour), module_(LoadLibraryW(DllPath(flavour, dllName).c_str())) {}

PluginDll::~PluginDll() {
  if (module_ != nullptr) FreeLibrary(module_);
}

FARPROC PluginDll::Export(const char* name) const { return GetProcAddress(module_, name); }

std::vector<std::wstring> PluginDll::Call(const char* name, const std::vector<std::wstring>& texts) const {
  const auto function = reinterpret_cast<NsisExport>(reinterpret_cast<void*>(Export(name)));
  if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
  const size_t charSize = flavour_ == Flavour::Ansi ? 1 : 2;
  size_t stringSize = 1024;
  for (const std::wstring& t : texts) stringSize = std::max(stringSize, t.size() * 2 + 1);

  // Pushed last text first, as NSIS pushes a call's parameters.
  StackEntry* top = nullptr;
  for (auto it = texts.rbegin(); it != texts.rend(); ++it) {
    auto* entry = static_cast<StackEntry*>(GlobalAlloc(GPTR, sizeof(StackEntry) + stringSize * charSize));
    char* text = reinterpret_cast<char*>(entry + 1);
    if (flavour_ == Flavour::Ansi) {
      const std::string bytes = ToAnsi(*it);
      std::memcpy(text, bytes.data(), bytes.size());
    } else {
      std::memcpy(text, it->data(), it->size() * 2);
    }
    entry->next = top;
    top = entry;
  }
  std::vector<char> variables(25 * stringSize * charSize, 0);
  function(nullptr, static_cast<int>(stringSize), variables.data(), &top, nullptr);

  std::vector<std::wstring> left;
  while (top != nullptr) {
    const char* text = reinterpret_cast<const char*>(top + 1);
    left.push_back(flavour_ == Flavour::Ansi ? FromAnsi(text) : std::wstring(reinterpret_cast<const wchar_t*>(text)));
    StackEntry* next = top->next;
    GlobalFree(top);
    top = next;
  }
  return left;
}

}  // namespace plugin_test
