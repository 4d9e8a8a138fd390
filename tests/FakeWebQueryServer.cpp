/*
 * Runs a Beast HTTP server for the tests on an io_context driven by one thread, plain or over TLS
 * when a certificate is given. Accept always keeps one accept pending. Each accepted socket
 * becomes a TConnection shared by the handlers that capture it, and Serve reads a request, takes
 * its answer from Next, writes it and reads again on the same connection. Tests call Answer,
 * AnswerAlways and the accessors from their own thread while handlers run on the server's, so
 * script_, requests_ and the counters are guarded by mutex_. With HTTPS built in, it also makes a
 * self-signed certificate and its fingerprints with OpenSSL.
 */
#include "tests/FakeWebQueryServer.h"

#include <gtest/gtest.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <optional>
#include <utility>

#if QUORVEL_HTTPS
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl/stream.hpp>
#endif

namespace quorvel::testing {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;
using ErrorCode = boost::system::error_code;

// Holds exactly one of Plain or Secure, chosen at accept. Each pending handler captures a
// shared_ptr, so Buffer, Request and Response live as long as an operation uses them, and the
// socket closes once the last one is dropped.
struct FakeWebQueryServer::TConnection : std::enable_shared_from_this<TConnection> {
  std::optional<tcp::socket> Plain;
#if QUORVEL_HTTPS
  std::optional<asio::ssl::stream<tcp::socket>> Secure;
#endif
  // Accept order, counting from 1.
  int Number = 0;
  beast::flat_buffer Buffer;
  http::request<http::string_body> Request;
  http::response<http::string_body> Response;
  // Raw and Repeat are kept here so that the buffers given to async_write outlive the call.
  std::string Raw;
  std::string Repeat;

  // Calls Do with whichever stream is set. A generic lambda is instantiated for both stream types.
  template <class Use>
  void WithStream(Use Do) {
#if QUORVEL_HTTPS
    if (Secure) return Do(*Secure);
#endif
    Do(*Plain);
  }
  // Over TLS this closes the TCP socket directly, with no TLS shutdown.
  void Close() {
    ErrorCode Ignored;
#if QUORVEL_HTTPS
    if (Secure) return static_cast<void>(Secure->next_layer().close(Ignored));
#endif
    Plain->close(Ignored);
  }
};

// Json("", 0, "ok") gives {"status":{"code":0,"message":"ok"}}, and Rows "1,2" adds "body":[1,2],
// ahead of the status.
std::string FakeWebQueryServer::Json(const std::string& Rows, int Code, const std::string& Message) {
  std::string Out = "{";
  if (!Rows.empty()) Out += R"("body":[)" + Rows + "],";
  return Out + R"("status":{"code":)" + std::to_string(Code) + R"(,"message":")" + Message + R"("}})";
}

FakeWebQueryServer::FakeWebQueryServer(const TTestCertificate* Certificate)
    : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
  port_ = acceptor_.local_endpoint().port();
#if QUORVEL_HTTPS
  if (Certificate != nullptr) {
    tls_ = std::make_unique<asio::ssl::context>(asio::ssl::context::tls_server);
    // The PEM texts are loaded from memory, with no files.
    tls_->use_certificate_chain(asio::buffer(Certificate->CertificatePem));
    tls_->use_private_key(asio::buffer(Certificate->KeyPem), asio::ssl::context::pem);
  }
#else
  // Passing a certificate to a build without HTTPS fails the test, but the server still runs
  // plain.
  EXPECT_EQ(Certificate, nullptr) << "a build without TLS serves plain HTTP only";
#endif
  // Queued before the thread starts, so io_.run() has work and does not return at once.
  Accept();
  thread_ = std::thread([this] { io_.run(); });
}

FakeWebQueryServer::~FakeWebQueryServer() {
  // Stopping makes run() return and leaves pending handlers unrun. Held connections close when
  // held_ is destroyed.
  io_.stop();
  thread_.join();
}

void FakeWebQueryServer::Answer(TWebAnswer Next) {
  std::lock_guard Lock(mutex_);
  script_.push_back(std::move(Next));
}

