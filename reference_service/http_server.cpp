// libmicrohttpd's daemon under the service's handlers. Its documentation:
// https://www.gnu.org/software/libmicrohttpd/manual/libmicrohttpd.html
// Event threads only read and write sockets; a request, once whole, is handed to the
// worker pool with its connection suspended, and the answer is queued when the pool
// resumes it. Limits are checked on the first call for a request (request line and
// headers read, body not yet), so an oversized body is refused before it is read
// (http_exchange.h).
#include "reference_service/http_server.h"

#include <unistd.h>

#include <microhttpd.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>

#include "reference_service/connection_watch.h"
#include "reference_service/http_exchange.h"
#include "reference_service/listening_socket.h"
#include "reference_service/worker_pool.h"

namespace refsvc {
namespace {

using Clock = std::chrono::steady_clock;

// The answer a worker fills and an event thread sends. The library calls OnDone() (which
// frees the request's state) only after the worker has resumed the connection, but it
// orders the two with a lock of its own, which ThreadSanitizer builds do not see
// (tsan_suppressions.cpp); the job's share of the answer makes that order one it sees.
struct PendingAnswer {
  std::mutex mutex;
  bool answered = false;
  HttpResponse response;
};

// What one request carries between the library's calls for it; made when its request
// line arrives (the URI log callback, the only place that sees the target still
// encoded), freed when the request is done.
struct RequestState {
  explicit RequestState(std::string raw) : target(std::move(raw)) {}
  std::string target;
  bool headChecked = false;
  bool dispatched = false;
  std::string body;
  std::shared_ptr<PendingAnswer> answer = std::make_shared<PendingAnswer>();
};

std::string ReadFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

struct HttpServer::Impl {
  Impl(const HttpLimits& given, const TlsFiles& tlsFiles)
      : limits(given),
        watch(given.connectionsPerAddress, given.connectionsPerNetwork, given.requestDeadline,
              [this](const std::string& address) { return exempt && exempt(address); },
              ConnectionCrowding{given.connections / 4 * 3, given.crowdedRequestDeadline}) {
    if (!tlsFiles.certificatePath.empty()) {
      certificate = ReadFileText(tlsFiles.certificatePath);
      key = ReadFileText(tlsFiles.keyPath);
    }
  }

  const HttpLimits limits;
  std::string certificate;
  std::string key;
  std::map<std::pair<std::string, std::string>, HttpHandler> routes;  // method, path
  std::function<bool(const HttpRequest&, HttpResponse&)> before;
  HttpHandler after;
  std::function<bool(const std::string&)> exempt;
  ConnectionWatch watch;
  int listenSocket = -1;
  bool ipv6 = false;
  std::unique_ptr<WorkerPool> pool;
  MHD_Daemon* daemon = nullptr;

  std::mutex mutex;
  std::condition_variable changed;
  bool stopRequested = false;
  bool stopping = false;  // no more requests go to the pool
  int inPool = 0;         // connections suspended for the pool

  // A connection's own record: the request begun on it that the library has not yet
  // handed to OnDone(). The library calls OnDone() only for a request that reached the
  // handler, so one closed before that (a client gone after its request line, a target
  // of more parameters than the pool has room for) is deleted when its connection closes.
  struct ConnectionState {
    RequestState* unfinished = nullptr;
  };

  static ConnectionState* ConnectionStateOf(MHD_Connection* connection) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<ConnectionState*>(info->socket_context) : nullptr;
  }

  // Every callback of the library below is a C callback: nothing may throw out of it.
  static void* OnRequestLine(void* cls, const char* uri, MHD_Connection* connection) {
    (void)cls;
    try {
      auto* state = new RequestState(uri ? uri : "");
      if (ConnectionState* owner = ConnectionStateOf(connection)) {
        delete owner->unfinished;  // none: the one before was done before this line came
        owner->unfinished = state;
      }
      return state;
    } catch (...) {
      return nullptr;
    }
  }

