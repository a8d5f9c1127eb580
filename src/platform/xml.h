// The XML parser: a namespace-aware element tree of a whole document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace orvel {

struct XmlAttribute {
  std::string namespace_uri;  // empty for an attribute written without a prefix
  std::string local_name;
  std::string value;
};

struct XmlElement {
  std::string namespace_uri;
  std::string local_name;
  std::vector<XmlAttribute> attributes;
  std::vector<XmlElement> children;  // child elements only, in document order
};

struct XmlReaderSettings {
  bool prohibit_document_type = true;
  bool resolve_external_resources = false;
  std::size_t max_characters = 65536;
};

class XmlParser {
 public:
  virtual ~XmlParser() = default;
  // Reads the whole document, taking the encoding from a byte-order mark or the declaration.
  // Any refusal (not well-formed, no root element, a document type declaration, too many
  // characters) is an XmlFailure with the parser's message.
  virtual XmlElement ParseDocument(std::span<const std::uint8_t> bytes,
                                   const XmlReaderSettings& settings) = 0;
};

}  // namespace orvel
