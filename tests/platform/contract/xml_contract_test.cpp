// The XML parser: a namespace-aware tree of the whole document, its encoding taken from the
// byte-order mark or the declaration, every byte judged, and each refusal an XmlFailure.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "contract/implementation.h"
#include "platform/failure.h"

namespace orvel::contract {
namespace {

using namespace std::string_view_literals;

using Bytes = std::string;

// UTF-16 in the byte order asked for, from UTF-16 code units; lone surrogates pass as given.
Bytes Utf16(std::u16string_view units, bool big_endian = false, bool mark = true) {
  // The mark is the character U+FEFF in the chosen byte order. Without it, a parser has just the
  // bytes of the text to go by.
  Bytes encoded = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (const char16_t unit : units) {
    // The unit is split by value, so the result does not depend on the byte order of the machine:
    // U+0041 gives high 0x00 and low 0x41, written as 41 00 in little-endian order and as 00 41 in
    // big-endian order.
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    // The braces build a string of these two bytes. With parentheses, the first would be taken as
    // a repeat count.
    encoded += big_endian ? Bytes{high, low} : Bytes{low, high};
  }
  return encoded;
}

// ASCII text in the text type asked for.
template <typename Text>
Text Ascii(std::string_view ascii) {
  // Widens each char to one unit of the target type, which is right for ASCII alone: a multi-byte
  // UTF-8 character would come out as several wrong units.
  return Text(ascii.begin(), ascii.end());
}

// A document of exactly `characters` characters whose text repeats one character.
template <typename Text>
Text DocumentOfLength(std::size_t characters, const Text& filler) {
  // The two tags take 7 characters, so a length of 100 gets 93 fillers. The loop counts characters
  // and not units: a filler may be two bytes or a surrogate pair and still counts as one. A length
  // below 7 still gives the two tags, thus 7 characters.
  const Text open = Ascii<Text>("<r>"), close = Ascii<Text>("</r>");
  Text text = open;
  for (std::size_t i = open.size() + close.size(); i < characters; ++i) text += filler;
  return text + close;
}

Bytes Repeated(const Bytes& text, std::size_t times) {
  Bytes repeated;
  for (std::size_t i = 0; i < times; ++i) repeated += text;
  return repeated;
}

// A whole manifest-like document; the tails below follow it.
constexpr std::string_view kDocument = "<r><p Uri='https://updates.orvel.test/p.msix'/></r>\n";
// A tail that would pass for a second package and break every rule of XML, were it read.
constexpr std::string_view kTail = "<<< never judged <p Uri='https://evil.test/x.msix'/> &&&";

// What stands in `between` decides the case: the document before it is well formed, and the tail
// after it is not.
Bytes WithTail(std::string_view between) {
  return Bytes(kDocument) + Bytes(between) + Bytes(kTail);
}

XmlElement ParseWith(Platform& platform, const Bytes& bytes, const XmlReaderSettings& settings) {
  // The view borrows the string's bytes, so they must outlive the call. The size comes from the
  // string and not from a terminator, so NUL bytes inside a document reach the parser.
  const std::span<const std::uint8_t> view(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                           bytes.size());
  return platform.xml().ParseDocument(view, settings);
}

class XmlContract : public ::testing::TestWithParam<Implementation> {
 protected:
  XmlElement Parse(const Bytes& bytes, const XmlReaderSettings& settings = {}) {
    return ParseWith(*platform_, bytes, settings);
  }

