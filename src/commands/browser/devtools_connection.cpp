// The target list and a page's DevTools session over Boost.Beast, on asio's loop run in short
// steps so that the engine's pump keeps turning between them.
#include "commands/browser/devtools_connection.h"

#include "commands/browser/bounded_json.h"

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace tw::browser {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

// 16 << 20 is 16,777,216 bytes. A longer body makes the read fail, so FetchTargetList reports it
// as Unreachable.
constexpr size_t kTargetListLimit = size_t{16} << 20;
// Whole element lists come back in one message: allow large pages.
constexpr size_t kMessageLimit = size_t{256} << 20;

tcp::endpoint Loopback(uint16_t port) { return tcp::endpoint(asio::ip::address_v4::loopback(), port); }

std::string HostHeader(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

// Runs `ioc` until `done` is set, the deadline passes or `keepGoing` says no. On the latter two
// `abort` closes the socket and the cancelled operations are run to their end, so that no
// handler refers to the caller's locals afterwards.
Failure RunUntil(asio::io_context& ioc, const bool& done, Clock::time_point deadline, const KeepGoing& keepGoing,
                 const std::function<void()>& abort) {
  // DevToolsSession uses one io_context for all its exchanges. One that has run out of work stays
  // stopped, and without this restart the next exchange would run no handler.
  ioc.restart();
  Failure why = Failure::None;
  // An hour in the past makes the first pass ask `keepGoing` before anything is waited for,
  // however short the deadline.
  auto lastAsked = Clock::now() - 1h;
  while (!done) {
    const auto now = Clock::now();
    if (now >= deadline) {
      why = Failure::TimedOut;
      break;
    }
    if (now - lastAsked >= 20ms) {
      lastAsked = now;
      if (!keepGoing()) {
        why = Failure::Stopped;
        break;
      }
    }
    // Runs at most one handler and waits 20 ms at the longest, less near the deadline: with 5 ms
    // left it waits 5 ms. This keeps the pump turning while the socket is silent.
    ioc.run_one_for(std::min<Clock::duration>(deadline - now, 20ms));
    if (ioc.stopped() && !done) ioc.restart();
  }
  if (why != Failure::None) {
    abort();
    ioc.restart();
    // Returns as soon as no work is left, so the 2 s are an upper limit and not a fixed delay.
    ioc.run_for(2s);
  }
  return why;
}

std::string Describe(const beast::error_code& ec) { return ec.message(); }

Outcome Fail(Failure failure, std::string message) { return Outcome{failure, std::move(message)}; }

// Meant for TimedOut and Stopped only: any value but TimedOut reads as "stopped", and `what`
// appears only in the timeout text.
Outcome WaitFailure(Failure why, const std::string& what) {
  if (why == Failure::TimedOut) return Fail(why, "no answer in time (" + what + ")");
  return Fail(why, "stopped");
}

}  // namespace

Outcome FetchTargetList(uint16_t port, Clock::time_point deadline, const KeepGoing& keepGoing, std::string& body) {
  asio::io_context ioc;
  tcp::socket socket(ioc);
  beast::flat_buffer buffer;
  http::request<http::empty_body> request{http::verb::get, "/json", 11};
  request.set(http::field::host, HostHeader(port));
  request.set(http::field::connection, "close");
  http::response_parser<http::string_body> parser;
  parser.body_limit(kTargetListLimit);

  bool done = false;
  // The first step that fails leaves its code here. `connected` then tells a refused connection
  // from a peer that broke off or answered something other than HTTP.
  beast::error_code error;
  bool connected = false;
  // Connect, write and read are nested, so each step starts only after the one before it
  // succeeded. Each path through the chain ends by setting `done`, without which RunUntil would
  // wait out the whole deadline.
  socket.async_connect(Loopback(port), [&](beast::error_code ec) {
    if (ec) {
      error = ec;
      done = true;
      return;
    }
    connected = true;
    http::async_write(socket, request, [&](beast::error_code ec2, size_t) {
      if (ec2) {
        error = ec2;
        done = true;
        return;
      }
      http::async_read(socket, buffer, parser, [&](beast::error_code ec3, size_t) {
        error = ec3;
        done = true;
      });
    });
  });
  const Failure why = RunUntil(ioc, done, deadline, keepGoing, [&] {
    beast::error_code ignored;
    socket.close(ignored);
  });
  const std::string where = "127.0.0.1:" + std::to_string(port);
  // Checked before `error`, because aborting makes the pending operation finish with an error too;
  // a timeout would otherwise be reported as Unreachable.
  if (why != Failure::None) return WaitFailure(why, "the target list of " + where);
  if (!connected) return Fail(Failure::Unreachable, "nothing answers on " + where + " (" + Describe(error) + ")");
  if (error) return Fail(Failure::Unreachable, where + " is no browser's debugging port (" + Describe(error) + ")");
  const auto& response = parser.get();
  if (response.result() != http::status::ok)
    return Fail(Failure::Unreachable, where + " is no browser's debugging port (HTTP status " +
                                          std::to_string(response.result_int()) + ")");
  // Assigned only on success; after a failure the caller's `body` still holds what it held before.
  body = response.body();
  return {};
}

// Holds the Boost types out of the header. `ioc` comes before `ws` because the stream is built on
// it: members are constructed in this order and destroyed in reverse.
struct DevToolsSession::Impl {
  asio::io_context ioc;
  websocket::stream<tcp::socket> ws{ioc};
  beast::flat_buffer buffer;
  // Counts on across Open calls, so no two commands of one DevToolsSession share an id.
  int64_t nextId = 1;
  bool open = false;

  // Closes the TCP socket beneath the WebSocket, without the closing handshake, so nothing waits
  // for the browser. Pending operations complete with an error the next time `ioc` runs.
  void Abort() {
    beast::error_code ignored;
    ws.next_layer().close(ignored);
    open = false;
  }
};

DevToolsSession::DevToolsSession() : m_impl(std::make_unique<Impl>()) {}

DevToolsSession::~DevToolsSession() {
  if (m_impl->open) m_impl->Abort();
}

bool DevToolsSession::IsOpen() const { return m_impl->open; }

Outcome DevToolsSession::Open(uint16_t port, const std::string& targetId, Clock::time_point deadline,
                              const KeepGoing& keepGoing) {
  Impl& s = *m_impl;
  if (s.open) s.Abort();
  // Beast's default limit is 16 MiB; a longer message would fail the read, and Call would then
  // close the session.
  s.ws.read_message_max(kMessageLimit);
  bool done = false;
  bool connected = false;
  beast::error_code error;
  const std::string path = "/devtools/page/" + targetId;
  const std::string host = HostHeader(port);
  s.ws.next_layer().async_connect(Loopback(port), [&](beast::error_code ec) {
    if (ec) {
      error = ec;
      done = true;
      return;
    }
    connected = true;
    // `open` stays false until the handshake has succeeded as well, so Call cannot use a stream
    // that is merely connected.
    s.ws.async_handshake(host, path, [&](beast::error_code ec2) {
      error = ec2;
      done = true;
    });
  });
  const Failure why = RunUntil(s.ioc, done, deadline, keepGoing, [&] { s.Abort(); });
  if (why != Failure::None) return WaitFailure(why, "opening the page's session");
  if (error) {
    s.Abort();
    if (!connected) return Fail(Failure::Unreachable, "nothing answers on " + host + " (" + Describe(error) + ")");
    return Fail(Failure::Closed, "the browser refused the page's session (" + Describe(error) + ")");
  }
  // Commands are JSON, so they go out as text frames, not binary ones.
  s.ws.text(true);
  s.open = true;
  return {};
}

Outcome DevToolsSession::Call(const std::string& method, const nlohmann::json& params, Clock::time_point deadline,
                              const KeepGoing& keepGoing, nlohmann::json& result) {
  Impl& s = *m_impl;
  if (!s.open) return Fail(Failure::Closed, "the page's session is closed");
  const int64_t id = s.nextId++;
  const nlohmann::json message = {{"id", id}, {"method", method}, {"params", params}};
  // With `replace`, invalid UTF-8 in a parameter becomes U+FFFD; the default handler would throw
  // from here.
  const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);

  bool done = false;
  bool tooDeep = false;
  beast::error_code error;
  nlohmann::json answer;
  // Reads one whole message per round and starts itself again until the wanted id turns up. For
  // call 7, an event without an id and a late answer with id 6 are both passed over, and the
  // message with id 7 sets `done`. It is a std::function so that the lambda can call itself by
  // name.
  std::function<void()> readNext = [&] {
    s.buffer.clear();
    s.ws.async_read(s.buffer, [&](beast::error_code ec, size_t) {
      if (ec) {
        error = ec;
        done = true;
        return;
      }
      const auto data = s.buffer.data();
      const char* begin = static_cast<const char*>(data.data());
      bool deep = false;
      nlohmann::json parsed = ParseBoundedJson(std::string_view(begin, data.size()), deep);
      auto idField = parsed.is_object() ? parsed.find("id") : parsed.end();
      // The integer test comes before get, which would throw on an id that is text. Messages that
      // are not objects fail the first test and are skipped like events.
      if (parsed.is_object() && idField != parsed.end() && idField->is_number_integer() &&
          idField->get<int64_t>() == id) {
        answer = std::move(parsed);
        // Taken over only from the matching message, so an event nested too deeply does not fail
        // the call.
        tooDeep = deep;
        done = true;
        return;
      }
      readNext();  // an event, or an answer to an abandoned earlier call
    });
  };
  // Reading starts once the write has finished. The buffer only refers to `text`, which therefore
  // has to stay unchanged and alive until then.
  s.ws.async_write(asio::buffer(text), [&](beast::error_code ec, size_t) {
    if (ec) {
      error = ec;
      done = true;
      return;
    }
    readNext();
  });
  const Failure why = RunUntil(s.ioc, done, deadline, keepGoing, [&] { s.Abort(); });
  if (why != Failure::None) return WaitFailure(why, method);
  if (error) {
    s.Abort();
    return Fail(Failure::Closed, "the browser ended the page's session (" + Describe(error) + ")");
  }
  // The message itself arrived whole, so the session stays open here, unlike after the read and
  // write errors above.
  if (tooDeep)
    return Fail(Failure::Refused, "the browser's answer to " + method + " is nested deeper than " +
                                      std::to_string(kMaxJsonDepth) + " levels");
  auto failed = answer.find("error");
  if (failed != answer.end()) {
    std::string why2 = "the browser refused " + method;
    // The browser's own words are added only when "error" is an object with a text "message";
    // otherwise the message names just the method.
    auto text = failed->is_object() ? failed->find("message") : failed->end();
    if (failed->is_object() && text != failed->end() && text->is_string()) why2 += ": " + text->get<std::string>();
    return Fail(Failure::Refused, why2);
  }
  auto found = answer.find("result");
  // An answer without "result" yields an empty object, so `result` never keeps a value from an
  // earlier call after success.
  result = found != answer.end() ? std::move(*found) : nlohmann::json::object();
  return {};
}

}  // namespace tw::browser
