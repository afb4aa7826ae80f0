/*
 * Builds the material the card tests need by running external tools. openssl makes keys,
 * authorities and certificates inside one work folder per name, and softhsm2-util with pkcs11-tool
 * loads the results into a SoftHSM2 token. Environment variables point SoftHSM2 and the scripted
 * module at the configuration written for them, and program folders get the middleware and a
 * module copied in under fixed DLL names. Every tool goes through run, which turns any failure
 * into std::runtime_error. An issued certificate depends on makeAuthority's layout of NAME.pem
 * beside NAME.ca/key.pem, and signWithKeyOf reads the NAME.key.der that makeCertificate leaves
 * beside the certificate.
 */
#include "CardFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QFileInfo>

#include <cstdlib>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace cardtest {

// The paths are macros defined by the build.
QString hiSecurePath() { return QStringLiteral(ORLIM_HISECURE_PATH); }
QString softHsmModulePath() { return QStringLiteral(ORLIM_SOFTHSM_MODULE); }
QString fakeModulePath() { return QStringLiteral(ORLIM_FAKE_MODULE); }

// Waits up to 60 seconds. A timeout, a program that cannot start, a crash or a nonzero exit all
// throw with the command line and both output streams; on success only standard output is
// returned.
QString run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    QString what = program + ' ' + args.join(' ') + ":\n" + QString::fromUtf8(p.readAllStandardOutput()) +
                   QString::fromUtf8(p.readAllStandardError());
    throw std::runtime_error(what.toStdString());
  }
  return QString::fromUtf8(p.readAllStandardOutput());
}

namespace {
// Truncates any existing file and throws when the file cannot be opened.
void writeText(const QString& path, const QString& text) {
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + path.toStdString());
  f.write(text.toUtf8());
}
}  // namespace

namespace {

// The openssl ca configuration of one certificate's folder.
QString caConfig(const QString& work, const QString& ext) {
  // The index and serial files live in the work folder, which openssl ca also uses for its own
  // copies of issued certificates. Every subject field is optional, so any -subj passes the
  // policy, and unique_subject = no allows the same subject to be issued again. [ext] is the last
  // section, so the extension text may add sections of its own after it, as makeCertificate does
  // with [cardinfo].
  return "[ca]\ndefault_ca = card\n"
         "[card]\ndatabase = " + work + "/index.txt\nserial = " + work + "/serial\nnew_certs_dir = " + work +
         "\ndefault_md = sha256\npolicy = anything\nunique_subject = no\nstring_mask = utf8only\n"
         "[anything]\ncountryName = optional\ncommonName = optional\nserialNumber = optional\n"
         "organizationName = optional\norganizationalUnitName = optional\nsurname = optional\ngivenName = optional\n"
         "[req]\ndistinguished_name = dn\nstring_mask = utf8only\n[dn]\n"
         "[ext]\n" + ext;
}

// Any name other than "RSA" gets an EC P-256 key.
void makeKey(const QString& algorithm, const QString& pem) {
  if (algorithm == "RSA")
    run("openssl", {"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", pem});
  else
    run("openssl", {"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", pem});
}

}  // namespace

// The authority signs its own request with the CA extensions. Its key stays at NAME.ca/key.pem,
// where makeCertificate looks for it when the authority issues a certificate.
QString makeAuthority(const QString& dir, const QString& name, const QString& notBefore, const QString& notAfter) {
  QString work = dir + '/' + name + ".ca";
  QDir().mkpath(work);
  writeText(work + "/index.txt", QString());
  // openssl ca reads the serial file as hex and numbers the next certificate from it.
  writeText(work + "/serial", "1000\n");
  writeText(work + "/ca.cnf", caConfig(work, "basicConstraints = critical, CA:true\n"
                                             "keyUsage = critical, keyCertSign, cRLSign\n"
                                             "subjectKeyIdentifier = hash\n"));
  makeKey("EC", work + "/key.pem");
  run("openssl", {"req", "-new", "-config", work + "/ca.cnf", "-utf8", "-key", work + "/key.pem", "-subj",
                  "/C=TW/O=Orlim Test/CN=" + name, "-out", work + "/req.csr"});
  QString pem = dir + '/' + name + ".pem";
  run("openssl", {"ca", "-batch", "-config", work + "/ca.cnf", "-selfsign", "-keyfile", work + "/key.pem", "-in",
                  work + "/req.csr", "-out", pem, "-startdate", notBefore, "-enddate", notAfter, "-extensions", "ext",
                  "-utf8", "-notext"});
  return pem;
}

