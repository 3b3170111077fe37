#include "reference_service/api_methods.h"

#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

#include "reference_service/base64.h"
#include "reference_service/site_rules.h"
#include "reference_service/site_types.h"
#include "reference_service/write_budget.h"

namespace refsvc {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr char kNotSupported[] = "not_supported";
const char* const kJsonType = "application/json";

// Texts from addresses and metadata may hold any bytes; invalid UTF-8 is replaced
// rather than failing the whole answer.
Answer JsonAnswer(const OrderedJson& value) {
  return Answer{value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace), kJsonType};
}

Answer TextList(const std::vector<std::string>& texts) {
  OrderedJson list = OrderedJson::array();
  for (const std::string& text : texts) list.push_back(text);
  return JsonAnswer(list);
}

Answer Text(std::string body) { return Answer{std::move(body)}; }

Answer BadRequest(const std::string& reason) { return Answer{reason, "text/plain; charset=utf-8", 400}; }

// A method with the parameters it cannot do without. An empty value counts as given: the
// client sends an empty account id before it is signed in, and expects "nothing" back.
struct MethodContext {
  Storage& storage;
  WriteBudget* accountWrites;  // null: writes are not budgeted
  std::int64_t nowUtc;
};

struct Method {
  const char* name;
  std::vector<const char*> required;
  Answer (*handle)(const MethodContext&, const QueryParams&);
};

Answer Dispatch(const std::vector<Method>& methods, const MethodContext& context, const QueryParams& params) {
  const auto method = params.find("method");
  if (method == params.end()) return BadRequest("missing parameter: method");
  for (const Method& candidate : methods) {
    if (method->second != candidate.name) continue;
    for (const char* key : candidate.required) {
      if (params.find(key) == params.end()) return BadRequest(std::string("missing parameter: ") + key);
    }
    return candidate.handle(context, params);
  }
  return BadRequest("unknown method: " + method->second);
}

Answer SupportedSites(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  return TextList(storage.SupportedSites(ParamValue(params, "account_id")));
}

Answer BrowserDescriptions(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  return TextList(storage.BrowserDescriptionItems(ParamValue(params, "account_id")));
}

Answer ParseSiteInformation(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  const std::string accountId = ParamValue(params, "account_id");
  const std::optional<std::string> address = DecodeBase64(ParamValue(params, "url"));
  if (!address) return BadRequest("url is not valid Base64");
  if (accountId.empty()) return Text(kNotSupported);
  const std::optional<PageMatch> page = MatchSiteRules(storage.SiteRules(accountId), *address);
  if (!page) return Text(kNotSupported);

  std::int64_t addedUtc = 0;
  if (!page->siteItemId.empty()) {
    if (auto item = storage.FindItem(accountId, page->siteName, page->siteItemId)) addedUtc = item->addedUtc;
  }
  OrderedJson answer = OrderedJson::object();
  answer["site_type"] = page->siteType;
  answer["site_name"] = page->siteName;
  answer["site_item_id"] = page->siteItemId;
  answer["added_utc"] = std::to_string(addedUtc);
  return JsonAnswer(answer);
}

Answer GetItemId(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  const auto item = storage.FindItem(ParamValue(params, "account_id"), ParamValue(params, "site_name"),
                                     ParamValue(params, "site_item_id"));
  return Text(item ? item->itemId : std::string());
}

Answer GetItem(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  const std::string itemId = ParamValue(params, "item_id");
  const auto item = itemId.empty() ? std::nullopt : storage.FindItem(itemId);
  if (!item) return Text(std::string());
  OrderedJson answer = OrderedJson::object();
  answer["site_type"] = item->siteType;
  answer["site_name"] = item->siteName;
  answer["site_item_id"] = item->siteItemId;
  answer["added_utc"] = std::to_string(item->addedUtc);
  answer["metadata"] = item->metadata;
  return JsonAnswer(answer);
}

// A text over its bound: 413, and nothing stored.
Answer TooLarge(const char* what, std::size_t maxBytes) {
  return Answer{std::string(what) + " too large: at most " + std::to_string(maxBytes) + " bytes",
                "text/plain; charset=utf-8", 413};
}

// Takes one write from the account's budget; the 429 to answer when there is none left.
std::optional<Answer> WriteRefused(const MethodContext& context, const std::string& accountKey) {
  if (!context.accountWrites || context.accountWrites->TakeKey(accountKey)) return std::nullopt;
  Answer answer{"Too many changes to this account; try again later.", "text/plain; charset=utf-8", 429};
  answer.retryAfterSeconds = context.accountWrites->RetryAfterSeconds();
  return answer;
}

