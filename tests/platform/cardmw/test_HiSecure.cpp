// HiSecure.dll as the card reader sees it: loaded with dlopen from a program folder,
// driving a SoftHSM2 token or the scripted module.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>

#include "CardFixture.h"
#include "platform/cardmw/HiSecure.h"

using namespace cardtest;

namespace {

// Each of these names must resolve in the library.
const char* const kExports[] = {"InitLibrary", "CloseLibrary", "GetSlotID", "IsTokenPresent", "LoginToken",
                                "LogoutToken", "GetSignatureCert", "GetCertSerialNumber", "GetSubjectDN",
                                "GetSubjectTypeOID", "GetTailOfCitizenID", "GetUniformOrganizationID",
                                "GetEntityOID", "GetNotBefore", "GetNotAfter", "FreeCert", "Cert2DER",
                                "BasicSign"};

// The middleware's functions, bound by name as the client binds them.
struct Api {
  // Loaded in the constructor and closed in the destructor, so every function pointer and every
  // handle from it is good only while the `Api` lives.
  void* lib = nullptr;
  // Each pointer takes the type of the header's own declaration, so a call through it is checked
  // against that prototype.
  decltype(&::InitLibrary) Init;
  decltype(&::CloseLibrary) Close;
  decltype(&::GetSlotID) Slots;
  decltype(&::IsTokenPresent) Present;
  decltype(&::LoginToken) Login;
  decltype(&::LogoutToken) Logout;
  decltype(&::GetSignatureCert) SigCert;
  decltype(&::GetCertSerialNumber) Serial;
  decltype(&::GetSubjectDN) Subject;
  decltype(&::GetSubjectTypeOID) Type;
  decltype(&::GetTailOfCitizenID) Tail;
  decltype(&::GetUniformOrganizationID) Uniform;
  decltype(&::GetEntityOID) Entity;
  decltype(&::GetNotBefore) NotBefore;
  decltype(&::GetNotAfter) NotAfter;
  decltype(&::FreeCert) Free;
  decltype(&::Cert2DER) Der;
  decltype(&::BasicSign) Sign;

  explicit Api(const QString& path) {
    // RTLD_NOW resolves every symbol at load, so unresolved imports fail here and not at some
    // later call. RTLD_LOCAL keeps the library's symbols out of later lookups of other libraries.
    lib = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    bind(Init, "InitLibrary");
    bind(Close, "CloseLibrary");
    bind(Slots, "GetSlotID");
    bind(Present, "IsTokenPresent");
    bind(Login, "LoginToken");
    bind(Logout, "LogoutToken");
    bind(SigCert, "GetSignatureCert");
    bind(Serial, "GetCertSerialNumber");
    bind(Subject, "GetSubjectDN");
    bind(Type, "GetSubjectTypeOID");
    bind(Tail, "GetTailOfCitizenID");
    bind(Uniform, "GetUniformOrganizationID");
    bind(Entity, "GetEntityOID");
    bind(NotBefore, "GetNotBefore");
    bind(NotAfter, "GetNotAfter");
    bind(Free, "FreeCert");
    bind(Der, "Cert2DER");
    bind(Sign, "BasicSign");
  }
  ~Api() { dlclose(lib); }
  template <typename F>
  void bind(F& f, const char* name) {
    // A name that does not resolve throws, carrying the missing name, so a test cannot go on with
    // a null pointer.
    f = reinterpret_cast<F>(dlsym(lib, name));
    if (!f) throw std::runtime_error(name);
  }
};

// Calls one of the text getters, which share one signature. `length` goes in as the buffer size
// and comes back as the text length. On failure the code goes to `result` and "<error>" is
// returned.
std::string textOf(decltype(&::GetTailOfCitizenID) call, HiCertHandle cert, uint32_t* result = nullptr) {
  char buffer[256];
  // The buffer is filled with 0x55 first, so a terminator the middleware failed to write cannot
  // pass as a leftover zero.
  std::memset(buffer, 0x55, sizeof buffer);
  uint32_t length = sizeof buffer;
  uint32_t rc = call(cert, buffer, &length);
  if (result) *result = rc;
  if (rc != HI_OK) return "<error>";
  // On success the length leaves out the terminator, which must sit right after the text.
  EXPECT_EQ(buffer[length], '\0');
  return std::string(buffer, length);
}

class SoftHsmCard : public ::testing::Test {
 protected:
  // The token "card" (PIN 123456) holds two certificates: an encryption one with only
  // keyEncipherment and serial 01, and a default signature one. The program folder holds the
  // middleware beside the SoftHSM module, and Init opens that module under the name
  // HiCOSPKCS11.dll.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    CertSpec encryption;
    encryption.keyUsage = "critical, keyEncipherment";
    encryption.serialHex = "01";
    QString enc = makeCertificate(dir.path(), "encryption", encryption);
    signature = makeCertificate(dir.path(), "signature", CertSpec());
    SoftHsm hsm(dir.path() + "/hsm");
    hsm.addToken("card", "123456", {enc, signature});
    folder = makeProgramFolder(dir.path() + "/program", softHsmModulePath());
    api = std::make_unique<Api>(folder + "HiSecure.dll");
    ASSERT_EQ(api->Init("HiCOSPKCS11.dll", &p11), HI_OK);
  }
  void TearDown() override {
    // Close is checked only when Init got as far as setting `module`.
    if (api && p11.module) {
      EXPECT_EQ(api->Close(&p11), HI_OK);
    }
  }
  // The slot of the one initialised token.
  uint32_t cardSlot() {
    // The first slot whose token `Present` reports as 1. On none the test fails and gets slot 0.
    uint32_t ids[10];
    uint32_t count = 10;
    EXPECT_EQ(api->Slots(&p11, ids, &count), HI_OK);
    for (uint32_t i = 0; i < count; ++i)
      if (api->Present(&p11, ids[i]) == 1) return ids[i];
    ADD_FAILURE() << "no card";
    return 0;
  }

