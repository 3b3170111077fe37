#include "service/database.h"

#include <exception>
#include <utility>

#include "core/session_state.h"
#include "service/answer_reading.h"

CDatabase::CDatabase(ServiceConnection connection) : connection_(std::move(connection)) {}

std::string CDatabase::Fetch(const char* script, const char* method, QueryParams params,
                             AppVersion appVersion) const {
  return connection_.httpGet(ServiceUrl(connection_.baseUrl(), script, method, params, appVersion));
}

std::string CDatabase::FetchNoting(const char* script, const char* method, QueryParams params,
                                   AppVersion appVersion, bool& answered) const {
  answered = false;
  const std::string url = ServiceUrl(connection_.baseUrl(), script, method, params, appVersion);
  if (!connection_.httpGetNoting) {
    std::string body = connection_.httpGet(url);
    answered = true;
    return body;
  }
  return connection_.httpGetNoting(url, answered);
}

std::string CDatabase::FetchText(const char* script, const char* method, QueryParams params,
                                 AppVersion appVersion) const {
  try {
    return Fetch(script, method, params, appVersion);
  } catch (const std::exception&) {
    return std::string();  // reads as "nothing received", like any transport failure
  }
}

bool CDatabase::FetchAnswered(const char* script, const char* method, QueryParams params) const {
  bool answered = false;
  try {
    // Without the noting GET every request that returns counts as answered.
    if (!connection_.httpGetNoting) {
      Fetch(script, method, std::move(params), AppVersion::kSent);
      return true;
    }
    connection_.httpGetNoting(ServiceUrl(connection_.baseUrl(), script, method, params, AppVersion::kSent),
                              answered);
  } catch (const std::exception&) {
    return false;
  }
  return answered;
}

std::string CDatabase::GetAccountId(const std::string& email, const std::string& id) const {
  return FetchText(service_path::kWebAccount, "get_account_id", {{"reg_email", email}, {"reg_id", id}},
                   AppVersion::kSent);
}

AccountLookup CDatabase::LookUpAccount(const std::string& email, const std::string& id) const {
  AccountLookup lookup;
  try {
    lookup.accountId = FetchNoting(service_path::kWebAccount, "get_account_id", {{"reg_email", email}, {"reg_id", id}},
                                   AppVersion::kSent, lookup.answered);
  } catch (const std::exception&) {
    return {std::string(), false};  // reads as nothing received, like any transport failure
  }
  return lookup;
}

void CDatabase::InsertLog(const std::string& severity, const std::string& message) const {
  FetchText(service_path::kWebLogs, "insert_log",
            {{"app_name", "Quillory"}, {"severity", severity}, {"message", message}}, AppVersion::kSent);
}

std::string CDatabase::GetItemId(const std::string& accountId, const std::string& siteName,
                                 const std::string& siteItemId) const {
  return FetchText(service_path::kQuillory, "get_item_id",
                   {{"account_id", accountId}, {"site_name", siteName}, {"site_item_id", siteItemId}},
                   AppVersion::kOmitted);
}

PageInfo CDatabase::GetItem(const std::string& itemId) const {
  PageInfo page;
  try {
    const std::string body = Fetch(service_path::kQuillory, "get_item", {{"item_id", itemId}}, AppVersion::kSent);
    if (body.empty()) return page;
    nlohmann::json answer = ParseAnswer(body);
    page.siteType = TextMember(answer, "site_type");
    page.siteName = TextMember(answer, "site_name");
    page.siteItemId = TextMember(answer, "site_item_id");
    page.addedUtc = ReadLeadingInteger(TextMember(answer, "added_utc"));
  } catch (const std::exception& e) {
    InsertLog("Error", std::string("CDatabase.GetItem | Exception: ") + e.what());
  }
  return page;
}

std::string CDatabase::InsertItem(const PageInfo& page) const { return InsertItem(g_session.accountId.Get(), page); }

std::string CDatabase::InsertItem(const std::string& accountId, const PageInfo& page) const {
  return FetchText(service_path::kQuillory, "insert_item",
                   {{"account_id", accountId},
                    {"site_type", page.siteType},
                    {"site_name", page.siteName},
                    {"site_item_id", page.siteItemId}},
                   AppVersion::kSent);
}

bool CDatabase::DeleteItem(const std::string& itemId) const {
  return FetchAnswered(service_path::kQuillory, "delete_item", {{"item_id", itemId}});
}

MediaMetadataRead CDatabase::GetMediaMetadata(const std::string& itemId) const {
  MediaMetadataRead result;
  try {
    const std::string body =
        Fetch(service_path::kQuillory, "get_item", {{"item_id", itemId}}, AppVersion::kOmitted);
    // An empty body is a lost answer as often as a missing item: not a read.
    if (body.empty()) return result;
    nlohmann::json answer = ParseAnswer(body);
    // From here on the answer has come: a failure leaves a partial read.
    result.outcome = ReadOutcome::kPartial;
    const std::string text = TextMember(answer, "metadata");
    if (!text.empty()) ReadMetadataText(text, result.metadata);
    result.outcome = ReadOutcome::kWhole;
  } catch (const std::exception& e) {
    InsertLog("Error", std::string("CDatabase.GetMediaMetadata | Exception: ") + e.what());
  }
  return result;
}

bool CDatabase::UpdateItemMetadata(const std::string& itemId, const std::string& metadataText) const {
  return FetchAnswered(service_path::kQuillory, "update_item_metadata",
                       {{"item_id", itemId}, {"metadata", metadataText}});
}
