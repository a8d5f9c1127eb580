#include "platform/posix/https_transfer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <new>

#include "platform/failure.h"
#include "platform/text.h"

namespace orvel::posix {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kContentLength = "content-length:";
constexpr auto kLongestPoll = std::chrono::milliseconds(1000);

std::string_view TrimLine(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

// The declared length as written; a value that is no decimal number declares nothing.
std::optional<std::int64_t> ParseLength(std::string_view text) {
  text = TrimLine(text);
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Without the empty test, an empty text would pass as 0, since the parse ends where the text
  // ends; "12abc" stops at the a and gives nothing.
  if (text.empty() || end != text.data() + text.size()) return std::nullopt;
  // A number of twenty nines does not fit in 64 bits, so the length becomes the largest value
  // rather than unknown.
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::int64_t>::max();
  return value;
}

}  // namespace

HttpsTransfer::HttpsTransfer(SharedMulti multi, const std::string& address,
                             std::chrono::seconds timeout)
    : multi_(std::move(multi)), easy_(curl_easy_init()), timeout_(timeout) {
  if (easy_ == nullptr) throw std::bad_alloc();
  curl_easy_setopt(easy_, CURLOPT_URL, address.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
  curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpsTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpsTransfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  // A proxy's answer to CONNECT is not the server's response.
  curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
}

HttpsTransfer::~HttpsTransfer() {
  // The easy handle leaves the multi handle before it is freed, and the header list goes last
  // because libcurl uses it without copying.
  if (added_) curl_multi_remove_handle(multi_.get(), easy_);
  curl_easy_cleanup(easy_);
  curl_slist_free_all(headers_);
}

void HttpsTransfer::AddHeader(const std::string& line) {
  curl_slist* extended = curl_slist_append(headers_, line.c_str());
  if (extended == nullptr) throw std::bad_alloc();
  // A failed append leaves the old list intact, and headers_ still points to it for the destructor
  // to free.
  headers_ = extended;
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
}

void HttpsTransfer::AwaitHeaders() {
  if (curl_multi_add_handle(multi_.get(), easy_) != CURLM_OK) {
    throw ConnectionFailure("The HTTPS request could not be started.");
  }
  added_ = true;
  const auto deadline = Clock::now() + timeout_;
  while (!headers_complete_ && !finished_) {
    if (Clock::now() >= deadline) {
      throw HttpTimeoutFailure("The server sent no response within " +
                               std::to_string(timeout_.count()) + " seconds.");
    }
    Drive(deadline);
  }
  if (headers_complete_) return;
  if (!malformed_.empty()) throw ConnectionFailure(malformed_);
  if (result_ == CURLE_OPERATION_TIMEDOUT) throw HttpTimeoutFailure(error_);
  if (result_ == CURLE_OK) {
    throw ConnectionFailure("The server closed the connection before its final response.");
  }
  throw ConnectionFailure(*error_ != '\0' ? error_ : curl_easy_strerror(result_));
}

std::size_t HttpsTransfer::ReadBody(std::span<std::uint8_t> buffer) {
  // An empty target_ would tell Drive that no read is in progress.
  if (buffer.empty()) return 0;
  if (pending_offset_ < pending_.size()) return TakePending(buffer);
  target_ = buffer;
  delivered_ = 0;
  // Resuming hands over what libcurl held back, possibly at once.
  curl_easy_pause(easy_, CURLPAUSE_CONT);
  const auto deadline = Clock::now() + timeout_;
  while (delivered_ == 0 && !finished_) {
    if (Clock::now() >= deadline) {
      // The caller's buffer may be gone after the throw, so no later callback may write to it.
      target_ = {};
      delivered_ = 0;
      throw HttpTimeoutFailure("The server sent no data for " + std::to_string(timeout_.count()) +
                               " seconds.");
    }
    Drive(deadline);
  }
  const std::size_t count = delivered_;
  target_ = {};
  delivered_ = 0;
  // Bytes that arrived before a failure are handed over first; a later call reports the failure.
  if (count > 0) return count;
  if (result_ != CURLE_OK) {
    throw InputOutputFailure(*error_ != '\0' ? error_ : curl_easy_strerror(result_));
  }
  return 0;
}

std::size_t HttpsTransfer::TakePending(std::span<std::uint8_t> buffer) {
  const std::size_t count = std::min(buffer.size(), pending_.size() - pending_offset_);
  std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pending_offset_), count,
              buffer.begin());
  pending_offset_ += count;
  if (pending_offset_ == pending_.size()) {
    pending_.clear();
    pending_offset_ = 0;
  }
  return count;
}

void HttpsTransfer::Drive(Clock::time_point deadline) {
  int running = 0;
  if (curl_multi_perform(multi_.get(), &running) != CURLM_OK) {
    finished_ = true;
    result_ = CURLE_FAILED_INIT;
    return;
  }
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    // Work on the shared multi handle can finish another request's transfer, so the result goes to
    // the object stored as CURLINFO_PRIVATE.
    HttpsTransfer* done = nullptr;
    curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &done);
    if (done == nullptr) continue;
    done->finished_ = true;
    done->result_ = message->data.result;
  }
  // The awaited event has come: the headers, or bytes for the read in progress.
  if (finished_ || (target_.empty() ? headers_complete_ : delivered_ > 0)) return;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // With 2500 ms left this waits at most 1000 ms, with 300 ms at most 300, and past the deadline
  // not at all.
  const auto wait = std::clamp(left, std::chrono::milliseconds(0), kLongestPoll);
  curl_multi_poll(multi_.get(), nullptr, 0, static_cast<int>(wait.count()), nullptr);
}

std::size_t HttpsTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpsTransfer*>(self)->TakeHeader(std::string_view(data, size * count));
}

std::size_t HttpsTransfer::TakeHeader(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    content_length_.reset();
    length_declared_ = false;
  } else if (line.size() > kContentLength.size() &&
             EqualsIgnoringAsciiCase(line.substr(0, kContentLength.size()), kContentLength)) {
    const auto length = ParseLength(line.substr(kContentLength.size()));
    // Two lengths leave the end of the body, and so the response, undefined.
    if (length_declared_ && length != content_length_ && !headers_complete_) {
      malformed_ = "The server's response declares two different lengths.";
      return 0;  // aborts the transfer
    }
    content_length_ = length;
    length_declared_ = true;
  } else if (TrimLine(line).empty()) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    // An interim 1xx answer is followed by the real one.
    if (status >= 200) {
      status_ = static_cast<int>(status);
      headers_complete_ = true;
    }
  }
  return line.size();
}

std::size_t HttpsTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<HttpsTransfer*>(self)->TakeBody(
      std::span(reinterpret_cast<const std::uint8_t*>(data), size * count));
}

std::size_t HttpsTransfer::TakeBody(std::span<const std::uint8_t> data) {
  // What follows an interim answer that switched protocols is no response to this request; it
  // is read past, so that the connection's end shows.
  if (!headers_complete_) return data.size();
  const std::size_t room = target_.size() - delivered_;
  // No read is waiting for bytes: libcurl keeps them until the next one.
  if (room == 0 || pending_offset_ < pending_.size()) return CURL_WRITEFUNC_PAUSE;
  const std::size_t count = std::min(room, data.size());
  std::copy_n(data.begin(), count, target_.begin() + static_cast<std::ptrdiff_t>(delivered_));
  delivered_ += count;
  pending_.assign(data.begin() + static_cast<std::ptrdiff_t>(count), data.end());
  pending_offset_ = 0;
  return data.size();
}

}  // namespace orvel::posix
