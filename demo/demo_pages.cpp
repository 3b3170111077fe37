#include "demo/demo_pages.h"

#include <cctype>

namespace demo {
namespace {

struct KnownPage {
  const char* address;
  const char* title;
  const char* label;
  const char* text;
};

// Pages of the made-up sites that the reference service's demo data describes. The
// addresses are what Quillory is given; nothing is fetched for them.
const KnownPage kKnownPages[] = {
    {"https://media.example.test/item/m-1001", "The Example Book", "A book in your collection",
     "The Example Book by A. Writer, on the demo media site.\r\n\r\n"
     "The demo data has this book in the demo account's collection, started: Quillory's tray "
     "icon turns blue and its tooltip says \"Item in collection - Started\"."},
    {"https://media.example.test/item/m-7007", "A New Book", "A book on no list",
     "A New Book, on the demo media site.\r\n\r\n"
     "The demo data has no such book: the tray icon turns green (\"Item not in list\"). "
     "Put it on a list from the tray menu (Add Item > In Collection or a Wish List): the "
     "icon shows the new state, and so does \"Your lists on the reference service\"."},
    {"https://shop.example.test/product/5001", "Example Shop Product 5001", "A watched product",
     "Product 5001 of the demo shop.\r\n\r\n"
     "The demo data has the demo account watching this product: the icon turns blue and "
     "the tooltip says since when."},
    {"https://invest.example.test/fund/ABC", "Example Fund ABC", "A fund",
     "Fund ABC on the demo investment site.\r\n\r\n"
     "The demo data does not watch it: the icon turns green (\"Not watching item\")."},
    {"https://people.example.test/profile/jane.doe", "Jane Doe - Example People", "A profile",
     "The profile of jane.doe on the demo people site.\r\n\r\n"
     "The demo data has never messaged this profile: the icon turns green, and the tooltip "
     "says so."},
    {"https://news.example.org/today", "Example News", "A page of an unsupported site",
     "A news page of a site that Quillory does not support.\r\n\r\n"
     "Quillory asks the service nothing about it: the tray icon is plain, its tooltip just "
     "\"Quillory\"."},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The entities the reference service writes, and &nbsp;.
std::string DecodeEntities(const std::string& text) {
  static const struct {
    const char* name;
    char value;
  } kNamed[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool decoded = false;
    if (text[i] == '&') {
      for (const auto& entity : kNamed) {
        const std::string name = entity.name;
        if (text.compare(i, name.size(), name) == 0) {
          out += entity.value;
          i += name.size();
          decoded = true;
          break;
        }
      }
    }
    if (!decoded) out += text[i++];
  }
  return out;
}

bool IsBlockTag(const std::string& name) {
  static const char* const kBlocks[] = {"h1", "h2", "h3", "p", "tr", "table", "ul", "li", "form", "br", "div"};
  for (const char* block : kBlocks) {
    if (name == block) return true;
  }
  return false;
}

// Trims blanks at both ends of every line and keeps at most one empty line in a row.
std::string TidyLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  bool lastEmpty = true;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    const std::size_t first = line.find_first_not_of(" \t\r");
    const std::size_t last = line.find_last_not_of(" \t\r");
    line = first == std::string::npos ? std::string() : line.substr(first, last - first + 1);
    if (line.rfind("| ", 0) == 0) line.erase(0, 2);  // the row's first cell
    if (!line.empty() || !lastEmpty) {
      if (!out.empty()) out += "\r\n";
      out += line;
    }
    lastEmpty = line.empty();
    start = end + 1;
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\r\n") == 0) out.resize(out.size() - 2);
  return out;
}

}  // namespace

std::vector<DemoLink> DemoLinks(const std::string& serviceBaseUrl) {
  std::vector<DemoLink> links;
  for (const KnownPage& page : kKnownPages) links.push_back({page.label, page.address});
  links.push_back({"Your lists on the reference service", serviceBaseUrl + "/account/"});
  return links;
}

PageView ViewFor(const std::string& address, const std::string& serviceBaseUrl) {
  for (const KnownPage& page : kKnownPages) {
    if (address == page.address) return {page.title, page.text, false, false};
  }
  if (!serviceBaseUrl.empty() && address.compare(0, serviceBaseUrl.size() + 1, serviceBaseUrl + "/") == 0) {
    const bool account = address == serviceBaseUrl + "/account/";
    return {address, std::string(), true, account};
  }
  return {address,
          "The Demo Browser has no page at this address: it shows only its demo pages and the "
          "reference service's own pages.\r\n\r\nQuillory was given the address all the same.",
          false, false};
}

PageText HtmlToText(const std::string& html) {
  PageText page;
  const std::string lower = Lower(html);
  std::string body;
  std::size_t i = 0;
  while (i < html.size()) {
    if (html[i] != '<') {
      body += html[i] == '\n' || html[i] == '\r' ? ' ' : html[i];
      ++i;
      continue;
    }
    const std::size_t close = html.find('>', i);
    if (close == std::string::npos) break;
    std::string tag = lower.substr(i + 1, close - i - 1);
    const bool closing = !tag.empty() && tag[0] == '/';
    if (closing) tag.erase(0, 1);
    const std::string name = tag.substr(0, tag.find_first_of(" \t\r\n/"));
    i = close + 1;
    if (!closing && (name == "title" || name == "style" || name == "script")) {
      // Their content is not page text; the title is kept apart.
      const std::size_t end = lower.find("</" + name, i);
      if (name == "title") page.title = DecodeEntities(html.substr(i, end == std::string::npos ? end : end - i));
      const std::size_t endClose = end == std::string::npos ? end : html.find('>', end);
      i = endClose == std::string::npos ? html.size() : endClose + 1;
      continue;
    }
    // A row or list entry starts a line; other blocks stand apart from what is around them.
    const bool lineStart = name == "tr" || name == "li" || name == "br";
    if (IsBlockTag(name) && (!closing || !lineStart)) {
      body += '\n';
    } else if (!closing && (name == "td" || name == "th")) {
      body += " | ";
    } else if (!closing && name == "input") {
      body += "[ ] ";
    }
  }
  page.body = TidyLines(DecodeEntities(body));
  return page;
}

}  // namespace demo
