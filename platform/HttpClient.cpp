/*
 * Opens a TCP or TLS connection to one endpoint, sends HTTP/1.1 POST requests on it and parses the
 * replies under deadlines. TImpl owns the io_context, the plain or TLS socket, the pinned digest
 * and the deadline Until of the exchange under way. Open parses the pin and connects. Post sets
 * Until, reconnects through EnsureFresh when the connection is stale, sends the request with Write
 * and feeds the bytes from WaitForBytes to a Beast parser. Every blocking step goes through
 * TImpl::Run, which drops the connection when its deadline passes.
 */
#include "platform/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>
#include <boost/none.hpp>

#include <algorithm>
#include <chrono>
#include <optional>
#include <sstream>
#include <utility>

#if QUORVEL_HTTPS
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <boost/asio/ssl.hpp>
#endif

#include "platform/Messages.h"
#include "platform/NumberText.h"
#include "platform/PlatformError.h"
#include "platform/TextEncoding.h"
#include "platform/Wipe.h"

namespace quorvel::platform {

namespace {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

std::u16string Detail(const ErrorCode& Error) { return Utf16FromUtf8(Error.message()); }

// The host as the resolver and the certificate check take it: IPv6 without brackets.
std::string BareHost(const std::u16string& Host) {
  // "[::1]" becomes "::1"; a name that is not wrapped in both brackets is kept as it is.
  std::string Name = Utf8FromUtf16(Host);
  if (Name.size() >= 2 && Name.front() == '[' && Name.back() == ']') Name = Name.substr(1, Name.size() - 2);
  return Name;
}

#if QUORVEL_HTTPS
// "AB:CD:..." as openssl prints it.
std::string HexFingerprint(const std::string& Digest) {
  // Each byte becomes two uppercase hex digits with a colon between bytes: bytes 0xAB 0x01 give
  // "AB:01", and an empty digest gives "".
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string Out;
  for (const char C : Digest) {
    const auto Byte = static_cast<unsigned char>(C);
    if (!Out.empty()) Out += ':';
    Out += kHex[Byte >> 4];
    Out += kHex[Byte & 0xF];
  }
  return Out;
}

// The SHA-256 of the certificate. It is empty for a null certificate or a failed digest, so it
// never equals a 32-byte pin.
std::string CertificateDigest(X509* Certificate) {
  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  if (Certificate == nullptr || X509_digest(Certificate, EVP_sha256(), Digest, &Length) != 1) return std::string();
  return std::string(reinterpret_cast<const char*>(Digest), Length);
}

// Trailing '=' are dropped. Each character adds 6 bits, and a byte is emitted whenever 8 are held;
// leftover bits are discarded. "QQ" gives 12 bits and so one byte, 0x41. A character outside the
// alphabet gives nullopt.
std::optional<std::string> Base64Bytes(std::string_view Text) {
  static constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  while (!Text.empty() && Text.back() == '=') Text.remove_suffix(1);
  std::string Out;
  unsigned Bits = 0;
  int Count = 0;
  for (const char C : Text) {
    const std::size_t Value = kAlphabet.find(C);
    if (Value == std::string_view::npos) return std::nullopt;
    Bits = (Bits << 6) | static_cast<unsigned>(Value);
    Count += 6;
    if (Count >= 8) {
      Count -= 8;
      Out += static_cast<char>((Bits >> Count) & 0xFF);
    }
  }
  return Out;
}

// Colons are removed wherever they are, an odd count of digits is refused, and "ab:CD" gives the
// bytes 0xAB 0xCD.
std::optional<std::string> HexBytes(std::string_view Text) {
  std::string Digits;
  for (const char C : Text)
    if (C != ':') Digits += C;
  if (Digits.size() % 2 != 0) return std::nullopt;
  std::string Out;
  for (std::size_t I = 0; I < Digits.size(); I += 2) {
    const std::string Pair = Digits.substr(I, 2);
    if (Pair.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return std::nullopt;
    Out += static_cast<char>(std::stoi(Pair, nullptr, 16));
  }
  return Out;
}

// The pinned digest: hex (colons and case ignored) or "SHA256:" and base64.
std::string PinnedDigest(const std::string& Fingerprint) {
  constexpr std::string_view kPrefix = "SHA256:";
  const std::optional<std::string> Bytes = Fingerprint.starts_with(kPrefix)
                                               ? Base64Bytes(std::string_view(Fingerprint).substr(kPrefix.size()))
                                               : HexBytes(Fingerprint);
  // Only 32 bytes, the size of a SHA-256, form a pin. A base64 digest of 43 characters carries 258
  // bits and so 32 bytes.
  if (!Bytes || Bytes->size() != 32)
    throw EConnectError(messages::Format(messages::kBadCertificatePin, {Utf16FromUtf8(Fingerprint)}));
  return *Bytes;
}
#endif

}  // namespace

// After a successful Connect exactly one of Plain and Secure holds the socket; after Drop neither
// does.
struct THttpClient::TImpl {
  THttpEndpoint Endpoint;
  std::u16string PortText;
  asio::io_context Io;
  std::optional<tcp::socket> Plain;
#if QUORVEL_HTTPS
  std::string Pin;  // the pinned digest, or empty
  std::optional<asio::ssl::context> Tls;
  std::optional<asio::ssl::stream<tcp::socket>> Secure;
  std::string Offered;  // the digest of the certificate the server showed
#endif
  bool Closed = false;                                 // Close was called
  bool Used = false;                                   // the connection has carried a request
  Clock::time_point Until = Clock::time_point::max();  // the end of the exchange under way

