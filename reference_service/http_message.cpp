#include "reference_service/http_message.h"

#include <strings.h>

#include "reference_service/request_query.h"

namespace refsvc {
namespace {

bool SameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

}  // namespace

std::string HttpRequest::Param(const std::string& key) const {
  const auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

bool HttpRequest::HasParam(const std::string& key) const { return params.find(key) != params.end(); }

std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) return value;
  }
  return std::string();
}

bool HttpRequest::HasHeader(const std::string& name) const {
  for (const auto& header : headers) {
    if (SameName(header.first, name)) return true;
  }
  return false;
}

std::vector<std::string> HttpRequest::HeaderValues(const std::string& name) const {
  std::vector<std::string> values;
  for (const auto& [key, value] : headers) {
    if (SameName(key, name)) values.push_back(value);
  }
  return values;
}

void HttpResponse::SetContent(std::string content, const std::string& type) {
  body = std::move(content);
  contentType = type;
}

void HttpResponse::SetHeader(const std::string& name, const std::string& value) {
  for (auto& header : headers) {
    if (SameName(header.first, name)) {
      header.second = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

bool HttpResponse::HasHeader(const std::string& name) const {
  for (const auto& header : headers) {
    if (SameName(header.first, name)) return true;
  }
  return false;
}

void HttpResponse::Redirect(const std::string& location) {
  status = 302;
  SetHeader("Location", location);
}

void AddDecodedPairs(const std::string& text, QueryParams& params) {
  // The same decoding as the journal's, so that what a handler reads as a credential is
  // what the journal hides.
  for (auto& [key, value] : DecodeQuery(text)) params.emplace(std::move(key), std::move(value));
}

}  // namespace refsvc