Answer InsertItem(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  const std::string accountId = ParamValue(params, "account_id");
  const std::string siteType = ParamValue(params, "site_type");
  const std::string siteName = ParamValue(params, "site_name");
  const std::string siteItemId = ParamValue(params, "site_item_id");
  if (!IsSiteType(siteType)) return BadRequest("site_type must be " + SiteTypeNames(", ", " or "));
  if (siteName.size() > kMaxSiteNameBytes) return TooLarge("site_name", kMaxSiteNameBytes);
  if (siteItemId.size() > kMaxSiteItemIdBytes) return TooLarge("site_item_id", kMaxSiteItemIdBytes);
  if (siteName.empty() || siteItemId.empty() || accountId.empty() || !storage.AccountExists(accountId)) {
    return Text(std::string());
  }
  if (auto refused = WriteRefused(context, TokenKey(accountId))) return *refused;
  std::string itemId = storage.InsertItem(accountId, siteType, siteName, siteItemId, context.nowUtc);
  if (itemId.empty()) {
    // 507 Insufficient Storage (RFC 4918): the account is full; no wait will change that.
    return Answer{"This account holds its most items already.", "text/plain; charset=utf-8", 507};
  }
  return Text(std::move(itemId));
}

Answer DeleteItem(const MethodContext& context, const QueryParams& params) {
  Storage& storage = context.storage;
  const std::string itemId = ParamValue(params, "item_id");
  return Text(!itemId.empty() && storage.DeleteItem(itemId) ? "ok" : "");
}

Answer UpdateItemMetadata(const MethodContext& context, const QueryParams& params) {
  // An absent metadata parameter is refused before this: it is no request to clear the
  // item's metadata.
  const std::string itemId = ParamValue(params, "item_id");
  const std::string metadata = ParamValue(params, "metadata");
  if (metadata.size() > kMaxMetadataBytes) return TooLarge("metadata", kMaxMetadataBytes);
  if (itemId.empty()) return Text(std::string());
  const std::optional<std::string> accountKey = context.storage.AccountKeyOfItem(itemId);
  if (!accountKey) return Text(std::string());
  if (auto refused = WriteRefused(context, *accountKey)) return *refused;
  return Text(context.storage.UpdateItemMetadata(itemId, metadata) ? "ok" : "");
}

}  // namespace

std::string ParamValue(const QueryParams& params, const std::string& key) {
  const auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

Answer HandleQuilloryMethod(Storage& storage, WriteBudget* accountWrites, const QueryParams& params,
                            std::int64_t nowUtc) {
  static const std::vector<Method> kMethods = {
      {"get_supported_sites", {"account_id"}, SupportedSites},
      {"get_ui_automation_data_browser_url", {"account_id"}, BrowserDescriptions},
      {"parse_site_information", {"account_id", "url"}, ParseSiteInformation},
      {"get_item_id", {"account_id", "site_name", "site_item_id"}, GetItemId},
      {"get_item", {"item_id"}, GetItem},
      {"insert_item", {"account_id", "site_type", "site_name", "site_item_id"}, InsertItem},
      {"delete_item", {"item_id"}, DeleteItem},
      {"update_item_metadata", {"item_id", "metadata"}, UpdateItemMetadata},
  };
  return Dispatch(kMethods, MethodContext{storage, accountWrites, nowUtc}, params);
}

Answer HandleWebAccountMethod(Storage& storage, const QueryParams& params) {
  static const std::vector<Method> kMethods = {
      {"get_account_id", {"reg_email", "reg_id"}, [](const MethodContext& context, const QueryParams& given) {
         Storage& data = context.storage;
         const std::string email = ParamValue(given, "reg_email");
         const std::string regId = ParamValue(given, "reg_id");
         if (email.empty() || regId.empty()) return Text(std::string());
         const Storage::AccountCheck check = data.CheckSignIn(email, regId);
         Answer answer = Text(check.outcome == IdCheck::kMatch ? check.accountId : std::string());
         answer.idCheck = check.outcome;
         return answer;
       }},
  };
  return Dispatch(kMethods, MethodContext{storage, nullptr, 0}, params);
}

Answer HandleWebLogsMethod(Storage& storage, const QueryParams& params, std::int64_t nowUtc) {
  static const std::vector<Method> kMethods = {
      {"insert_log", {"app_name", "severity", "message"}, [](const MethodContext& context, const QueryParams& given) {
         context.storage.AddRemoteLogEntry(RemoteLogEntry{context.nowUtc, ParamValue(given, "app_name"), ParamValue(given, "severity"),
                                               ParamValue(given, "message"), ParamValue(given, "app_version")});
         return Text(std::string());
       }},
  };
  return Dispatch(kMethods, MethodContext{storage, nullptr, nowUtc}, params);
}

}  // namespace refsvc
