#pragma once
// Scheme and host of the web service, without a trailing slash: the "ServiceBaseUrl"
// value under HKEY_CURRENT_USER "Software\Quillory" when set, else the built-in default.
#include <string>

std::string ServiceBaseUrl();