  QTemporaryDir dir;
  QString signature;
  QString folder;
  std::unique_ptr<Api> api;
  PKCS11 p11{};
};

}  // namespace

TEST(HiSecureExports, ExactlyTheCardFunctions) {
  void* lib = dlopen(QFile::encodeName(hiSecurePath()).constData(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const char* name : kExports) EXPECT_NE(dlsym(lib, name), nullptr) << name;
  // Neither the plain name nor the other listed symbol of the internal parser may be exported.
  for (const char* internal : {"parseCertificate", "_ZN6cardmw16parseCertificateEPKhmRNS_11CertificateEPNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"})
    EXPECT_EQ(dlsym(lib, internal), nullptr) << internal;
  dlclose(lib);
}

TEST_F(SoftHsmCard, SlotsAndPresence) {
  uint32_t ids[10];
  uint32_t count = 10;
  ASSERT_EQ(api->Slots(&p11, ids, &count), HI_OK);
  // The token and SoftHSM's blank slot; a blank token is no card.
  ASSERT_EQ(count, 2u);
  int present = 0;
  for (uint32_t i = 0; i < count; ++i) present += api->Present(&p11, ids[i]) == 1;
  EXPECT_EQ(present, 1);
  uint32_t one = 1;
  // A list of one takes one id and reports one, with no error.
  ASSERT_EQ(api->Slots(&p11, ids, &one), HI_OK);
  EXPECT_EQ(one, 1u);
  // An id the module does not know counts as no card.
  EXPECT_EQ(api->Present(&p11, 0xFFFFFFF0u), 0u);
}

TEST_F(SoftHsmCard, ReadsTheSignatureCertificateWithoutPin) {
  uint32_t sw = 0;
  // A null PIN opens a session without logging in, which is enough to read certificates.
  ASSERT_EQ(api->Login(&p11, cardSlot(), nullptr, &sw), HI_OK);
  HiCertHandle cert = nullptr;
  ASSERT_EQ(api->SigCert(&p11, &cert), HI_OK);
  ASSERT_NE(cert, nullptr);

  unsigned char serial[256];
  uint32_t length = sizeof serial;
  ASSERT_EQ(api->Serial(cert, serial, &length), HI_OK);
  // The default signature certificate has the two-byte serial 0A FF. Two bytes show that the
  // encryption certificate, with serial 01, was skipped.
  ASSERT_EQ(length, 2u);  // the encryption certificate (serial 01) was passed over
  EXPECT_EQ(serial[0], 0x0A);
  EXPECT_EQ(serial[1], 0xFF);

  char dn[256];
  length = sizeof dn;
  ASSERT_EQ(api->Subject(cert, HI_DN_RFC2253, dn, &length), HI_OK);
  // The middleware's RFC 2253 subject must match openssl's rendering of the same file, and also
  // the literal.
  EXPECT_EQ(QString::fromUtf8(dn, length), opensslSubjectRfc2253(signature));
  EXPECT_EQ(QString::fromUtf8(dn, length), QStringLiteral("serialNumber=00000000112233445566,CN=王小明,C=TW"));
  length = sizeof dn;
  // 2 is not a known name format, so the call reports an argument error.
  EXPECT_EQ(api->Subject(cert, 2, dn, &length), HI_ERR_ARGUMENTS);

  EXPECT_EQ(textOf(api->Type, cert), "2.16.886.1.100.3.1.1");
  EXPECT_EQ(textOf(api->Tail, cert), "1234");
  uint32_t rc = 0;
  textOf(api->Uniform, cert, &rc);
  // This certificate has no organization identifier and no entity identifier, so both getters
  // report a missing field and not an empty string.
  EXPECT_EQ(rc, HI_ERR_NO_FIELD);
  textOf(api->Entity, cert, &rc);
  EXPECT_EQ(rc, HI_ERR_NO_FIELD);

  HiCalendarTime t{};
  ASSERT_EQ(api->NotAfter(cert, &t), HI_OK);
  // The fields follow `struct tm`: years since 1900 (125 is 2025), months from 0 (5 is June),
  // `wday` from Sunday and `yday` from 0. These match `weekday` and `dayOfYear` in the certificate
  // tests.
  EXPECT_EQ(t.year, 125);
  EXPECT_EQ(t.mon, 5);
  EXPECT_EQ(t.mday, 30);
  EXPECT_EQ(t.hour, 23);
  EXPECT_EQ(t.min, 59);
  EXPECT_EQ(t.sec, 59);
  EXPECT_EQ(t.wday, 1);
  EXPECT_EQ(t.yday, 180);
  ASSERT_EQ(api->NotBefore(cert, &t), HI_OK);
  EXPECT_EQ(t.year, 124);
  EXPECT_EQ(t.mon, 0);
  EXPECT_EQ(t.mday, 1);
  EXPECT_EQ(t.hour, 0);

  // Too small a buffer tells the size it needs.
  char small[4];
  length = sizeof small;
  EXPECT_EQ(api->Type(cert, small, &length), HI_ERR_BUFFER);
  // 21 is the 20 characters of "2.16.886.1.100.3.1.1" plus the terminator.
  EXPECT_EQ(length, 21u);
  length = 1;
  EXPECT_EQ(api->Serial(cert, serial, &length), HI_ERR_BUFFER);
  // The serial is binary, so its needed size has no terminator added.
  EXPECT_EQ(length, 2u);

  EXPECT_EQ(api->Free(cert), HI_OK);
  EXPECT_EQ(api->Free(cert), HI_ERR_ARGUMENTS);  // a handle is freed once
  length = sizeof serial;
  EXPECT_EQ(api->Serial(cert, serial, &length), HI_ERR_ARGUMENTS);
  // Freeing a null handle is allowed and does nothing.
  EXPECT_EQ(api->Free(nullptr), HI_OK);
  EXPECT_EQ(api->Logout(&p11), HI_OK);
  // After Logout, reading a certificate fails for want of a session.
  EXPECT_EQ(api->SigCert(&p11, &cert), HI_ERR_NO_SESSION);
}

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

// True when openssl finds the signature good for the data under the certificate's key.
bool opensslVerifies(const QString& dir, const QString& certDer, const QByteArray& data, const QByteArray& signature) {
  // `data.bin`, `sig.bin` and `pub.pem` are reused in `dir` on every call.
  writeAll(dir + "/data.bin", data);
  writeAll(dir + "/sig.bin", signature);
  // This step is not inside the try, so a certificate openssl cannot read throws out of the test.
  run("openssl", {"x509", "-inform", "DER", "-in", certDer, "-pubkey", "-noout", "-out", dir + "/pub.pem"});
  try {
    // The public key taken out of the certificate checks a SHA-256 signature. `run` throwing,
    // taken here as openssl's failure, counts as not verified.
    return run("openssl", {"dgst", "-sha256", "-verify", dir + "/pub.pem", "-signature", dir + "/sig.bin",
                           dir + "/data.bin"})
        .contains("Verified OK");
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace

TEST_F(SoftHsmCard, SignsWithTheSignatureKeyOnlyAfterThePin) {
  const QByteArray data("CGService.Login challenge 0123456789abcdef");
  unsigned char sig[512];
  uint32_t length = sizeof sig;
  // With no session at all, signing fails before anything else.
  EXPECT_EQ(api->Sign(&p11, reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), sig,
                      &length),
            HI_ERR_NO_SESSION);
  uint32_t sw = 0;
  ASSERT_EQ(api->Login(&p11, cardSlot(), nullptr, &sw), HI_OK);
  length = sizeof sig;
  // A session opened without a PIN cannot sign.
  EXPECT_EQ(api->Sign(&p11, reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), sig,
                      &length),
            HI_ERR_NOT_LOGGED_IN);

  ASSERT_EQ(api->Login(&p11, cardSlot(), "123456", &sw), HI_OK);
  // A buffer of 8 bytes is too small, and the call reports a larger needed size.
  length = 8;
  EXPECT_EQ(api->Sign(&p11, reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), sig,
                      &length),
            HI_ERR_BUFFER);
  EXPECT_GT(length, 8u);
  length = sizeof sig;
  ASSERT_EQ(api->Sign(&p11, reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), sig,
                      &length),
            HI_OK);
  const QByteArray signatureBytes(reinterpret_cast<const char*>(sig), int(length));
  // The key of the signature certificate signed, not the encryption certificate's.
  EXPECT_TRUE(opensslVerifies(dir.path(), signature, data, signatureBytes));
  // The same signature must fail under the encryption certificate's key and over data with one
  // byte added. This shows it is a real signature of exactly this data by the signature key.
  EXPECT_FALSE(opensslVerifies(dir.path(), dir.path() + "/encryption.der", data, signatureBytes));
  EXPECT_FALSE(opensslVerifies(dir.path(), signature, data + "x", signatureBytes));

  // The certificate as the card holds it.
  HiCertHandle cert = nullptr;
  ASSERT_EQ(api->SigCert(&p11, &cert), HI_OK);
  unsigned char der[4096];
  length = 16;
  EXPECT_EQ(api->Der(cert, der, &length), HI_ERR_BUFFER);
  // A too-small buffer gets back the exact size of the certificate file.
  EXPECT_EQ(length, uint32_t(readAll(signature).size()));
  length = sizeof der;
  ASSERT_EQ(api->Der(cert, der, &length), HI_OK);
  EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(der), int(length)), readAll(signature));
  EXPECT_EQ(api->Free(cert), HI_OK);
  // After Free the handle is refused, so its DER is no longer readable.
  EXPECT_EQ(api->Der(cert, der, &length), HI_ERR_ARGUMENTS);
}

