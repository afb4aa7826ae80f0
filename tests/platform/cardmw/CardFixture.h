#pragma once
// Test helpers for the certificate card: certificates made by openssl, a SoftHSM2 token in
// a temporary folder written by pkcs11-tool, the scripted PKCS#11 module, and program
// folders holding the middleware beside a module.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <stdexcept>

namespace cardtest {

// The built middleware and the modules (paths fixed by the build).
QString hiSecurePath();
QString softHsmModulePath();
QString fakeModulePath();

// Runs a program; throws std::runtime_error with its output when it fails. Returns stdout.
QString run(const QString& program, const QStringList& args);

struct CertSpec {
  QString subject = QStringLiteral("/C=TW/CN=王小明/serialNumber=00000000112233445566");  // openssl -subj
  QString serialHex = QStringLiteral("0AFF");
  QString notBefore = QStringLiteral("20240101000000Z");
  QString notAfter = QStringLiteral("20250630235959Z");
  QString keyUsage = QStringLiteral("critical, digitalSignature, nonRepudiation");
  // The card-information extension; with an empty type the certificate does not carry it.
  QString type = QStringLiteral("2.16.886.1.100.3.1.1");
  QString tail = QStringLiteral("1234");
  QString uniformOrgId;
  QString entity;
  // The key: "EC" (P-256) or "RSA" (2048 bits).
  QString keyAlgorithm = QStringLiteral("EC");
  // The authority that issues it: the certificate (PEM) makeAuthority returned; empty: the
  // certificate signs itself.
  QString issuer;
};

// Makes a certificate in dir; returns the path of its DER file, DIR/NAME.der. Its private key
// lies beside it as DIR/NAME.key.der (PKCS #8).
QString makeCertificate(const QString& dir, const QString& name, const CertSpec& spec);

// Makes a certificate authority NAME in dir (EC P-256, valid from 2020 to 2099 unless told
// otherwise); returns the path of its certificate in PEM form, DIR/NAME.pem.
QString makeAuthority(const QString& dir, const QString& name, const QString& notBefore = QStringLiteral("20200101000000Z"),
                      const QString& notAfter = QStringLiteral("20991231235959Z"));

// The signature (SHA-256) of data by the private key of the certificate certDer made by
// makeCertificate, as a card holding that key gives it; empty when the key cannot be read.
QByteArray signWithKeyOf(const QString& certDer, const QByteArray& data);

// The subject as openssl prints it in RFC 2253 form with UTF-8 kept.
QString opensslSubjectRfc2253(const QString& derPath);

// A SoftHSM2 store in dir: SOFTHSM2_CONF is set for this process.
class SoftHsm {
 public:
  explicit SoftHsm(const QString& dir);
  // Initialises a token in the next free slot; writes the certificates (DER files) in order,
  // each with the private key that lies beside it (NAME.key.der) under the same CKA_ID, unless
  // withKeys is false.
  void addToken(const QString& label, const QString& pin, const QStringList& certificates, bool withKeys = true);

 private:
  QString dir_;
};

// Writes the scripted module's configuration and points ORLIM_FAKEP11_CONFIG at it.
void configureFakeModule(const QString& path, const QString& text);

// Makes dir a program folder: the middleware as HiSecure.dll and module (if not empty) as
// HiCOSPKCS11.dll. Returns dir ending with "/".
QString makeProgramFolder(const QString& dir, const QString& module);

}  // namespace cardtest
