/*
 * Runs the real HTTPS client, and the bounded download built on it, against a loopback server
 * whose faults are set by JSON rules for each path. A test that needs the server calls Serve first
 * and returns if that skipped; it then puts files in the served folder, sends requests and may
 * compare what the server saw. Download makes a client for each call and gives back the whole
 * body. SendWithTimeout works below it and keeps its client and request in the fixture, so the
 * test can still read the response after the helper has returned.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "identity/build_settings.h"
#include "loopback_update_server.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "update/bounded_download.h"

namespace orvel {
namespace {

using Clock = std::chrono::steady_clock;

// Repeatable content in which a lost or moved piece shows. 31 leaves 5 when divided by 26, so the
// letters go a, f, k, p and so on and repeat only after 26. A shift goes unseen only when it is a
// multiple of 26.
std::string Pattern(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i * 31 % 26);
  return text;
}

class PosixHttpsTest : public ::testing::Test {
 protected:
  // Starts the server with these rules; skips the test where the sandbox cannot be had (a test
  // then returns at once: a skip in a helper does not end the test by itself).
  void Serve(const std::string& rules_json = "{}") {
    std::string why_not;
    server_ = testing::LoopbackUpdateServer::Start(rules_json, why_not);
    if (!server_) GTEST_SKIP() << why_not;
  }
  // The path is put straight after the host, so it must begin with "/".
  Uri Address(const std::string& path, const std::string& host = std::string(kApprovedServerHost)) {
    return *platform_->uris().ParseAbsolute("https://" + host + path);
  }
  std::vector<std::uint8_t> Download(const std::string& path, std::int32_t limit) {
    const auto client = CreateHttpClient(*platform_);
    return DownloadBounded(*platform_, *client, Address(path), limit);
  }
  // Catches the named kind and returns its message. A failure of another kind passes through and
  // fails the test, and a download that succeeds is recorded as a failure here, with an empty text
  // returned.
  template <typename Kind>
  std::string DownloadFailure(const std::string& path, std::int32_t limit) {
    try {
      Download(path, limit);
    } catch (const Kind& failure) {
      return failure.what();
    }
    ADD_FAILURE() << "no failure of the expected kind";
    return "";
  }
  // A client of the backend itself, with a short time-out.
  std::unique_ptr<HttpResponse> SendWithTimeout(const std::string& path,
                                                std::chrono::seconds timeout) {
    HttpClientSettings settings;
    settings.request_timeout = timeout;
    client_ = platform_->https().CreateClient(settings);
    request_ = client_->CreateGetRequest(Address(path));
    return request_->Send();
  }

  // Members are destroyed from the last to the first, so the request goes before its client, and
  // the platform that made them goes last.
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
  std::unique_ptr<testing::LoopbackUpdateServer> server_;
  std::unique_ptr<HttpClient> client_;
  std::unique_ptr<HttpRequest> request_;
};

TEST_F(PosixHttpsTest, DownloadsAFileOfExactlyTheLimit) {
  Serve();
  if (IsSkipped()) return;
  // Exactly the largest size allowed, which shows that the limit itself is still accepted.
  const std::string content = Pattern(kManifestDownloadLimit);
  server_->WriteFile("/orvel-private/updates/Orvel.appinstaller", content);
  const auto bytes = Download("/orvel-private/updates/Orvel.appinstaller", kManifestDownloadLimit);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), content);
  // One request in all: the size is not asked for beforehand and nothing is fetched twice.
  EXPECT_EQ(server_->Requests(),
            std::vector<std::string>{"GET /orvel-private/updates/Orvel.appinstaller"});
}

// What goes on the wire: HTTP/1.1, the one Accept header with both media ranges, and no
// offer of a content encoding or cookies.
TEST_F(PosixHttpsTest, SendsTheRequestAsAsked) {
  // This rule makes the server answer with the request it received, so the body of the download is
  // what the client sent.
  Serve(R"({"/echo": {"echo_request": true}})");
  if (IsSkipped()) return;
  const auto bytes = Download("/echo", kManifestDownloadLimit);
  const std::string request(bytes.begin(), bytes.end());
  EXPECT_TRUE(request.starts_with("GET /echo HTTP/1.1\r\n")) << request;
  EXPECT_NE(request.find("\nAccept: application/octet-stream, application/appinstaller;q=0.9\n"),
            std::string::npos)
      << request;
  // The first and the last match are the same, so there is one Accept header and the two media
  // ranges were not sent as separate lines. "Accept-Encoding:" would not match, as the colon does
  // not follow directly.
  EXPECT_EQ(request.find("Accept:"), request.rfind("Accept:")) << request;
  for (const char* absent : {"Accept-Encoding:", "Cookie:", "Authorization:"}) {
    EXPECT_EQ(request.find(absent), std::string::npos) << request;
  }
}

TEST_F(PosixHttpsTest, RefusalsOfTheResponse) {
  // The declared length alone must decide for the last two paths: one declares none, the other
  // 16385, and both bodies are only three bytes long. A redirect is treated like any other status
  // that is not a success.
  Serve(R"({"/moved": {"status": 302, "location": "/target"},
            "/unsized": {"content_length": null, "body": "abc"},
            "/large": {"content_length": 16385, "body": "abc"}})");
  if (IsSkipped()) return;
  server_->WriteFile("/target", "target");
  EXPECT_EQ(DownloadFailure<InvalidOperationFailure>("/missing", kCertificateDownloadLimit),
            "The Orvel server returned HTTP 404.");
  EXPECT_EQ(DownloadFailure<InvalidOperationFailure>("/moved", kCertificateDownloadLimit),
            "The Orvel server returned HTTP 302.");
  EXPECT_EQ(DownloadFailure<InvalidOperationFailure>("/unsized", kCertificateDownloadLimit),
            "The Orvel server returned an invalid installer file size.");
  EXPECT_EQ(DownloadFailure<InvalidOperationFailure>("/large", kCertificateDownloadLimit),
            "The Orvel server returned an invalid installer file size.");
  // The redirect's target was never asked for.
  EXPECT_EQ(server_->Requests(),
            (std::vector<std::string>{"GET /missing", "GET /moved", "GET /unsized", "GET /large"}));
}

TEST_F(PosixHttpsTest, BodyThatEndsEarlyIsAnInputOutputFailure) {
  // The server stops after four of the ten bytes. The caller must get a failure and not the four
  // bytes as if they were the file.
  Serve(R"({"/short": {"body": "0123456789", "short_body": 4}})");
  if (IsSkipped()) return;
  EXPECT_FALSE(DownloadFailure<InputOutputFailure>("/short", kManifestDownloadLimit).empty());
}

TEST_F(PosixHttpsTest, BytesBeyondTheDeclaredLengthAreNotTaken) {
  // Five more bytes follow the ten of the body. The download succeeds, and the surplus does not
  // appear in the result.
  Serve(R"({"/extra": {"body": "0123456789", "extra_body": 5}})");
  if (IsSkipped()) return;
  const auto bytes = Download("/extra", kManifestDownloadLimit);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
}

TEST_F(PosixHttpsTest, NoUsableConnectionIsAConnectionFailure) {
  Serve();
  if (IsSkipped()) return;
  HttpClientSettings settings;
  const auto client = platform_->https().CreateClient(settings);
  for (const std::string address : {"https://127.0.0.1:444/", "https://wrong-name.test/"}) {
    // Made outside the expectation because creating a request does not connect yet; the failure
    // belongs to Send.
    const auto request = client->CreateGetRequest(*platform_->uris().ParseAbsolute(address));
    EXPECT_THROW(request->Send(), ConnectionFailure) << address;
  }
}

TEST_F(PosixHttpsTest, HeadersThatDoNotArriveAreAnHttpTimeout) {
  Serve(R"({"/stall": {"stall_headers": true}})");
  if (IsSkipped()) return;
  const auto start = Clock::now();
  EXPECT_THROW(SendWithTimeout("/stall", std::chrono::seconds(1)), HttpTimeoutFailure);
  // Far above the time-out of one second to allow for a busy machine, yet low enough to show that
  // the setting took effect.
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
}

// Send returns with the headers while the server still holds back the rest of the body.
TEST_F(PosixHttpsTest, BodyIsStreamedAndAStalledReadTimesOut) {
  Serve(R"({"/slow": {"body": "0123456789", "stall_body_after": 4}})");
  if (IsSkipped()) return;
  const auto response = SendWithTimeout("/slow", std::chrono::seconds(1));
  EXPECT_EQ(response->StatusCode(), 200);
  EXPECT_EQ(response->ContentLength(), 10);
  const auto body = response->OpenBody();
  std::vector<std::uint8_t> chunk(16384);
  std::size_t received = 0;
  // The loop counts the four bytes that arrive, and then a read waits for the fifth until the
  // time-out ends it. The time-out therefore also covers reading the body, after Send has already
  // succeeded.
  EXPECT_THROW(
      {
        while (const std::size_t count = body->Read(chunk)) received += count;
      },
      HttpTimeoutFailure);
  EXPECT_EQ(received, 4u);
}

TEST_F(PosixHttpsTest, SmallReadsTakeTheWholeBody) {
  Serve();
  if (IsSkipped()) return;
  const std::string content = Pattern(50000);
  server_->WriteFile("/file", content);
  const auto response = SendWithTimeout("/file", std::chrono::seconds(30));
  const auto body = response->OpenBody();
  std::string received;
  // 50000 is 64 times 777 and 272 more, so the buffer's size does not divide the body's and the
  // last read cannot fill it. Only the count returned may be appended, and a count of zero is the
  // end.
  std::vector<std::uint8_t> chunk(777);
  while (const std::size_t count = body->Read(chunk))
    received.append(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(count));
  EXPECT_EQ(received, content);
}

TEST_F(PosixHttpsTest, ClientRefusesSettingsItDoesNotSupport) {
  HttpClientSettings settings;
  // The refusal comes when the client is made, before any request, so this test needs no server.
  settings.follow_redirects = true;
  EXPECT_THROW(platform_->https().CreateClient(settings), NotSupportedFailure);
}

}  // namespace
}  // namespace orvel