QString makeCertificate(const QString& dir, const QString& name, const CertSpec& spec) {
  QString work = dir + '/' + name + ".ca";
  QDir().mkpath(work);
  writeText(work + "/index.txt", QString());
  // Seeding the serial file gives the certificate exactly spec.serialHex as its serial number.
  writeText(work + "/serial", spec.serialHex + '\n');
  QString ext = "keyUsage = " + spec.keyUsage + '\n';
  // The card extension is written in openssl's ASN.1 generation syntax: a sequence of the type
  // OID, then tail, uniform id and entity, implicitly tagged 0, 1 and 2. Each of these three is
  // left out when empty.
  if (!spec.type.isEmpty()) {
    ext += "2.25.82966258617239743788420522020125415755 = ASN1:SEQUENCE:cardinfo\n[cardinfo]\n";
    ext += "type = OID:" + spec.type + '\n';
    if (!spec.tail.isEmpty()) ext += "tail = IMPLICIT:0,PRINTABLESTRING:" + spec.tail + '\n';
    if (!spec.uniformOrgId.isEmpty()) ext += "uniform = IMPLICIT:1,PRINTABLESTRING:" + spec.uniformOrgId + '\n';
    if (!spec.entity.isEmpty()) ext += "entity = IMPLICIT:2,OID:" + spec.entity + '\n';
  }
  writeText(work + "/ca.cnf", caConfig(work, ext));
  makeKey(spec.keyAlgorithm, work + "/key.pem");
  run("openssl", {"req", "-new", "-config", work + "/ca.cnf", "-utf8", "-key", work + "/key.pem", "-subj",
                  spec.subject, "-out", work + "/req.csr"});
  QStringList signer{"-selfsign", "-keyfile", work + "/key.pem"};
  // chopped(4) drops ".pem", so issuer must be a path ending in .pem, as makeAuthority returns.
  if (!spec.issuer.isEmpty()) {
    // The authority's key lies in its folder NAME.ca beside NAME.pem.
    signer = QStringList{"-cert", spec.issuer, "-keyfile", spec.issuer.chopped(4) + ".ca/key.pem"};
  }
  // -preserveDN keeps the subject fields in the order given by -subj, and the explicit dates set
  // the validity period.
  run("openssl", QStringList{"ca", "-batch", "-config", work + "/ca.cnf"} + signer +
                     QStringList{"-in", work + "/req.csr", "-out", work + "/cert.pem", "-startdate", spec.notBefore,
                                 "-enddate", spec.notAfter, "-extensions", "ext", "-utf8", "-preserveDN", "-notext"});
  QString der = dir + '/' + name + ".der";
  // The certificate is converted to DER as NAME.der, and the key goes beside it in DER form as
  // NAME.key.der.
  run("openssl", {"x509", "-in", work + "/cert.pem", "-outform", "DER", "-out", der});
  run("openssl", {"pkey", "-in", work + "/key.pem", "-outform", "DER", "-out", dir + '/' + name + ".key.der"});
  return der;
}

// Strips the "subject=" prefix; -esc_msb in the name options keeps UTF-8 characters unescaped.
QString opensslSubjectRfc2253(const QString& derPath) {
  QString out = run("openssl", {"x509", "-inform", "DER", "-in", derPath, "-noout", "-subject", "-nameopt",
                                "RFC2253,-esc_msb"});
  out = out.trimmed();
  if (out.startsWith("subject=")) out = out.mid(8);
  return out;
}

