#pragma once
// Reading the service's JSON answers. Every failure is an exception of the JSON library
// (a std::exception), which the operations catch and send to the remote log.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

// Strict parse: exceptions on, comments refused.
nlohmann::json ParseAnswer(const std::string& body);

// `document[key]` as text: a missing or null member gives the empty text. Uses the
// indexing that treats a missing key as null, so a null document reads as an empty
// object and any other non-object throws.
std::string TextMember(nlohmann::json& document, const char* key);

// As TextMember, for a JSON boolean; missing or null gives false.
bool FlagMember(nlohmann::json& document, const char* key);

// atoi-style: leading blanks, an optional sign, digits up to the first other
// character; no digits gives 0. Out-of-range values stop at the 32-bit limits.
std::int32_t ReadLeadingInteger(const std::string& text);
