#pragma once
// One request's exchange with libmicrohttpd, apart from the server's lifecycle: its head
// read against the limits, the whole request as handlers see it, and the answer queued.
// Called on the library's event threads, from its callbacks: nothing here throws.
#include <sys/socket.h>

#include <microhttpd.h>

#include <string>

#include "reference_service/http_message.h"
#include "reference_service/http_server.h"

namespace refsvc {

// The address in one spelling (CanonicalAddress); empty when it cannot be read.
std::string AddressText(const sockaddr* address);

// With the request line and headers read and the body not yet: MHD_YES when they are
// within the limits, else the refusal (414, 431, 415 or 413) queued.
MHD_Result CheckHead(MHD_Connection* connection, const std::string& target, const char* method,
                     const char* version, const HttpLimits& limits);

// A chunked body grew past the limit. This version of the library queues no answer
// while a body is still arriving, so on plain HTTP the 413 is written to the socket
// here; the connection is then closed (MHD_NO), under TLS without the answer.
MHD_Result RefuseGrownBody(MHD_Connection* connection, bool tls);

HttpRequest WholeRequest(MHD_Connection* connection, const std::string& target, std::string body, const char* url,
                         const char* method);

MHD_Result QueueAnswer(MHD_Connection* connection, const HttpResponse& answer);
MHD_Result QueueRefusal(MHD_Connection* connection, int status, const std::string& reason);

}  // namespace refsvc