TEST(HiSecureSigning, EcAndRsaKeysAndACardWithoutItsKey) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  CertSpec rsa;
  rsa.keyAlgorithm = "RSA";
  const QString ecCert = makeCertificate(dir.path(), "ec", CertSpec());
  const QString rsaCert = makeCertificate(dir.path(), "rsa", rsa);
  const QString bareCert = makeCertificate(dir.path(), "bare", CertSpec());
  SoftHsm hsm(dir.path() + "/hsm");
  hsm.addToken("ec", "123456", {ecCert});
  hsm.addToken("rsa", "123456", {rsaCert});
  // The false argument leaves this token with its certificate but without the key that goes with
  // it.
  hsm.addToken("bare", "123456", {bareCert}, false);
  const QString folder = makeProgramFolder(dir.path() + "/program", softHsmModulePath());
  Api api(folder + "HiSecure.dll");
  PKCS11 p11{};
  ASSERT_EQ(api.Init("HiCOSPKCS11.dll", &p11), HI_OK);
  uint32_t ids[10];
  uint32_t count = 10;
  ASSERT_EQ(api.Slots(&p11, ids, &count), HI_OK);
  const QString certs[] = {ecCert, rsaCert, bareCert};
  int card = 0;
  const QByteArray data("challenge");
  for (uint32_t i = 0; i < count; ++i) {
    if (api.Present(&p11, ids[i]) != 1) continue;
    ++card;
    uint32_t sw = 0;
    ASSERT_EQ(api.Login(&p11, ids[i], "123456", &sw), HI_OK);
    // Which of the three cards this is (the module orders its slots its own way).
    HiCertHandle handle = nullptr;
    ASSERT_EQ(api.SigCert(&p11, &handle), HI_OK);
    unsigned char der[4096];
    uint32_t length = sizeof der;
    ASSERT_EQ(api.Der(handle, der, &length), HI_OK);
    api.Free(handle);
    // Slot order is the module's, so each card is found by its certificate's DER among the three
    // files. No match gives 3.
    const int which = int(std::find_if(std::begin(certs), std::end(certs),
                                       [&](const QString& c) {
                                         return readAll(c) == QByteArray(reinterpret_cast<const char*>(der), int(length));
                                       }) -
                          std::begin(certs));
    ASSERT_LT(which, 3);
    unsigned char sig[512];
    length = sizeof sig;
    const uint32_t rc =
        api.Sign(&p11, reinterpret_cast<const unsigned char*>(data.constData()), uint32_t(data.size()), sig, &length);
    // The card without its key must report NO_KEY and not a signature.
    if (which == 2) {
      EXPECT_EQ(rc, HI_ERR_NO_KEY);
      continue;
    }
    ASSERT_EQ(rc, HI_OK) << which;
    if (which == 1) {
      // An RSA 2048 signature is the size of the modulus, 256 bytes.
      EXPECT_EQ(length, 256u);  // RSA 2048
    }
    EXPECT_TRUE(opensslVerifies(dir.path(), certs[which], data, QByteArray(reinterpret_cast<const char*>(sig), int(length))))
        << which;
  }
  // All three tokens must have been seen and checked.
  EXPECT_EQ(card, 3);
  EXPECT_EQ(api.Close(&p11), HI_OK);
}