// setenv overwrites SOFTHSM2_CONF for the whole process, so the SoftHsm made last decides which
// store the module opens.
SoftHsm::SoftHsm(const QString& dir) : dir_(dir) {
  QDir().mkpath(dir + "/tokens");
  writeText(dir + "/softhsm2.conf",
            "directories.tokendir = " + dir + "/tokens\nobjectstore.backend = file\nlog.level = ERROR\n");
  setenv("SOFTHSM2_CONF", QFile::encodeName(dir + "/softhsm2.conf").constData(), 1);
}

void SoftHsm::addToken(const QString& label, const QString& pin, const QStringList& certificates, bool withKeys) {
  // --free initialises the first free slot; the SO PIN is fixed.
  run("softhsm2-util", {"--init-token", "--free", "--label", label, "--pin", pin, "--so-pin", "87654321"});
  int id = 1;
  for (const QString& cert : certificates) {
    // A certificate and its key share the same id, so a reader can pair them; both are labelled
    // with the file name without its extension.
    const QString hexId = QString::asprintf("%02d", id);
    const QString base = QFileInfo(cert).completeBaseName();
    run("pkcs11-tool", {"--module", softHsmModulePath(), "--token-label", label, "--login", "--pin", pin,
                        "--write-object", cert, "--type", "cert", "--id", hexId, "--label", base});
    const QString key = QFileInfo(cert).path() + '/' + base + ".key.der";
    // A key is written only when withKeys is set and NAME.key.der exists, so a certificate without
    // a key file goes in alone.
    if (withKeys && QFileInfo::exists(key))
      run("pkcs11-tool", {"--module", softHsmModulePath(), "--token-label", label, "--login", "--pin", pin,
                          "--write-object", key, "--type", "privkey", "--id", hexId, "--label", base});
    ++id;
  }
}

void configureFakeModule(const QString& path, const QString& text) {
  writeText(path, text);
  // FakeP11 reads this variable at C_Initialize, so it must be set before the module is
  // initialised.
  setenv("ORLIM_FAKEP11_CONFIG", QFile::encodeName(path).constData(), 1);
}

QString makeProgramFolder(const QString& dir, const QString& module) {
  QDir().mkpath(dir);
  // Old copies are removed first because QFile::copy does not overwrite an existing file.
  QString folder = dir.endsWith('/') ? dir : dir + '/';
  QFile::remove(folder + "HiSecure.dll");
  if (!QFile::copy(hiSecurePath(), folder + "HiSecure.dll")) throw std::runtime_error("cannot copy HiSecure.dll");
  // With an empty module, any HiCOSPKCS11.dll already in the folder is left as it is.
  if (!module.isEmpty()) {
    QFile::remove(folder + "HiCOSPKCS11.dll");
    if (!QFile::copy(module, folder + "HiCOSPKCS11.dll")) throw std::runtime_error("cannot copy the module");
  }
  return folder;
}

QByteArray signWithKeyOf(const QString& certDer, const QByteArray& data) {
  // The key path is the certificate path with its last four characters replaced by ".key.der". An
  // unreadable file gives empty bytes, the key stays null, and the result is empty.
  QFile f(certDer.chopped(4) + QStringLiteral(".key.der"));
  const QByteArray keyDer = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(keyDer.constData());
  EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, long(keyDer.size()));
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  size_t n = 0;
  QByteArray sig;
  const auto* in = reinterpret_cast<const unsigned char*>(data.constData());
  // The first EVP_DigestSign with a null buffer only reports the largest signature length. The
  // second call writes the signature and sets the real length, which the resize after it keeps; if
  // that call fails, the buffer is cleared.
  if (key && md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestSign(md, nullptr, &n, in, size_t(data.size())) == 1) {
    sig.resize(qsizetype(n));
    if (EVP_DigestSign(md, reinterpret_cast<unsigned char*>(sig.data()), &n, in, size_t(data.size())) == 1)
      sig.resize(qsizetype(n));
    else
      sig.clear();
  }
  // Both free functions accept null, so this runs on every path.
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
  return sig;
}

}  // namespace cardtest
