// The sibling product's "config.dat": white-space separated tokens read as key/value
// pairs. The text here is the logical text of a C text-mode stream (line ends "\n").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvanta {

// The token after the first token equal to `key`, or nothing when there is none.
std::optional<std::string> FindConfigValue(std::string_view text, std::string_view key);

// Every token and the one character that follows it are kept; each pair of `key`
// becomes "key\tvalue\n". Leading white space and all but the first character of a
// run of white space are dropped. A last token with nothing after it keeps nothing
// after it, so a file that does not end in white space is not given a stray byte.
std::string RewriteConfigValue(std::string_view text, std::string_view key, std::string_view value);

// Windows text-mode line ends: "\r\n" reads as "\n", "\n" writes as "\r\n".
std::string FromTextMode(std::string_view bytes);
std::string ToTextMode(std::string_view text);

}  // namespace corvanta
