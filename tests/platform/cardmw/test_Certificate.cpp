// Certificate reading of the middleware (OpenSSL underneath): identifiers, times, RFC 2253
// names and the card information of whole certificates built here byte by byte; plus the file
// version of HiSecure.dll.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cardmw/Certificate.h"
#include "platform/os/FileVersion.h"

using namespace cardmw;
using Bytes = std::vector<uint8_t>;

namespace {

// Tags of the encodings built below.
namespace der {
enum : uint8_t {
  kBoolean = 0x01,
  kInteger = 0x02,
  kBitString = 0x03,
  kOctetString = 0x04,
  kOid = 0x06,
  kUtf8String = 0x0C,
  kPrintableString = 0x13,
  kIa5String = 0x16,
  kUtcTime = 0x17,
  kGeneralizedTime = 0x18,
  kBmpString = 0x1E,
  kSequence = 0x30,
  kSet = 0x31,
};
}  // namespace der

// Builds one DER element: the tag, then the length in short form below 128, after 0x81 as one byte
// below 256, and otherwise after 0x82 as two bytes, most significant first, so content must stay
// under 65536 bytes. For example, 200 bytes of content get the header tag, 0x81, 0xC8.
Bytes tlv(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  size_t n = content.size();
  if (n < 0x80) {
    out.push_back(static_cast<uint8_t>(n));
  } else if (n < 0x100) {
    out.push_back(0x81);
    out.push_back(static_cast<uint8_t>(n));
  } else {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(n));
  }
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

// Joins encodings end to end in the order given, as the contents of a SEQUENCE or SET are laid
// out.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Takes the bytes of the string unchanged, so UTF-8 literals such as the Chinese name go in as
// their UTF-8 bytes.
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Base-128 digits of a decimal number of any size, most significant first.
Bytes base128(std::string dec) {
  // Each pass divides the decimal string by 128 by long division: `q` gathers the quotient digits
  // without leading zeros, and `rem` ends as the next base-128 digit, put in front. For "840": 840
  // / 128 = 6 remainder 72, then 6 / 128 = 0 remainder 6, so the digits are 6, 72.
  Bytes digits;
  while (dec != "0" && !dec.empty()) {
    std::string q;
    int rem = 0;
    for (char c : dec) {
      rem = rem * 10 + (c - '0');
      if (!q.empty() || rem / 128) q += static_cast<char>('0' + rem / 128);
      rem %= 128;
    }
    digits.insert(digits.begin(), static_cast<uint8_t>(rem));
    dec = q.empty() ? "0" : q;
  }
  // Zero has no digits after the loop but is still encoded as one zero byte.
  if (digits.empty()) digits.push_back(0);
  // Every digit but the last gets the continuation bit, so "840" becomes 0x86 0x48, and 20003 (1,
  // 28, 35) becomes 0x81 0x9C 0x23.
  for (size_t i = 0; i + 1 < digits.size(); ++i) digits[i] |= 0x80;
  return digits;
}

// Gives an identifier's encoded content without tag and length. Parts 0x82 of the card information
// and the broken-identifier cases need that form.
Bytes oidContent(const std::string& dotted) {
  std::vector<std::string> arcs;
  size_t start = 0;
  for (size_t dot; (dot = dotted.find('.', start)) != std::string::npos; start = dot + 1)
    arcs.push_back(dotted.substr(start, dot - start));
  arcs.push_back(dotted.substr(start));
  // The first two arcs share one number, 40 times the first plus the second: "2.999.1" starts with
  // 2*40+999 = 1079, that is 0x88 0x37. Only these two go through `stoi`. Later arcs stay decimal
  // strings, so arcs past 64 bits, such as 18446744073709551616, still encode.
  Bytes out = base128(std::to_string(std::stoi(arcs[0]) * 40 + std::stoi(arcs[1])));
  for (size_t i = 2; i < arcs.size(); ++i) {
    Bytes b = base128(arcs[i]);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

Bytes oid(const std::string& dotted) { return tlv(der::kOid, oidContent(dotted)); }

// One relative distinguished name holding a single attribute: a SET around one SEQUENCE of type
// identifier and string value.
Bytes atv(const std::string& type, uint8_t stringTag, const Bytes& value) {
  return tlv(der::kSet, tlv(der::kSequence, cat({oid(type), tlv(stringTag, value)})));
}

struct CertParts {
  // The defaults make a readable certificate. Tests change only the field they are about.
  Bytes serial = {0x0A, 0xFF};
  Bytes subject = tlv(der::kSequence, cat({atv("2.5.4.6", der::kPrintableString, text("TW")),
                                           atv("2.5.4.3", der::kUtf8String, text("王小明")),
                                           atv("2.5.4.5", der::kPrintableString, text("0000000011"))}));
  Bytes notBefore = tlv(der::kUtcTime, text("240101000000Z"));
  Bytes notAfter = tlv(der::kUtcTime, text("250630235959Z"));
  // Holds the Extension SEQUENCEs joined together. `certificate` wraps them in the [3] list only
  // when they are not empty.
  Bytes extensions;  // contents of the extension list
};

Bytes extension(const std::string& id, const Bytes& value, bool critical = false) {
  // DER leaves out a BOOLEAN that equals its default FALSE, so the critical flag is written only
  // when true.
  Bytes crit = critical ? tlv(der::kBoolean, {0xFF}) : Bytes{};
  return tlv(der::kSequence, cat({oid(id), crit, tlv(der::kOctetString, value)}));
}

// A key usage of one byte of bits; DER counts the zero bits after the last one set as unused.
Bytes keyUsage(uint8_t firstByte) {
  // Counts the zero bits below the lowest set bit: 0xC0 gives 6, 0x80 gives 7 and 0x20 gives 5. A
  // zero byte stops at 7.
  uint8_t unused = 0;
  while (unused < 7 && !(firstByte & (1u << unused))) ++unused;
  return extension("2.5.29.15", tlv(der::kBitString, {unused, firstByte}), true);
}

// Card-information fields go into one SEQUENCE inside a non-critical extension. The tests put the
// type identifier first, then the implicitly tagged fields 0x80, 0x81 and 0x82.
Bytes cardInfo(const Bytes& fields) { return extension(kCardInfoOid, tlv(der::kSequence, fields)); }

Bytes certificate(const CertParts& p) {
  Bytes alg = tlv(der::kSequence, oid("1.2.840.10045.4.3.2"));
  Bytes spki = tlv(der::kSequence, cat({tlv(der::kSequence, oid("1.2.840.10045.2.1")), tlv(der::kBitString, {0, 4})}));
  // The version is [0] INTEGER 2. The issuer repeats the subject, so a changed `subject` shows in
  // both places.
  Bytes tbs = cat({tlv(0xA0, tlv(der::kInteger, {2})), tlv(der::kInteger, p.serial), alg, p.subject,
                   tlv(der::kSequence, cat({p.notBefore, p.notAfter})), p.subject, spki});
  if (!p.extensions.empty()) tbs = cat({tbs, tlv(0xA3, tlv(der::kSequence, p.extensions))});
  // The outer SEQUENCE holds the signed part, the algorithm again and a short bit string as the
  // signature.
  return tlv(der::kSequence, cat({tlv(der::kSequence, tbs), alg, tlv(der::kBitString, {0, 1, 2})}));
}

// The subject of a certificate whose subject is `name` (a whole Name SEQUENCE); "<refused>"
// when the certificate is not read.
std::string subjectOf(const Bytes& name) {
  CertParts p;
  p.subject = name;
  Bytes der = certificate(p);
  Certificate c;
  // The subject comes out only when the whole certificate parses. A name the parser refuses
  // therefore shows as "<refused>".
  return parseCertificate(der.data(), der.size(), c) ? c.subject : "<refused>";
}

}  // namespace

TEST(CertificateParse, BrokenEncodingsAreRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"content shorter than its length", {0x30, 0x05, 0x01, 0x02}},
      {"indefinite length", {0x30, 0x80, 0x00, 0x00}},
      {"five length bytes", {0x30, 0x85, 1, 0, 0, 0, 0}},
      {"a lone tag byte", {0x30}},
      {"not a sequence", {0x04, 0x01, 0x00}},
      {"nothing", {}},
  };
  // Every refused input must also leave an error message when one is asked for.
  for (const Case& c : cases) {
    Certificate cert;
    std::string error;
    EXPECT_FALSE(parseCertificate(c.bytes.data(), c.bytes.size(), cert, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// The identifiers travel as part 0x82 of the card information and must come back exactly as dotted
// text. They include arcs beyond 64 bits and a first arc of 2 with a second above 39.
TEST(CertificateParse, IdentifiersOfAnySizeComeBackDotted) {
  for (const char* dotted : {"2.16.886.101.20003.20065", "1.2.840.113549.1.9.1",
                             "2.25.82966258617239743788420522020125415755", "2.999.1", "1.39.18446744073709551616"}) {
    CertParts p;
    p.extensions = cardInfo(cat({oid("2.16.886.1.100.3.2.1.1"), tlv(0x82, oidContent(dotted))}));
    Bytes der = certificate(p);
    Certificate c;
    ASSERT_TRUE(parseCertificate(der.data(), der.size(), c)) << dotted;
    EXPECT_EQ(c.entity.value_or(""), dotted);
  }
  // The first ends with the continuation bit still set. The second starts an arc with the padding
  // byte 0x80, which DER forbids.
  for (const Bytes& broken : {Bytes{0x55, 0x86}, Bytes{0x55, 0x80, 0x01}}) {
    CertParts p;
    p.extensions = cardInfo(cat({oid("2.16.886.1.100.3.2.1.1"), tlv(0x82, broken)}));
    Bytes der = certificate(p);
    Certificate c;
    EXPECT_FALSE(parseCertificate(der.data(), der.size(), c));
  }
}

TEST(CertificateParse, ValidityInBothTimeForms) {
  struct Case {
    uint8_t tag;
    const char* text;
    bool ok;
    Time t;
  } cases[] = {
      {der::kUtcTime, "250630235959Z", true, {2025, 6, 30, 23, 59, 59}},
      {der::kUtcTime, "491231235959Z", true, {2049, 12, 31, 23, 59, 59}},
      {der::kUtcTime, "500101000000Z", true, {1950, 1, 1, 0, 0, 0}},
      {der::kUtcTime, "240229120000Z", true, {2024, 2, 29, 12, 0, 0}},
      {der::kGeneralizedTime, "20500101000000Z", true, {2050, 1, 1, 0, 0, 0}},
      {der::kUtcTime, "230229120000Z", false, {}},
      {der::kUtcTime, "250231000000Z", false, {}},
      {der::kUtcTime, "250630235960Z", false, {}},
      {der::kUtcTime, "251330000000Z", false, {}},
      {der::kUtcTime, "250630240000Z", false, {}},
      {der::kUtcTime, "2506302359590", false, {}},
      {der::kGeneralizedTime, "2025063023595 Z", false, {}},
      {der::kOctetString, "250630235959Z", false, {}},
  };
  // Only `notAfter` changes per case. A refused time makes the whole certificate unreadable.
  for (const Case& c : cases) {
    CertParts p;
    p.notAfter = tlv(c.tag, text(c.text));
    Bytes der = certificate(p);
    Certificate cert;
    ASSERT_EQ(parseCertificate(der.data(), der.size(), cert), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(cert.notAfter.year, c.t.year) << c.text;
    EXPECT_EQ(cert.notAfter.month, c.t.month) << c.text;
    EXPECT_EQ(cert.notAfter.day, c.t.day) << c.text;
    EXPECT_EQ(cert.notAfter.hour, c.t.hour) << c.text;
    EXPECT_EQ(cert.notAfter.minute, c.t.minute) << c.text;
    EXPECT_EQ(cert.notAfter.second, c.t.second) << c.text;
  }
  // The expected values make `weekday` count from Sunday as 0 (Monday 2025-06-30 is 1) and
  // `dayOfYear` count from 0 on January 1. So 31 December of the leap year 2024 gives 365.
  EXPECT_EQ(weekday(2025, 6, 30), 1);  // a Monday
  EXPECT_EQ(dayOfYear(2025, 6, 30), 180);
  EXPECT_EQ(weekday(2024, 12, 31), 2);
  EXPECT_EQ(dayOfYear(2024, 12, 31), 365);
  EXPECT_EQ(dayOfYear(2025, 1, 1), 0);
}

TEST(Rfc2253Name, OrderEscapesAndValueTypes) {
  struct Case {
    const char* what;
    Bytes name;
    std::string expected;
  } cases[] = {
      {"last RDN first, UTF-8 kept",
       tlv(der::kSequence, cat({atv("2.5.4.6", der::kPrintableString, text("TW")),
                                atv("2.5.4.3", der::kUtf8String, text("王小明")),
                                atv("2.5.4.5", der::kPrintableString, text("0000000011"))})),
       "serialNumber=0000000011,CN=王小明,C=TW"},
      {"special characters escaped",
       tlv(der::kSequence, atv("2.5.4.3", der::kUtf8String, text("a,b+c\"d\\e<f>g;h"))),
       "CN=a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h"},
      {"leading # and blanks at both ends", tlv(der::kSequence, atv("2.5.4.3", der::kUtf8String, text(" #x y "))),
       "CN=\\ #x y\\ "},
      {"leading # alone", tlv(der::kSequence, atv("2.5.4.3", der::kUtf8String, text("#<A1>"))), "CN=\\#\\<A1\\>"},
      {"control characters as hex", tlv(der::kSequence, atv("2.5.4.3", der::kUtf8String, text("a\nb"))),
       "CN=a\\0Ab"},
      {"BMPString to UTF-8", tlv(der::kSequence, atv("2.5.4.3", der::kBmpString, {0x73, 0x8B, 0x00, 0x41})),
       "CN=王A"},
      {"a character past U+FFFF in UTF-8",
       tlv(der::kSequence, atv("2.5.4.3", der::kUtf8String, {0xF0, 0xA0, 0x80, 0x8B})), "CN=\xF0\xA0\x80\x8B"},
      // BMPString holds UCS-2: a surrogate pair is no character there.
      {"BMPString surrogate pair",
       tlv(der::kSequence, atv("2.5.4.3", der::kBmpString, {0xD8, 0x40, 0xDC, 0x0B})), "<refused>"},
      {"unknown type dotted, multi-valued RDN",
       tlv(der::kSequence, tlv(der::kSet, cat({tlv(der::kSequence, cat({oid("2.5.4.10"), tlv(der::kUtf8String, text("Org"))})),
                                               tlv(der::kSequence, cat({oid("1.2.3.4"), tlv(der::kIa5String, text("x"))}))}))),
       "1.2.3.4=#160178+O=Org"},  // values of unknown types as the hex of their encoding
  };
  // Names are printed last RDN first, as the first case shows against the order they were built
  // in.
  for (const Case& c : cases) EXPECT_EQ(subjectOf(c.name), c.expected) << c.what;
  // A name whose text cannot be read makes the certificate unreadable.
  EXPECT_EQ(subjectOf(tlv(der::kSequence, atv("2.5.4.3", der::kUtf8String, {0xC0, 0xAF}))), "<refused>");
  EXPECT_EQ(subjectOf(tlv(der::kSequence, atv("2.5.4.3", der::kInteger, {0x01, 0x02}))), "<refused>");
}

TEST(CertificateParse, ReadsTheFieldsTheMiddlewareHandsOut) {
  CertParts p;
  p.serial = {0x00, 0xFF, 0x01};
  // 0xC0 sets the two highest key-usage bits, which these cases show `forSignature` accepts.
  p.extensions = cat({keyUsage(0xC0),
                      cardInfo(cat({oid("2.16.886.1.100.3.2.1.1"), tlv(0x80, text("1234")), tlv(0x81, text("12345678")),
                                    tlv(0x82, oidContent("2.16.886.101.20003.20065"))}))});
  Bytes der = certificate(p);
  Certificate c;
  std::string error;
  ASSERT_TRUE(parseCertificate(der.data(), der.size(), c, &error)) << error;
  // The leading 0x00 that keeps the INTEGER positive is dropped from the serial. A serial of a
  // lone zero byte is kept, as the last part of the next test shows.
  EXPECT_EQ(c.serial, (Bytes{0xFF, 0x01}));
  EXPECT_EQ(c.subject, "serialNumber=0000000011,CN=王小明,C=TW");
  EXPECT_EQ(c.notAfter.year, 2025);
  EXPECT_EQ(c.notAfter.second, 59);
  EXPECT_TRUE(c.forSignature());
  EXPECT_EQ(c.subjectType.value_or(""), "2.16.886.1.100.3.2.1.1");
  EXPECT_EQ(c.citizenIdTail.value_or(""), "1234");
  EXPECT_EQ(c.uniformOrgId.value_or(""), "12345678");
  EXPECT_EQ(c.entity.value_or(""), "2.16.886.101.20003.20065");
  // The certificate keeps its complete encoding, byte for byte as it came in.
  EXPECT_EQ(c.der, der);
}

TEST(CertificateParse, KeyUsageAndOptionalCardInformation) {
  struct Case {
    const char* what;
    Bytes extensions;
    bool signature;
    bool hasType;
  } cases[] = {
      {"no extensions", {}, false, false},
      {"digital signature", keyUsage(0x80), true, false},
      {"non-repudiation", keyUsage(0x40), true, false},
      {"key encipherment only", keyUsage(0x20), false, false},
      {"type without identifiers", cat({keyUsage(0x80), cardInfo(oid("2.16.886.1.100.3.1.1"))}), true, true},
  };
  for (const Case& c : cases) {
    CertParts p;
    p.extensions = c.extensions;
    Bytes der = certificate(p);
    Certificate cert;
    ASSERT_TRUE(parseCertificate(der.data(), der.size(), cert)) << c.what;
    EXPECT_EQ(cert.forSignature(), c.signature) << c.what;
    EXPECT_EQ(cert.subjectType.has_value(), c.hasType) << c.what;
    EXPECT_FALSE(cert.citizenIdTail.has_value()) << c.what;
  }
  // A serial of a single zero byte is read as that byte and not emptied like a sign byte.
  CertParts zeroSerial;
  zeroSerial.serial = {0x00};
  Bytes der = certificate(zeroSerial);
  Certificate cert;
  ASSERT_TRUE(parseCertificate(der.data(), der.size(), cert));
  EXPECT_EQ(cert.serial, Bytes{0x00});
}

TEST(CertificateParse, RefusesMalformedCertificates) {
  struct Case {
    const char* what;
    CertParts parts;
  };
  std::vector<Case> cases;
  {
    CertParts p;
    p.extensions = cardInfo(cat({oid("2.16.886.1.100.3.1.1"), tlv(0x80, text("12\x01" "4"))}));
    cases.push_back({"identifier with a control character", p});
  }
  {
    CertParts p;
    p.extensions = cardInfo(cat({oid("2.16.886.1.100.3.1.1"), tlv(0x81, text("1")), tlv(0x80, text("1234"))}));
    cases.push_back({"identifiers out of order", p});
  }
  {
    CertParts p;
    p.extensions = cardInfo(tlv(0x80, text("1234")));
    cases.push_back({"card information without its type", p});
  }
  {
    CertParts p;
    p.extensions = cat({keyUsage(0x80), keyUsage(0x40)});
    cases.push_back({"key usage twice", p});
  }
  {
    CertParts p;
    p.notAfter = tlv(der::kUtcTime, text("250631000000Z"));
    cases.push_back({"a day that does not exist", p});
  }
  {
    CertParts p;
    p.serial = {};
    cases.push_back({"empty serial number", p});
  }
  // Each case changes one thing in an otherwise readable certificate, so refusal is caused by that
  // one change.
  for (const Case& c : cases) {
    Bytes der = certificate(c.parts);
    Certificate cert;
    EXPECT_FALSE(parseCertificate(der.data(), der.size(), cert)) << c.what;
  }
}

TEST(CertificateParse, EveryTruncationAndTrailingBytesFail) {
  CertParts p;
  p.extensions = cat({keyUsage(0xC0), cardInfo(cat({oid("2.16.886.1.100.3.1.1"), tlv(0x80, text("1234"))}))});
  Bytes der = certificate(p);
  Certificate cert;
  // Every shorter prefix, down to zero bytes, must be refused, and one extra byte after the end as
  // well.
  for (size_t n = 0; n < der.size(); ++n) EXPECT_FALSE(parseCertificate(der.data(), n, cert)) << n;
  Bytes longer = der;
  longer.push_back(0);
  EXPECT_FALSE(parseCertificate(longer.data(), longer.size(), cert));
  // Damaged bytes never crash the parser (the sanitizer build watches the reads).
  for (size_t i = 0; i < der.size(); ++i) {
    Bytes damaged = der;
    damaged[i] ^= 0xFF;
    // The result is not checked. Only reading out of bounds or crashing matters here.
    parseCertificate(damaged.data(), damaged.size(), cert);
  }
}

TEST(MiddlewareFile, CarriesItsFileVersion) {
  // The path comes from the build's `ORLIM_HISECURE_PATH` definition.
  EXPECT_EQ(os::fileVersionString(QStringLiteral(ORLIM_HISECURE_PATH)), QStringLiteral("7.0.7.0"));
}
