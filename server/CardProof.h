#pragma once
// What a certificate card sign-in proves: the certificate the client presents chains to a
// certificate authority the server trusts and is valid now, it may sign and is of a card type
// sign-in knows, and the signature over the server's challenge is good for its key. The
// result names the user the sign-in rule gives for the certificate's holder.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace svr {

// Refusals, as the client shows them.
extern const char* const kProofFailed;             // also the answer to an unknown user
extern const char* const kCertificateUnreadable;
extern const char* const kCertificateUntrusted;
extern const char* const kCertificateOutOfDate;
extern const char* const kCertificateNotForSignIn;

// The certificate authorities trusted for certificate card sign-ins: every certificate in the
// files of one folder (PEM files may hold several; DER files hold one). Each of them is a
// trust anchor, an issuing authority below a root as much as a root.
class TrustedAuthorities {
 public:
  explicit TrustedAuthorities(const QString& folder);
  ~TrustedAuthorities();
  TrustedAuthorities(const TrustedAuthorities&) = delete;
  TrustedAuthorities& operator=(const TrustedAuthorities&) = delete;

  int count() const { return count_; }
  // Files of the folder that held no certificate.
  const QStringList& unreadable() const { return unreadable_; }

 private:
  friend struct CardProof;
  struct Store;
  std::unique_ptr<Store> store_;
  int count_ = 0;
  QStringList unreadable_;
};

struct CardProof {
  bool ok = false;
  QString message;   // the refusal when not ok
  QString userId;    // the user identifier of the holder by the sign-in rule
  QString userName;  // the holder's name

  // Checks a certificate (DER) and a signature over cdc::SignInProofData(challenge).
  static CardProof Check(const TrustedAuthorities& authorities, const QByteArray& certificate,
                         const QByteArray& signature, const QByteArray& challenge);
};

}  // namespace svr
