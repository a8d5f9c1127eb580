// The XML parser over libxml2: no network, no entity loading or substitution, no document type.
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/text.h"
#include "platform/xml_characters.h"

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

struct HandlerCloser {
  void operator()(xmlCharEncodingHandler* handler) const { xmlCharEncCloseFunc(handler); }
};

// The whole document in UTF-8, decoded from the other encoding that the parser settled on. Every
// byte is converted, also those after the point where the parser saw the document end; a byte
// sequence that does not convert, or a partial one at the end, is an encoding error.
std::vector<std::uint8_t> DecodeWholeDocument(std::span<const std::uint8_t> bytes,
                                              const xmlCharEncodingHandler& encoder) {
  constexpr char kUnreadable[] = "The XML document holds bytes that are not valid in its encoding.";
  // A fresh handler of the same encoding, so the parser's conversion state is not touched.
  const std::unique_ptr<xmlCharEncodingHandler, HandlerCloser> handler(
      xmlFindCharEncodingHandler(encoder.name));
  const std::unique_ptr<xmlBuffer, BufferDeleter> in(
      xmlBufferCreateStatic(const_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  const std::unique_ptr<xmlBuffer, BufferDeleter> out(xmlBufferCreate());
  if (!handler || !in || !out) throw XmlFailure("The XML document's encoding could not be read.");
  std::vector<std::uint8_t> decoded;
  // Each round converts what fits into the output and drops it from the input.
  while (xmlBufferLength(in.get()) > 0) {
    const int before = xmlBufferLength(in.get());
    if (xmlCharEncInFunc(handler.get(), out.get(), in.get()) < 0 ||
        xmlBufferLength(in.get()) == before) {
      throw XmlFailure(kUnreadable);
    }
    const xmlChar* chunk = xmlBufferContent(out.get());
    decoded.insert(decoded.end(), chunk, chunk + xmlBufferLength(out.get()));
    xmlBufferEmpty(out.get());
  }
  return decoded;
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
    // libxml2 takes U+0000 for the end of its input, and leaves a partial code unit at the end
    // unread: the whole input is judged here, and counted against the cap.
    xmlCharEncodingHandler* encoder = context->input != nullptr && context->input->buf != nullptr
                                          ? context->input->buf->encoder
                                          : nullptr;
    const std::size_t characters =
        encoder == nullptr ? CountXmlCharactersOfUtf8(bytes)
                           : CountXmlCharactersOfUtf8(DecodeWholeDocument(bytes, *encoder));
    if (characters > settings.max_characters) {
      throw XmlFailure("The XML document holds more than " +
                       std::to_string(settings.max_characters) + " characters.");
    }
    return ConvertElement(document.get(), root);
  }
};

}  // namespace
}  // namespace orvel::posix

namespace orvel::backend {

std::unique_ptr<XmlParser> CreateXmlParser() { return std::make_unique<posix::LibXmlParser>(); }

}  // namespace orvel::backend
