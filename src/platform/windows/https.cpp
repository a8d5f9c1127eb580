// The HTTPS client over WinHTTP: the system proxy and the system's validation of server
// certificates, no redirects, no decompression, no cookies.
#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/windows/loaded_libraries.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_failure.h"

namespace orvel::windows {
namespace {

// One WinHTTP handle, shared by the objects that use it so that none outlives another's need.
using Internet = std::shared_ptr<void>;

Internet OwnInternet(HINTERNET handle) {
  return handle == nullptr ? nullptr : Internet(handle, WinHttp().WinHttpCloseHandle);
}

// WinHTTP's own text for its error codes.
std::string WinHttpMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the function stores the address of a buffer it allocates, hence the cast
  // of &buffer; LocalFree must release it. IGNORE_INSERTS leaves placeholders such as %1 as they
  // are, since no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      GetModuleHandleW(L"winhttp.dll"), error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 && buffer != nullptr ? std::wstring(buffer, length) : L"";
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r')) text.pop_back();
  // Reached when neither message table knew the code or the text held only line ends.
  if (text.empty()) return SystemMessage(error);
  return ToUtf8(text);
}

// Wine's WinHTTP reports its time-outs with the socket's code.
bool IsTimeout(DWORD error) { return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT; }

// A failure before the response headers arrived.
[[noreturn]] void ThrowRequestError(DWORD error) {
  if (IsTimeout(error)) throw HttpTimeoutFailure(WinHttpMessage(error));
  throw ConnectionFailure(WinHttpMessage(error));
}

// A failure while the body is read.
[[noreturn]] void ThrowBodyError(DWORD error) {
  if (IsTimeout(error)) throw HttpTimeoutFailure(WinHttpMessage(error));
  throw InputOutputFailure(WinHttpMessage(error));
}

void SetOption(HINTERNET handle, DWORD option, DWORD value) {
  if (!WinHttp().WinHttpSetOption(handle, option, &value, sizeof value)) {
    throw InvalidOperationFailure(WinHttpMessage(GetLastError()));
  }
}

// Thirty seconds become 30000. Any part below a millisecond is dropped.
DWORD TimeoutMilliseconds(const HttpClientSettings& settings) {
  return static_cast<DWORD>(
      std::chrono::duration_cast<std::chrono::milliseconds>(settings.request_timeout).count());
}

class WinHttpBody final : public HttpBodyStream {
 public:
  WinHttpBody(Internet request, std::optional<std::int64_t> declared)
      : request_(std::move(request)), declared_(declared) {}

  std::size_t Read(std::span<std::uint8_t> buffer) override {
    if (buffer.empty()) return 0;
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), 1U << 20));
    DWORD got = 0;
    if (!WinHttp().WinHttpReadData(request_.get(), buffer.data(), wanted, &got)) {
      ThrowBodyError(GetLastError());
    }
    received_ += got;
    if (got == 0 && declared_ && received_ < *declared_) {
      throw EndOfStreamFailure("The response ended before its declared length.");
    }
    return got;
  }

 private:
  Internet request_;
  std::optional<std::int64_t> declared_;
  std::int64_t received_ = 0;
};

// A length that is not a plain decimal number counts as none declared.
std::optional<std::int64_t> ParseLength(std::wstring_view text) {
  std::string digits;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    digits.push_back(static_cast<char>(c));
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return value;
}

// Whether the Content-Length headers, or the values one header lists, differ.
bool LengthsConflict(const std::vector<std::wstring>& headers) {
  std::vector<std::optional<std::int64_t>> values;
  for (const std::wstring& header : headers) {
    for (std::size_t start = 0;;) {
      const std::size_t comma = header.find(L',', start);
      std::wstring_view value(header.data() + start,
                              (comma == std::wstring::npos ? header.size() : comma) - start);
      while (!value.empty() && value.front() == L' ') value.remove_prefix(1);
      while (!value.empty() && value.back() == L' ') value.remove_suffix(1);
      values.push_back(ParseLength(value));
      if (comma == std::wstring::npos) break;
      start = comma + 1;
    }
  }
  return std::adjacent_find(values.begin(), values.end(), std::not_equal_to<>()) != values.end();
}

class WinHttpResponse final : public HttpResponse {
 public:
  explicit WinHttpResponse(Internet request) : request_(std::move(request)) {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttp().WinHttpQueryHeaders(
            request_.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      ThrowRequestError(GetLastError());
    }
    // WinHTTP may stop at an interim answer, such as a 101 that the request never asked for.
    if (status < 200) throw ConnectionFailure("The server sent no final response.");
    status_ = static_cast<int>(status);
    const std::vector<std::wstring> lengths = ContentLengthHeaders();
    // Two lengths leave the end of the body, and so the response, undefined.
    if (LengthsConflict(lengths)) {
      throw ConnectionFailure("The server's response declares two different lengths.");
    }
    if (!lengths.empty()) length_ = ParseLength(lengths.front());
  }