void FakeWebQueryServer::AnswerAlways(TWebAnswer Standing) {
  std::lock_guard Lock(mutex_);
  standing_ = std::move(Standing);
}

std::vector<TWebRequest> FakeWebQueryServer::Requests() const {
  std::lock_guard Lock(mutex_);
  return requests_;
}

void FakeWebQueryServer::StallNewConnections() {
  std::lock_guard Lock(mutex_);
  stall_ = true;
}

int FakeWebQueryServer::Connections() const {
  std::lock_guard Lock(mutex_);
  return connections_;
}

// Every request is recorded, including those answered by standing_. Scripted answers are used once
// each, in order, while standing_ is copied each time.
TWebAnswer FakeWebQueryServer::Next(TWebRequest Seen) {
  std::lock_guard Lock(mutex_);
  requests_.push_back(std::move(Seen));
  if (script_.empty()) return standing_;
  TWebAnswer Answer = std::move(script_.front());
  script_.pop_front();
  return Answer;
}

void FakeWebQueryServer::Accept() {
  acceptor_.async_accept([this](const ErrorCode& Error, tcp::socket Socket) {
    // An accept error ends the accept loop for good.
    if (Error) return;
    auto Connection = std::make_shared<TConnection>();
    {
      std::lock_guard Lock(mutex_);
      // Numbered before the stall check, so held connections are counted too.
      Connection->Number = ++connections_;
      // Even with TLS, a held socket stays plain, so no handshake starts. held_ keeps it open.
      if (stall_) {
        Connection->Plain.emplace(std::move(Socket));
        held_.push_back(Connection);
        return Accept();
      }
    }
#if QUORVEL_HTTPS
    if (tls_) {
      Connection->Secure.emplace(std::move(Socket), *tls_);
      // A failed handshake drops the connection: its last shared_ptr goes and the socket closes.
      Connection->Secure->async_handshake(asio::ssl::stream_base::server, [this, Connection](const ErrorCode& Failed) {
        if (!Failed) Serve(Connection);
      });
      // The next accept is queued at once, not after the handshake.
      return Accept();
    }
#endif
    Connection->Plain.emplace(std::move(Socket));
    Serve(Connection);
    Accept();
  });
}

void FakeWebQueryServer::Serve(std::shared_ptr<TConnection> Connection) {
  // Reset so the last request's headers and body do not carry over. Buffer is kept, because it may
  // already hold bytes of the next request.
  Connection->Request = {};
  Connection->WithStream([&](auto& Stream) {
    http::async_read(
        Stream, Connection->Buffer, Connection->Request, [this, Connection](const ErrorCode& Error, std::size_t) {
          // A read error, including the client closing, ends service on this connection.
          if (Error) return;
          const auto& R = Connection->Request;
          const auto Key = R.find("x-api-key");
          // A missing x-api-key is recorded as "(none)". A missing content type reads as empty.
          TWebAnswer Answer = Next({std::string(R.method_string()), std::string(R.target()),
                                    Key == R.end() ? "(none)" : std::string(Key->value()),
                                    std::string(R[http::field::content_type]), R.body(), Connection->Number});
          // No read is queued afterwards, so the connection stays open, unread, for as long as
          // held_ holds it.
          if (Answer.How == TWebFault::NoAnswer) return held_.push_back(Connection);
          if (Answer.How == TWebFault::Raw) {
            Connection->Raw = std::move(Answer.Raw);
            Connection->Repeat = std::move(Answer.Repeat);
            return Connection->WithStream([&](auto& Out) {
              asio::async_write(Out, asio::buffer(Connection->Raw),
                                [this, Connection](const ErrorCode& Failed, std::size_t) {
                                  // With Repeat empty, nothing else holds the connection once this
                                  // handler returns, so the socket closes after Raw is written.
                                  if (!Failed && !Connection->Repeat.empty()) SendAgain(Connection);
                                });
            });
          }
          auto& Response = Connection->Response;
          // Version 11 is HTTP/1.1.
          Response = {static_cast<http::status>(Answer.Status), 11};
          Response.set(http::field::content_type, Answer.ContentType);
          Response.body() = std::move(Answer.Body);
          Response.keep_alive(true);
          // Sets Content-Length from the body. The header still says keep-alive when
          // CloseAfterAnswer closes afterwards.
          Response.prepare_payload();
          const bool Close = Answer.How == TWebFault::CloseAfterAnswer;
          Connection->WithStream([&](auto& Out) {
            http::async_write(Out, Response, [this, Connection, Close](const ErrorCode& Failed, std::size_t) {
              if (Failed) return;
              if (Close) return Connection->Close();
              // Waits for the next request on the same connection.
              Serve(Connection);
            });
          });
        });
  });
}

