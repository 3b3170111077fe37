// Paths pushed on the installer's stack: whole or not at all, never cut into another path.
#include "nsis_frame_win.h"

#include <gtest/gtest.h>

#include <string>

namespace installer_helper {
namespace {

// The stack entries pushed, top first, freed as NSIS frees them.
std::vector<TextT> Drain(NsisStackEntry*& top) {
  std::vector<TextT> texts;
  while (top != nullptr) {
    NsisStackEntry* next = top->next;
    texts.emplace_back(top->text);
    GlobalFree(top);
    top = next;
  }
  return texts;
}

TEST(PushPath, APathThatDoesNotFitWholeIsPushedEmpty) {
  constexpr int kStringSize = 12;  // 11 characters and the terminator
  struct Case {
    const char* name;
    std::wstring path;
    TextT pushed;
  };
  const Case cases[] = {
      {"one short of the size: whole", L"C:\\A\\Quill", TEXT("C:\\A\\Quill")},
      {"exactly the size: Push would cut it to C:\\A\\Quillo", L"C:\\A\\Quillor", TEXT("")},
      {"longer", L"C:\\A\\Quillory\\Quillory.exe", TEXT("")},
      {"empty", L"", TEXT("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NsisStackEntry* top = nullptr;
    NsisStack stack(kStringSize, &top);
    PushPath(stack, c.path);
    EXPECT_EQ(std::vector<TextT>{c.pushed}, Drain(top));
  }
  // Control: a word is still cut to the size, as pushstring does.
  NsisStackEntry* top = nullptr;
  NsisStack stack(kStringSize, &top);
  stack.Push(TEXT("C:\\A\\Quillory"));
  EXPECT_EQ(std::vector<TextT>{TEXT("C:\\A\\Quillo")}, Drain(top));
}

}  // namespace
}  // namespace installer_helper
