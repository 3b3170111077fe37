#include "service/media_metadata.h"

#include "service/answer_reading.h"

namespace {

void AppendJsonString(std::string& out, const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0x0F];
        } else {
          out += ch;  // UTF-8 sequences and every other byte unchanged
        }
    }
  }
  out += '"';
}

void AppendMember(std::string& out, const char* key, const std::string& value) {
  if (out.size() > 1) out += ',';
  AppendJsonString(out, key);
  out += ':';
  AppendJsonString(out, value);
}

}  // namespace

std::string BuildMetadataText(const MediaMetadata& record) {
  std::string out = "{";
  AppendMember(out, "mediaType", record.mediaType);
  AppendMember(out, "mediaFolder", record.mediaFolder);
  AppendMember(out, "mediaProgress", record.mediaProgress);
  out += ",\"mediaDownloading\":";
  out += record.mediaDownloading ? "true" : "false";
  AppendMember(out, "title", record.title);
  AppendMember(out, "author", record.author);
  AppendMember(out, "year", record.year);
  AppendMember(out, "genre", record.genre);
  AppendMember(out, "rating", record.rating);
  out += '}';
  return out;
}

void ReadMetadataText(const std::string& text, MediaMetadata& record) {
  nlohmann::json metadata = ParseAnswer(text);
  record.mediaType = TextMember(metadata, "mediaType");
  record.mediaFolder = TextMember(metadata, "mediaFolder");
  record.mediaProgress = TextMember(metadata, "mediaProgress");
  record.mediaDownloading = FlagMember(metadata, "mediaDownloading");
  record.title = TextMember(metadata, "title");
  record.author = TextMember(metadata, "author");
  record.year = TextMember(metadata, "year");
  record.genre = TextMember(metadata, "genre");
  record.rating = TextMember(metadata, "rating");
}
