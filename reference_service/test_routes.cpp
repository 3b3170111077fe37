// The "/test/" addresses: read-back of the request journal and the remote log, and the
// faults that stand in for a misbehaving service.
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "reference_service/http_routes.h"
#include "reference_service/http_server.h"
#include "reference_service/storage.h"
#include "reference_service/test_controls.h"

namespace refsvc {
namespace {

using OrderedJson = nlohmann::ordered_json;

constexpr char kTextType[] = "text/plain; charset=utf-8";

void Refuse(HttpResponse& response, int status, const std::string& reason) {
  response.status = status;
  response.SetContent(reason, kTextType);
}

// Why a request may not use the controls; empty when it may. Only a test on the same
// machine may steer the service:
// - A proxy on this machine connects from loopback too: a forwarded request is refused.
// - A web page open in a browser here reaches loopback as well. Through a name of its
//   own that resolves to 127.0.0.1 (DNS rebinding) it gets past the browser's
//   same-origin rule, but its Host header is then that name; a plain cross-site request
//   carries an Origin of another site, and Sec-Fetch-Site says "cross-site" or
//   "same-site".
std::string RefusalOf(const HttpRequest& request, const ControlGuard& guard) {
  if (!IsLoopbackAddress(request.remoteAddress)) return "test controls answer only to the loopback address";
  for (const char* header : {"Forwarded", "X-Forwarded-For", "X-Real-IP"}) {
    if (request.HasHeader(header)) return "test controls refuse forwarded requests";
  }
  const std::string port = std::to_string(guard.port->load());
  const std::string host = request.Header("Host");
  if (host != "127.0.0.1:" + port && host != "[::1]:" + port) {
    return "test controls answer only to Host 127.0.0.1:" + port + " or [::1]:" + port;
  }
  if (request.HasHeader("Origin") && request.Header("Origin") != guard.scheme + "://" + host) {
    return "test controls refuse cross-site requests";
  }
  if (request.HasHeader("Sec-Fetch-Site")) {
    const std::string site = request.Header("Sec-Fetch-Site");
    if (site != "same-origin" && site != "none") return "test controls refuse cross-site requests";
  }
  return std::string();
}

void Json(HttpResponse& response, const OrderedJson& value) {
  // Journalled values are whatever bytes a client sent; invalid UTF-8 is replaced.
  response.SetContent(value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace), "application/json");
}

// A whole decimal number within [low, high]; nullopt for anything else.
std::optional<int> WholeNumber(const std::string& text, int low, int high) {
  if (text.empty() || text.size() > 9) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  const long value = std::strtol(text.c_str(), nullptr, 10);
  if (value < low || value > high) return std::nullopt;
  return static_cast<int>(value);
}

OrderedJson JournalJson(const TestControls& controls) {
  OrderedJson list = OrderedJson::array();
  for (const JournalEntry& entry : controls.Journal()) {
    OrderedJson params = OrderedJson::array();
    for (const auto& [key, value] : entry.params) params.push_back(OrderedJson::array({key, value}));
    list.push_back(OrderedJson{{"method", entry.httpMethod}, {"path", entry.path}, {"params", std::move(params)}});
  }
  return list;
}

OrderedJson RemoteLogJson(Storage& storage) {
  OrderedJson list = OrderedJson::array();
  for (const RemoteLogEntry& entry : storage.RemoteLogEntries()) {
    list.push_back(OrderedJson{{"severity", entry.severity},
                               {"message", entry.message},
                               {"app_name", entry.appName},
                               {"app_version", entry.appVersion},
                               {"received_utc", entry.receivedUtc}});
  }
  return list;
}

void SetFault(TestControls& controls, const HttpRequest& request, HttpResponse& response) {
  const std::string method = request.Param("method");
  if (method.empty()) return Refuse(response, 400, "missing parameter: method");
  Fault fault;
  if (request.HasParam("delay_ms")) {
    const auto delay = WholeNumber(request.Param("delay_ms"), 0, kMaxFaultDelayMs);
    if (!delay) return Refuse(response, 400, "delay_ms must be a whole number from 0 to " + std::to_string(kMaxFaultDelayMs));
    fault.delayMs = *delay;
  }
  if (request.HasParam("status")) {
    fault.status = WholeNumber(request.Param("status"), 200, 599);
    if (!fault.status) return Refuse(response, 400, "status must be a whole number from 200 to 599");
  }
  if (request.HasParam("body")) {
    fault.body = request.Param("body");
    if (!fault.status) fault.status = 200;
  }
  if (!fault.status && fault.delayMs == 0) return Refuse(response, 400, "a fault needs status, body or delay_ms");
  controls.SetFault(method, fault);
  response.SetContent("ok", kTextType);
}

}  // namespace

void RegisterTestRoutes(HttpServer& server, Storage& storage, TestControls& controls, ControlGuard guard) {
  using Request = HttpRequest;
  using Response = HttpResponse;
  // Each handler runs only for a request that passes the guard.
  const auto guarded = [guard](auto handler) {
    return [handler, guard](const Request& request, Response& response) {
      const std::string refusal = RefusalOf(request, guard);
      if (!refusal.empty()) return Refuse(response, 403, refusal);
      handler(request, response);
    };
  };
  // Controls that change state take POST only (parameters in the query or a form body):
  // a GET is what a link, an image or a prefetch sends without anyone asking.
  const auto postOnly = [&server, &guarded](const char* path, auto handler) {
    server.Post(path, guarded(handler));
    server.Get(path, guarded([](const Request&, Response& response) {
                 response.SetHeader("Allow", "POST");
                 Refuse(response, 405, "this test control changes state: use POST");
               }));
  };
  server.Get("/test/journal", guarded([&controls](const Request&, Response& response) {
               Json(response, JournalJson(controls));
             }));
  server.Get("/test/remote-log", guarded([&storage](const Request&, Response& response) {
               Json(response, RemoteLogJson(storage));
             }));
  postOnly("/test/fault", [&controls](const Request& request, Response& response) {
    SetFault(controls, request, response);
  });
  postOnly("/test/clear-fault", [&controls](const Request& request, Response& response) {
    const std::string method = request.Param("method");
    if (method.empty()) return Refuse(response, 400, "missing parameter: method");
    controls.ClearFault(method);
    response.SetContent("ok", kTextType);
  });
  postOnly("/test/clear", [&controls, &storage](const Request&, Response& response) {
    controls.Clear();
    storage.ClearRemoteLog();
    response.SetContent("ok", kTextType);
  });
}

}  // namespace refsvc