 private:
  // Created anew for each test, since googletest builds a fixture object per test. GetParam() may
  // already be called here because the parameter is set before the fixture is constructed.
  std::unique_ptr<Platform> platform_ = GetParam().create();
};

TEST_P(XmlContract, GivesANamespaceAwareTreeOfElements) {
  ORVEL_SKIP_WHERE_NOT_HELD(GetParam());
  // One document holds the cases that are easy to confuse: a prefixed root with a default
  // namespace beside it, a prefix bound on the element that uses it, and text, a comment, a
  // processing instruction and CDATA between the elements.
  const XmlElement root = Parse(
      "<?xml version='1.0' encoding='utf-8'?>\n"
      "<!-- before the root --><a:Root xmlns:a=\"urn:a\" xmlns='urn:default' "
      "Plain=\"1 &amp; &lt;2&gt; &#x41;\" a:Prefixed='p'>\n"
      "  text <!-- comment --> <?pi x?>\n"
      "  <First Attr='x &amp; y'/><b:Second xmlns:b=\"urn:b\"><Inner/></b:Second>"
      "<![CDATA[<x/>]]><a:Third><Inner/></a:Third>\n"
      "</a:Root>");
  EXPECT_EQ(root.namespace_uri, "urn:a");
  EXPECT_EQ(root.local_name, "Root");
  // The root's tag carries four name-value pairs; the two xmlns ones are declarations, which
  // leaves Plain and a:Prefixed.
  ASSERT_EQ(root.attributes.size(), 2u) << "namespace declarations are no attributes";
  // A default namespace does not apply to attributes, so Plain has none, although the unprefixed
  // element First below is in urn:default.
  EXPECT_EQ(root.attributes[0].namespace_uri, "");
  EXPECT_EQ(root.attributes[0].local_name, "Plain");
  // The predefined entities and the character reference arrive decoded: &#x41; is hexadecimal 41,
  // the letter A.
  EXPECT_EQ(root.attributes[0].value, "1 & <2> A");
  EXPECT_EQ(root.attributes[1].namespace_uri, "urn:a");
  EXPECT_EQ(root.attributes[1].local_name, "Prefixed");
  EXPECT_EQ(root.attributes[1].value, "p");
  // Just elements become children. The <x/> inside the CDATA section is character data, so it must
  // not appear as a fourth child.
  ASSERT_EQ(root.children.size(), 3u);
  EXPECT_EQ(root.children[0].namespace_uri, "urn:default");
  EXPECT_EQ(root.children[0].local_name, "First");
  EXPECT_EQ(root.children[0].attributes.at(0).value, "x & y");
  EXPECT_EQ(root.children[1].namespace_uri, "urn:b");
  EXPECT_EQ(root.children[1].local_name, "Second");
  ASSERT_EQ(root.children[1].children.size(), 1u);
  // Inner has no prefix and takes the default namespace declared on the root, not the urn:b of its
  // parent.
  EXPECT_EQ(root.children[1].children[0].namespace_uri, "urn:default");
  EXPECT_EQ(root.children[2].namespace_uri, "urn:a");
  EXPECT_EQ(root.children[2].local_name, "Third");
  ASSERT_EQ(root.children[2].children.size(), 1u);
  EXPECT_EQ(root.children[2].children[0].local_name, "Inner");
  EXPECT_EQ(root.children[2].children[0].namespace_uri, "urn:default");
}

TEST_P(XmlContract, RefusesADocumentTypeWithItsOwnMessage) {
  ORVEL_SKIP_WHERE_NOT_HELD(GetParam());
  // A plain EXPECT_THROW would check the type but not the text, and the text is what tells this
  // refusal from that of any other malformed document.
  try {
    Parse("<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>");
    FAIL() << "accepted";
  } catch (const XmlFailure& failure) {
    EXPECT_NE(std::string(failure.what()).find("document type"), std::string::npos)
        << failure.what();
  }
}

TEST_P(XmlContract, HonoursASmallerCap) {
  ORVEL_SKIP_WHERE_NOT_HELD(GetParam());
  XmlReaderSettings settings;
  // The cap is inclusive: 7 characters of tags and 93 of text make exactly 100 and pass, and one
  // more is refused. Both documents are far below the default cap, so the smaller setting must be
  // what refuses the second.
  settings.max_characters = 100;
  EXPECT_NO_THROW(Parse(DocumentOfLength<Bytes>(100, "x"), settings));
  EXPECT_THROW(Parse(DocumentOfLength<Bytes>(101, "x"), settings), XmlFailure);
}

INSTANTIATE_TEST_SUITE_P(, XmlContract, ::testing::ValuesIn(ImplementationsOf(Facility::kXml)),
                         ImplementationName());

// A table of documents crossed with the implementations, each test named "<Implementation>_<Row>".
template <typename Row>
class XmlTableContract : public ::testing::TestWithParam<std::tuple<Implementation, Row>> {
 protected:
  // The base class depends on the template parameter, so its GetParam is found only through
  // `this->`.
  const Row& row() const { return std::get<1>(this->GetParam()); }
  const Implementation& implementation() const { return std::get<0>(this->GetParam()); }
  // Parses with default settings, so the tables built on this fixture exercise the default cap.
  XmlElement Parse(const Bytes& bytes) { return ParseWith(*platform_, bytes, {}); }