TEST_F(SoftHsmCard, PinLengthIsCheckedBeforeTheCard) {
  uint32_t slot = cardSlot();
  struct Case {
    const char* pin;
    uint32_t result;
    uint32_t sw;
  } cases[] = {
      {"", HI_PIN_LEN_RANGE, HI_SW_WRONG_LENGTH},
      {"12345", HI_PIN_LEN_RANGE, HI_SW_WRONG_LENGTH},  // SoftHSM itself would take 5 characters
      {"123456789", HI_PIN_LEN_RANGE, HI_SW_WRONG_LENGTH},
      // SoftHSM flags a low count after a wrong PIN but never counts down to the last try.
      {"654321", HI_PIN_INCORRECT, HI_SW_TWO_TRIES_LEFT},
      {"12345678", HI_PIN_INCORRECT, HI_SW_TWO_TRIES_LEFT},
      {"123456", HI_OK, HI_SW_OK},
      {"123456", HI_OK, HI_SW_OK},  // again: the previous log-in is ended first
  };
  for (const Case& c : cases) {
    uint32_t sw = 0;
    // `sw` takes the status word the middleware reports for each attempt.
    EXPECT_EQ(api->Login(&p11, slot, c.pin, &sw), c.result) << c.pin;
    EXPECT_EQ(sw, c.sw) << c.pin;
  }
  EXPECT_EQ(api->Logout(&p11), HI_OK);
  // A second Logout with no log-in left still succeeds.
  EXPECT_EQ(api->Logout(&p11), HI_OK);  // nothing left to end
}

