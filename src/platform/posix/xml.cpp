// The XML parser over libxml2: no network, no entity loading or substitution, no document type.
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/text.h"

namespace orvel::posix {
namespace {

struct ParserContextDeleter {
  void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
struct DocumentDeleter {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
struct TextDeleter {
  void operator()(xmlChar* text) const { xmlFree(text); }
};
struct BufferDeleter {
  void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, ParserContextDeleter>;

constexpr char kDocumentTypeRefused[] =
    "The XML document holds a document type declaration, which is not allowed.";

// Set on the context's private pointer while a document that refuses a DTD is read.
struct ParseState {
  bool document_type_seen = false;
};

// Called as soon as the declaration's name is read, before its internal subset is parsed.
void RefuseDocumentType(void* user_data, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* context = static_cast<xmlParserCtxt*>(user_data);
  static_cast<ParseState*>(context->_private)->document_type_seen = true;
  xmlStopParser(context);
}

std::string Text(const xmlChar* text) {
  return text == nullptr ? "" : std::string(reinterpret_cast<const char*>(text));
}

std::size_t CountUtf8CodePoints(const xmlChar* text, std::size_t size) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < size; ++i) count += (text[i] & 0xC0) != 0x80;
  return count;
}

struct HandlerCloser {
  void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};

// Characters of the document after decoding, counted in Unicode code points; a leading
// byte-order mark is not counted.
std::size_t CountCharacters(std::span<const std::uint8_t> bytes, xmlCharEncodingHandler* encoder) {
  const auto* raw = reinterpret_cast<const xmlChar*>(bytes.data());
  const bool utf8_mark = bytes.size() >= 3 && raw[0] == 0xEF && raw[1] == 0xBB && raw[2] == 0xBF;
  if (encoder == nullptr) return CountUtf8CodePoints(raw, bytes.size()) - (utf8_mark ? 1 : 0);

  // A fresh handler of the same encoding, so the parser's conversion state is not touched.
  const std::unique_ptr<xmlCharEncodingHandler, HandlerCloser> handler(
      xmlFindCharEncodingHandler(encoder->name));
  const std::unique_ptr<xmlBuffer, BufferDeleter> in(
      xmlBufferCreateStatic(const_cast<xmlChar*>(raw), bytes.size()));
  const std::unique_ptr<xmlBuffer, BufferDeleter> out(xmlBufferCreate());
  if (!handler || !in || !out) throw XmlFailure("The XML document's encoding could not be read.");
  std::size_t count = 0;
  bool first = true;
  // Each round converts what fits into the output and drops it from the input.
  while (xmlBufferLength(in.get()) > 0) {
    const int before = xmlBufferLength(in.get());
    if (xmlCharEncInFunc(handler.get(), out.get(), in.get()) < 0 ||
        xmlBufferLength(in.get()) == before) {
      throw XmlFailure("The XML document's encoding could not be read.");
    }
    const xmlChar* decoded = xmlBufferContent(out.get());
    const auto size = static_cast<std::size_t>(xmlBufferLength(out.get()));
    const bool mark =
        first && size >= 3 && decoded[0] == 0xEF && decoded[1] == 0xBB && decoded[2] == 0xBF;
    count += CountUtf8CodePoints(decoded, size) - (mark ? 1 : 0);
    xmlBufferEmpty(out.get());
    first = false;
  }
  return count;
}

XmlElement ConvertElement(xmlDoc* document, const xmlNode* node) {
  XmlElement element;
  element.namespace_uri = node->ns == nullptr ? "" : Text(node->ns->href);
  element.local_name = Text(node->name);
  for (const xmlAttr* attribute = node->properties; attribute != nullptr;
       attribute = attribute->next) {
    const std::unique_ptr<xmlChar, TextDeleter> value(
        xmlNodeListGetString(document, attribute->children, 1));
    element.attributes.push_back(
        XmlAttribute{attribute->ns == nullptr ? "" : Text(attribute->ns->href),
                     Text(attribute->name), Text(value.get())});
  }
  for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE)
      element.children.push_back(ConvertElement(document, child));
  }
  return element;
}

std::string ParserMessage(xmlParserCtxt* context) {
  const xmlError* error = xmlCtxtGetLastError(context);
  std::string message(error == nullptr ? ""
                                       : Text(reinterpret_cast<const xmlChar*>(error->message)));
  message = std::string(TrimWhiteSpace(message));
  if (message.empty()) message = "The XML document is not well-formed.";
  if (error != nullptr && error->line > 0) {
    message += " (line " + std::to_string(error->line) + ")";
  }
  return message;
}

void IgnoreMessage(void*, const char*, ...) {}

// The encoding layer writes some of its errors straight to standard error; while a document is
// read they go nowhere, since the parser's own failure carries them.
class QuietErrors {
 public:
  QuietErrors() : handler_(xmlGenericError), context_(xmlGenericErrorContext) {
    xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
  }
  ~QuietErrors() { xmlSetGenericErrorFunc(context_, handler_); }
  QuietErrors(const QuietErrors&) = delete;
  QuietErrors& operator=(const QuietErrors&) = delete;

 private:
  xmlGenericErrorFunc handler_;
  void* context_;
};

class LibXmlParser final : public XmlParser {
 public:
  XmlElement ParseDocument(std::span<const std::uint8_t> bytes,
                           const XmlReaderSettings& settings) override {
    if (settings.resolve_external_resources) {
      throw NotSupportedFailure("This XML parser never resolves external resources.");
    }
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
      throw XmlFailure("The XML document is too large.");
    }
    const QuietErrors quiet;
    const ParserContext context(xmlCreateMemoryParserCtxt(
        reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    if (!context) throw XmlFailure("The XML document is empty.");
    ParseState state;
    context->_private = &state;
    if (settings.prohibit_document_type) context->sax->internalSubset = RefuseDocumentType;
    // No XML_PARSE_NOENT, XML_PARSE_DTDLOAD or XML_PARSE_HUGE: entities stay unexpanded,
    // nothing is loaded, and the parser's own depth and size limits hold.
    xmlCtxtUseOptions(context.get(), XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlParseDocument(context.get());
    const std::unique_ptr<xmlDoc, DocumentDeleter> document(context->myDoc);
    context->myDoc = nullptr;

    if (state.document_type_seen) throw XmlFailure(kDocumentTypeRefused);
    if (!context->wellFormed || !context->nsWellFormed || !document)
      throw XmlFailure(ParserMessage(context.get()));
    const xmlNode* root = xmlDocGetRootElement(document.get());
    if (root == nullptr) throw XmlFailure("The XML document has no root element.");
    // Each character takes at least one byte, so only a longer input can break the cap.
    if (bytes.size() > settings.max_characters) {
      xmlCharEncodingHandler* encoder = context->input != nullptr && context->input->buf != nullptr
                                            ? context->input->buf->encoder
                                            : nullptr;
      if (CountCharacters(bytes, encoder) > settings.max_characters) {
        throw XmlFailure("The XML document holds more than " +
                         std::to_string(settings.max_characters) + " characters.");
      }
    }
    return ConvertElement(document.get(), root);
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<XmlParser> CreateXmlParser() { return std::make_unique<posix::LibXmlParser>(); }

}  // namespace orvel::backend
