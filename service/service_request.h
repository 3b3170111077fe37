#pragma once
// Building the query URLs of the web service.
#include <initializer_list>
#include <string>
#include <utility>

namespace service_path {
inline constexpr char kQuillory[] = "/access/api/quillory.php";
inline constexpr char kWebAccount[] = "/access/api/web-account.php";
inline constexpr char kWebLogs[] = "/access/api/web-logs.php";
inline constexpr char kCurrentVersion[] = "/access/get-current-version.php";
inline constexpr char kDownload[] = "/access/get-file.php?id=quillory";
}  // namespace service_path

// Whether "&app_version=" and the program's version close the query.
enum class AppVersion { kSent, kOmitted };

using QueryParams = std::initializer_list<std::pair<const char*, std::string>>;

// Every byte outside A-Z a-z 0-9 - . _ ~ becomes "%" and two upper-case hex digits.
std::string PercentEncode(const std::string& value);

// baseUrl + script + "?method=" + method, then "&key=value" per parameter in the given
// order (values percent-encoded), then the version when asked for.
std::string ServiceUrl(const std::string& baseUrl, const char* script, const char* method, QueryParams params,
                       AppVersion appVersion);