  static MHD_Result OnAccept(void* cls, const sockaddr* address, socklen_t) {
    try {
      return static_cast<Impl*>(cls)->watch.MayAccept(AddressText(address), Clock::now()) ? MHD_YES : MHD_NO;
    } catch (...) {
      return MHD_NO;
    }
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void** socketContext,
                           MHD_ConnectionNotificationCode code) {
    Impl& self = *static_cast<Impl*>(cls);
    try {
      if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        if (auto* owner = static_cast<ConnectionState*>(*socketContext)) {
          delete owner->unfinished;
          delete owner;
          *socketContext = nullptr;
        }
        self.watch.Closed(connection);
        return;
      }
      const MHD_ConnectionInfo* socket = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
      const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      if (socket && peer) self.watch.Opened(connection, socket->connect_fd, AddressText(peer->client_addr), Clock::now());
      *socketContext = new (std::nothrow) ConnectionState;
    } catch (...) {
    }
  }

  static void OnDone(void* cls, MHD_Connection* connection, void** state, MHD_RequestTerminationCode) {
    if (ConnectionState* owner = ConnectionStateOf(connection)) {
      if (owner->unfinished == *state) owner->unfinished = nullptr;
    }
    delete static_cast<RequestState*>(*state);
    *state = nullptr;
    try {
      static_cast<Impl*>(cls)->watch.RequestDone(connection, Clock::now());
    } catch (...) {
    }
  }

  HttpResponse Dispatch(const HttpRequest& request) {
    HttpResponse response;
    try {
      if (!before || !before(request, response)) {
        const std::string method = request.method == "HEAD" ? "GET" : request.method;
        const auto route = routes.find({method, request.path});
        if (route == routes.end()) {
          response.status = 404;
        } else {
          route->second(request, response);
        }
      }
    } catch (...) {
      // A failing store or handler answers 500 with an empty body: the client reads
      // that as no answer, the same as any other failure.
      response = HttpResponse();
      response.status = 500;
    }
    try {
      if (after) after(request, response);
    } catch (...) {
    }
    return response;
  }

  static MHD_Result OnRequest(void* cls, MHD_Connection* connection, const char* url, const char* method,
                              const char* version, const char* data, std::size_t* size, void** stateSlot) {
    Impl& self = *static_cast<Impl*>(cls);
    auto* state = static_cast<RequestState*>(*stateSlot);
    if (!state) return MHD_NO;
    try {
      if (!state->headChecked) {
        state->headChecked = true;
        return CheckHead(connection, state->target, method, version, self.limits);
      }
      if (*size > 0) {
        if (state->body.size() + *size > self.limits.maxBodyBytes) return RefuseGrownBody(connection, !self.certificate.empty());
        state->body.append(data, *size);
        *size = 0;
        return MHD_YES;
      }
      if (state->dispatched) {
        // Unreachable unanswered: the worker resumes the connection only after answering,
        // and the library calls no handler while it is suspended. MHD_NO would close a
        // connection the worker may still resume.
        std::lock_guard<std::mutex> lock(state->answer->mutex);
        return state->answer->answered ? QueueAnswer(connection, state->answer->response) : MHD_YES;
      }
      state->dispatched = true;
      self.watch.RequestReceived(connection);
      // Everything that may throw comes before the count and the suspension, which must
      // both be undone by the job: a connection left suspended, or a count never lowered,
      // would hold up the stop for ever.
      auto request = std::make_shared<HttpRequest>(WholeRequest(connection, state->target, std::move(state->body), url, method));
      std::shared_ptr<PendingAnswer> answer = state->answer;
      auto finish = [&self, connection, answer](HttpResponse response) {
        {
          std::lock_guard<std::mutex> lock(answer->mutex);
          answer->response = std::move(response);
          answer->answered = true;
        }
        MHD_resume_connection(connection);
        std::lock_guard<std::mutex> lock(self.mutex);
        --self.inPool;
        self.changed.notify_all();
      };
      std::function<void()> job = [&self, request, finish] { finish(self.Dispatch(*request)); };
      {
        std::lock_guard<std::mutex> lock(self.mutex);
        if (self.stopping) return QueueRefusal(connection, 503, "the service is stopping");
        ++self.inPool;
      }
      MHD_suspend_connection(connection);
      try {
        self.pool->Submit(std::move(job));
      } catch (...) {
        // No room to queue it: a 500 with an empty body, as a failing handler answers
        // (the after-routing hook has nothing to add to it).
        HttpResponse failed;
        failed.status = 500;
        finish(std::move(failed));
      }
      return MHD_YES;
    } catch (...) {
      return MHD_NO;
    }
  }
};

HttpServer::HttpServer(const HttpLimits& limits, const TlsFiles& tls) : impl_(std::make_unique<Impl>(limits, tls)) {}

