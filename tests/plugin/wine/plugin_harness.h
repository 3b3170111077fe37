// Loads a flavour of the plug-in and calls its exports the way NSIS does: the texts
// go on a linked stack of GlobalAlloc'd entries, first text on top.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace plugin_test {

enum class Flavour { Ansi, Unicode };

std::string FlavourName(Flavour flavour);

class PluginDll {
 public:
  // `dllName`: a DLL of the flavour's Plugins folder.
  explicit PluginDll(Flavour flavour, const char* dllName = "Corvanta_NSIS_Plugin.dll");
  ~PluginDll();
  PluginDll(const PluginDll&) = delete;
  PluginDll& operator=(const PluginDll&) = delete;

  bool Loaded() const { return module_ != nullptr; }
  FARPROC Export(const char* name) const;

  // Calls an export with `texts` on the stack (texts[0] on top) and returns the
  // texts still on the stack afterwards, freeing them as NSIS would.
  std::vector<std::wstring> Call(const char* name, const std::vector<std::wstring>& texts) const;

 private:
  Flavour flavour_;
  HMODULE module_ = nullptr;
};

}  // namespace plugin_test
