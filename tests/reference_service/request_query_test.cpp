// The query reader's percent-decoding, whose hex reading the test tools share.
#include "reference_service/request_query.h"

#include <gtest/gtest.h>

namespace {

TEST(DecodeQuery, PercentEscapesOfEitherCaseBecomeBytesAndBrokenOnesStay) {
  struct Case {
    const char* query;
    std::string value;
  } cases[] = {
      {"v=%4a%4A%2f%2F", "JJ//"},
      {"v=%e9%00x", std::string("\xe9\0x", 3)},
      {"v=a+b%20c", "a b c"},
      {"v=%zz%4g%g4", "%zz%4g%g4"},
      {"v=%4", "%4"},
      {"v=%", "%"},
  };
  for (const Case& c : cases) {
    const refsvc::OrderedParams params = refsvc::DecodeQuery(c.query);
    ASSERT_EQ(params.size(), 1u) << c.query;
    EXPECT_EQ(params[0].second, c.value) << c.query;
  }
}

}  // namespace
