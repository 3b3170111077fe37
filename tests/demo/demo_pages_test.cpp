// The Demo Browser's pages: which addresses it describes, fetches or declines, and the
// plain text it makes of the reference service's pages.
#include "demo/demo_pages.h"

#include <gtest/gtest.h>

namespace {

constexpr char kBase[] = "http://127.0.0.1:8421";

TEST(DemoPages, EveryLinkLeadsToAPageOfItsOwn) {
  const auto links = demo::DemoLinks(kBase);
  ASSERT_FALSE(links.empty());
  for (const auto& link : links) {
    const demo::PageView view = demo::ViewFor(link.address, kBase);
    SCOPED_TRACE(link.address);
    if (view.fetchFromService) {
      EXPECT_EQ(link.address, std::string(kBase) + "/account/");
      EXPECT_TRUE(view.postDemoAccount);
    } else {
      EXPECT_NE(view.title, link.address);
      EXPECT_FALSE(view.text.empty());
    }
  }
}

TEST(DemoPages, ViewOfAnAddress) {
  struct Case {
    const char* label;
    std::string address;
    bool fetch;
    bool post;
    std::string title;  // empty: not checked
  };
  const std::string base = kBase;
  const Case cases[] = {
      {"listed book", "https://media.example.test/item/m-1001", false, false, "The Example Book"},
      {"service page", base + "/quillory/", true, false, ""},
      {"account page", base + "/account/", true, true, ""},
      {"service base alone is no page of it", base, false, false, base},
      {"another port is another host", "http://127.0.0.1:84210/account/", false, false,
       "http://127.0.0.1:84210/account/"},
      {"unknown address shows itself as title", "https://example.com/x", false, false, "https://example.com/x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const demo::PageView view = demo::ViewFor(c.address, base);
    EXPECT_EQ(view.fetchFromService, c.fetch);
    EXPECT_EQ(view.postDemoAccount, c.post);
    if (!c.title.empty()) {
      EXPECT_EQ(view.title, c.title);
    }
  }
}

TEST(DemoPages, NoServiceMeansNoServicePages) {
  EXPECT_FALSE(demo::ViewFor("/account/", "").fetchFromService);
}

TEST(DemoPages, ServicePageAsText) {
  const std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Lists &amp; more</title>\n"
      "<style>body{font-family:sans-serif}th{background:#eee}</style>\n</head>\n<body>\n"
      "<h1>Lists of demo@quillory.test</h1>\n<h2>Media</h2>\n<table>\n"
      "<tr><th>Site</th><th>Item</th><th>Title</th></tr>\n"
      "<tr><td>ExampleMedia</td><td>m-1001</td><td>Tom &lt;&quot;Q&quot;&gt; &#39;s</td></tr>\n"
      "</table>\n<p><a href=\"/account/\">Sign out</a></p>\n</body>\n</html>\n";
  const demo::PageText page = demo::HtmlToText(html);
  EXPECT_EQ(page.title, "Lists & more");
  EXPECT_EQ(page.body,
            "Lists of demo@quillory.test\r\n\r\nMedia\r\n\r\nSite | Item | Title\r\n"
            "ExampleMedia | m-1001 | Tom <\"Q\"> 's\r\n\r\nSign out");
}

TEST(DemoPages, BrokenMarkupEnds) {
  // Cut-off pages must end the conversion, keeping what came before.
  EXPECT_EQ(demo::HtmlToText("<p>Before<title>never closed").body, "Before");
  EXPECT_EQ(demo::HtmlToText("<title>T</title").title, "T");
  EXPECT_EQ(demo::HtmlToText("<p>Text <b").body, "Text");
  EXPECT_EQ(demo::HtmlToText("").body, "");
}

}  // namespace
