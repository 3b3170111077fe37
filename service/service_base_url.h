#pragma once
// Scheme and host of the web service, without a trailing slash. The setting
// "ServiceBaseUrl" (HKEY_CURRENT_USER "Software\Quillory"), or the built-in address when
// it is not set, is read by the main thread at start-up and when the options are stored;
// every thread then uses the address kept from that read.
#include <string>

// The kept address; empty when the setting is unusable (or before the first read): no
// request then goes anywhere. Any thread.
std::string ServiceBaseUrl();

// Reads the setting again and keeps the address it gives. An unusable setting is
// written to the log at error level, once per value. Main thread only (Windows).
void ReadServiceBaseUrl();

// The address that a setting gives: the setting when usable, the built-in address when
// the setting is empty, and nothing (empty `url`, `problem` says why) when the setting is
// unusable. Usable: "https://host[:port]", or "http://host[:port]" for a loopback host
// (localhost, 127.x.x.x, [::1]); scheme and host in any case, trailing slashes dropped,
// no user name, path, query or fragment, fewer than 150 bytes. Never falls back to the
// built-in address for an unusable setting, which would send the user's account there.
struct ServiceBaseUrlChoice {
  std::string url;
  std::string problem;
};
ServiceBaseUrlChoice ChooseServiceBaseUrl(const std::string& setting, const std::string& builtIn);