  int StatusCode() const override { return status_; }
  std::optional<std::int64_t> ContentLength() const override { return length_; }
  std::unique_ptr<HttpBodyStream> OpenBody() override {
    // The new stream counts from zero but reads from the shared request, so the count matches the
    // declared length only for a body read from its start.
    return std::make_unique<WinHttpBody>(request_, length_);
  }

 private:
  // The text of each Content-Length header, in order.
  std::vector<std::wstring> ContentLengthHeaders() const {
    std::vector<std::wstring> headers;
    DWORD index = 0;
    while (true) {
      wchar_t text[32] = {};
      DWORD size = sizeof text;
      const DWORD asked = index;
      if (!WinHttp().WinHttpQueryHeaders(request_.get(), WINHTTP_QUERY_CONTENT_LENGTH,
                                         WINHTTP_HEADER_NAME_BY_INDEX, text, &size, &index)) {
        return headers;
      }
      headers.emplace_back(text);
      if (index == asked) return headers;
    }
  }

  Internet request_;
  int status_ = 0;
  std::optional<std::int64_t> length_;
};

class WinHttpRequest final : public HttpRequest {
 public:
  WinHttpRequest(Internet session, Internet connection, Internet request)
      : session_(std::move(session)),
        connection_(std::move(connection)),
        request_(std::move(request)) {}

  void AddHeader(std::string_view name, std::string_view value) override {
    const std::wstring header = ToWide(std::string(name) + ": " + std::string(value));
    if (!WinHttp().WinHttpAddRequestHeaders(request_.get(), header.c_str(),
                                            static_cast<DWORD>(header.size()),
                                            WINHTTP_ADDREQ_FLAG_ADD)) {
      throw InvalidOperationFailure(WinHttpMessage(GetLastError()));
    }
  }

  std::unique_ptr<HttpResponse> Send() override {
    if (!WinHttp().WinHttpSendRequest(request_.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                      WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttp().WinHttpReceiveResponse(request_.get(), nullptr)) {
      ThrowRequestError(GetLastError());
    }
    return std::make_unique<WinHttpResponse>(request_);
  }

 private:
  Internet session_;
  Internet connection_;
  Internet request_;
};

class WinHttpClient final : public HttpClient {
 public:
  // The settings are copied, because they are read again for each request made later.
  WinHttpClient(Internet session, const HttpClientSettings& settings)
      : session_(std::move(session)), settings_(settings) {}

  std::unique_ptr<HttpRequest> CreateGetRequest(const Uri& address) override {
    const std::wstring host = ToWide(address.host);
    Internet connection = OwnInternet(WinHttp().WinHttpConnect(
        session_.get(), host.c_str(), static_cast<INTERNET_PORT>(address.port), 0));
    if (!connection) ThrowRequestError(GetLastError());
    const std::wstring target =
        ToWide(address.query.empty() ? address.path : address.path + "?" + address.query);
    Internet request = OwnInternet(WinHttp().WinHttpOpenRequest(
        connection.get(), L"GET", target.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, address.scheme == "https" ? WINHTTP_FLAG_SECURE : 0));
    if (!request) ThrowRequestError(GetLastError());
    // The wait for the headers has a limit of its own (90 seconds unless set).
    SetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT,
              TimeoutMilliseconds(settings_));
    SetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_NEVER);
    SetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, WINHTTP_DISABLE_COOKIES);
    // WinHTTP decompresses only when asked through WINHTTP_OPTION_DECOMPRESSION.
    return std::make_unique<WinHttpRequest>(session_, std::move(connection), std::move(request));
  }

 private:
  Internet session_;
  HttpClientSettings settings_;
};

class WinHttps final : public Https {
 public:
  std::unique_ptr<HttpClient> CreateClient(const HttpClientSettings& settings) override {
    if (settings.follow_redirects) {
      throw NotSupportedFailure("This client does not follow redirects.");
    }
    if (settings.automatic_decompression) {
      throw NotSupportedFailure("This client does not decompress responses.");
    }
    if (settings.use_cookies) throw NotSupportedFailure("This client keeps no cookies.");
    // The automatic proxy (the system's settings) where Windows has it, the default otherwise.
    Internet session =
        OwnInternet(WinHttp().WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                          WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
      session =
          OwnInternet(WinHttp().WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                                            WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    }
    if (!session) ThrowRequestError(GetLastError());
    const auto timeout = static_cast<int>(TimeoutMilliseconds(settings));
    if (!WinHttp().WinHttpSetTimeouts(session.get(), timeout, timeout, timeout, timeout)) {
      throw InvalidOperationFailure(WinHttpMessage(GetLastError()));
    }
    return std::make_unique<WinHttpClient>(std::move(session), settings);
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<Https> CreateHttps() { return std::make_unique<windows::WinHttps>(); }

}  // namespace orvel::backend
