#include "reference_service/html_pages.h"

#include <ctime>
#include <string_view>

#include <nlohmann/json.hpp>

#include "reference_service/media_lists.h"
#include "reference_service/site_types.h"

namespace refsvc {
namespace {

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + EscapeHtml(title) +
         "</title>\n<style>body{font-family:sans-serif;max-width:60em;margin:2em auto;padding:0 1em}"
         "table{border-collapse:collapse;margin-bottom:1.5em}th,td{border:1px solid #bbb;padding:.3em .6em;"
         "text-align:left}th{background:#eee}</style>\n</head>\n<body>\n" +
         body + "</body>\n</html>\n";
}

std::string Cell(const std::string& text) { return "<td>" + EscapeHtml(text) + "</td>"; }

// The table's label; an unknown value shows as it is stored.
std::string StateLabel(const char* key, const std::string& value) {
  const MediaState* state = FindMediaState(key, value);
  return state != nullptr ? state->label : value;
}

struct MediaFields {
  std::string title;
  std::string list;
  std::string progress;
};

// Metadata is stored as the client sent it; a text that is not the expected object
// shows as empty fields rather than failing the page.
MediaFields ReadMediaFields(const std::string& metadata) {
  MediaFields fields;
  const nlohmann::json value = nlohmann::json::parse(metadata, nullptr, false);
  if (!value.is_object()) return fields;
  auto text = [&value](const char* key) {
    const auto found = value.find(key);
    return found != value.end() && found->is_string() ? found->get<std::string>() : std::string();
  };
  fields.title = text("title");
  fields.list = StateLabel("mediaFolder", text("mediaFolder"));
  fields.progress = StateLabel("mediaProgress", text("mediaProgress"));
  return fields;
}

std::string MediaTable(const std::vector<Item>& items) {
  std::string rows;
  for (const Item& item : items) {
    if (item.siteType != kMediaSiteType) continue;
    const MediaFields fields = ReadMediaFields(item.metadata);
    rows += "<tr>" + Cell(item.siteName) + Cell(item.siteItemId) + Cell(fields.title) + Cell(fields.list) +
            Cell(fields.progress) + Cell(FormatUtcTime(item.addedUtc)) + "</tr>\n";
  }
  if (rows.empty()) return std::string();
  return "<h2>" + EscapeHtml(kSiteTypes[0].heading) +
         "</h2>\n<table>\n<tr><th>Site</th><th>Item</th><th>Title</th><th>List</th><th>Progress</th><th>" +
         EscapeHtml(kSiteTypes[0].dateHeading) + "</th></tr>\n" +
         rows + "</table>\n";
}

std::string WatchTable(const std::vector<Item>& items, const std::string& siteType, const std::string& heading,
                       const std::string& dateHeading) {
  std::string rows;
  for (const Item& item : items) {
    if (item.siteType != siteType) continue;
    rows += "<tr>" + Cell(item.siteName) + Cell(item.siteItemId) + Cell(FormatUtcTime(item.addedUtc)) + "</tr>\n";
  }
  if (rows.empty()) return std::string();
  return "<h2>" + EscapeHtml(heading) + "</h2>\n<table>\n<tr><th>Site</th><th>Item</th><th>" +
         EscapeHtml(dateHeading) + "</th></tr>\n" + rows + "</table>\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string FormatUtcTime(std::int64_t secondsSince1970) {
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm utc{};
  if (!gmtime_r(&time, &utc)) return std::to_string(secondsSince1970);
  char text[40] = {};
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", &utc);
  return text;
}

std::string ProductPage(const std::string& currentVersion) {
  return Page("Quillory",
              "<h1>Quillory</h1>\n"
              "<p>Quillory sits in the Windows notification area and keeps your lists of things found on the "
              "web. While you browse a supported site, its tray icon tells you whether the item on the page is "
              "already in your collection, on a wish list, started or completed, or being watched, and its menu "
              "puts it on a list with one click.</p>\n"
              "<p>Current version: " + EscapeHtml(currentVersion) + "</p>\n"
              "<ul>\n<li><a href=\"/access/get-file.php?id=quillory\">Download Quillory</a></li>\n"
              "<li><a href=\"/account/\">Your account and lists</a></li>\n</ul>\n");
}

std::string DownloadUnavailablePage(const std::string& currentVersion) {
  return Page("Download Quillory",
              "<h1>Download Quillory</h1>\n"
              "<p>This service has no installer to hand out. Quillory " + EscapeHtml(currentVersion) +
              " is built from the project's sources; ask the operator of this service for the installer, "
              "or start the service with <code>--installer FILE</code> to offer one here.</p>\n"
              "<p><a href=\"/quillory/\">Back to Quillory</a></p>\n");
}

std::string AccountSignInPage(const std::string& notice) {
  std::string body = "<h1>Your Quillory account</h1>\n";
  if (!notice.empty()) body += "<p><strong>" + EscapeHtml(notice) + "</strong></p>\n";
  body +=
      "<form method=\"post\" action=\"/account/\">\n"
      "<p><label>E-mail <input type=\"email\" name=\"email\" required></label></p>\n"
      "<p><label>ID <input type=\"password\" name=\"id\" required></label></p>\n"
      "<p><button type=\"submit\">Sign in</button></p>\n</form>\n";
  return Page("Quillory account", body);
}

std::string AccountListsPage(const std::string& email, const std::vector<Item>& items) {
  std::string body = "<h1>Lists of " + EscapeHtml(email) + "</h1>\n";
  std::string tables = MediaTable(items);
  for (const SiteType& type : kSiteTypes) {
    if (std::string_view(type.name) != kMediaSiteType) tables += WatchTable(items, type.name, type.heading, type.dateHeading);
  }
  body += tables.empty() ? "<p>Your lists are empty.</p>\n" : tables;
  body += "<p><a href=\"/account/\">Sign out</a></p>\n";
  return Page("Quillory lists", body);
}

std::string NotFoundPage() { return Page("Not found", "<h1>Not found</h1>\n<p><a href=\"/quillory/\">Quillory</a></p>\n"); }

}  // namespace refsvc
