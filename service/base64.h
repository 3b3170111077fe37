#pragma once
#include <string>

// RFC 4648 Base64 with the standard alphabet, "=" padding and no line breaks.
std::string EncodeBase64(const std::string& bytes);