TEST_F(SoftHsmCard, TwoRecordsShareTheModule) {
  PKCS11 second{};
  // A second record on the same module name gets the same loaded module.
  ASSERT_EQ(api->Init("HiCOSPKCS11.dll", &second), HI_OK);
  EXPECT_EQ(second.module, p11.module);
  EXPECT_EQ(api->Close(&second), HI_OK);
  // Close clears the record it was given. A second Close on it reports it as not initialised.
  EXPECT_EQ(second.module, nullptr);
  EXPECT_EQ(api->Close(&second), HI_ERR_NOT_INITIALIZED);
  // The first record still works.
  uint32_t sw = 0;
  EXPECT_EQ(api->Login(&p11, cardSlot(), "123456", &sw), HI_OK);
  // After the other record's Close the first can still log in, and its `token` is set.
  EXPECT_NE(p11.token, nullptr);
}

TEST(HiSecureModule, LoadFailures) {
  QTemporaryDir dir;
  // The program folder is made without any PKCS#11 module beside the middleware.
  QString folder = makeProgramFolder(dir.path(), QString());
  Api api(folder + "HiSecure.dll");
  PKCS11 p11{};
  EXPECT_EQ(api.Init("HiCOSPKCS11.dll", &p11), HI_ERR_MODULE_FILE);  // none beside it
  EXPECT_EQ(p11.module, nullptr);
  QFile junk(folder + "HiCOSPKCS11.dll");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a shared object");
  junk.close();
  // A file that is not a shared object fails the same way as a missing one.
  EXPECT_EQ(api.Init("HiCOSPKCS11.dll", &p11), HI_ERR_MODULE_FILE);
  // A shared object without C_GetFunctionList: the middleware itself.
  EXPECT_EQ(api.Init(QFile::encodeName(folder + "HiSecure.dll").constData(), &p11), HI_ERR_MODULE_ENTRY);
  // A null module name or a null record are both argument errors.
  EXPECT_EQ(api.Init(nullptr, &p11), HI_ERR_ARGUMENTS);
  EXPECT_EQ(api.Init("HiCOSPKCS11.dll", nullptr), HI_ERR_ARGUMENTS);
  // Calls on a record that never started.
  uint32_t ids[10];
  uint32_t count = 10;
  EXPECT_EQ(api.Slots(&p11, ids, &count), HI_ERR_NOT_INITIALIZED);
  EXPECT_EQ(api.Login(&p11, 1, "123456", nullptr), HI_ERR_NOT_INITIALIZED);
  EXPECT_EQ(api.Close(&p11), HI_ERR_NOT_INITIALIZED);
  // A record with a `module` pointer Init never produced is refused as not initialised.
  PKCS11 garbage{reinterpret_cast<void*>(0x1234), nullptr, nullptr};
  EXPECT_EQ(api.Close(&garbage), HI_ERR_NOT_INITIALIZED);
}

