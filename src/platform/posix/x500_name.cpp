/*
 * Writes an OpenSSL name as Windows-style text, one entry at a time: a separator, the attribute's
 * name, an equals sign and the value. Attributes are matched by their dotted identifiers and not
 * by OpenSSL's own short names, which differ in places from those of Windows. DottedText serves
 * that lookup and is also open to other code that needs an identifier as text.
 */
#include "platform/posix/x500_name.h"

#include <openssl/asn1.h>
#include <openssl/crypto.h>
#include <openssl/objects.h>

#include <array>
#include <string_view>
#include <utility>

#include "platform/failure.h"

namespace orvel::posix {
namespace {

// The attribute short names that Windows knows; any other attribute is written "OID." and its
// dotted identifier.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> kShortNames = {{
    {"2.5.4.3", "CN"},
    {"2.5.4.4", "SN"},
    {"2.5.4.5", "SERIALNUMBER"},
    {"2.5.4.6", "C"},
    {"2.5.4.7", "L"},
    {"2.5.4.8", "S"},
    {"2.5.4.9", "STREET"},
    {"2.5.4.10", "O"},
    {"2.5.4.11", "OU"},
    {"2.5.4.12", "T"},
    {"2.5.4.13", "Description"},
    {"2.5.4.17", "PostalCode"},
    {"2.5.4.18", "POBox"},
    {"2.5.4.20", "Phone"},
    {"2.5.4.24", "X21Address"},
    {"2.5.4.42", "G"},
    {"2.5.4.43", "I"},
    {"2.5.4.46", "dnQualifier"},
    {"1.2.840.113549.1.9.1", "E"},
    {"0.9.2342.19200300.100.1.25", "DC"},
    {"0.9.2342.19200300.100.1.1", "UID"},
}};

std::string AttributeName(const ASN1_OBJECT* object) {
  const std::string text = DottedText(object);
  for (const auto& [oid, short_name] : kShortNames) {
    if (oid == text) return std::string(short_name);
  }
  return "OID." + text;
}

// Decides whether a value is converted to UTF-8 or written as hex; a type left out here, such as a
// bit string, goes to hex.
bool IsTextType(int type) {
  switch (type) {
    case V_ASN1_UTF8STRING:
    case V_ASN1_PRINTABLESTRING:
    case V_ASN1_IA5STRING:
    case V_ASN1_T61STRING:
    case V_ASN1_BMPSTRING:
    case V_ASN1_UNIVERSALSTRING:
    case V_ASN1_NUMERICSTRING:
    case V_ASN1_VISIBLESTRING:
      return true;
    default:
      return false;
  }
}

// Two digits for each byte, the high half first: the bytes 0x04 and 0xAB give "#04AB".
std::string Hex(const ASN1_STRING* value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  const unsigned char* data = ASN1_STRING_get0_data(value);
  std::string hex = "#";
  for (int i = 0; i < ASN1_STRING_length(value); ++i) {
    hex.push_back(kDigits[data[i] >> 4]);
    hex.push_back(kDigits[data[i] & 0x0F]);
  }
  return hex;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Inner quotes are doubled, so a"b becomes "a""b", while a,b only gains the outer pair. An empty
// value stays unquoted, and testing for it first keeps front() and back() off an empty string.
std::string Quoted(const std::string& value) {
  const bool needs_quotes =
      !value.empty() && (IsSpace(value.front()) || IsSpace(value.back()) ||
                         value.find_first_of(",+=\"\n<>#;") != std::string::npos);
  if (!needs_quotes) return value;
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"') quoted.push_back('"');
    quoted.push_back(c);
  }
  return quoted += '"';
}

// A text value in UTF-8, quoted where needed; values of other types, or text that does not
// convert, as hex.
std::string ValueText(const ASN1_STRING* value) {
  if (!IsTextType(ASN1_STRING_type(value))) return Hex(value);
  unsigned char* converted = nullptr;
  const int length = ASN1_STRING_to_UTF8(&converted, value);
  if (length < 0) return Hex(value);
  // Built from the length and not up to a NUL, so a NUL inside the value does not cut the text
  // short.
  const std::string text(reinterpret_cast<const char*>(converted),
                         static_cast<std::size_t>(length));
  // OpenSSL allocates the converted buffer for the caller to free; the text above holds its own
  // copy.
  OPENSSL_free(converted);
  return Quoted(text);
}

}  // namespace

std::string DottedText(const ASN1_OBJECT* object) {
  // The first call gives the whole length, which may exceed any fixed buffer.
  const int length = OBJ_obj2txt(nullptr, 0, object, 1);
  if (length <= 0) throw CryptographicFailure("An object identifier could not be read.");
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  OBJ_obj2txt(text.data(), length + 1, object, 1);
  text.resize(static_cast<std::size_t>(length));
  return text;
}

std::string WindowsX500Text(const X509_NAME* name) {
  std::string text;
  int previous_set = -1;
  for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
    const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
    // Attributes of one relative name share a set number. Entries CN=a, OU=b and O=c with the sets
    // 0, 0 and 1 give "CN=a + OU=b, O=c".
    const int set = X509_NAME_ENTRY_set(entry);
    if (i > 0) text += set == previous_set ? " + " : ", ";
    previous_set = set;
    text += AttributeName(X509_NAME_ENTRY_get_object(entry));
    text += '=';
    text += ValueText(X509_NAME_ENTRY_get_data(entry));
  }
  return text;
}

}  // namespace orvel::posix
