#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/failure.h"
#include "platform/platform.h"

namespace orvel {
namespace {

std::span<const std::uint8_t> AsBytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The text in UTF-16 with a byte-order mark, for ASCII text.
std::string Utf16(const std::string& ascii, bool big_endian) {
  std::string encoded = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : ascii) encoded += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  return encoded;
}

std::string Repeated(const std::string& text, std::size_t times) {
  std::string repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// A document of exactly `characters` characters whose text repeats one character.
std::string DocumentOfLength(std::size_t characters, const std::string& filler) {
  const std::string open = "<r>", close = "</r>";
  std::string text = open;
  for (std::size_t i = open.size() + close.size(); i < characters; ++i) text += filler;
  return text + close;
}

class PosixXmlTest : public ::testing::Test {
 protected:
  XmlElement Parse(const std::string& bytes, XmlReaderSettings settings = {}) {
    return platform_->xml().ParseDocument(AsBytes(bytes), settings);
  }
  std::unique_ptr<Platform> platform_ = CreateSystemPlatform();
};

TEST_F(PosixXmlTest, GivesANamespaceAwareTreeOfElements) {
  const XmlElement root = Parse(
      "<?xml version=\"1.0\"?>\n"
      "<a:Root xmlns:a=\"urn:a\" xmlns=\"urn:default\" Plain=\"1 &amp; &lt;2&gt; &#x41;\" "
      "a:Prefixed=\"p\">\n"
      "  text <!-- comment --> <?pi x?>\n"
      "  <First Attr=\"v\"/><b:Second xmlns:b=\"urn:b\"><Inner/></b:Second><![CDATA[x]]>\n"
      "</a:Root>");
  EXPECT_EQ(root.namespace_uri, "urn:a");
  EXPECT_EQ(root.local_name, "Root");
  ASSERT_EQ(root.attributes.size(), 2u);
  EXPECT_EQ(root.attributes[0].namespace_uri, "");
  EXPECT_EQ(root.attributes[0].local_name, "Plain");
  EXPECT_EQ(root.attributes[0].value, "1 & <2> A");
  EXPECT_EQ(root.attributes[1].namespace_uri, "urn:a");
  EXPECT_EQ(root.attributes[1].local_name, "Prefixed");
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].namespace_uri, "urn:default");
  EXPECT_EQ(root.children[0].local_name, "First");
  EXPECT_EQ(root.children[1].namespace_uri, "urn:b");
  EXPECT_EQ(root.children[1].local_name, "Second");
  ASSERT_EQ(root.children[1].children.size(), 1u);
  EXPECT_EQ(root.children[1].children[0].namespace_uri, "urn:default");
}

TEST_F(PosixXmlTest, TakesTheEncodingFromTheMarkOrTheDeclaration) {
  const std::string document = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r v=\"x\"/>";
  for (const bool big_endian : {false, true}) {
    EXPECT_EQ(Parse(Utf16(document, big_endian)).attributes.at(0).value, "x");
  }
  EXPECT_EQ(Parse("\xEF\xBB\xBF<r v=\"x\"/>").attributes.at(0).value, "x");
  const XmlElement latin =
      Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"caf\xE9\"/>");
  EXPECT_EQ(latin.attributes.at(0).value, "caf\xC3\xA9");
}

class PosixXmlRefusalTest
    : public PosixXmlTest,
      public ::testing::WithParamInterface<std::pair<const char*, std::string>> {};

// The failure is the only report: nothing goes to standard error.
TEST_P(PosixXmlRefusalTest, IsAnXmlFailure) {
  ::testing::internal::CaptureStderr();
  try {
    Parse(GetParam().second);
    ADD_FAILURE() << "accepted";
  } catch (const XmlFailure& failure) {
    EXPECT_FALSE(std::string(failure.what()).empty());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Documents, PosixXmlRefusalTest,
    ::testing::Values(
        std::pair<const char*, std::string>{"Empty", ""},
        std::pair<const char*, std::string>{"OnlyADeclaration", "<?xml version=\"1.0\"?>"},
        std::pair<const char*, std::string>{"OnlyAComment", "<!-- nothing -->"},
        std::pair<const char*, std::string>{"Unclosed", "<r><a></r>"},
        std::pair<const char*, std::string>{"TwoRoots", "<r/><r/>"},
        std::pair<const char*, std::string>{"UnboundPrefix", "<p:r/>"},
        std::pair<const char*, std::string>{"UndefinedEntity", "<r v=\"&secret;\"/>"},
        std::pair<const char*, std::string>{"EmptyDocumentType", "<!DOCTYPE r><r/>"},
        std::pair<const char*, std::string>{
            "EntityExpansion",
            "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r v=\"&c;\">&c;</r>"},
        std::pair<const char*, std::string>{
            "ExternalEntity", "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
        std::pair<const char*, std::string>{"ExternalSubset",
                                            "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>"},
        std::pair<const char*, std::string>{
            "BytesOutsideTheDeclaredEncoding",
            "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x81</r>"},
        std::pair<const char*, std::string>{"LoneUtf16Surrogate",
                                            std::string("\xFF\xFE<\0r\0>\0\0\xD8<\0/\0r\0>\0", 18)},
        // Far deeper than the parser's own limit.
        std::pair<const char*, std::string>{"TooDeep", Repeated("<a>", 5000)}),
    [](const auto& test_case) { return std::string(test_case.param.first); });

TEST_F(PosixXmlTest, RefusesADocumentTypeWithItsOwnMessage) {
  try {
    Parse("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>");
    FAIL();
  } catch (const XmlFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("document type"), std::string::npos);
  }
}

struct CapCase {
  const char* name;
  std::size_t characters;
  std::string filler;
  bool utf16;
  bool accepted;
  friend void PrintTo(const CapCase& c, std::ostream* os) { *os << c.name; }
};

class PosixXmlCapTest : public PosixXmlTest, public ::testing::WithParamInterface<CapCase> {};

// The cap counts characters of the decoded document, not bytes.
TEST_P(PosixXmlCapTest, CountsDecodedCharacters) {
  std::string document = DocumentOfLength(GetParam().characters, GetParam().filler);
  if (GetParam().utf16) document = Utf16(document, false);
  if (GetParam().accepted) {
    EXPECT_EQ(Parse(document).local_name, "r");
  } else {
    EXPECT_THROW(Parse(document), XmlFailure);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PosixXmlCapTest,
    ::testing::Values(CapCase{"AsciiAtTheCap", 65536, "x", false, true},
                      CapCase{"AsciiOverTheCap", 65537, "x", false, false},
                      CapCase{"TwoByteCharactersAtTheCap", 65536, "\xC3\xA9", false, true},
                      CapCase{"TwoByteCharactersOverTheCap", 65537, "\xC3\xA9", false, false},
                      CapCase{"Utf16AtTheCap", 65536, "x", true, true},
                      CapCase{"Utf16OverTheCap", 65537, "x", true, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PosixXmlTest, HonoursASmallerCap) {
  XmlReaderSettings settings;
  settings.max_characters = 100;
  EXPECT_NO_THROW(Parse(DocumentOfLength(100, "x"), settings));
  EXPECT_THROW(Parse(DocumentOfLength(101, "x"), settings), XmlFailure);
}

}  // namespace
}  // namespace orvel
