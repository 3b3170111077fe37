#include "reference_service/api_methods.h"

#include <nlohmann/json.hpp>

#include "reference_service/base64.h"
#include "reference_service/site_rules.h"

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

Answer SupportedSites(Storage& storage, const QueryParams& params) {
  return TextList(storage.SupportedSites(ParamValue(params, "account_id")));
}

Answer BrowserDescriptions(Storage& storage, const QueryParams& params) {
  return TextList(storage.BrowserDescriptionItems(ParamValue(params, "account_id")));
}

Answer ParseSiteInformation(Storage& storage, const QueryParams& params) {
  const std::string accountId = ParamValue(params, "account_id");
  const std::optional<std::string> address = DecodeBase64(ParamValue(params, "url"));
  if (accountId.empty() || !address) return Text(kNotSupported);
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

Answer GetItemId(Storage& storage, const QueryParams& params) {
  const auto item = storage.FindItem(ParamValue(params, "account_id"), ParamValue(params, "site_name"),
                                     ParamValue(params, "site_item_id"));
  return Text(item ? item->itemId : std::string());
}

Answer GetItem(Storage& storage, const QueryParams& params) {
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
  if (!IsSiteType(siteType) || siteName.empty() || siteItemId.empty() || accountId.empty() ||
      !storage.AccountExists(accountId)) {
    return Text(std::string());
  }
  return Text(storage.InsertItem(accountId, siteType, siteName, siteItemId, nowUtc));
}

Answer DeleteItem(Storage& storage, const QueryParams& params) {
  const std::string itemId = ParamValue(params, "item_id");
  return Text(!itemId.empty() && storage.DeleteItem(itemId) ? "ok" : "");
}

Answer UpdateItemMetadata(Storage& storage, const QueryParams& params) {
  const std::string itemId = ParamValue(params, "item_id");
  // Without a metadata parameter nothing is changed: an absent value is no request to
  // clear the item's metadata.
  if (itemId.empty() || params.find("metadata") == params.end()) return Text(std::string());
  return Text(storage.UpdateItemMetadata(itemId, ParamValue(params, "metadata")) ? "ok" : "");
}

}  // namespace

std::string ParamValue(const QueryParams& params, const std::string& key) {
  const auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

Answer HandleQuilloryMethod(Storage& storage, const QueryParams& params, std::int64_t nowUtc) {
  const std::string method = ParamValue(params, "method");
  if (method == "get_supported_sites") return SupportedSites(storage, params);
  if (method == "get_ui_automation_data_browser_url") return BrowserDescriptions(storage, params);
  if (method == "parse_site_information") return ParseSiteInformation(storage, params);
  if (method == "get_item_id") return GetItemId(storage, params);
  if (method == "get_item") return GetItem(storage, params);
  if (method == "insert_item") return InsertItem(storage, params, nowUtc);
  if (method == "delete_item") return DeleteItem(storage, params);
  if (method == "update_item_metadata") return UpdateItemMetadata(storage, params);
  return Text(std::string());
}

Answer HandleWebAccountMethod(Storage& storage, const QueryParams& params) {
  if (ParamValue(params, "method") != "get_account_id") return Text(std::string());
  const std::string email = ParamValue(params, "reg_email");
  const std::string regId = ParamValue(params, "reg_id");
  if (email.empty() || regId.empty()) return Text(std::string());
  return Text(storage.FindAccountId(email, regId).value_or(std::string()));
}

Answer HandleWebLogsMethod(Storage& storage, const QueryParams& params, std::int64_t nowUtc) {
  if (ParamValue(params, "method") == "insert_log") {
    storage.AddRemoteLogEntry(RemoteLogEntry{nowUtc, ParamValue(params, "app_name"),
                                             ParamValue(params, "severity"), ParamValue(params, "message"),
                                             ParamValue(params, "app_version")});
  }
  return Text(std::string());
}

}  // namespace refsvc
