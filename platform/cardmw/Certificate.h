#pragma once
// The parts of an X.509 certificate that the middleware hands out, read with OpenSSL. The
// declaration server reads the certificates that clients present with the same code.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cardmw {

// The card-information extension (see docs/certificate-card.md): its identifier.
extern const char* const kCardInfoOid;

// A broken-down UTC time as written in a certificate.
struct Time {
  int year = 0;   // full year, e.g. 2025
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
};

struct Certificate {
  std::vector<uint8_t> der;            // the whole certificate
  std::vector<uint8_t> serial;         // serial number, without the sign padding byte
  std::string subject;                 // RFC 2253 text, UTF-8 left as text
  Time notBefore;
  Time notAfter;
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

// Parses one DER certificate that fills the bytes exactly. On failure returns false and names
// the problem in *error. Refused: anything OpenSSL does not decode, trailing bytes, times that
// name no real date, an extension present twice, a malformed card-information extension.
bool parseCertificate(const uint8_t* data, size_t size, Certificate& out, std::string* error = nullptr);

// Day of the week (0 = Sunday) and day of the year (0 = 1 January) of a valid date.
int weekday(int year, int month, int day);
int dayOfYear(int year, int month, int day);

}  // namespace cardmw
