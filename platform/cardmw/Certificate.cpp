#include "platform/cardmw/Certificate.h"

#include <cstring>

namespace cardmw {

const char* const kCardInfoOid = "2.25.82966258617239743788420522020125415755";

namespace {

using der::Element;
using der::Reader;

bool fail(std::string* error, const char* what) {
  if (error) *error = what;
  return false;
}

const char* shortName(const std::string& oid) {
  static const struct { const char* oid; const char* name; } names[] = {
      {"2.5.4.3", "CN"},          {"2.5.4.4", "SN"},
      {"2.5.4.5", "serialNumber"}, {"2.5.4.6", "C"},
      {"2.5.4.7", "L"},           {"2.5.4.8", "ST"},
      {"2.5.4.9", "STREET"},      {"2.5.4.10", "O"},
      {"2.5.4.11", "OU"},         {"2.5.4.12", "title"},
      {"2.5.4.42", "GN"},         {"0.9.2342.19200300.100.1.1", "UID"},
      {"0.9.2342.19200300.100.1.25", "DC"}, {"1.2.840.113549.1.9.1", "emailAddress"},
  };
  for (const auto& n : names)
    if (oid == n.oid) return n.name;
  return nullptr;
}

void appendHex(std::string& out, const uint8_t* p, size_t n) {
  static const char hex[] = "0123456789ABCDEF";
  for (size_t i = 0; i < n; ++i) {
    out += hex[p[i] >> 4];
    out += hex[p[i] & 0x0F];
  }
}

// The UTF-8 text of a string value; false when the element is not a string type or
// its contents do not fit the type.
bool stringValue(const Element& e, std::string& out) {
  out.clear();
  switch (e.tag) {
    case der::kUtf8String:
      if (!der::isValidUtf8(e.content, e.length)) return false;
      out.assign(reinterpret_cast<const char*>(e.content), e.length);
      return true;
    case der::kPrintableString:
    case der::kIa5String:
    case der::kNumericString:
    case der::kVisibleString:
      for (size_t i = 0; i < e.length; ++i)
        if (e.content[i] >= 0x80) return false;
      out.assign(reinterpret_cast<const char*>(e.content), e.length);
      return true;
    case der::kTeletexString:  // read as Latin-1, as most writers mean it
      for (size_t i = 0; i < e.length; ++i) der::appendUtf8(out, e.content[i]);
      return true;
    case der::kBmpString: {
      if (e.length % 2) return false;
      for (size_t i = 0; i < e.length; i += 2) {
        uint32_t u = (uint32_t(e.content[i]) << 8) | e.content[i + 1];
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < e.length) {
          uint32_t lo = (uint32_t(e.content[i + 2]) << 8) | e.content[i + 3];
          if (lo < 0xDC00 || lo > 0xDFFF) return false;
          u = 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00);
          i += 2;
        }
        if (!der::appendUtf8(out, u)) return false;
      }
      return true;
    }
    case der::kUniversalString:
      if (e.length % 4) return false;
      for (size_t i = 0; i < e.length; i += 4) {
        uint32_t u = (uint32_t(e.content[i]) << 24) | (uint32_t(e.content[i + 1]) << 16) |
                     (uint32_t(e.content[i + 2]) << 8) | e.content[i + 3];
        if (!der::appendUtf8(out, u)) return false;
      }
      return true;
    default:
      return false;
  }
}

// Escapes a value for RFC 2253 text. Bytes of 0x80 and above stay as they are.
void appendEscaped(std::string& out, const std::string& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(v[i]);
    bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
                   (c == '#' && i == 0) || (c == ' ' && (i == 0 || i + 1 == v.size()));
    if (c < 0x20 || c == 0x7F) {
      out += '\\';
      appendHex(out, &c, 1);
    } else {
      if (special) out += '\\';
      out += static_cast<char>(c);
    }
  }
}

bool formatAttribute(const Element& atv, std::string& out) {
  Reader r(atv);
  Element type, value;
  if (!r.next(der::kOid, type) || !r.next(value) || !r.atEnd()) return false;
  std::string oid = der::oidToText(type);
  if (oid.empty()) return false;
  const char* name = shortName(oid);
  out += name ? name : oid;
  out += '=';
  std::string text;
  if (stringValue(value, text)) {
    appendEscaped(out, text);
  } else {
    out += '#';
    appendHex(out, value.encoding, value.encodingLength);
  }
  return true;
}

bool parseKeyUsage(const Element& value, Certificate& c) {
  Reader r(value);
  Element bits;
  if (!r.next(der::kBitString, bits) || !r.atEnd() || bits.length < 1 || bits.content[0] > 7) return false;
  c.hasKeyUsage = true;
  uint8_t firstByte = bits.length > 1 ? bits.content[1] : 0;
  c.digitalSignature = firstByte & 0x80;
  c.nonRepudiation = firstByte & 0x40;
  return true;
}

