#pragma once
// Reading of request targets as the journals keep them: the query's pairs decoded in the
// order sent, the service method a request names, and the removal of sign-in IDs and of
// the tokens that grant access (account ids, item ids), which no journal may hold.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace refsvc {

using OrderedParams = std::vector<std::pair<std::string, std::string>>;

// What a journal holds in place of a credential's value.
inline constexpr char kRedacted[] = "<redacted>";

// The raw query (without "?") as decoded pairs: "%XX" becomes the byte, "+" a blank; a
// "%" not followed by two hexadecimal digits stays as it is.
OrderedParams DecodeQuery(std::string_view query);

// The service method that a request names, as faults are keyed: the "method" parameter
// for "/access/api/<script>.php", "get_current_version" for the version check; empty for
// every other address.
std::string ServiceMethodOf(const std::string& path, const OrderedParams& params);

// True for a parameter that carries a sign-in ID or a token: "reg_id", "account_id" and
// "item_id" anywhere, "id" on the account page. `key` is decoded, as handlers read it.
bool IsCredentialParam(const std::string& path, const std::string& key);

// The pairs with every credential's value replaced by kRedacted (an empty value, which
// gives nothing away, stays empty).
OrderedParams RedactCredentials(const std::string& path, OrderedParams params);

// The raw target (path and still-encoded query) with every credential's non-empty value
// replaced by kRedacted; everything else byte for byte as received.
std::string RedactTarget(std::string_view target);

}  // namespace refsvc
