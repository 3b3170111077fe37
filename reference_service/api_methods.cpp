#include "reference_service/api_methods.h"

#include <vector>

#include <nlohmann/json.hpp>

#include "reference_service/base64.h"
#include "reference_service/site_rules.h"
#include "reference_service/site_types.h"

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
struct Method {
  const char* name;
  std::vector<const char*> required;
  Answer (*handle)(Storage&, const QueryParams&, std::int64_t nowUtc);
};

Answer Dispatch(const std::vector<Method>& methods, Storage& storage, const QueryParams& params,
                std::int64_t nowUtc) {
  const auto method = params.find("method");
  if (method == params.end()) return BadRequest("missing parameter: method");
  for (const Method& candidate : methods) {
    if (method->second != candidate.name) continue;
    for (const char* key : candidate.required) {
      if (params.find(key) == params.end()) return BadRequest(std::string("missing parameter: ") + key);
    }
    return candidate.handle(storage, params, nowUtc);
  }
  return BadRequest("unknown method: " + method->second);
}

Answer SupportedSites(Storage& storage, const QueryParams& params, std::int64_t) {
  return TextList(storage.SupportedSites(ParamValue(params, "account_id")));
}

Answer BrowserDescriptions(Storage& storage, const QueryParams& params, std::int64_t) {
  return TextList(storage.BrowserDescriptionItems(ParamValue(params, "account_id")));
}

Answer ParseSiteInformation(Storage& storage, const QueryParams& params, std::int64_t) {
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

Answer GetItemId(Storage& storage, const QueryParams& params, std::int64_t) {
  const auto item = storage.FindItem(ParamValue(params, "account_id"), ParamValue(params, "site_name"),
                                     ParamValue(params, "site_item_id"));
  return Text(item ? item->itemId : std::string());
}

Answer GetItem(Storage& storage, const QueryParams& params, std::int64_t) {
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

Answer InsertItem(Storage& storage, const QueryParams& params, std::int64_t nowUtc) {
  const std::string accountId = ParamValue(params, "account_id");
  const std::string siteType = ParamValue(params, "site_type");
  const std::string siteName = ParamValue(params, "site_name");
  const std::string siteItemId = ParamValue(params, "site_item_id");
  if (!IsSiteType(siteType)) return BadRequest("site_type must be " + SiteTypeNames(", ", " or "));
  if (siteName.empty() || siteItemId.empty() || accountId.empty() || !storage.AccountExists(accountId)) {
    return Text(std::string());
  }
  return Text(storage.InsertItem(accountId, siteType, siteName, siteItemId, nowUtc));
}

Answer DeleteItem(Storage& storage, const QueryParams& params, std::int64_t) {
  const std::string itemId = ParamValue(params, "item_id");
  return Text(!itemId.empty() && storage.DeleteItem(itemId) ? "ok" : "");
}

Answer UpdateItemMetadata(Storage& storage, const QueryParams& params, std::int64_t) {
  // An absent metadata parameter is refused before this: it is no request to clear the
  // item's metadata.
  const std::string itemId = ParamValue(params, "item_id");
  if (itemId.empty()) return Text(std::string());
  return Text(storage.UpdateItemMetadata(itemId, ParamValue(params, "metadata")) ? "ok" : "");
}

}  // namespace

std::string ParamValue(const QueryParams& params, const std::string& key) {
  const auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

Answer HandleQuilloryMethod(Storage& storage, const QueryParams& params, std::int64_t nowUtc) {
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
  return Dispatch(kMethods, storage, params, nowUtc);
}

Answer HandleWebAccountMethod(Storage& storage, const QueryParams& params) {
  static const std::vector<Method> kMethods = {
      {"get_account_id", {"reg_email", "reg_id"}, [](Storage& data, const QueryParams& given, std::int64_t) {
         const std::string email = ParamValue(given, "reg_email");
         const std::string regId = ParamValue(given, "reg_id");
         if (email.empty() || regId.empty()) return Text(std::string());
         const Storage::AccountCheck check = data.CheckSignIn(email, regId);
         Answer answer = Text(check.outcome == IdCheck::kMatch ? check.accountId : std::string());
         answer.idCheck = check.outcome;
         return answer;
       }},
  };
  return Dispatch(kMethods, storage, params, 0);
}

Answer HandleWebLogsMethod(Storage& storage, const QueryParams& params, std::int64_t nowUtc) {
  static const std::vector<Method> kMethods = {
      {"insert_log", {"app_name", "severity", "message"}, [](Storage& data, const QueryParams& given, std::int64_t now) {
         data.AddRemoteLogEntry(RemoteLogEntry{now, ParamValue(given, "app_name"), ParamValue(given, "severity"),
                                               ParamValue(given, "message"), ParamValue(given, "app_version")});
         return Text(std::string());
       }},
  };
  return Dispatch(kMethods, storage, params, nowUtc);
}

}  // namespace refsvc
