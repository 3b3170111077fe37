#pragma once
// A request as the handlers see it (whole, decoded once) and the answer they fill in;
// independent of the HTTP library underneath.
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace refsvc {

using QueryParams = std::multimap<std::string, std::string>;
using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;         // as sent ("HEAD" is routed as "GET")
  std::string path;           // percent-decoded, as the router reads it
  std::string target;         // path and query exactly as received, still encoded
  HeaderList headers;         // in the order received; names compared without case
  QueryParams params;         // the query's and a form body's pairs, decoded
  std::string body;
  std::string remoteAddress;  // the peer's numeric address

  // First value, empty when absent.
  std::string Param(const std::string& key) const;
  bool HasParam(const std::string& key) const;
  std::string Header(const std::string& name) const;
  bool HasHeader(const std::string& name) const;
  std::vector<std::string> HeaderValues(const std::string& name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain";
  HeaderList headers;
  std::string filePath;  // when set, the answer's body is this file, read as it is sent

  void SetContent(std::string content, const std::string& type);
  void SetHeader(const std::string& name, const std::string& value);
  bool HasHeader(const std::string& name) const;
  void Redirect(const std::string& location);
};

// The query (without "?") or form body as decoded pairs added to `params`.
void AddDecodedPairs(const std::string& text, QueryParams& params);

}  // namespace refsvc