 private:
  std::unique_ptr<Platform> platform_ = implementation().create();
};

struct EncodedRow {
  const char* name;
  Bytes document;
  const char* value;  // of the root's first attribute, in UTF-8
  // googletest calls this to print a parameter. The name stands in for the document, which may
  // hold NUL or invalid bytes.
  friend void PrintTo(const EncodedRow& row, std::ostream* os) { *os << row.name; }
};

class XmlEncodingContract : public XmlTableContract<EncodedRow> {};

TEST_P(XmlEncodingContract, TakesTheEncodingFromTheMarkOrTheDeclaration) {
  ORVEL_SKIP_WHERE_NOT_HELD(implementation());
  // at() throws when the root has no attribute, so a lost attribute fails the test instead of
  // reading past the end.
  EXPECT_EQ(Parse(row().document).attributes.at(0).value, row().value);
}

// Expected values are UTF-8 whatever the input encoding: the Latin-1 byte E9 must come back as C3
// A9, and the UTF-16 pair D83D DE00 as the four bytes of U+1F600. Utf16BeyondAscii and
// Utf16SurrogatePair have no declaration, so there the mark alone must settle the encoding.
// Utf8FourBytes also places U+10FFFD in a comment after the root, a high code point that must not
// be refused.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlEncodingContract,
    ::testing::Combine(
        ::testing::ValuesIn(ImplementationsOf(Facility::kXml)),
        ::testing::Values(
            EncodedRow{"Utf16LittleEndianDeclared",
                       Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r v=\"x\"/>"), "x"},
            EncodedRow{"Utf16BigEndianDeclared",
                       Utf16(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r v=\"x\"/>", true),
                       "x"},
            EncodedRow{"Utf16BeyondAscii", Utf16(u"<R V='\u00e9\u4e2d'/>"), "\u00e9\u4e2d"},
            EncodedRow{"Utf16SurrogatePair", Utf16(u"<R V='\U0001F600'/>"), "\U0001F600"},
            EncodedRow{"Utf8Mark", "\xEF\xBB\xBF<R V='\xC3\xA9'/>", "\u00e9"},
            EncodedRow{"Utf8FourBytes", "<R V='\xF0\x9F\x98\x80'/>\n<!-- \xF4\x8F\xBF\xBD -->",
                       "\U0001F600"},
            EncodedRow{"Latin1Declared",
                       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"caf\xE9\"/>",
                       "caf\u00e9"})),
    ImplementationAndRowName());

struct RefusedRow {
  const char* name;
  Bytes document;
  friend void PrintTo(const RefusedRow& row, std::ostream* os) { *os << row.name; }
};

class XmlRefusalContract : public XmlTableContract<RefusedRow> {};

// The failure is the only report: nothing goes to standard error.
TEST_P(XmlRefusalContract, IsAnXmlFailure) {
  ORVEL_SKIP_WHERE_NOT_HELD(implementation());
  ::testing::internal::CaptureStderr();
  try {
    Parse(row().document);
    // ADD_FAILURE lets the test go on, where FAIL would return at once and leave standard error
    // captured for the tests that follow.
    ADD_FAILURE() << "accepted";
  } catch (const XmlFailure& failure) {
    EXPECT_FALSE(std::string(failure.what()).empty());
  }
  // This call also ends the capture and restores standard error, so it has to be reached after
  // either outcome.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// EntityExpansion grows by steps: a is 10 characters, b is 80 and c is 640, used once in an
// attribute and once in text. The UTF-16 rows with a NUL need the sv suffix, since a plain literal
// would be cut at its first NUL and leave a valid document. Utf16OddTrailingByte adds a single
// byte, so the last code unit is half there. The rows named AfterTheRoot put the bad bytes in a
// trailing comment, where a parser that stops at the root's end tag would miss them.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlRefusalContract,
    ::testing::Combine(
        ::testing::ValuesIn(ImplementationsOf(Facility::kXml)),
        ::testing::Values(
            RefusedRow{"Empty", ""}, RefusedRow{"OnlyADeclaration", "<?xml version=\"1.0\"?>"},
            RefusedRow{"OnlyAComment", "<!-- nothing -->"}, RefusedRow{"Unclosed", "<r><a></r>"},
            RefusedRow{"TwoRoots", "<r/><r/>"}, RefusedRow{"UnboundPrefix", "<p:r/>"},
            RefusedRow{"RepeatedAttribute", "<a x='1' x='2'/>"},
            RefusedRow{"UndefinedEntity", "<r v=\"&secret;\"/>"},
            RefusedRow{"EmptyDocumentType", "<!DOCTYPE r><r/>"},
            RefusedRow{"InternalEntity", "<!DOCTYPE a [<!ENTITY e 'x'>]><a>&e;</a>"},
            RefusedRow{"EntityExpansion",
                       "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
                       "\"&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                       "\"&b;&b;&b;&b;&b;&b;&b;&b;\">]><r v=\"&c;\">&c;</r>"},
            RefusedRow{"ExternalEntity",
                       "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r>&x;</r>"},
            RefusedRow{"ExternalSubset", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/r.dtd\"><r/>"},
            RefusedRow{"ExternalSubsetOnDisk",
                       "<!DOCTYPE a SYSTEM 'file:///c:/windows/win.ini'><a/>"},
            RefusedRow{"BytesOutsideTheDeclaredEncoding",
                       "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r>\x81</r>"},
            // Far deeper than the parser's own limit.
            RefusedRow{"TooDeep", Repeated("<a>", 5000)},
            // U+0000 is never an XML character, wherever it stands, and whatever follows it.
            RefusedRow{"Utf8NulInsideTheRoot", Bytes("<r v='\0'/>", 11)},
            RefusedRow{"Utf8NulThenTail", WithTail(Bytes(1, '\0'))},
            RefusedRow{"Utf8NulAtTheEnd", Bytes(kDocument) + Bytes(1, '\0')},
            RefusedRow{"Utf16NulThenText",
                       Utf16(u"<r><p Uri='https://updates.orvel.test/p.msix'/></r>\n"
                             u"\0<<< never judged &&&"sv)},
            RefusedRow{"Utf16BigEndianNulThenText", Utf16(u"<r/>\n\0<<< never judged &&&"sv, true)},
            // A broken code unit is an encoding error, also after the root element.
            RefusedRow{"Utf16OddTrailingByte", Utf16(u"<r/>\n") + "<"},
            RefusedRow{"Utf16EndingInALoneHighSurrogate", Utf16(u"<r/>\n\xD800")},
            RefusedRow{"Utf16LoneHighSurrogateInside", Utf16(u"<r>\xD800</r>")},
            RefusedRow{"Utf16LoneLowSurrogateInside", Utf16(u"<r/>\n<!-- \xDC00 -->")},
            RefusedRow{"Utf16WithoutMarkNulThenText",
                       Utf16(u"<r/>\n\0<<< never judged &&&"sv, false, false)},
            RefusedRow{"Utf8InvalidByteAfterTheRoot", "<r/>\n<!-- \xFF -->"},
            RefusedRow{"Utf8TruncatedSequenceAfterTheRoot", "<r/>\n<!-- \xC3 -->"},
            RefusedRow{"Utf8SurrogateAfterTheRoot", "<r/>\n<!-- \xED\xA0\x80 -->"},
            RefusedRow{"Utf8OverlongAfterTheRoot", "<r/>\n<!-- \xC0\xAF -->"},
            RefusedRow{"Utf8PastUnicodeAfterTheRoot", "<r/>\n<!-- \xF4\x90\x80\x80 -->"})),
    ImplementationAndRowName());