HttpServer::~HttpServer() {
  Stop();
  if (impl_->daemon) MHD_stop_daemon(impl_->daemon);
  if (impl_->listenSocket >= 0 && !impl_->daemon) close(impl_->listenSocket);
}

void HttpServer::Get(const std::string& path, HttpHandler handler) { impl_->routes[{"GET", path}] = std::move(handler); }

void HttpServer::Post(const std::string& path, HttpHandler handler) {
  impl_->routes[{"POST", path}] = std::move(handler);
}

void HttpServer::BeforeRouting(std::function<bool(const HttpRequest&, HttpResponse&)> hook) {
  impl_->before = std::move(hook);
}

void HttpServer::AfterRouting(HttpHandler hook) { impl_->after = std::move(hook); }

void HttpServer::ExemptFromAddressLimit(std::function<bool(const std::string&)> exempt) {
  impl_->exempt = std::move(exempt);
}

int HttpServer::Bind(const std::string& host, int port) {
  const ListeningSocket listening = Listen(host, port);
  impl_->listenSocket = listening.socket;
  impl_->ipv6 = listening.ipv6;
  return listening.port;
}

void HttpServer::Run() {
  Impl& self = *impl_;
  {
    std::lock_guard<std::mutex> lock(self.mutex);
    if (self.stopRequested || self.listenSocket < 0 || self.daemon) return;
  }
  self.pool = std::make_unique<WorkerPool>(self.limits.workers);
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
  if (self.ipv6) flags |= MHD_USE_IPv6;
  if (!self.certificate.empty()) flags |= MHD_USE_TLS;
  // The connection's memory pool holds the request line and headers (and the answer's
  // headers): twice the head limit lets this layer answer a head just past the limit with
  // its own 431, and the library answers anything larger with 414 or 431 by itself. The
  // library also keeps a record of each query parameter in it (MHD_get_connection_values),
  // so it has room for the parameters a real request carries; a request with hundreds
  // more finds none and is closed without an answer. The pool stays whole for as long as
  // its connection is kept alive, so it is kept this small.
  constexpr std::size_t kParameterRecordBytes = 64;
  const std::size_t pool =
      2 * self.limits.maxHeadBytes + 8 * 1024 + kParametersWithRoom * kParameterRecordBytes;
  MHD_OptionItem tls[] = {
      {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(self.key.c_str())},
      {MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(self.certificate.c_str())},
      {MHD_OPTION_END, 0, nullptr},
  };
  MHD_OptionItem none[] = {{MHD_OPTION_END, 0, nullptr}};
  self.daemon = MHD_start_daemon(
      flags, 0, Impl::OnAccept, &self, Impl::OnRequest, &self,
      MHD_OPTION_LISTEN_SOCKET, self.listenSocket,
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(std::max(1u, self.limits.eventThreads)),
      MHD_OPTION_CONNECTION_LIMIT, self.limits.connections,
      MHD_OPTION_CONNECTION_TIMEOUT, self.limits.idleSeconds,
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, pool,
      MHD_OPTION_URI_LOG_CALLBACK, Impl::OnRequestLine, &self,
      MHD_OPTION_NOTIFY_COMPLETED, Impl::OnDone, &self,
      MHD_OPTION_NOTIFY_CONNECTION, Impl::OnConnection, &self,
      MHD_OPTION_ARRAY, self.certificate.empty() ? none : tls,
      MHD_OPTION_END);
  if (!self.daemon) throw std::runtime_error("cannot start the HTTP server");

  std::unique_lock<std::mutex> lock(self.mutex);
  // Requests overdue are looked for a few times a second.
  while (!self.stopRequested) {
    self.changed.wait_for(lock, std::chrono::milliseconds(200));
    lock.unlock();
    self.watch.ShutDownOverdue(Clock::now());
    lock.lock();
  }
  // The library must not stop with a connection suspended: nothing more goes to the
  // pool, and what is there finishes and resumes its connection first.
  self.stopping = true;
  self.changed.wait(lock, [&self] { return self.inPool == 0; });
  lock.unlock();
  MHD_stop_daemon(self.daemon);
  self.daemon = nullptr;
  self.listenSocket = -1;  // closed by the library
  self.pool.reset();
}

void HttpServer::Stop() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->stopRequested = true;
  impl_->changed.notify_all();
}

}  // namespace refsvc
