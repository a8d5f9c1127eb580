// The XML parser: XmlLite, loaded from xmllite.dll when first used (mingw-w64 has no import
// library for it), over a memory stream of the document's bytes.
#include <vector>

#include "platform/failure.h"
#include "platform/system_facilities.h"
#include "platform/text.h"
#include "platform/windows/com_pointer.h"
#include "platform/windows/system_function.h"
#include "platform/windows/wide_text.h"
#include "platform/xml_characters.h"

namespace orvel::windows {
namespace {

using CreateXmlReaderFunction = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);

constexpr std::wstring_view kXmlnsNamespace = L"http://www.w3.org/2000/xmlns/";
constexpr HRESULT kDocumentTypeProhibited = static_cast<HRESULT>(0xC00CEE4F);  // WC_E_DTDPROHIBITED

CreateXmlReaderFunction BindCreateXmlReader() {
  static const auto bound =
      RequireSystemFunction<CreateXmlReaderFunction>(L"xmllite.dll", "CreateXmlReader");
  return bound;
}

std::string HexCode(HRESULT result) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 28; shift >= 0; shift -= 4) {
    text.push_back(kDigits[(static_cast<unsigned long>(result) >> shift) & 0xF]);
  }
  return text;
}

class DocumentReader {
 public:
  explicit DocumentReader(IXmlReader* reader) : reader_(reader) {}

  XmlElement ReadRoot() {
    std::vector<XmlElement> open;
    std::vector<XmlElement> roots;
    XmlNodeType type = XmlNodeType_None;
    HRESULT result;
    while ((result = reader_->Read(&type)) == S_OK) {
      if (type == XmlNodeType_Element) {
        const bool empty = reader_->IsEmptyElement() != FALSE;
        XmlElement element = ReadElement();
        if (empty) {
          Close(std::move(element), open, roots);
        } else {
          open.push_back(std::move(element));
        }
      } else if (type == XmlNodeType_EndElement) {
        XmlElement element = std::move(open.back());
        open.pop_back();
        Close(std::move(element), open, roots);
      } else if (type == XmlNodeType_XmlDeclaration) {
        ReadDeclaredEncoding();
      }
    }
    if (FAILED(result)) Fail(result);
    if (roots.empty()) throw XmlFailure("The XML document has no root element.");
    return std::move(roots.front());
  }

  // True when the document is in UTF-8: its declaration names no other encoding.
  bool DeclaresUtf8() const {
    return declared_encoding_.empty() || EqualsIgnoringAsciiCase(declared_encoding_, "UTF-8");
  }

 private:
  static void Close(XmlElement element, std::vector<XmlElement>& open,
                    std::vector<XmlElement>& roots) {
    (open.empty() ? roots : open.back().children).push_back(std::move(element));
  }

  void ReadDeclaredEncoding() {
    if (reader_->MoveToAttributeByName(L"encoding", nullptr) == S_OK) {
      declared_encoding_ = Text(&IXmlReader::GetValue);
    }
    reader_->MoveToElement();
  }

  [[noreturn]] void Fail(HRESULT result) {
    if (result == kDocumentTypeProhibited) {
      throw XmlFailure("The XML document holds a document type declaration, which is not allowed.");
    }
    UINT line = 0;
    UINT position = 0;
    reader_->GetLineNumber(&line);
    reader_->GetLinePosition(&position);
    throw XmlFailure("The XML reader refused the document (error " + HexCode(result) + ", line " +
                     std::to_string(line) + ", position " + std::to_string(position) + ").");
  }

  std::string Text(HRESULT (STDMETHODCALLTYPE IXmlReader::*get)(LPCWSTR*, UINT*)) {
    LPCWSTR text = nullptr;
    UINT length = 0;
    const HRESULT result = (reader_->*get)(&text, &length);
    if (FAILED(result)) Fail(result);
    return ToUtf8(std::wstring_view(text, length));
  }

  XmlElement ReadElement() {
    XmlElement element;
    element.namespace_uri = Text(&IXmlReader::GetNamespaceUri);
    element.local_name = Text(&IXmlReader::GetLocalName);
    for (HRESULT result = reader_->MoveToFirstAttribute(); result == S_OK;
         result = reader_->MoveToNextAttribute()) {
      XmlAttribute attribute;
      attribute.namespace_uri = Text(&IXmlReader::GetNamespaceUri);
      // Namespace declarations are not attributes of the element.
      if (ToWide(attribute.namespace_uri) == kXmlnsNamespace) continue;
      attribute.local_name = Text(&IXmlReader::GetLocalName);
      attribute.value = Text(&IXmlReader::GetValue);
      // Windows' reader refuses an attribute written twice itself; Wine's does not.
      for (const auto& earlier : element.attributes) {
        if (earlier.namespace_uri == attribute.namespace_uri &&
            earlier.local_name == attribute.local_name) {
          throw XmlFailure("The XML element " + element.local_name + " has the attribute " +
                           attribute.local_name + " twice.");
        }
      }
      element.attributes.push_back(std::move(attribute));
    }
    reader_->MoveToElement();
    return element;
  }

