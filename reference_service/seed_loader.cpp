#include "reference_service/seed_loader.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "reference_service/seed_metadata.h"
#include "reference_service/site_rules.h"
#include "reference_service/site_types.h"

namespace refsvc {
namespace {

using nlohmann::json;

// The length of `text` in a query, every byte but the unreserved ones (RFC 3986) written
// as %XX.
std::size_t PercentEncodedSize(const std::string& text) {
  std::size_t size = 0;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '.' || c == '_' || c == '~';
    size += unreserved ? 1 : 3;
  }
  return size;
}

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw SeedError(where + ": " + what);
}

const json* Member(const json& object, const char* key) {
  const auto found = object.find(key);
  return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string RequiredText(const json& object, const char* key, const std::string& where) {
  const json* value = Member(object, key);
  if (!value || !value->is_string()) Fail(where + "." + key, "a text is required");
  return value->get<std::string>();
}

std::string OptionalText(const json& object, const char* key, const std::string& where) {
  const json* value = Member(object, key);
  if (!value) return std::string();
  if (!value->is_string()) Fail(where + "." + key, "must be a text");
  return value->get<std::string>();
}

const json& ArrayMember(const json& object, const char* key, const std::string& where) {
  static const json kEmpty = json::array();
  const json* value = Member(object, key);
  if (!value) return kEmpty;
  if (!value->is_array()) Fail(where + "." + key, "must be an array");
  return *value;
}

std::string Indexed(const std::string& where, const char* key, std::size_t index) {
  return where + "." + key + "[" + std::to_string(index) + "]";
}

// A step's number may be written as a JSON number or as decimal text.
std::string StepNumber(const json& value, const std::string& where) {
  if (value.is_number_integer()) return std::to_string(value.get<long long>());
  if (value.is_string()) return value.get<std::string>();
  Fail(where, "must be an integer or a text");
}

// One description becomes its suffix, four items per step, then "STOP": the flat form
// in which the client reads the list.
void AppendBrowserDescription(const json& description, const std::string& where,
                              std::vector<std::string>& items) {
  if (!description.is_object()) Fail(where, "must be an object");
  items.push_back(RequiredText(description, "title_suffix", where));
  const json& steps = ArrayMember(description, "steps", where);
  if (steps.empty()) Fail(where + ".steps", "at least one step is required");
  for (std::size_t s = 0; s < steps.size(); ++s) {
    const std::string stepWhere = Indexed(where, "steps", s);
    const json& step = steps[s];
    if (!step.is_object()) Fail(stepWhere, "must be an object");
    const json* scope = Member(step, "scope");
    const json* controlType = Member(step, "control_type");
    if (!scope || !controlType) Fail(stepWhere, "scope and control_type are required");
    items.push_back(StepNumber(*scope, stepWhere + ".scope"));
    items.push_back(StepNumber(*controlType, stepWhere + ".control_type"));
    items.push_back(OptionalText(step, "name", stepWhere));
    const json* index = Member(step, "index");
    items.push_back(index ? StepNumber(*index, stepWhere + ".index") : std::string("0"));
  }
  items.push_back("STOP");
}

SiteRule ParseSiteRule(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "must be an object");
  SiteRule rule{RequiredText(value, "site_type", where), RequiredText(value, "site_name", where),
                RequiredText(value, "pattern", where)};
  const std::string problem = SiteRuleProblem(rule);
  if (!problem.empty()) Fail(where, problem);
  return rule;
}

SeedItem ParseItem(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "must be an object");
  SeedItem item;
  item.siteType = RequiredText(value, "site_type", where);
  if (!IsSiteType(item.siteType)) Fail(where + ".site_type", "must be " + SiteTypeNames(", ", " or "));
  item.siteName = RequiredText(value, "site_name", where);
  item.siteItemId = RequiredText(value, "site_item_id", where);
  if (item.siteName.empty() || item.siteItemId.empty()) {
    Fail(where, "site_name and site_item_id must not be empty");
  }
  if (const json* added = Member(value, "added_utc")) {
    // The client reads the time as a 32-bit count of seconds, and 0 as "not listed".
    if (!added->is_number_integer() || added->get<std::int64_t>() < kMinAddedUtc ||
        (added->is_number_unsigned() ? added->get<std::uint64_t>() > kMaxAddedUtc
                                     : added->get<std::int64_t>() > kMaxAddedUtc)) {
      Fail(where + ".added_utc", "must be a whole number from 1 to 2147483647");
    }
    item.addedUtc = added->get<std::int64_t>();
  }
  if (const json* metadata = Member(value, "metadata")) {
    // Metadata is stored as text; an object is accepted for readability and kept compact.
    json record;
    bool check = true;
    if (metadata->is_string()) {
      item.metadata = metadata->get<std::string>();
      check = !item.metadata.empty();  // an empty text is "no metadata"
      if (check) {
        record = json::parse(item.metadata, nullptr, false, /*ignore_comments=*/false);
        if (record.is_discarded()) Fail(where + ".metadata", "is not valid JSON");
      }
    } else if (metadata->is_object()) {
      record = *metadata;
    } else {
      Fail(where + ".metadata", "must be a text or an object");
    }
    if (check) {
      const std::string problem = MetadataProblem(record);
      if (!problem.empty()) Fail(where + ".metadata", problem);
    }
    // Written only once checked: a checked record holds no nesting to recurse into.
    if (metadata->is_object()) item.metadata = record.dump();
  }
  // Within what the service takes from the program, which writes the metadata back with
  // every key it knows (a few hundred bytes more than a short record).
  if (item.siteName.size() > kMaxSiteNameBytes || item.siteItemId.size() > kMaxSiteItemIdBytes) {
    Fail(where, "site_name and site_item_id may take at most " + std::to_string(kMaxSiteItemIdBytes) + " bytes each");
  }
  if (item.metadata.size() > kMaxSeedMetadataBytes) {
    Fail(where + ".metadata", "may take at most " + std::to_string(kMaxSeedMetadataBytes) + " bytes");
  }
  if (PercentEncodedSize(item.metadata) > kMaxSeedMetadataEncodedBytes) {
    Fail(where + ".metadata",
         "may take at most " + std::to_string(kMaxSeedMetadataEncodedBytes) + " bytes percent-encoded");
  }
  return item;
}