struct CapRow {
  const char* name;
  Bytes document;
  // True expects a parsed tree, false an XmlFailure.
  bool accepted;
  friend void PrintTo(const CapRow& row, std::ostream* os) { *os << row.name; }
};

class XmlCapContract : public XmlTableContract<CapRow> {};

// The cap counts characters of the decoded document, not bytes.
TEST_P(XmlCapContract, CountsDecodedCharacters) {
  ORVEL_SKIP_WHERE_NOT_HELD(implementation());
  if (row().accepted) {
    // Reading the root's name shows that a tree came back; a refusal throws out of Parse and fails
    // the test.
    EXPECT_EQ(Parse(row().document).local_name, "r");
  } else {
    EXPECT_THROW(Parse(row().document), XmlFailure);
  }
}

// The pairs sit on either side of 65536, the default cap. At the cap, the two-byte row has 65529
// fillers and so 131065 bytes, and the surrogate row has as many UTF-16 units; counting bytes or
// units would refuse both. The UTF-16 rows at the cap also begin with a mark, which therefore must
// not count as a character.
INSTANTIATE_TEST_SUITE_P(
    Lengths, XmlCapContract,
    ::testing::Combine(
        ::testing::ValuesIn(ImplementationsOf(Facility::kXml)),
        ::testing::Values(
            CapRow{"AsciiAtTheCap", DocumentOfLength<Bytes>(65536, "x"), true},
            CapRow{"AsciiOverTheCap", DocumentOfLength<Bytes>(65537, "x"), false},
            CapRow{"TwoByteCharactersAtTheCap", DocumentOfLength<Bytes>(65536, "\xC3\xA9"), true},
            CapRow{"TwoByteCharactersOverTheCap", DocumentOfLength<Bytes>(65537, "\xC3\xA9"),
                   false},
            CapRow{"Utf16AtTheCap", Utf16(DocumentOfLength<std::u16string>(65536, u"x")), true},
            CapRow{"Utf16OverTheCap", Utf16(DocumentOfLength<std::u16string>(65537, u"x")), false},
            CapRow{"Utf16PairsAtTheCap",
                   Utf16(DocumentOfLength<std::u16string>(65536, u"\U0001F600")), true},
            CapRow{"Utf16PairsOverTheCap",
                   Utf16(DocumentOfLength<std::u16string>(65537, u"\U0001F600")), false})),
    ImplementationAndRowName());

}  // namespace
}  // namespace orvel::contract
