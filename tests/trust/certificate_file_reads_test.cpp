// Reading the certificate file to its declared size, from a file that yields a few bytes at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "platform/failure.h"
#include "support/fake_platform.h"
#include "trust/certificate_child.h"

namespace orvel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Reports `length`, and yields at most three bytes of `content` per read.
class TrickleFile final : public ReadableFile {
 public:
  // Keeps references to the content and the counter, so their owner, the file system below, must
  // outlive the file.
  TrickleFile(std::uint64_t length, const Bytes& content, std::size_t& delivered)
      : length_(length), content_(content), delivered_(delivered) {}
  // Independent of the content, so a test can make the file seem to have grown or shrunk.
  std::uint64_t Length() override { return length_; }
  std::size_t Read(std::span<std::uint8_t> buffer) override {
    // The count is the smallest of the room in the buffer, three and what is left. The subtraction
    // cannot wrap, since delivered_ never grows past the content's size. At the end the count is
    // 0, which marks the end of the file.
    const std::size_t count =
        std::min({buffer.size(), std::size_t{3}, content_.size() - delivered_});
    std::copy_n(content_.begin() + static_cast<std::ptrdiff_t>(delivered_), count, buffer.begin());
    delivered_ += count;
    return count;
  }

 private:
  std::uint64_t length_;
  const Bytes& content_;
  // Kept outside the file, so a test can still read the total after the file has been closed.
  std::size_t& delivered_;
};

// Every full path names one ordinary certificate file: the trickling one.
class TrickleFileSystem final : public FileSystem {
 public:
  std::uint64_t length = 0;
  Bytes content;
  std::size_t delivered = 0;

  // The path answers from here to ReadAttributes let any path through, so the tests below depend
  // on size and content alone.
  std::string FullPath(std::string_view path) override { return std::string(path); }
  bool IsFullyQualified(std::string_view) override { return true; }
  std::string Extension(std::string_view) override { return ".cer"; }
  FileAttributes ReadAttributes(const std::string&) override { return {}; }
  std::unique_ptr<ReadableFile> OpenForReading(const std::string&) override {
    return std::make_unique<TrickleFile>(length, content, delivered);
  }
  // This and the members below throw, so a read that starts to use one of them fails its test at
  // once.
  std::string TemporaryFolder() override { throw std::logic_error("unused"); }
  std::string WindowsFolder() override { throw std::logic_error("unused"); }
  std::string OwnExecutablePath() override { throw std::logic_error("unused"); }
  std::string JoinPath(std::string_view, std::string_view) override {
    throw std::logic_error("unused");
  }
  void CreateDirectories(const std::string&) override { throw std::logic_error("unused"); }
  bool FileExists(const std::string&) override { throw std::logic_error("unused"); }
  void WriteWholeFile(const std::string&, std::span<const std::uint8_t>) override {
    throw std::logic_error("unused");
  }
  void DeleteRecursively(const std::string&) override { throw std::logic_error("unused"); }
};

// Replaces only the file system and forwards the other services to the usual fake.
class TricklePlatform final : public Platform {
 public:
  TrickleFileSystem trickle;
  FileSystem& files() override { return trickle; }
  UserInterface& user_interface() override { return fake_.user_interface(); }
  Processes& processes() override { return fake_.processes(); }
  Elevation& elevation() override { return fake_.elevation(); }
  Certificates& certificates() override { return fake_.certificates(); }
  Https& https() override { return fake_.https(); }
  XmlParser& xml() override { return fake_.xml(); }
  UriParser& uris() override { return fake_.uris(); }
  Clock& clock() override { return fake_.clock(); }
  RandomSource& random() override { return fake_.random(); }

 private:
  test_support::FakePlatform fake_;
};

// Each byte tells its position, modulo 256, so a chunk that is lost, repeated or put in the wrong
// place shows in the comparison.
Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i);
  return bytes;
}

// The reads yield 3, 3, 3 and 1 bytes. The last one must ask for just the one byte still missing,
// or delivered would pass 10.
TEST(CertificateFileReadsTest, ReadsUntilTheBufferIsFullAndNothingPastTheSize) {
  TricklePlatform platform;
  platform.trickle.length = 10;
  platform.trickle.content = Counting(25);  // the file grew after its length was read
  EXPECT_EQ(ReadBoundedCertificateFile(platform, "/a/x.cer"), Counting(10));
  EXPECT_EQ(platform.trickle.delivered, 10u);
}

// After 3, 3 and 1 bytes the next read yields 0. That must raise a failure, neither loop forever
// nor return a buffer whose last three bytes were never read.
TEST(CertificateFileReadsTest, AFileThatEndsEarlyIsAnEndOfStreamFailure) {
  TricklePlatform platform;
  platform.trickle.length = 10;
  platform.trickle.content = Counting(7);
  EXPECT_THROW(ReadBoundedCertificateFile(platform, "/a/x.cer"), EndOfStreamFailure);
}

TEST(CertificateFileReadsTest, TheSizeIsJudgedBeforeAnythingIsRead) {
  TricklePlatform platform;
  // More than the 16385 bytes claimed below, so that case cannot fail for want of content.
  platform.trickle.content = Counting(20000);
  // Zero, one byte above the largest size allowed, and a length whose low 32 bits are all zero,
  // which would pass for an empty file if it were narrowed.
  for (const std::uint64_t length :
       {std::uint64_t{0}, std::uint64_t{16385}, std::uint64_t{1} << 40}) {
    platform.trickle.length = length;
    EXPECT_THROW(ReadBoundedCertificateFile(platform, "/a/x.cer"), InvalidOperationFailure);
  }
  // The counter runs across all three lengths, so not one of them led to a read.
  EXPECT_EQ(platform.trickle.delivered, 0u);
}

}  // namespace
}  // namespace orvel