std::vector<std::string> ParseSupportedSites(const json& sites, const std::string& where) {
  if (!sites.is_array()) Fail(where, "must be an array");
  std::vector<std::string> patterns;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    if (!sites[i].is_string()) Fail(where + "[" + std::to_string(i) + "]", "must be a text");
    patterns.push_back(sites[i].get<std::string>());
  }
  return patterns;
}

std::vector<std::string> ParseBrowserDescriptions(const json& browsers, const std::string& where) {
  if (!browsers.is_array()) Fail(where, "must be an array");
  std::vector<std::string> items;
  for (std::size_t i = 0; i < browsers.size(); ++i) {
    AppendBrowserDescription(browsers[i], where + "[" + std::to_string(i) + "]", items);
  }
  return items;
}

std::vector<SiteRule> ParseSiteRules(const json& values, const std::string& where) {
  if (!values.is_array()) Fail(where, "must be an array");
  std::vector<SiteRule> rules;
  for (std::size_t i = 0; i < values.size(); ++i) {
    rules.push_back(ParseSiteRule(values[i], where + "[" + std::to_string(i) + "]"));
  }
  return rules;
}

// The lists an object names; those it leaves out stay absent.
SeedLists ParseLists(const json& owner, const std::string& where) {
  SeedLists lists;
  const std::string prefix = where.empty() ? std::string() : where + ".";
  if (const json* sites = Member(owner, "supported_sites")) {
    lists.supportedSites = ParseSupportedSites(*sites, prefix + "supported_sites");
  }
  if (const json* browsers = Member(owner, "browser_descriptions")) {
    lists.browserDescriptionItems = ParseBrowserDescriptions(*browsers, prefix + "browser_descriptions");
  }
  if (const json* rules = Member(owner, "site_rules")) lists.siteRules = ParseSiteRules(*rules, prefix + "site_rules");
  return lists;
}

SeedAccount ParseAccount(const json& value, const std::string& where) {
  if (!value.is_object()) Fail(where, "must be an object");
  SeedAccount account;
  account.email = RequiredText(value, "email", where);
  account.regId = RequiredText(value, "id", where);
  if (account.email.empty() || account.regId.empty()) Fail(where, "email and id must not be empty");
  account.accountId = OptionalText(value, "account_id", where);
  account.own = ParseLists(value, where);

  const json& items = ArrayMember(value, "items", where);
  for (std::size_t i = 0; i < items.size(); ++i) {
    account.items.push_back(ParseItem(items[i], Indexed(where, "items", i)));
  }
  return account;
}

}  // namespace

SeedData ParseSeed(const std::string& jsonText) {
  json root;
  try {
    root = json::parse(jsonText, nullptr, true, /*ignore_comments=*/false);
  } catch (const json::exception& error) {
    throw SeedError(std::string("seed is not valid JSON: ") + error.what());
  }
  if (!root.is_object()) Fail("seed", "the top level must be an object");
  SeedData seed;
  if (const json* version = Member(root, "current_version")) {
    if (!version->is_string() || version->get<std::string>().empty()) {
      Fail("current_version", "must be a non-empty text");
    }
    seed.currentVersion = version->get<std::string>();
  }
  seed.shared = ParseLists(root, std::string());
  const json& accounts = ArrayMember(root, "accounts", "seed");
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    const std::string where = "accounts[" + std::to_string(i) + "]";
    SeedAccount account = ParseAccount(accounts[i], where);
    for (std::size_t j = 0; j < seed.accounts.size(); ++j) {
      const SeedAccount& earlier = seed.accounts[j];
      if (NormalizeEmail(earlier.email) == NormalizeEmail(account.email)) {
        Fail(where + ".email", "accounts[" + std::to_string(j) + "] has the same e-mail address");
      }
      if (!account.accountId.empty() && earlier.accountId == account.accountId) {
        Fail(where + ".account_id", "accounts[" + std::to_string(j) + "] has the same account id");
      }
    }
    seed.accounts.push_back(std::move(account));
  }
  return seed;
}

SeedData LoadSeedFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw SeedError("cannot read seed file " + path);
  std::ostringstream text;
  text << file.rdbuf();
  try {
    return ParseSeed(text.str());
  } catch (const SeedError& error) {
    throw SeedError(path + ": " + error.what());
  }
}

}  // namespace refsvc
