#pragma once
// Base64 decoding of the page addresses that parse_site_information receives.
#include <optional>
#include <string>
#include <string_view>

namespace refsvc {

// Decodes standard Base64 (RFC 4648 alphabet). Padding is optional. A blank stands for
// "+": a client that leaves "+" unencoded in a query has it turned into a blank by the
// form decoding. Anything else outside the alphabet, or a misplaced "=", gives nullopt.
std::optional<std::string> DecodeBase64(std::string_view text);

std::string EncodeBase64(std::string_view bytes);

}  // namespace refsvc
