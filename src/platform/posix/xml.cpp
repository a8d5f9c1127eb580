// Placeholder until this stand-in facility lands.
#include "platform/failure.h"
#include "platform/posix/facilities.h"

namespace orvel::posix {
namespace {

class UnavailableXmlParser final : public XmlParser {
 public:
  XmlElement ParseDocument(std::span<const std::uint8_t>, const XmlReaderSettings&) override {
    throw NotSupportedFailure("This stand-in facility is not built yet.");
  }
};

}  // namespace

std::unique_ptr<XmlParser> CreateXmlParser() { return std::make_unique<UnavailableXmlParser>(); }

}  // namespace orvel::posix