// Rewrites Repeat until a write fails, which happens when the client closes or resets.
void FakeWebQueryServer::SendAgain(std::shared_ptr<TConnection> Connection) {
  Connection->WithStream([&](auto& Out) {
    asio::async_write(Out, asio::buffer(Connection->Repeat), [this, Connection](const ErrorCode& Failed, std::size_t) {
      if (!Failed) SendAgain(Connection);
    });
  });
}

#if QUORVEL_HTTPS
// Makes a P-256 key and a certificate valid from an hour ago to a day ahead, with serial 1.
// Version value 2 means X.509 v3, which the extensions need.
TTestCertificate TTestCertificate::Make() {
  TTestCertificate Made;
  EVP_PKEY* Key = EVP_EC_gen("P-256");
  X509* Certificate = X509_new();
  X509_set_version(Certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(Certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(Certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(Certificate), 86400);
  X509_set_pubkey(Certificate, Key);
  X509_NAME* Name = X509_get_subject_name(Certificate);
  X509_NAME_add_entry_by_txt(Name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("quorvel test"), -1, -1,
                             0);
  X509_set_issuer_name(Certificate, Name);
  X509V3_CTX Context;
  X509V3_set_ctx_nodb(&Context);
  // Issuer and subject are the certificate itself, since it is self-signed.
  X509V3_set_ctx(&Context, Certificate, Certificate, nullptr, nullptr, 0);
  for (auto [Id, Value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                           std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* Extension = X509V3_EXT_conf_nid(nullptr, &Context, Id, Value);
    X509_add_ext(Certificate, Extension, -1);
    // X509_add_ext keeps its own copy, so this one is freed.
    X509_EXTENSION_free(Extension);
  }
  X509_sign(Certificate, Key, EVP_sha256());

  const auto Pem = [](auto Write) {
    BIO* Memory = BIO_new(BIO_s_mem());
    Write(Memory);
    char* Data = nullptr;
    // Data points into the BIO's memory, so it is copied into Text before BIO_free.
    const long Size = BIO_get_mem_data(Memory, &Data);
    std::string Text(Data, static_cast<std::size_t>(Size));
    BIO_free(Memory);
    return Text;
  };
  Made.CertificatePem = Pem([&](BIO* B) { PEM_write_bio_X509(B, Certificate); });
  Made.KeyPem = Pem([&](BIO* B) { PEM_write_bio_PrivateKey(B, Key, nullptr, nullptr, 0, nullptr, nullptr); });

  unsigned char Digest[EVP_MAX_MD_SIZE];
  unsigned int Length = 0;
  X509_digest(Certificate, EVP_sha256(), Digest, &Length);
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Two uppercase hex digits per byte, separated by colons: a 32-byte SHA-256 gives 95 characters.
  for (unsigned int I = 0; I < Length; ++I) {
    if (I > 0) Made.Sha256Hex += ':';
    Made.Sha256Hex += kHex[Digest[I] >> 4];
    Made.Sha256Hex += kHex[Digest[I] & 0xF];
  }
  // A 32-byte digest encodes to 44 characters plus a NUL, which fits.
  unsigned char Encoded[64];
  const int EncodedLength = EVP_EncodeBlock(Encoded, Digest, static_cast<int>(Length));
  Made.Sha256Base64 = "SHA256:" +
                      std::string(reinterpret_cast<char*>(Encoded), static_cast<std::size_t>(EncodedLength));
  while (Made.Sha256Base64.back() == '=') Made.Sha256Base64.pop_back();
  // Freed only after the PEM texts and the digest are taken.
  X509_free(Certificate);
  EVP_PKEY_free(Key);
  return Made;
}
#endif

}  // namespace quorvel::testing