  bool Open() const {
#if QUORVEL_HTTPS
    if (Secure) return Secure->next_layer().is_open();
#endif
    return Plain && Plain->is_open();
  }

  tcp::socket& Socket() {
#if QUORVEL_HTTPS
    if (Secure) return Secure->next_layer();
#endif
    return *Plain;
  }

  // Hands the TLS stream to Do when there is one, else the plain socket, so one piece of async
  // code reads or writes either way.
  template <class Use>
  decltype(auto) WithStream(Use Do) {
#if QUORVEL_HTTPS
    if (Secure) return Do(*Secure);
#endif
    return Do(*Plain);
  }

  // Closes the connection and lets every operation still waiting end.
  void Drop() {
    // Closing cancels every pending operation. Running the context lets those handlers finish with
    // an abort error, so none is left referring to a Run that has returned. Calling it again does
    // nothing harmful.
    if (Open()) {
      ErrorCode Ignored;
      Socket().close(Ignored);
    }
    Io.restart();
    Io.run();
#if QUORVEL_HTTPS
    Secure.reset();
#endif
    Plain.reset();
  }

  // Starts an operation (Start is given the completion to call) and runs it
  // until it completes or Deadline passes; then the connection is dropped and
  // the result is asio::error::timed_out.
  template <class Operation>
  ErrorCode Run(Operation Start, Clock::time_point Deadline) {
    bool Done = false;
    ErrorCode Result;
    // The completion only records the error. On timeout it runs inside Drop's Io.run, while Result
    // and Done still exist.
    Start([&](const ErrorCode& Error) {
      Result = Error;
      Done = true;
    });
    Io.restart();
    while (!Done) {
      // run_one_until returns 0 when the deadline passes with no handler run. A deadline of max
      // waits without limit.
      const std::size_t Ran = Deadline == Clock::time_point::max() ? Io.run_one() : Io.run_one_until(Deadline);
      if (Ran == 0 && !Done) {
        Drop();
        return asio::error::timed_out;
      }
    }
    return Result;
  }