  IXmlReader* reader_;
  std::string declared_encoding_;
};

enum class Encoding { kBytes, kUtf16LittleEndian, kUtf16BigEndian };

// UTF-16 when a byte-order mark or the first character says so; otherwise a byte encoding
// (UTF-8, or a single-byte encoding that a declaration names).
Encoding DetectEncoding(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 2) return Encoding::kBytes;
  if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == '<' && bytes[1] == 0)) {
    return Encoding::kUtf16LittleEndian;
  }
  if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0 && bytes[1] == '<')) {
    return Encoding::kUtf16BigEndian;
  }
  return Encoding::kBytes;
}

// The characters of the whole document, U+0000 and broken UTF-16 refused wherever they stand:
// XmlLite has no cap of its own, and Wine's takes U+0000 for the end of the document.
std::size_t CountCharacters(std::span<const std::uint8_t> bytes, Encoding encoding) {
  if (encoding == Encoding::kBytes) return CountXmlCharactersOfByteEncoding(bytes);
  return CountXmlCharactersOfUtf16(bytes, encoding == Encoding::kUtf16BigEndian);
}

// The bytes with one line feed after them, in their encoding. White space after the document
// changes nothing in it, and Wine's reader aborts the process on a document that ends right
// after its declaration.
std::vector<std::uint8_t> WithTrailingLineFeed(std::span<const std::uint8_t> bytes,
                                               Encoding encoding) {
  std::vector<std::uint8_t> padded(bytes.begin(), bytes.end());
  switch (encoding) {
    case Encoding::kUtf16LittleEndian:
      padded.insert(padded.end(), {'\n', 0});
      break;
    case Encoding::kUtf16BigEndian:
      padded.insert(padded.end(), {0, '\n'});
      break;
    case Encoding::kBytes:
      padded.push_back('\n');
      break;
  }
  return padded;
}

void Require(HRESULT result, const char* what) {
  if (FAILED(result)) {
    throw XmlFailure(std::string("The XML reader could not be set up (") + what + ", error " +
                     HexCode(result) + ").");
  }
}

class XmlLiteParser final : public XmlParser {
 public:
  XmlElement ParseDocument(std::span<const std::uint8_t> bytes,
                           const XmlReaderSettings& settings) override {
    ComPointer<IXmlReader> reader;
    Require(BindCreateXmlReader()(__uuidof(IXmlReader), reinterpret_cast<void**>(reader.put()),
                                  nullptr),
            "CreateXmlReader");
    Require(reader->SetProperty(XmlReaderProperty_DtdProcessing, settings.prohibit_document_type
                                                                     ? DtdProcessing_Prohibit
                                                                     : DtdProcessing_Parse),
            "DtdProcessing");
    // No resolver: nothing outside the bytes is ever read.
    Require(reader->SetProperty(XmlReaderProperty_XmlResolver, 0), "XmlResolver");
    const Encoding encoding = DetectEncoding(bytes);
    if (CountCharacters(bytes, encoding) > settings.max_characters) {
      throw XmlFailure("The XML document holds more than " +
                       std::to_string(settings.max_characters) + " characters.");
    }
    ComPointer<IStream> stream;
    const std::vector<std::uint8_t> padded = WithTrailingLineFeed(bytes, encoding);
    *stream.put() = SHCreateMemStream(padded.data(), static_cast<UINT>(padded.size()));
    if (stream.get() == nullptr) throw XmlFailure("The XML document could not be opened.");
    Require(reader->SetInput(stream.get()), "SetInput");
    DocumentReader document(reader.get());
    XmlElement root = document.ReadRoot();
    // Wine's reader lets bytes that are no UTF-8 pass after the root element.
    if (encoding == Encoding::kBytes && document.DeclaresUtf8()) CountXmlCharactersOfUtf8(bytes);
    return root;
  }
};

}  // namespace
}  // namespace orvel::windows

namespace orvel::backend {

std::unique_ptr<XmlParser> CreateXmlParser() { return std::make_unique<windows::XmlLiteParser>(); }

}  // namespace orvel::backend
