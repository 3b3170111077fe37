// Reading the restart's rename list as MoveFileEx writes it, and spotting our files in it.
#include "pending_renames.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "path_text.h"

namespace installer_helper {
namespace {

using ::testing::ElementsAreArray;
using namespace std::string_literals;

// The list as the registry holds it: strings, each ended by a zero unit, then one more.
std::u16string MultiString(const std::vector<std::u16string>& strings) {
  std::u16string units;
  for (const std::u16string& s : strings) units += s + u'\0';
  return units + u'\0';
}

TEST(PendingPaths, NamesEveryPathAsAWin32Path) {
  struct Case {
    const char* name;
    std::u16string units;
    std::vector<std::u16string> paths;
  };
  const Case cases[] = {
      {"a deletion: the source, no empty target", MultiString({u"\\??\\C:\\A\\Quillory.exe", u""}),
       {u"C:\\A\\Quillory.exe"}},
      {"a rename: both", MultiString({u"\\??\\C:\\T\\a.tmp", u"\\??\\C:\\T\\b.tmp"}), {u"C:\\T\\a.tmp", u"C:\\T\\b.tmp"}},
      {"a replacement target with its \"!\"", MultiString({u"\\??\\C:\\T\\new", u"!\\??\\C:\\A\\Uninstall.exe"}),
       {u"C:\\T\\new", u"C:\\A\\Uninstall.exe"}},
      {"a UNC name", MultiString({u"\\??\\UNC\\server\\share\\Quillory.exe", u""}),
       {u"\\\\server\\share\\Quillory.exe"}},
      {"a path without the prefix", MultiString({u"C:\\A\\Quillory.exe", u""}), {u"C:\\A\\Quillory.exe"}},
      {"a pair after others: every pair read",
       MultiString({u"\\??\\C:\\1", u"", u"\\??\\C:\\2", u"\\??\\C:\\3", u"\\??\\C:\\A\\Uninstall.exe", u""}),
       {u"C:\\1", u"C:\\2", u"C:\\3", u"C:\\A\\Uninstall.exe"}},
      {"the last string without its terminators", u"\\??\\C:\\1\0\0\\??\\C:\\A\\Quillory.exe"s,
       {u"C:\\1", u"C:\\A\\Quillory.exe"}},
      {"an empty list", u"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(PendingPaths(c.units), ElementsAreArray(c.paths));
  }
}

bool SameAsciiIgnoringCase(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

TEST(AnyIsOurs, OnlyOurExactFilesCount) {
  const std::vector<std::u16string> ours = {u"C:\\A\\Quillory.exe", u"C:\\A\\Uninstall.exe"};
  struct Case {
    const char* name;
    std::vector<std::u16string> pending;
    bool expected;
  };
  const Case cases[] = {
      {"our program in another case", {u"c:\\a\\QUILLORY.EXE"}, true},
      {"our uninstaller after others", {u"C:\\T\\x", u"C:\\A\\Uninstall.exe"}, true},
      {"a renamed earlier program: a name of its own", {u"C:\\A\\Quillory.exe.123.old"}, false},
      {"the same name in another folder", {u"C:\\B\\Quillory.exe"}, false},
      {"nothing pending", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.expected, AnyIsOurs(c.pending, ours, SameAsciiIgnoringCase));
  }
}

TEST(WithoutTrailingSeparators, TrimsAllButARoot) {
  struct Case {
    std::u16string path, expected;
  };
  const Case cases[] = {
      {u"C:\\Apps\\Quillory\\", u"C:\\Apps\\Quillory"},
      {u"C:\\Apps\\Quillory\\\\/", u"C:\\Apps\\Quillory"},
      {u"C:\\Apps\\Quillory", u"C:\\Apps\\Quillory"},
      {u"C:\\", u"C:\\"},
      {u"C:\\\\", u"C:\\"},
      {u"\\", u"\\"},
      // U+8868 (0x95 0x5C in code page 932) is one unit here: nothing of it is cut.
      {u"C:\\\u8868\\", u"C:\\\u8868"},
      {u"", u""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, WithoutTrailingSeparators(c.path));
}

TEST(PathAndAncestors, WalksUpToTheRoot) {
  struct Case {
    std::u16string path;
    std::vector<std::u16string> chain;
  };
  const Case cases[] = {
      {u"C:\\Users\\me\\AppData", {u"C:\\Users\\me\\AppData", u"C:\\Users\\me", u"C:\\Users", u"C:\\"}},
      {u"C:\\", {u"C:\\"}},
      {u"\\\\server\\share\\dir", {u"\\\\server\\share\\dir", u"\\\\server\\share"}},
  };
  for (const Case& c : cases) EXPECT_THAT(PathAndAncestors(c.path), ElementsAreArray(c.chain));
}

}  // namespace
}  // namespace installer_helper
