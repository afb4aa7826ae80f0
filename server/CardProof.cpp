/*
 * Checks a card's sign-in proof against a set of trusted authorities. TrustedAuthorities loads the
 * certificates of every readable file in a folder into one OpenSSL store and notes the files that
 * gave none. CardProof::Check reads the presented certificate twice: once by the middleware's
 * parser for the fields sign-in needs, and once by OpenSSL for the chain and the key. It then
 * verifies the chain and dates against that store, requires a signature certificate of a known
 * card type that carries the identifier its kind names, and verifies a SHA-256 signature over the
 * challenge's proof data. Refusals come back as a CardProof carrying a message, while failures to
 * set up the store or the check context throw std::runtime_error.
 */
#include "server/CardProof.h"

#include "platform/cardmw/Certificate.h"
#include "shell/uCardHolder.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

namespace svr {

const char* const kProofFailed = "身分驗證失敗,無法登入";
const char* const kCertificateUnreadable = "憑證無法讀取,無法登入";
const char* const kCertificateUntrusted = "憑證不是由本系統信任的憑證機構簽發,無法登入";
const char* const kCertificateOutOfDate = "憑證已逾期或尚未生效,無法登入";
const char* const kCertificateNotForSignIn = "此憑證不能用於登入";

namespace {

// These deleters let unique_ptr free each OpenSSL object on every early return of the functions
// below.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
struct BioFree {
  void operator()(BIO* b) const { BIO_free(b); }
};
struct CtxFree {
  void operator()(X509_STORE_CTX* c) const { X509_STORE_CTX_free(c); }
};
struct MdCtxFree {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The certificates of one file: every PEM certificate in it, or the one DER certificate.
std::vector<X509Ptr> readCertificates(const QByteArray& bytes) {
  std::vector<X509Ptr> out;
  std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(bytes.constData(), int(bytes.size())));
  // PEM blocks are read until none is left; a failed BIO allocation yields no certificates at all.
  while (bio) {
    X509* x = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!x) break;
    out.emplace_back(x);
  }
  // Only when no PEM block was found is the whole buffer tried as one DER certificate. It is kept
  // only if d2i consumed every byte, so a file with trailing or missing bytes gives nothing.
  if (out.empty()) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    X509Ptr x(d2i_X509(nullptr, &p, long(bytes.size())));
    if (x && p == reinterpret_cast<const unsigned char*>(bytes.constData()) + bytes.size()) out.push_back(std::move(x));
  }
  return out;
}

CardProof refused(const char* message) {
  CardProof r;
  r.message = QString::fromUtf8(message);
  return r;
}

}  // namespace

struct TrustedAuthorities::Store {
  X509_STORE* store = X509_STORE_new();
  ~Store() { X509_STORE_free(store); }
};

TrustedAuthorities::TrustedAuthorities(const QString& folder) : store_(std::make_unique<Store>()) {
  if (!store_->store) throw std::runtime_error("no certificate store");
  const QDir dir(folder);
  // Files are taken in name order. A file over 1 MiB, one that cannot be opened, or one holding no
  // certificate is listed in unreadable_ and adds nothing to the store.
  for (const QString& name : dir.entryList(QDir::Files | QDir::Readable, QDir::Name)) {
    QFile f(dir.filePath(name));
    if (f.size() > (1 << 20) || !f.open(QIODevice::ReadOnly)) {
      unreadable_ << name;
      continue;
    }
    const std::vector<X509Ptr> certs = readCertificates(f.readAll());
    if (certs.empty()) unreadable_ << name;
    for (const X509Ptr& x : certs)
      if (X509_STORE_add_cert(store_->store, x.get()) == 1) ++count_;
  }
}

TrustedAuthorities::~TrustedAuthorities() = default;

CardProof CardProof::Check(const TrustedAuthorities& authorities, const QByteArray& certificate,
                           const QByteArray& signature, const QByteArray& challenge) {
  ERR_clear_error();  // what a refused certificate leaves in OpenSSL's queue goes with the next
  // The fields sign-in reads, by the middleware's own reading.
  cardmw::Certificate fields;
  if (!cardmw::parseCertificate(reinterpret_cast<const uint8_t*>(certificate.constData()), size_t(certificate.size()),
                                fields))
    return refused(kCertificateUnreadable);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(certificate.constData());
  X509Ptr cert(d2i_X509(nullptr, &p, long(certificate.size())));
  if (!cert) return refused(kCertificateUnreadable);

  // Issued by a trusted authority and valid now, with every authority on the way.
  std::unique_ptr<X509_STORE_CTX, CtxFree> ctx(X509_STORE_CTX_new());
  // A context that cannot start throws rather than refusing, since the presented certificate is
  // not at fault.
  if (!ctx || X509_STORE_CTX_init(ctx.get(), authorities.store_->store, cert.get(), nullptr) != 1)
    throw std::runtime_error("certificate check cannot start");
  // With a partial chain, a trusted intermediate in the store may end the chain without its
  // self-signed root being present.
  X509_STORE_CTX_set_flags(ctx.get(), X509_V_FLAG_PARTIAL_CHAIN);
  if (X509_verify_cert(ctx.get()) != 1) {
    const int error = X509_STORE_CTX_get_error(ctx.get());
    // Only expiry or not-yet-valid at depth 0, the card's own certificate, gives the out-of-date
    // message. An expired authority at depth 1, or any other error, reads as untrusted.
    const bool ownDates = X509_STORE_CTX_get_error_depth(ctx.get()) == 0 &&
                          (error == X509_V_ERR_CERT_HAS_EXPIRED || error == X509_V_ERR_CERT_NOT_YET_VALID);
    return refused(ownDates ? kCertificateOutOfDate : kCertificateUntrusted);
  }

  // A signature certificate of a card type that sign-in knows, with the identifier it needs.
  if (!fields.forSignature() || !fields.subjectType) return refused(kCertificateNotForSignIn);
  const cdc::CardKind kind = cdc::CardKindOf(QString::fromStdString(*fields.subjectType));
  const std::optional<std::string>* id = nullptr;
  switch (kind.source) {
    case cdc::IdSource::CitizenIdTail: id = &fields.citizenIdTail; break;
    case cdc::IdSource::UniformOrganizationID: id = &fields.uniformOrgId; break;
    case cdc::IdSource::EntityOID: id = &fields.entity; break;
    case cdc::IdSource::None: break;
  }
  if (kind.type == 0 || !id || !*id) return refused(kCertificateNotForSignIn);

  // The card signed this server's challenge.
  EVP_PKEY* key = X509_get0_pubkey(cert.get());
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> md(EVP_MD_CTX_new());
  const QByteArray data = cdc::SignInProofData(challenge);
  // A missing key, no digest context, or a failed init or verification all give the same
  // kProofFailed message.
  if (!key || !md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
      EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(signature.constData()), size_t(signature.size()),
                       reinterpret_cast<const unsigned char*>(data.constData()), size_t(data.size())) != 1)
    return refused(kProofFailed);

  CardProof r;
  r.ok = true;
  r.userName = cdc::HolderName(QString::fromStdString(fields.subject));
  // The identifier field is read as Latin-1 and trimmed before CDCUserID combines it with the
  // holder name.
  r.userId = CDCUserID(QString::fromLatin1(id->value().c_str()).trimmed(), r.userName);
  return r;
}

}  // namespace svr
