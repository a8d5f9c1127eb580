// The XmlLite parser: a namespace-aware tree, and the refusals of the reader's settings.
#include <gtest/gtest.h>

#include "platform/failure.h"
#include "platform/platform.h"

namespace orvel {
namespace {

// Copies the characters one for one, so an escape such as \xC3\xA9 in a literal reaches the parser
// as those raw bytes and the test decides the encoding.
std::vector<std::uint8_t> Bytes(const std::string& text) {
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

XmlElement Parse(const std::vector<std::uint8_t>& bytes) {
  return CreateSystemPlatform()->xml().ParseDocument(bytes, XmlReaderSettings{});
}

TEST(WindowsXmlTest, BuildsANamespaceAwareTree) {
  // The comment, the text and the processing instruction add no children, so the root ends up with
  // just Child and a:Child.
  const XmlElement root = Parse(Bytes(
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<!-- a comment --><a:Root xmlns:a='urn:a' xmlns='urn:default' Plain='1' a:Prefixed='2'>"
      "text<Child Name='x &amp; y'/><?pi data?><a:Child><Inner/></a:Child></a:Root>"));
  EXPECT_EQ(root.namespace_uri, "urn:a");
  EXPECT_EQ(root.local_name, "Root");
  ASSERT_EQ(root.attributes.size(), 2u) << "namespace declarations are no attributes";
  EXPECT_EQ(root.attributes[0].namespace_uri, "");
  EXPECT_EQ(root.attributes[0].local_name, "Plain");
  EXPECT_EQ(root.attributes[0].value, "1");
  EXPECT_EQ(root.attributes[1].namespace_uri, "urn:a");
  EXPECT_EQ(root.attributes[1].local_name, "Prefixed");
  ASSERT_EQ(root.children.size(), 2u);
  // Child has no prefix and takes the default namespace. The attribute Plain has none either, yet
  // its namespace stays empty, because a default declaration does not reach attributes.
  EXPECT_EQ(root.children[0].namespace_uri, "urn:default");
  EXPECT_EQ(root.children[0].attributes.at(0).value, "x & y");
  EXPECT_EQ(root.children[1].namespace_uri, "urn:a");
  ASSERT_EQ(root.children[1].children.size(), 1u);
  EXPECT_EQ(root.children[1].children[0].local_name, "Inner");
  EXPECT_EQ(root.children[1].children[0].namespace_uri, "urn:default");
}

TEST(WindowsXmlTest, TakesTheEncodingFromTheByteOrderMark) {
  const std::u16string text = u"\uFEFF<R V='\u00e9\u4e2d'/>";
  std::vector<std::uint8_t> bytes;
  // Low byte first makes this UTF-16 little-endian: U+FEFF becomes FF FE and U+4E2D becomes 2D 4E.
  // No XML declaration names the encoding.
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  EXPECT_EQ(Parse(bytes).attributes.at(0).value, "\u00e9\u4e2d");
  EXPECT_EQ(Parse(Bytes("\xEF\xBB\xBF<R V='\xC3\xA9'/>")).attributes.at(0).value, "\u00e9");
}

TEST(WindowsXmlTest, RefusesWhatTheSettingsForbid) {
  const std::vector<std::string> refused{
      "",
      "<!-- only a comment -->",
      "<?xml version='1.0'?>",
      "<a><b></a>",
      "<a/><b/>",
      "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>",
      "<!DOCTYPE a SYSTEM 'file:///c:/windows/win.ini'><a/>",
      "<a x='1' x='2'/>",
  };
  // Streaming the text names the refused document that got through.
  for (const auto& text : refused) EXPECT_THROW(Parse(Bytes(text)), XmlFailure) << text;
}

TEST(WindowsXmlTest, CapsTheDocumentAtItsCharacters) {
  const auto document = [](std::size_t characters, const std::string& filler) {
    std::string text = "<a>";
    // The two tags take 7 characters, so a total of 65536 needs 65529 fillers. The count is
    // unsigned: a total below 7 would wrap to a huge loop.
    for (std::size_t i = 0; i < characters - 7; ++i) text += filler;
    return Bytes(text + "</a>");
  };
  EXPECT_NO_THROW(Parse(document(65536, "x")));
  EXPECT_THROW(Parse(document(65537, "x")), XmlFailure);
  // Characters, not bytes: two-byte characters up to the cap pass.
  EXPECT_NO_THROW(Parse(document(65536, "\xC3\xA9")));
}

}  // namespace
}  // namespace orvel
