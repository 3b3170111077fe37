// Every data folder of the five products, seeded together with some unrelated folders,
// so that a clean-up export can be shown to remove exactly its own product's folders.
#pragma once

#include <gmock/gmock.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "fs_helpers.h"
#include "plugin_harness.h"

namespace plugin_test {

struct SeededFolder {
  const char* owner;  // the export that removes it, or "" when none may
  bool onlyVistaOr7;  // removed only where Windows names itself Vista or 7
  std::wstring path;
};

inline std::vector<SeededFolder> SeededFolders() {
  const std::wstring roaming = KnownFolder(CSIDL_APPDATA);
  const std::wstring local = KnownFolder(CSIDL_LOCAL_APPDATA);
  const std::wstring common = KnownFolder(CSIDL_COMMON_APPDATA);
  const std::wstring store = Join(local, L"VirtualStore\\Program Files");
  std::vector<SeededFolder> folders;
  auto add = [&folders](const char* owner, bool onlyVistaOr7, const std::wstring& base,
                        std::vector<std::wstring> subFolders) {
    for (const std::wstring& sub : subFolders) folders.push_back({owner, onlyVistaOr7, Join(base, sub)});
  };
  const std::vector<std::wstring> zephrane = {L"Zephrane\\Data", L"Zephrane\\IP Stats", L"Zephrane\\Logs\\CSV",
                                              L"Zephrane\\Logs", L"Zephrane"};
  add("Uninstall_Zephrane", false, roaming, zephrane);
  add("Uninstall_Zephrane", true, common, zephrane);
  add("Uninstall_Zephrane", true, store, zephrane);
  add("Uninstall_Lumivex", false, roaming, {L"Lumivex\\Data", L"Lumivex\\Scores", L"Lumivex"});
  add("Uninstall_Lumivex", true, store, {L"Lumivex\\Data", L"Lumivex\\Scores", L"Lumivex"});
  add("Uninstall_Dravelle", false, roaming, {L"Dravelle\\Data", L"Dravelle\\Images", L"Dravelle"});
  add("Uninstall_Dravelle", true, store, {L"Dravelle\\Data", L"Dravelle\\Images", L"Dravelle"});
  add("Uninstall_Orbrath", false, roaming, {L"Orbrath\\Data", L"Orbrath"});
  add("Uninstall_Orbrath", true, store, {L"Orbrath\\Data", L"Orbrath"});
  add("Uninstall_Quillory", false, local, {L"Quillory"});
  // Look-alikes that no export may touch: a product's name under another known folder,
  // a longer name, another maker's folder, and data folders no list names.
  add("", false, roaming, {L"Quillory", L"Zephrane Backup", L"Corvanta"});
  add("", false, local, {L"Zephrane", L"Lumivex"});
  add("", false, store, {L"Quillory", L"Zephrane Backup"});
  add("", false, common, {L"Lumivex", L"Quillory"});
  return folders;
}

inline void RemoveSeededFolders() {
  for (const SeededFolder& folder : SeededFolders()) RemoveTree(folder.path);
}

// Seeds every folder with two files, calls `exportName`, and checks that exactly the
// folders it owns are gone and every other folder still holds its files.
inline void ExpectRemovesExactlyItsFolders(const PluginDll& dll, const char* exportName, bool vistaOr7) {
  SCOPED_TRACE(exportName);
  RemoveSeededFolders();
  const std::vector<SeededFolder> folders = SeededFolders();
  for (const SeededFolder& folder : folders) {
    WriteBytes(Join(folder.path, L"logSystem.txt"), "log");
    WriteBytes(Join(folder.path, L"settings.dat"), "settings");
  }
  dll.Call(exportName, {});
  for (const SeededFolder& folder : folders) {
    const bool removed = std::string(folder.owner) == exportName && (!folder.onlyVistaOr7 || vistaOr7);
    if (removed) {
      EXPECT_FALSE(Exists(folder.path)) << Utf8(folder.path);
    } else {
      EXPECT_TRUE(Exists(Join(folder.path, L"logSystem.txt")) && Exists(Join(folder.path, L"settings.dat")))
          << Utf8(folder.path);
    }
  }
  RemoveSeededFolders();
}

inline const char* const kCleanUpExports[] = {"Uninstall_Zephrane", "Uninstall_Lumivex", "Uninstall_Quillory",
                                              "Uninstall_Dravelle", "Uninstall_Orbrath"};

}  // namespace plugin_test
