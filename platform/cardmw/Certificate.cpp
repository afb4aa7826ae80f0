/*
 * Turns one DER certificate into a Certificate record with OpenSSL. The certificate is decoded and
 * its extension flags are checked, then the serial, validity, subject, key usage and the optional
 * card-information extension are copied out, and the input bytes are kept as der. The extension
 * has its own ASN.1 template, declared at the top, and is found by kCardInfoOid. Each failure goes
 * through fail, which writes a short label into the optional error text. weekday and dayOfYear get
 * their calendar fields from timegm.
 */
#include "platform/cardmw/Certificate.h"

#include <openssl/asn1t.h>
#include <openssl/bio.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>
#include <memory>

// The card-information extension as an ASN.1 type of its own (docs/certificate-card.md):
//   SEQUENCE { subjectType OBJECT IDENTIFIER,
//              [0] IMPLICIT PrintableString OPTIONAL, [1] IMPLICIT PrintableString OPTIONAL,
//              [2] IMPLICIT OBJECT IDENTIFIER OPTIONAL }
extern "C" {
// The fields follow the order of the SEQUENCE; each optional field stays null when it is absent,
// and readCardInfo tests for that.
typedef struct CardInfo_st {
  ASN1_OBJECT* subjectType;
  ASN1_PRINTABLESTRING* citizenIdTail;
  ASN1_PRINTABLESTRING* uniformOrgId;
  ASN1_OBJECT* entity;
} CARD_INFO;
DECLARE_ASN1_FUNCTIONS(CARD_INFO)
}

// Tags 0, 1 and 2 are the context tags of the three optional members, read as implicit.
ASN1_SEQUENCE(CARD_INFO) = {
    ASN1_SIMPLE(CARD_INFO, subjectType, ASN1_OBJECT),
    ASN1_IMP_OPT(CARD_INFO, citizenIdTail, ASN1_PRINTABLESTRING, 0),
    ASN1_IMP_OPT(CARD_INFO, uniformOrgId, ASN1_PRINTABLESTRING, 1),
    ASN1_IMP_OPT(CARD_INFO, entity, ASN1_OBJECT, 2),
} ASN1_SEQUENCE_END(CARD_INFO)

IMPLEMENT_ASN1_FUNCTIONS(CARD_INFO)