// ---------------------------------------------------------------------------------------------
// The scripted module: several ids and the PIN counter.

namespace {

class ScriptedCard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    signature = makeCertificate(dir.path(), "signature", CertSpec());
    folder = makeProgramFolder(dir.path() + "/program", fakeModulePath());
    api = std::make_unique<Api>(folder + "HiSecure.dll");
  }
  // The fake module reads its script from `fake.conf`. The first line makes it log each call by
  // name to `calls.log`, which `calls` counts.
  void start(const QString& config) {
    configureFakeModule(dir.path() + "/fake.conf", "log " + dir.path() + "/calls.log\n" + config);
    ASSERT_EQ(api->Init("HiCOSPKCS11.dll", &p11), HI_OK);
  }
  void TearDown() override {
    if (api && p11.module) {
      EXPECT_EQ(api->Close(&p11), HI_OK);
    }
  }
  // Closes a started record first, so each case gets a newly scripted module.
  void restart(const QString& config) {
    if (p11.module) {
      ASSERT_EQ(api->Close(&p11), HI_OK);
    }
    start(config);
  }
  int calls(const QString& name) {
    QFile f(dir.path() + "/calls.log");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    // Counts whole lines equal to `name`. No log file counts as zero calls.
    return QString::fromUtf8(f.readAll()).split('\n').count(name);
  }

  QTemporaryDir dir;
  QString signature;
  QString folder;
  std::unique_ptr<Api> api;
  PKCS11 p11{};
};

}  // namespace

TEST_F(ScriptedCard, SlotListAndPresence) {
  QString config;
  // Twelve slots numbered 100 to 111: 101 holds the signature certificate, 102 a blank token and
  // the rest nothing.
  for (int i = 0; i < 12; ++i) config += QString("slot %1 %2\n").arg(100 + i).arg(i == 1 ? "card " + signature : i == 2 ? "blank" : "empty");
  start(config);
  uint32_t ids[12];
  uint32_t count = 10;
  ASSERT_EQ(api->Slots(&p11, ids, &count), HI_OK);
  // Two of the twelve slots are left out, because `count` went in as 10.
  ASSERT_EQ(count, 10u);  // never more than the caller's list holds
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(ids[i], 100 + i);
    // Only slot 101 is a card. The blank token in 102 counts as no card.
    EXPECT_EQ(api->Present(&p11, ids[i]), i == 1 ? 1u : 0u) << i;
  }
}