bool printableText(const Element& e, std::string& out) {
  if (e.length == 0) return false;
  for (size_t i = 0; i < e.length; ++i)
    if (e.content[i] < 0x20 || e.content[i] > 0x7E) return false;
  out.assign(reinterpret_cast<const char*>(e.content), e.length);
  return true;
}

bool parseCardInfo(const Element& value, Certificate& c) {
  Reader outer(value);
  Element seq;
  if (!outer.next(der::kSequence, seq) || !outer.atEnd()) return false;
  Reader r(seq);
  Element type;
  if (!r.next(der::kOid, type)) return false;
  std::string typeText = der::oidToText(type);
  if (typeText.empty()) return false;
  c.subjectType = typeText;
  Element e;
  std::string text;
  if (r.peek(der::kContext | 0)) {
    if (!r.next(e) || !printableText(e, text)) return false;
    c.citizenIdTail = text;
  }
  if (r.peek(der::kContext | 1)) {
    if (!r.next(e) || !printableText(e, text)) return false;
    c.uniformOrgId = text;
  }
  if (r.peek(der::kContext | 2)) {
    if (!r.next(e)) return false;
    text = der::oidToText(e);
    if (text.empty()) return false;
    c.entity = text;
  }
  return r.atEnd();
}

bool parseExtensions(const Element& wrapper, Certificate& c, std::string* error) {
  Reader w(wrapper);
  Element list;
  if (!w.next(der::kSequence, list) || !w.atEnd()) return fail(error, "extensions");
  Reader r(list);
  Element ext;
  while (r.next(der::kSequence, ext)) {
    Reader x(ext);
    Element id, critical, value;
    if (!x.next(der::kOid, id)) return fail(error, "extension identifier");
    if (x.peek(der::kBoolean) && !x.next(critical)) return fail(error, "extension criticality");
    if (!x.next(der::kOctetString, value) || !x.atEnd()) return fail(error, "extension value");
    std::string oid = der::oidToText(id);
    if (oid == "2.5.29.15") {
      if (c.hasKeyUsage || !parseKeyUsage(value, c)) return fail(error, "key usage");
    } else if (oid == kCardInfoOid) {
      if (c.subjectType || !parseCardInfo(value, c)) return fail(error, "card information");
    }
  }
  if (r.failed() || !r.atEnd()) return fail(error, "extension list");
  return true;
}

}  // namespace

bool formatName(const Element& name, std::string& out) {
  std::vector<std::string> rdns;
  Reader r(name);
  Element rdn;
  while (r.next(der::kSet, rdn)) {
    std::string text;
    Reader a(rdn);
    Element atv;
    bool first = true;
    while (a.next(der::kSequence, atv)) {
      if (!first) text += '+';
      first = false;
      if (!formatAttribute(atv, text)) return false;
    }
    if (a.failed() || first) return false;
    rdns.push_back(std::move(text));
  }
  if (r.failed() || !r.atEnd()) return false;
  out.clear();
  for (size_t i = rdns.size(); i-- > 0;) {
    out += rdns[i];
    if (i) out += ',';
  }
  return true;
}

bool parseCertificate(const uint8_t* data, size_t size, Certificate& out, std::string* error) {
  Certificate c;
  Reader top(data, size);
  Element cert;
  if (!top.next(der::kSequence, cert) || !top.atEnd()) return fail(error, "certificate");
  Reader cr(cert);
  Element tbs;
  if (!cr.next(der::kSequence, tbs)) return fail(error, "to-be-signed part");
  Reader t(tbs);
  Element e;
  if (t.peek(der::kContext | der::kConstructed | 0) && !t.next(e)) return fail(error, "version");
  Element serial;
  if (!t.next(der::kInteger, serial) || serial.length == 0) return fail(error, "serial number");
  size_t skip = serial.length > 1 && serial.content[0] == 0 ? 1 : 0;
  c.serial.assign(serial.content + skip, serial.content + serial.length);
  Element sigAlg, issuer, validity, subject, spki;
  if (!t.next(der::kSequence, sigAlg)) return fail(error, "signature algorithm");
  if (!t.next(der::kSequence, issuer)) return fail(error, "issuer");
  if (!t.next(der::kSequence, validity)) return fail(error, "validity");
  Reader v(validity);
  Element nb, na;
  if (!v.next(nb) || !v.next(na) || !v.atEnd() || !der::parseTime(nb, c.notBefore) ||
      !der::parseTime(na, c.notAfter))
    return fail(error, "validity");
  if (!t.next(der::kSequence, subject) || !formatName(subject, c.subject)) return fail(error, "subject");
  if (!t.next(der::kSequence, spki)) return fail(error, "public key");
  while (!t.atEnd()) {
    if (!t.next(e)) return fail(error, "trailing fields");
    if (e.tag == (der::kContext | der::kConstructed | 3)) {
      if (!parseExtensions(e, c, error)) return false;
    } else if (e.tag != (der::kContext | 1) && e.tag != (der::kContext | 2)) {
      return fail(error, "unexpected field");
    }
  }
  c.der.assign(data, data + size);
  out = std::move(c);
  return true;
}

}  // namespace cardmw
