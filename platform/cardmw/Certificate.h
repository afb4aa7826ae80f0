#pragma once
// The parts of an X.509 certificate that the middleware hands out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cardmw/Der.h"

namespace cardmw {

// The card-information extension (see docs/certificate-card.md): its identifier as
// DER contents of the OBJECT IDENTIFIER 2.25.82966258617239743788420522020125415755.
extern const char* const kCardInfoOid;

struct Certificate {
  std::vector<uint8_t> der;            // the whole certificate
  std::vector<uint8_t> serial;         // serial number, without the sign padding byte
  std::string subject;                 // RFC 2253 text, UTF-8 left as text
  der::Time notBefore;
  der::Time notAfter;
  bool hasKeyUsage = false;
  bool digitalSignature = false;
  bool nonRepudiation = false;
  // From the card-information extension; absent when the certificate does not carry it.
  std::optional<std::string> subjectType;    // dotted identifier
  std::optional<std::string> citizenIdTail;  // [0]
  std::optional<std::string> uniformOrgId;   // [1]
  std::optional<std::string> entity;         // [2], dotted identifier

  // True when the certificate may sign: key usage with digital signature or non-repudiation.
  bool forSignature() const { return hasKeyUsage && (digitalSignature || nonRepudiation); }
};

// Parses a DER certificate. On failure returns false and names the problem in *error.
bool parseCertificate(const uint8_t* data, size_t size, Certificate& out, std::string* error = nullptr);

// The RFC 2253 text of a DER Name (the contents of its SEQUENCE): last RDN first, "," between
// RDNs, "+" inside one, short names for the usual attribute types, dotted identifiers for
// others, values that are not strings as "#" and the hex of their encoding. Bytes of UTF-8
// are left as they are; the special characters are escaped with a backslash.
bool formatName(const der::Element& name, std::string& out);

}  // namespace cardmw