  // The end of a single wait: the exchange's end, else the read timeout.
  Clock::time_point WaitEnd(int ReadTimeout) const {
    // An exchange deadline wins over the read timeout, and a ReadTimeout of 0 or less means no
    // limit per wait. With Until at max and ReadTimeout 5000, a wait ends 5 s from now.
    if (Until != Clock::time_point::max() || ReadTimeout <= 0) return Until;
    return Clock::now() + std::chrono::milliseconds(ReadTimeout);
  }
};

// PortText serves the resolver, the Host field and every message.
THttpClient::THttpClient(const THttpEndpoint& Endpoint) : impl_(std::make_unique<TImpl>()) {
  impl_->Endpoint = Endpoint;
  impl_->PortText = DecimalText(Endpoint.Port);
}

// Dropping first lets pending handlers finish before Io is destroyed.
THttpClient::~THttpClient() { impl_->Drop(); }

std::unique_ptr<THttpClient> THttpClient::Open(const THttpEndpoint& Endpoint) {
  std::unique_ptr<THttpClient> Client(new THttpClient(Endpoint));
#if QUORVEL_HTTPS
  // The pin is parsed before any connect, so a malformed one fails without network traffic.
  if (Endpoint.Https && !Endpoint.Fingerprint.empty()) Client->impl_->Pin = PinnedDigest(Endpoint.Fingerprint);
#else
  if (Endpoint.Https)
    throw EConnectError(messages::Format(messages::kHttpsNotBuilt, {Endpoint.Host, Client->impl_->PortText}));
#endif
  // The first connect is bound only by the connect timeout.
  Client->Connect(Clock::time_point::max());
  return Client;
}

void THttpClient::Connect(Clock::time_point Until) {
  TImpl& I = *impl_;
  // Each connect starts from nothing, and the new connection counts as fresh.
  I.Drop();
  I.Used = false;
  const std::u16string& Host = I.Endpoint.Host;
  const std::string Name = BareHost(Host);
  tcp::resolver Resolver(I.Io);
  ErrorCode Error;
  // The resolve runs synchronously and no deadline bounds it.
  const auto Found = Resolver.resolve(Name, Utf8FromUtf16(I.PortText), Error);
  if (Error) throw EConnectError(messages::Format(messages::kHostNotFound, {Host, Detail(Error)}));
#if QUORVEL_HTTPS
  if (I.Endpoint.Https) {
    // A new TLS context is made on every connect. Without a pin, the peer is verified against
    // CaFile, else against the system's default paths.
    I.Tls.emplace(asio::ssl::context::tls_client);
    if (I.Pin.empty()) {
      I.Tls->set_verify_mode(asio::ssl::verify_peer);
      if (I.Endpoint.CaFile.empty())
        I.Tls->set_default_verify_paths(Error);
      else
        I.Tls->load_verify_file(I.Endpoint.CaFile.string(), Error);
      if (Error)
        throw EConnectError(
            messages::Format(messages::kCaFileUnusable, {Utf16FromUtf8(I.Endpoint.CaFile.string()), Detail(Error)}));
      // The fingerprint of what the server showed, for the message when it is refused.
      I.Tls->set_verify_callback([&I](bool Trusted, asio::ssl::verify_context& Context) {
        X509_STORE_CTX* Store = Context.native_handle();
        if (X509_STORE_CTX_get_error_depth(Store) == 0)
          I.Offered = CertificateDigest(X509_STORE_CTX_get_current_cert(Store));
        return Trusted;
      });
    } else {
      // The pin alone decides, once the handshake has shown the certificate.
      I.Tls->set_verify_mode(asio::ssl::verify_none);
    }
    I.Secure.emplace(I.Io, *I.Tls);
    SSL* Session = I.Secure->native_handle();
    ErrorCode NotAnAddress;
    asio::ip::make_address(Name, NotAnAddress);
    // The server name (SNI) is sent only for a name, not for an IP literal. Verification then
    // checks the name or the address.
    const bool Literal = !NotAnAddress;
    if (!Literal) SSL_set_tlsext_host_name(Session, Name.c_str());
    if (I.Pin.empty()) {
      X509_VERIFY_PARAM* Check = SSL_get0_param(Session);
      if (Literal)
        X509_VERIFY_PARAM_set1_ip_asc(Check, Name.c_str());
      else
        X509_VERIFY_PARAM_set1_host(Check, Name.c_str(), 0);
    }
  } else {
    I.Plain.emplace(I.Io);
  }
#else
  I.Plain.emplace(I.Io);
#endif
  // The request under way may leave less time than the connect timeout.
  const int ConnectMs = I.Endpoint.ConnectTimeoutMs;
  // Example: with 800 ms left of the exchange and a connect timeout of 3000, ConnectEnd is 800 ms
  // away and Allowed is "800". Allowed is rounded up and floored at 0.
  const Clock::time_point ConnectEnd = std::min(
      Until, ConnectMs > 0 ? Clock::now() + std::chrono::milliseconds(ConnectMs) : Clock::time_point::max());
  const std::u16string Allowed = DecimalText(static_cast<std::uint64_t>(
      std::max<std::int64_t>(std::chrono::ceil<std::chrono::milliseconds>(ConnectEnd - Clock::now()).count(), 0)));
  const auto TimedOut = [&] { return messages::Format(messages::kConnectTimeoutAfter, {Allowed}); };
  Error = I.Run(
      [&](auto Done) {
        // async_connect tries the resolved addresses in turn.
        asio::async_connect(I.Socket(), Found, [Done](const ErrorCode& E, const tcp::endpoint&) { Done(E); });
      },
      ConnectEnd);
  if (Error) {
    const std::u16string Reason = Error == asio::error::timed_out ? TimedOut() : Detail(Error);
    I.Drop();
    throw EConnectError(messages::Format(messages::kConnectFailed, {Host, I.PortText, Reason}));
  }
#if QUORVEL_HTTPS
  if (!I.Secure) return;
  I.Offered.clear();
  // The handshake shares ConnectEnd with the TCP connect.
  Error = I.Run([&](auto Done) { I.Secure->async_handshake(asio::ssl::stream_base::client, Done); }, ConnectEnd);
  const long Verified = SSL_get_verify_result(I.Secure->native_handle());
  // A refused certificate gets its own message, with OpenSSL's reason and the fingerprint shown,
  // only when verifying by CA. Offered is empty when no server certificate was seen.
  if (Error && I.Pin.empty() && Verified != X509_V_OK) {
    const std::u16string Why = Utf16FromUtf8(X509_verify_cert_error_string(Verified));
    const std::u16string Offered = Utf16FromUtf8(HexFingerprint(I.Offered));
    I.Drop();
    throw EConnectError(messages::Format(messages::kCertificateRefused, {Host, I.PortText, Why, Offered}));
  }
  if (Error) {
    I.Drop();
    throw EConnectError(messages::Format(
        messages::kTlsFailed, {Host, I.PortText, Error == asio::error::timed_out ? TimedOut() : Detail(Error)}));
  }
  if (!I.Pin.empty()) {
    // SSL_get1 returns a reference that X509_free releases. A missing certificate gives an empty
    // digest and so a mismatch.
    X509* Certificate = SSL_get1_peer_certificate(I.Secure->native_handle());
    const std::string Shown = CertificateDigest(Certificate);
    X509_free(Certificate);
    if (Shown != I.Pin) {
      I.Drop();
      throw EConnectError(messages::Format(
          messages::kCertificatePinMismatch,
          {Host, I.PortText, Utf16FromUtf8(HexFingerprint(Shown)), Utf16FromUtf8(HexFingerprint(I.Pin))}));
    }
  }
#endif
}

void THttpClient::EnsureFresh() {
  TImpl& I = *impl_;
  // A connection that has carried no request is fresh (and over TLS may hold
  // the server's session tickets, read with the first reply).
  if (I.Open() && !I.Used && I.Endpoint.Https) return;
  if (I.Open()) {
    // An idle connection has nothing to read: a readable one was closed by the
    // server (or holds what it said on closing), so the request goes on a new one.
    char Byte;
    ErrorCode Error;
    // The peek is non-blocking: would_block means nothing is pending, so the connection is kept.
    // Data, end of stream or an error lead to a reconnect.
    I.Socket().non_blocking(true, Error);
    I.Socket().receive(asio::buffer(&Byte, 1), tcp::socket::message_peek, Error);
    ErrorCode Ignored;
    I.Socket().non_blocking(false, Ignored);
    if (Error == asio::error::would_block) return;
  }
  // A reconnect during Post stays within the exchange deadline.
  Connect(I.Until);
}

THttpReply THttpClient::Post(std::string_view Path, std::string_view Body, std::string_view ApiKey, std::size_t MaxBody,
                             int TimeMs) {
  TImpl& I = *impl_;
  if (I.Closed) throw EConnectionClosed(std::u16string(messages::kNotConnected));
  // TEndExchange resets Until on every exit, a throw included, so Write and Receive outside Post
  // wait by the read timeout alone.
  I.Until = TimeMs > 0 ? Clock::now() + std::chrono::milliseconds(TimeMs) : Clock::time_point::max();
  struct TEndExchange {
    TImpl& I;
    ~TEndExchange() { I.Until = Clock::time_point::max(); }
  } EndExchange{I};
  EnsureFresh();
  DropInput();
  // The connection counts as used before the write, even if the request then fails.
  I.Used = true;

  http::request<http::string_body> Request{http::verb::post, boost::beast::string_view(Path.data(), Path.size()), 11};
  std::string HostField = Utf8FromUtf16(I.Endpoint.Host);
  // The port is left out of Host when it is the scheme's default.
  if (I.Endpoint.Port != (I.Endpoint.Https ? 443 : 80)) HostField += ":" + Utf8FromUtf16(I.PortText);
  Request.set(http::field::host, HostField);
  Request.set(http::field::user_agent, "quorvel");
  Request.set(http::field::content_type, "application/json");
  if (!ApiKey.empty()) Request.set("x-api-key", boost::beast::string_view(ApiKey.data(), ApiKey.size()));
  Request.body() = std::string(Body);
  Request.prepare_payload();
  std::ostringstream Text;
  Text << Request;
  std::string Wire = Text.str();
  try {
    Write(Wire);
  } catch (...) {
    // Wire may hold the API key, so it is wiped on both paths.
    Wipe(Wire);
    throw;
  }
  Wipe(Wire);

  http::response_parser<http::string_body> Parser;
  Parser.header_limit(kLongestHttpLine);
  // No body limit is given to Beast: MaxBody is enforced below, over the buffered bytes.
  Parser.body_limit(boost::none);
  Parser.eager(true);
  // What the parser has not taken yet: the head, a chunk header or the trailer
  // under way. Beast bounds the head itself but waits for the end of a chunk
  // header or a trailer however long it gets, so these bytes are bounded here.
  std::string Pending;
  THttpReply Reply;
  ErrorCode Error;
  while (!Parser.is_done()) {
    try {
      std::string_view Bytes = WaitForBytes();
      Pending.append(Bytes);
      Consume(Bytes.size());
    } catch (const EConnectionClosed&) {
      // A body that runs until the connection ends is complete at its end.
      if (!Parser.got_some() || !Parser.need_eof()) throw;
      Parser.put_eof(Error);
      break;
    }
    for (;;) {
      // The parser may take only part of Pending, for instance the head, so it is fed again. It
      // stops on an error, when done, when it takes nothing and waits for more, or when Pending is
      // empty. need_more is no error.
      const std::size_t Used = Parser.put(asio::buffer(Pending), Error);
      Pending.erase(0, Used);
      if (Error == http::error::need_more) Error = {};
      if (Error || Parser.is_done() || Used == 0 || Pending.empty()) break;
    }
    if (Error) break;
    if (Pending.size() > kLongestHttpLine) {
      Error = http::error::header_limit;
      break;
    }
    // The parser holds no response to the bound: everything buffered counts.
    const std::size_t Buffered = Parser.get().body().size() + Pending.size();
    // A MaxBody of 0 means no limit. A Content-Length over the limit is refused as soon as the
    // head is parsed: with MaxBody 1000 and Content-Length 5000, no body is read.
    if (MaxBody > 0 &&
        (Buffered > MaxBody || (Parser.is_header_done() && Parser.content_length().value_or(0) > MaxBody))) {
      Error = http::error::body_limit;
      break;
    }
  }
  // A reply that is too large is returned flagged, not thrown. The connection is dropped, since
  // its unread rest would corrupt the next exchange.
  if (Error == http::error::body_limit || Error == http::error::header_limit) {
    I.Drop();
    Reply.TooLarge = Error == http::error::body_limit;
    Reply.LineTooLong = !Reply.TooLarge;
    return Reply;
  }
  if (Error) {
    I.Drop();
    throw EConnectionClosed(messages::Format(messages::kNotHttp, {I.Endpoint.Host, I.PortText, Detail(Error)}));
  }
  Reply.Status = Parser.get().result_int();
  Reply.Body = std::move(Parser.get().body());
  // A server that will not keep the connection makes the next Post reconnect.
  if (!Parser.get().keep_alive()) I.Drop();
  return Reply;
}

// Reports only whether Close was called; PeerOpen reports the socket itself.
bool THttpClient::Connected() { return !impl_->Closed; }

void THttpClient::Write(std::string_view Bytes) {
  TImpl& I = *impl_;
  if (!I.Open()) throw EWriteError(messages::Format(messages::kWriteFailed, {messages::kNotConnected}));
  const ErrorCode Error = I.Run(
      [&](auto Done) {
        I.WithStream([&](auto& Stream) {
          asio::async_write(Stream, asio::buffer(Bytes.data(), Bytes.size()),
                            [Done](const ErrorCode& E, std::size_t) { Done(E); });
        });
      },
      I.WaitEnd(ReadTimeout()));
  // Run has already dropped the connection on timeout.
  if (Error == asio::error::timed_out) throw EWriteTimeout(std::u16string(messages::kWriteTimeout));
  if (Error) {
    I.Drop();
    throw EWriteError(messages::Format(messages::kWriteFailed, {Detail(Error)}));
  }
}

// Reads at most Size bytes in one wait. End of stream gives the message for a closed connection,
// other errors a read failure.
std::size_t THttpClient::Receive(char* Into, std::size_t Size) {
  TImpl& I = *impl_;
  if (!I.Open()) throw EConnectionClosed(std::u16string(messages::kConnectionClosed));
  std::size_t Received = 0;
  const ErrorCode Error = I.Run(
      [&](auto Done) {
        I.WithStream([&](auto& Stream) {
          Stream.async_read_some(asio::buffer(Into, Size), [Done, &Received](const ErrorCode& E, std::size_t N) {
            Received = N;
            Done(E);
          });
        });
      },
      I.WaitEnd(ReadTimeout()));
  if (Error == asio::error::timed_out) throw EReadTimeout(std::u16string(messages::kReadTimeout));
  if (Error) {
    I.Drop();
    throw EConnectionClosed(Error == asio::error::eof ? std::u16string(messages::kConnectionClosed)
                                                      : messages::Format(messages::kReadFailed, {Detail(Error)}));
  }
  return Received;
}

bool THttpClient::PeerOpen() { return impl_->Open(); }

void THttpClient::Close() {
  // Closed is set first, so every later Post is refused.
  impl_->Closed = true;
  impl_->Drop();
  DropInput();
}

}  // namespace quorvel::platform