namespace cardmw {

const char* const kCardInfoOid = "2.25.82966258617239743788420522020125415755";

namespace {

// These deleters let unique_ptr free each OpenSSL object on every early return.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct CardInfoFree {
  void operator()(CARD_INFO* c) const { CARD_INFO_free(c); }
};
struct ObjectFree {
  void operator()(ASN1_OBJECT* o) const { ASN1_OBJECT_free(o); }
};

// Always returns false, so callers can write return fail(...); error may be null.
bool fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

// The dotted text of an identifier (never a name); empty when it has none.
std::string dotted(const ASN1_OBJECT* o) {
  char small[128];
  // With no_name set to 1, OBJ_obj2txt always gives the numeric form and returns the full length
  // even when it did not fit: a 200-character text returns 200, so the second call gets 201 bytes
  // for the terminator and the string is cut back to 200.
  int n = OBJ_obj2txt(small, sizeof small, o, 1);
  if (n <= 0) return {};
  if (n < int(sizeof small)) return std::string(small, size_t(n));
  std::string big(size_t(n) + 1, '\0');
  OBJ_obj2txt(big.data(), n + 1, o, 1);
  big.resize(size_t(n));
  return big;
}

// Identifier texts hold printable ASCII only.
bool printableText(const ASN1_STRING* s, std::string& out) {
  const int n = ASN1_STRING_length(s);
  const unsigned char* p = ASN1_STRING_get0_data(s);
  // Empty strings are refused too, so an optional field that is present is never empty.
  if (n <= 0) return false;
  for (int i = 0; i < n; ++i)
    if (p[i] < 0x20 || p[i] > 0x7E) return false;
  out.assign(reinterpret_cast<const char*>(p), size_t(n));
  return true;
}

bool readTime(const ASN1_TIME* t, Time& out) {
  struct tm tm {};
  // ASN1_TIME_check refuses malformed time strings before they are converted.
  if (!t || ASN1_TIME_check(t) != 1 || ASN1_TIME_to_tm(t, &tm) != 1) return false;
  out = Time{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
  // A date that does not exist would come back as another one.
  struct tm check = tm;
  // timegm normalises the copy: for example 2023-02-30 comes back as 2 March, and the field
  // comparison then fails. out has already been written by this point, but parseCertificate throws
  // c away on false.
  time_t when = timegm(&check);
  struct tm back {};
  return when != time_t(-1) && gmtime_r(&when, &back) && back.tm_mday == tm.tm_mday && back.tm_mon == tm.tm_mon &&
         back.tm_year == tm.tm_year && back.tm_hour == tm.tm_hour && back.tm_min == tm.tm_min &&
         back.tm_sec == tm.tm_sec;
}

bool readSubject(X509* x, std::string& out) {
  // A memory BIO collects the printed name so that it can be copied out.
  std::unique_ptr<BIO, BioFree> bio(BIO_new(BIO_s_mem()));
  if (!bio) return false;
  // RFC 2253 with UTF-8 left as text, as `openssl x509 -nameopt RFC2253,-esc_msb` prints it.
  if (X509_NAME_print_ex(bio.get(), X509_get_subject_name(x), 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) < 0)
    return false;
  char* data = nullptr;
  // The memory data is not NUL-terminated, so the text is copied by its length.
  long n = BIO_get_mem_data(bio.get(), &data);
  if (n < 0) return false;
  out.assign(data, size_t(n));
  return true;
}

bool readCardInfo(X509* x, Certificate& c, std::string* error) {
  std::unique_ptr<ASN1_OBJECT, ObjectFree> id(OBJ_txt2obj(kCardInfoOid, 1));
  if (!id) return fail(error, "card information identifier");
  // A search that starts after the first match finds any second copy, and a second copy is
  // refused.
  const int at = X509_get_ext_by_OBJ(x, id.get(), -1);
  if (at < 0) return true;  // not a card certificate: no card information
  if (X509_get_ext_by_OBJ(x, id.get(), at) >= 0) return fail(error, "card information twice");
  const ASN1_OCTET_STRING* value = X509_EXTENSION_get_data(X509_get_ext(x, at));
  const unsigned char* p = ASN1_STRING_get0_data(value);
  const long n = ASN1_STRING_length(value);
  std::unique_ptr<CARD_INFO, CardInfoFree> info(d2i_CARD_INFO(nullptr, &p, n));
  // p has to stop exactly at the end of the value, so bytes after the SEQUENCE inside the
  // extension are refused.
  if (!info || p != ASN1_STRING_get0_data(value) + n) return fail(error, "card information");
  std::string text = dotted(info->subjectType);
  if (text.empty()) return fail(error, "card information");
  c.subjectType = text;
  // text is reused for each field, and each field is assigned only after its own check passes.
  if (info->citizenIdTail) {
    if (!printableText(info->citizenIdTail, text)) return fail(error, "card information");
    c.citizenIdTail = text;
  }
  if (info->uniformOrgId) {
    if (!printableText(info->uniformOrgId, text)) return fail(error, "card information");
    c.uniformOrgId = text;
  }
  if (info->entity) {
    text = dotted(info->entity);
    if (text.empty()) return fail(error, "card information");
    c.entity = text;
  }
  return true;
}

}  // namespace

bool parseCertificate(const uint8_t* data, size_t size, Certificate& out, std::string* error) {
  // A null pointer, an empty input or more than 1 MiB is refused before decoding.
  if (!data || size == 0 || size > (1u << 20)) return fail(error, "certificate");
  const unsigned char* p = data;
  // d2i_X509 moves p past what it read; comparing p with the end refuses trailing bytes.
  std::unique_ptr<X509, X509Free> x(d2i_X509(nullptr, &p, long(size)));
  if (!x || p != data + size) return fail(error, "certificate");
  // Reading the extensions flags duplicates and undecodable standard extensions.
  const uint32_t flags = X509_get_extension_flags(x.get());
  if (flags & EXFLAG_INVALID) return fail(error, "extensions");

  Certificate c;
  const ASN1_INTEGER* serial = X509_get0_serialNumber(x.get());
  if (!serial || ASN1_STRING_length(serial) <= 0) return fail(error, "serial number");
  const unsigned char* s = ASN1_STRING_get0_data(serial);
  c.serial.assign(s, s + ASN1_STRING_length(serial));
  if (!readTime(X509_get0_notBefore(x.get()), c.notBefore) || !readTime(X509_get0_notAfter(x.get()), c.notAfter))
    return fail(error, "validity");
  if (!readSubject(x.get(), c.subject)) return fail(error, "subject");
  // Without a key-usage extension, hasKeyUsage stays false, so forSignature() is false.
  if (flags & EXFLAG_KUSAGE) {
    const uint32_t usage = X509_get_key_usage(x.get());
    c.hasKeyUsage = true;
    c.digitalSignature = usage & KU_DIGITAL_SIGNATURE;
    c.nonRepudiation = usage & KU_NON_REPUDIATION;
  }
  // The label for a card-information failure has already been written by readCardInfo.
  if (!readCardInfo(x.get(), c, error)) return false;
  // der is copied, and out is assigned, only after every check has passed, so out is left
  // unchanged on any failure.
  c.der.assign(data, data + size);
  out = std::move(c);
  return true;
}

namespace {
// The calendar record of noon on a date, its weekday and day of the year filled by timegm.
struct tm noonOf(int year, int month, int day) {
  struct tm tm {};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  // The return value is dropped; the call is made because it fills tm_wday and tm_yday, so
  // noonOf(2024, 3, 1) gives tm_yday 60.
  timegm(&tm);
  return tm;
}
}  // namespace

int weekday(int year, int month, int day) { return noonOf(year, month, day).tm_wday; }

int dayOfYear(int year, int month, int day) { return noonOf(year, month, day).tm_yday; }

}  // namespace cardmw
