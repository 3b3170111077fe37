// Base of the Wine tests: one plug-in flavour per parameter, a scratch folder, and the
// product folders of the prefix's user cleared before and after every test.
#pragma once

#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "fs_helpers.h"
#include "plugin_harness.h"

namespace plugin_test {

class PluginTest : public ::testing::TestWithParam<Flavour> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dll_.Loaded()) << "cannot load the " << FlavourName(GetParam()) << " plug-in";
    RemoveAll();
    MakeDirs(scratch_);
  }
  void TearDown() override { RemoveAll(); }

  bool IsUnicode() const { return GetParam() == Flavour::Unicode; }

  const std::wstring roaming_ = KnownFolder(CSIDL_APPDATA);
  const std::wstring local_ = KnownFolder(CSIDL_LOCAL_APPDATA);
  const std::wstring common_ = KnownFolder(CSIDL_COMMON_APPDATA);
  const std::wstring zephrane_ = Join(roaming_, L"Zephrane");  // where the relocation moves to
  const std::wstring scratch_ = L"C:\\corvanta plugin tests";
  PluginDll dll_{GetParam()};

 private:
  void RemoveAll() {
    RemoveTree(scratch_);
    for (const wchar_t* product : {L"Zephrane", L"Lumivex", L"Dravelle", L"Orbrath"}) {
      RemoveTree(Join(roaming_, product));
      RemoveTree(Join(common_, product));
      RemoveTree(Join(local_, std::wstring(L"VirtualStore\\Program Files\\") + product));
    }
    RemoveTree(Join(local_, L"Quillory"));
    RemoveTree(Join(local_, L"VirtualStore\\corvanta plugin tests"));
  }
};

inline std::string ParamName(const ::testing::TestParamInfo<Flavour>& info) { return FlavourName(info.param); }

#define PLUGIN_FLAVOURS(suite) \
  INSTANTIATE_TEST_SUITE_P(Flavours, suite, ::testing::Values(Flavour::Ansi, Flavour::Unicode), ParamName)

}  // namespace plugin_test
