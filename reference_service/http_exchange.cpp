#include "reference_service/http_exchange.h"

#include <fcntl.h>
#include <netdb.h>
#include <strings.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "reference_service/client_address.h"

namespace refsvc {
namespace {

bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

struct HeadSize {
  std::size_t count = 0;
  std::size_t bytes = 0;
  bool encoded = false;         // a Content-Encoding other than identity
  long long declaredBody = -1;  // Content-Length, -1 when absent
};

MHD_Result CountHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  HeadSize& head = *static_cast<HeadSize*>(cls);
  ++head.count;
  head.bytes += std::char_traits<char>::length(key) + 2 + (value ? std::char_traits<char>::length(value) : 0) + 2;
  if (value && SameText(key, "Content-Encoding") && !SameText(value, "identity")) head.encoded = true;
  if (value && SameText(key, "Content-Length")) head.declaredBody = std::strtoll(value, nullptr, 10);
  return MHD_YES;
}

MHD_Result CollectHeader(void* cls, MHD_ValueKind, const char* key, const char* value) {
  try {
    static_cast<HeaderList*>(cls)->emplace_back(key, value ? value : "");
    return MHD_YES;
  } catch (...) {
    return MHD_NO;
  }
}

}  // namespace

std::string AddressText(const sockaddr* address) {
  char text[NI_MAXHOST] = {};
  const socklen_t size = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (getnameinfo(address, size, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return std::string();
  const std::string canonical = CanonicalAddress(text);
  return canonical.empty() ? text : canonical;
}

MHD_Result CheckHead(MHD_Connection* connection, const std::string& target, const char* method,
                     const char* version, const HttpLimits& limits) {
  if (target.size() > limits.maxTargetBytes) return QueueRefusal(connection, 414, "request target too long");
  HeadSize head;
  // The request line and the empty line that ends the head, as sent.
  head.bytes = std::char_traits<char>::length(method) + 1 + target.size() + 1 +
               std::char_traits<char>::length(version) + 2 + 2;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, CountHeader, &head);
  if (head.count > limits.maxHeaderCount) return QueueRefusal(connection, 431, "too many header lines");
  if (head.bytes > limits.maxHeadBytes) return QueueRefusal(connection, 431, "request header too large");
  if (head.encoded) return QueueRefusal(connection, 415, "request bodies are taken without Content-Encoding");
  if (head.declaredBody > static_cast<long long>(limits.maxBodyBytes)) {
    return QueueRefusal(connection, 413, "request body too large");
  }
  return MHD_YES;
}

MHD_Result RefuseGrownBody(MHD_Connection* connection, bool tls) {
  if (!tls) {
    static constexpr char kAnswer[] =
        "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Length: 22\r\n\r\nrequest body too large";
    const MHD_ConnectionInfo* socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (socket) {
      const ssize_t sent = send(socket->connect_fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      (void)sent;  // a client that cannot take it loses only the reason
      shutdown(socket->connect_fd, SHUT_WR);
    }
  }
  return MHD_NO;
}

HttpRequest WholeRequest(MHD_Connection* connection, const std::string& target, std::string body, const char* url,
                         const char* method) {
  HttpRequest request;
  request.method = method;
  request.path = url;
  request.target = target;
  MHD_get_connection_values(connection, MHD_HEADER_KIND, CollectHeader, &request.headers);
  const std::size_t question = target.find('?');
  if (question != std::string::npos) AddDecodedPairs(target.substr(question + 1), request.params);
  const std::string type = request.Header("Content-Type");
  if (request.method == "POST" && strncasecmp(type.c_str(), "application/x-www-form-urlencoded", 33) == 0) {
    AddDecodedPairs(body, request.params);
  }
  request.body = std::move(body);
  const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (peer) request.remoteAddress = AddressText(peer->client_addr);
  return request;
}

MHD_Result QueueAnswer(MHD_Connection* connection, const HttpResponse& answer) {
  MHD_Response* response = nullptr;
  if (!answer.filePath.empty()) {
    const int file = open(answer.filePath.c_str(), O_RDONLY | O_CLOEXEC);
    const off_t size = file < 0 ? -1 : lseek(file, 0, SEEK_END);
    if (size >= 0) response = MHD_create_response_from_fd(static_cast<std::uint64_t>(size), file);
    if (!response && file >= 0) close(file);
  } else {
    response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                               MHD_RESPMEM_MUST_COPY);
  }
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.contentType.c_str());
  for (const auto& [name, value] : answer.headers) MHD_add_response_header(response, name.c_str(), value.c_str());
  const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(answer.status), response);
  MHD_destroy_response(response);
  return queued;
}

MHD_Result QueueRefusal(MHD_Connection* connection, int status, const std::string& reason) {
  try {
    HttpResponse answer;
    answer.status = status;
    answer.SetContent(reason, "text/plain; charset=utf-8");
    return QueueAnswer(connection, answer);
  } catch (...) {
    return MHD_NO;
  }
}

}  // namespace refsvc
