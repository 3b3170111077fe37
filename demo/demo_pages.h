#pragma once
// What the Demo Browser shows: its links to the demo sites' pages, the title and text of
// each page, and the plain text of a reference-service page. Portable; the window lives
// in demo_browser_win.cpp.
#include <string>
#include <vector>

namespace demo {

// Every Demo Browser window title ends with this, as browsers end theirs with their name.
inline constexpr char kTitleSuffix[] = " - Demo Browser";

struct DemoLink {
  std::string label;
  std::string address;
};

// The links, in the order shown. `serviceBaseUrl` (e.g. "http://127.0.0.1:8421") gives
// the account page's address.
std::vector<DemoLink> DemoLinks(const std::string& serviceBaseUrl);

// How the Demo Browser shows an address.
struct PageView {
  std::string title;  // the page's title; the window title adds kTitleSuffix
  std::string text;   // what the page area says
  // Fetch the address from the reference service (its own pages) and show that text.
  bool fetchFromService = false;
  // Sign in to the account page with the demo account (POST) while fetching.
  bool postDemoAccount = false;
};

PageView ViewFor(const std::string& address, const std::string& serviceBaseUrl);

// The text of a fetched page: its <title>, and its body as lines (headings, paragraphs
// and table rows on lines of their own, cells joined by " | ", entities decoded).
struct PageText {
  std::string title;
  std::string body;
};
PageText HtmlToText(const std::string& html);

}  // namespace demo
