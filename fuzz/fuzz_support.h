#pragma once
// Shared by the fuzz targets: a service whose every answer is the fuzzer's input, and
// a count of the remote-log entries the readers send.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "service/service_connection.h"

struct FuzzService {
  std::string body;
  int requests = 0;
  int logEntries = 0;

  ServiceConnection Connection() {
    return ServiceConnection{[] { return std::string("https://fuzz.test"); },
                             [this](const std::string& url) {
                               if (url.find("method=insert_log&") != std::string::npos) {
                                 ++logEntries;
                                 return std::string();
                               }
                               ++requests;
                               return body;
                             }};
  }
};

// A broken property is a crash, so libFuzzer keeps the input.
#define FUZZ_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) {                                                \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #condition, __FILE__, __LINE__); \
      std::abort();                                                    \
    }                                                                  \
  } while (0)
