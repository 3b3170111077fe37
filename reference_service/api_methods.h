#pragma once
// The methods of the three service scripts, independent of HTTP: query parameters in,
// answer out. A well-formed request for something that does not exist (unknown account,
// unknown item, empty value) gets the answer the client reads as "nothing": an empty
// body, "[]" for lists, "not_supported" for pages, with status 200. A malformed request
// (no or unknown method, a required parameter absent, a value that cannot be decoded or
// lies outside its fixed set) gets status 400 and the reason as plain text.
#include <cstdint>
#include <string>

#include "quillory_version.h"
#include "reference_service/http_message.h"
#include "reference_service/storage.h"
#include "reference_service/token_seal.h"

namespace refsvc {

struct Answer {
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  int status = 200;
  // For get_account_id with an e-mail and ID: whether they matched an account.
  IdCheck idCheck = IdCheck::kMatch;
  int retryAfterSeconds = 0;  // a Retry-After header when not 0
};

class WriteBudget;

// The program of the same build: an update is offered only when a newer one is set.
inline constexpr char kDefaultCurrentVersion[] = QUILLORY_VERSION_TEXT;

// "/access/api/quillory.php": sites, page identification, browser descriptions, items.
// An item's texts past their bounds (kMaxSiteNameBytes and the others) answer 413; an
// insertion or a metadata write past the account's budget in `accountWrites` (by its
// account key; null: none) 429, an insertion into an account that holds its most items
// 507. Nothing is stored then.
Answer HandleQuilloryMethod(Storage& storage, WriteBudget* accountWrites, const QueryParams& params,
                            std::int64_t nowUtc);
// "/access/api/web-account.php": get_account_id.
Answer HandleWebAccountMethod(Storage& storage, const QueryParams& params);
// "/access/api/web-logs.php": insert_log.
Answer HandleWebLogsMethod(Storage& storage, const QueryParams& params, std::int64_t nowUtc);

// The first value of a parameter; empty when it is absent.
std::string ParamValue(const QueryParams& params, const std::string& key);

}  // namespace refsvc