TEST_F(ScriptedCard, PinCounterGivesTheStatusWords) {
  // The script gives the card three PIN tries.
  start("slot 1 card " + signature + "\ntries 3\n");
  struct Step {
    const char* pin;
    uint32_t result;
    uint32_t sw;
  } steps[] = {
      {"111111", HI_PIN_INCORRECT, HI_SW_TWO_TRIES_LEFT},
      {"123456", HI_OK, HI_SW_OK},  // a right PIN resets the counter
      {"111111", HI_PIN_INCORRECT, HI_SW_TWO_TRIES_LEFT},
      {"222222", HI_PIN_INCORRECT, HI_SW_ONE_TRY_LEFT},
      {"333333", HI_PIN_LOCKED, HI_SW_BLOCKED},
      {"123456", HI_PIN_LOCKED, HI_SW_BLOCKED},
  };
  // The six steps call Login six times. The last one finds the card already locked.
  for (const Step& s : steps) {
    uint32_t sw = 0;
    EXPECT_EQ(api->Login(&p11, 1, s.pin, &sw), s.result) << s.pin;
    EXPECT_EQ(sw, s.sw) << s.pin;
  }
  // The locked card was not asked again.
  EXPECT_EQ(calls("C_Login"), 5);
}

TEST_F(ScriptedCard, ModuleResultsPassThrough) {
  struct Case {
    const char* config;
    uint32_t result;
    uint32_t sw;
  } cases[] = {
      {"tries 0\n", HI_PIN_INCORRECT, HI_SW_WRONG_PIN},
      {"login-result 0x30\n", 0xDA000030u, 0x30u},  // device error
      {"login-result 0xA2\n", HI_PIN_LEN_RANGE, HI_SW_WRONG_LENGTH},
      {"login-result 0xA4\n", HI_PIN_LOCKED, HI_SW_BLOCKED},
      {"login-result 0xA3\n", 0xDA0000A3u, 0xA3u},  // PIN expired
  };
  for (const Case& c : cases) {
    // Each case restarts the module with its own script on slot 1.
    restart("slot 1 card " + signature + "\n" + c.config);
    uint32_t sw = 0;
    EXPECT_EQ(api->Login(&p11, 1, "111111", &sw), c.result) << c.config;
    EXPECT_EQ(sw, c.sw) << c.config;
  }
}

TEST_F(ScriptedCard, WrongLengthNeverReachesTheCard) {
  start("slot 1 card " + signature + "\n");
  uint32_t sw = 0;
  EXPECT_EQ(api->Login(&p11, 1, "12345", &sw), HI_PIN_LEN_RANGE);
  EXPECT_EQ(api->Login(&p11, 1, "123456789", &sw), HI_PIN_LEN_RANGE);
  // PINs of wrong length are refused before any session is opened.
  EXPECT_EQ(calls("C_Login"), 0);
  EXPECT_EQ(calls("C_OpenSession"), 0);
}

TEST_F(ScriptedCard, CardWithoutSignatureCertificate) {
  CertSpec encryption;
  encryption.keyUsage = "keyEncipherment, dataEncipherment";
  QString enc = makeCertificate(dir.path(), "encryption", encryption);
  QFile junk(dir.path() + "/junk.der");
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  // A SEQUENCE that claims three content bytes but carries one, so it cannot be parsed as a
  // certificate.
  junk.write("\x30\x03\x02\x01", 4);
  junk.close();
  start("slot 1 card " + enc + " " + dir.path() + "/junk.der\n");
  uint32_t sw = 0;
  ASSERT_EQ(api->Login(&p11, 1, nullptr, &sw), HI_OK);
  // The handle starts non-null, so a call that left it alone would show here.
  HiCertHandle cert = reinterpret_cast<HiCertHandle>(0x1);
  // A card with no signature certificate still succeeds, but sets the handle to null.
  EXPECT_EQ(api->SigCert(&p11, &cert), HI_OK);
  EXPECT_EQ(cert, nullptr);
  // A session on an empty slot is refused by the module.
  restart("slot 1 empty\n");
  // The module's code for a missing token, 0xE0, passes through the same way: result 0xDA0000E0
  // and status word 0xE0.
  EXPECT_EQ(api->Login(&p11, 1, nullptr, &sw), 0xDA0000E0u);  // token not present
  EXPECT_EQ(sw, 0xE0u);
}
