// FileOperations on the real file system, through the wide-character calls.
#pragma once

#include "file_replacement.h"

namespace installer_helper {

class WindowsFiles final : public FileOperations {
 public:
  bool Exists(const std::wstring& path) override;
  [[nodiscard]] bool Move(const std::wstring& from, const std::wstring& to) override;
  [[nodiscard]] bool Delete(const std::wstring& path) override;
  [[nodiscard]] bool DeleteAtRestart(const std::wstring& path) override;
  unsigned long Stamp() override;
};

}  // namespace installer_helper
