// A scripted WebQuery server on 127.0.0.1 for the tests: Beast's HTTP server,
// plain or over TLS with a certificate the test made. It serves one connection
// at a time, keeps it alive, records every request with the connection it came
// on, and answers each with the next scripted reply (an empty "ok" when the
// script is used up). Faults: no answer, the connection closed after the answer,
// raw bytes instead of a response (repeated without end when asked), and new
// connections held without a TLS handshake.
#ifndef QUORVEL_TESTS_FAKEWEBQUERYSERVER_H_
#define QUORVEL_TESTS_FAKEWEBQUERYSERVER_H_

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if QUORVEL_HTTPS
#include <boost/asio/ssl/context.hpp>
#endif

namespace quorvel::testing {

enum class TWebFault {
  None,
  NoAnswer,          // nothing; the connection stays open
  CloseAfterAnswer,  // the answer (which says nothing of closing), then the connection closes
  Raw,               // Raw instead of a response, then Repeat over and over until the client goes
};

struct TWebAnswer {
  unsigned Status = 200;
  std::string Body = R"({"status":{"code":0,"message":"ok"}})";
  std::string ContentType = "application/json";
  TWebFault How = TWebFault::None;
  std::string Raw = {};
  std::string Repeat = {};
};

struct TWebRequest {
  std::string Method;
  std::string Target;
  std::string ApiKey;  // the x-api-key header, or "(none)"
  std::string ContentType;
  std::string Body;
  int Connection = 0;  // 1 for the first connection accepted, and so on
};

// A self-signed certificate for 127.0.0.1 and localhost, made with OpenSSL's API
// when the test runs: the PEM texts and the certificate's SHA-256 in hex.
struct TTestCertificate {
  std::string CertificatePem;
  std::string KeyPem;
  std::string Sha256Hex;     // "AB:CD:..."
  std::string Sha256Base64;  // "SHA256:..."
  static TTestCertificate Make();
};

class FakeWebQueryServer {
 public:
  // With Certificate, the server speaks TLS with it.
  explicit FakeWebQueryServer(const TTestCertificate* Certificate = nullptr);
  ~FakeWebQueryServer();
  FakeWebQueryServer(const FakeWebQueryServer&) = delete;
  FakeWebQueryServer& operator=(const FakeWebQueryServer&) = delete;

  std::uint16_t Port() const { return port_; }
  void Answer(TWebAnswer Next);
  // The answer once the script is used up, instead of an empty "ok".
  void AnswerAlways(TWebAnswer Standing);
  // A WebQuery reply: {"body":[Rows],"status":{"code":Code,"message":Message}}
  // (no body when Rows is empty).
  static std::string Json(const std::string& Rows, int Code = 0, const std::string& Message = "ok");
  std::vector<TWebRequest> Requests() const;
  int Connections() const;
  // Connections accepted from now on are held open, neither served nor (over
  // TLS) given a handshake.
  void StallNewConnections();

 private:
  struct TConnection;
  void Accept();
  void Serve(std::shared_ptr<TConnection> Connection);
  void SendAgain(std::shared_ptr<TConnection> Connection);
  TWebAnswer Next(TWebRequest Seen);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
#if QUORVEL_HTTPS
  std::unique_ptr<boost::asio::ssl::context> tls_;
#endif
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::deque<TWebAnswer> script_;
  TWebAnswer standing_;
  std::vector<TWebRequest> requests_;
  std::vector<std::shared_ptr<TConnection>> held_;  // connections left unanswered, kept open
  int connections_ = 0;
  bool stall_ = false;
  std::thread thread_;
};

}  // namespace quorvel::testing

#endif  // QUORVEL_TESTS_FAKEWEBQUERYSERVER_H_
