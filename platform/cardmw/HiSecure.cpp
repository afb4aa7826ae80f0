// The exported functions of HiSecure.dll over a PKCS#11 module.
#include "platform/cardmw/HiSecure.h"

#include <dlfcn.h>
#include <p11-kit/pkcs11.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <openssl/bn.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>

#include "platform/cardmw/Certificate.h"

namespace {

using cardmw::Certificate;

// Each Module belongs to one resolved file and is shared by every record that loaded it; users
// counts InitLibrary calls not yet matched by CloseLibrary.
struct Module {
  std::string path;  // resolved path, the key of the registry
  void* library = nullptr;
  CK_FUNCTION_LIST_PTR f = nullptr;
  int users = 0;
  bool finalize = true;  // false when someone else in the process had initialised it
};

// After LoginToken, p11->slot points here, and p11->token does too once the login has succeeded.
struct Session {
  Module* module = nullptr;
  CK_SLOT_ID slot = 0;
  CK_SESSION_HANDLE handle = 0;
  bool loggedIn = false;
};

// Handles given out for certificates are pointers to these heap objects, each registered in
// g_certs.
struct Cert {
  Certificate c;
};

// Everything is guarded by one lock; the calls are short and the client calls from one thread.
std::mutex g_lock;
// A pointer from a caller is used only after it is found in one of these registries.
std::map<std::string, Module*> g_modules;
std::set<Session*> g_sessions;
std::set<Cert*> g_certs;

// Keeps the low 24 bits of the PKCS #11 code under HI_P11_BASE: CKR_PIN_INCORRECT (0xA0) becomes
// HI_P11_BASE | 0xA0.
uint32_t fromCkr(CK_RV rv) { return HI_P11_BASE | static_cast<uint32_t>(rv & 0x00FFFFFFu); }

Module* moduleOf(const PKCS11* p11) {
  if (!p11 || !p11->module) return nullptr;
  // Compares pointer values only, so a module pointer that is unknown or already freed is never
  // dereferenced.
  for (auto& entry : g_modules)
    if (entry.second == p11->module) return entry.second;
  return nullptr;
}

Session* sessionOf(const PKCS11* p11) {
  if (!p11 || !p11->slot) return nullptr;
  auto it = g_sessions.find(static_cast<Session*>(p11->slot));
  return it == g_sessions.end() ? nullptr : *it;
}

Cert* certOf(HiCertHandle h) {
  auto it = g_certs.find(static_cast<Cert*>(h));
  return it == g_certs.end() ? nullptr : *it;
}

// The folder this shared object was loaded from, ending with "/".
std::string ownFolder() {
  Dl_info info{};
  // dladdr on one of this object's own functions finds the file it was loaded from, and realpath
  // resolves any links.
  if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return {};
  std::string path(resolved);
  // rfind('/') + 1 keeps the slash; realpath returns an absolute path, so there is always one.
  return path.substr(0, path.rfind('/') + 1);
}

// Ends the record's session: logs out when logged in, closes the session. Failures that
// only say the session or the card is gone count as done.
uint32_t endSession(PKCS11* p11) {
  Session* s = sessionOf(p11);
  // The record is cleared before any call, so it never points to a deleted session, even when
  // closing fails.
  p11->slot = nullptr;
  p11->token = nullptr;
  if (!s) return HI_OK;
  CK_FUNCTION_LIST_PTR f = s->module->f;
  // The logout result is ignored; only the close decides what is returned.
  if (s->loggedIn) f->C_Logout(s->handle);
  CK_RV rv = f->C_CloseSession(s->handle);
  // The session is removed and freed whatever the close returns.
  g_sessions.erase(s);
  delete s;
  switch (rv) {
    case CKR_OK:
    case CKR_SESSION_HANDLE_INVALID:
    case CKR_SESSION_CLOSED:
    case CKR_DEVICE_REMOVED:
    case CKR_TOKEN_NOT_PRESENT:
      return HI_OK;
    default:
      return fromCkr(rv);
  }
}

uint32_t putText(const std::string& text, char* buffer, uint32_t* length) {
  if (!buffer || !length) return HI_ERR_ARGUMENTS;
  // Room for the terminator is needed. When it is missing, *length gets the size including the
  // terminator; on success it gets the size without it: "abc" needs 4 and reports 3.
  if (text.size() + 1 > *length) {
    *length = static_cast<uint32_t>(text.size() + 1);
    return HI_ERR_BUFFER;
  }
  std::memcpy(buffer, text.data(), text.size());
  buffer[text.size()] = '\0';
  *length = static_cast<uint32_t>(text.size());
  return HI_OK;
}

uint32_t putField(HiCertHandle h, const std::optional<std::string> Certificate::*field, char* buffer,
                  uint32_t* length) {
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(h);
  if (!c) return HI_ERR_ARGUMENTS;
  // The member pointer picks the field. An absent field gives HI_ERR_NO_FIELD, unlike
  // GetSubjectTypeOID, which returns empty text.
  const std::optional<std::string>& value = c->c.*field;
  if (!value) return HI_ERR_NO_FIELD;
  return putText(*value, buffer, length);
}

void putTime(const cardmw::Time& t, HiCalendarTime* out) {
  out->sec = t.second;
  out->min = t.minute;
  out->hour = t.hour;
  out->mday = t.day;
  // C struct tm conventions: 2025-03-01 gives mon 2 and year 125.
  out->mon = t.month - 1;
  out->year = t.year - 1900;
  out->wday = cardmw::weekday(t.year, t.month, t.day);
  out->yday = cardmw::dayOfYear(t.year, t.month, t.day);
  out->isdst = 0;
}

// Reads one attribute of variable length (up to 1 MiB); false when it cannot be read.
bool readValue(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE type,
               std::vector<uint8_t>& out) {
  CK_ATTRIBUTE a{type, nullptr, 0};
  // The first call passes no buffer and only asks for the length.
  if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK) return false;
  // CK_UNAVAILABLE_INFORMATION marks an attribute that is sensitive or does not exist.
  if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION || a.ulValueLen == 0 || a.ulValueLen > (1u << 20))
    return false;
  out.resize(a.ulValueLen);
  a.pValue = out.data();
  // The second call may report fewer bytes than the first, so the vector is trimmed to that
  // length.
  if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK || a.ulValueLen > out.size()) return false;
  out.resize(a.ulValueLen);
  return true;
}

// Object handles of one class (and CKA_ID when given) in the session, at most 256.
CK_RV findObjects(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE h, CK_OBJECT_CLASS cls, const std::vector<uint8_t>* id,
                  std::vector<CK_OBJECT_HANDLE>& out) {
  // Matches on the class, plus CKA_ID when one is given; query holds cls's address, so cls must
  // live until the search ends.
  std::vector<CK_ATTRIBUTE> query{{CKA_CLASS, &cls, sizeof cls}};
  if (id) query.push_back({CKA_ID, const_cast<uint8_t*>(id->data()), id->size()});
  CK_RV rv = f->C_FindObjectsInit(h, query.data(), query.size());
  if (rv != CKR_OK) return rv;
  for (;;) {
    CK_OBJECT_HANDLE batch[16];
    CK_ULONG n = 0;
    rv = f->C_FindObjects(h, batch, 16, &n);
    // Stops on an error, when no objects are left, or on a count the batch could not hold.
    if (rv != CKR_OK || n == 0 || n > 16) break;
    out.insert(out.end(), batch, batch + n);
    if (out.size() >= 256) break;
  }
  // Final runs whenever Init succeeded, so the next search in this session can start; rv is CKR_OK
  // when the search simply ran out.
  f->C_FindObjectsFinal(h);
  return rv;
}

// Reads one attribute of a fixed size; false when it cannot be read.
template <typename T>
bool readScalar(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_TYPE type, T& out) {
  CK_ATTRIBUTE a{type, &out, sizeof out};
  // An attribute whose size differs from T counts as unreadable.
  return f->C_GetAttributeValue(s, o, &a, 1) == CKR_OK && a.ulValueLen == sizeof out;
}

// The card's signature certificate: the first X.509 certificate of the session whose key
// usage allows signing. Success with an empty certificate when there is none; *id gets the
// object's CKA_ID (empty when it has none).
uint32_t findSignatureCert(Session* s, Certificate& out, std::vector<uint8_t>* id) {
  CK_FUNCTION_LIST_PTR f = s->module->f;
  std::vector<CK_OBJECT_HANDLE> objects;
  CK_RV rv = findObjects(f, s->handle, CKO_CERTIFICATE, nullptr, objects);
  if (rv != CKR_OK) return fromCkr(rv);
  // Objects that cannot be read, parsed or used for signing are skipped, not reported.
  for (CK_OBJECT_HANDLE o : objects) {
    CK_CERTIFICATE_TYPE type = 0;
    if (!readScalar(f, s->handle, o, CKA_CERTIFICATE_TYPE, type) || type != CKC_X_509) continue;
    std::vector<uint8_t> der;
    if (!readValue(f, s->handle, o, CKA_VALUE, der)) continue;
    Certificate c;
    if (!cardmw::parseCertificate(der.data(), der.size(), c) || !c.forSignature()) continue;
    // The CKA_ID is read only for the certificate that was chosen.
    if (id && !readValue(f, s->handle, o, CKA_ID, *id)) id->clear();
    out = std::move(c);
    return HI_OK;
  }
  return HI_OK;
}

struct BnFree {
  void operator()(BIGNUM* b) const { BN_free(b); }
};
struct SigFree {
  void operator()(ECDSA_SIG* s) const { ECDSA_SIG_free(s); }
};

// An ECDSA signature as PKCS #11 gives it (r and s of equal length, one after the other) in
// its DER form; empty when the bytes are no such signature.
std::vector<uint8_t> ecdsaToDer(const std::vector<uint8_t>& raw) {
  // An empty or odd-length buffer cannot be r followed by s.
  if (raw.empty() || raw.size() % 2) return {};
  const int half = int(raw.size() / 2);
  std::unique_ptr<BIGNUM, BnFree> r(BN_bin2bn(raw.data(), half, nullptr));
  std::unique_ptr<BIGNUM, BnFree> sv(BN_bin2bn(raw.data() + half, half, nullptr));
  std::unique_ptr<ECDSA_SIG, SigFree> sig(ECDSA_SIG_new());
  // ECDSA_SIG_set0 takes ownership only when it succeeds, so r and sv are released only after it
  // returns 1.
  if (!r || !sv || !sig || ECDSA_SIG_set0(sig.get(), r.get(), sv.get()) != 1) return {};
  r.release();  // owned by the signature now
  sv.release();
  // The first i2d call only measures; the second writes and moves p forward.
  const int n = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (n <= 0) return {};
  std::vector<uint8_t> der(static_cast<size_t>(n));
  unsigned char* p = der.data();
  i2d_ECDSA_SIG(sig.get(), &p);
  return der;
}

// The DigestInfo of a SHA-256 digest (RFC 8017, 9.2, note 1) before the digest itself.
const uint8_t kSha256DigestInfo[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                     0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};

}  // namespace

extern "C" {

uint32_t InitLibrary(const char* moduleFile, PKCS11* p11) {
  if (!moduleFile || !*moduleFile || !p11) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  *p11 = PKCS11{nullptr, nullptr, nullptr};
  std::string path(moduleFile);
  // A bare file name is looked for next to this shared object; a name containing '/' is used as
  // given, relative to the working directory.
  if (path.find('/') == std::string::npos) path = ownFolder() + path;
  char resolved[PATH_MAX];
  // The canonical path is the registry key, so two spellings of one file share a single Module.
  if (!realpath(path.c_str(), resolved)) return HI_ERR_MODULE_FILE;
  std::string key(resolved);

  auto known = g_modules.find(key);
  if (known != g_modules.end()) {
    // Already loaded: only the user count grows.
    ++known->second->users;
    p11->module = known->second;
    return HI_OK;
  }

  void* library = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return HI_ERR_MODULE_FILE;
  auto getList = reinterpret_cast<CK_C_GetFunctionList>(dlsym(library, "C_GetFunctionList"));
  if (!getList) {
    dlclose(library);
    return HI_ERR_MODULE_ENTRY;
  }
  CK_FUNCTION_LIST_PTR f = nullptr;
  CK_RV rv = getList(&f);
  if (rv != CKR_OK || !f) {
    dlclose(library);
    return rv != CKR_OK ? fromCkr(rv) : HI_ERR_MODULE_ENTRY;
  }
  CK_C_INITIALIZE_ARGS args{};
  // CKF_OS_LOCKING_OK lets the module use the operating system's locks.
  args.flags = CKF_OS_LOCKING_OK;
  rv = f->C_Initialize(&args);
  if (rv != CKR_OK && rv != CKR_CRYPTOKI_ALREADY_INITIALIZED) {
    dlclose(library);
    return fromCkr(rv);
  }
  auto* m = new Module;
  m->path = key;
  m->library = library;
  m->f = f;
  m->users = 1;
  // Finalise only when this call did the initialisation; ALREADY_INITIALIZED means another part of
  // the process owns it.
  m->finalize = rv == CKR_OK;
  g_modules[key] = m;
  p11->module = m;
  return HI_OK;
}

uint32_t CloseLibrary(PKCS11* p11) {
  std::lock_guard<std::mutex> guard(g_lock);
  Module* m = moduleOf(p11);
  if (!m) return HI_ERR_NOT_INITIALIZED;
  // This record's session ends before the count drops, even when other users keep the module.
  endSession(p11);
  *p11 = PKCS11{nullptr, nullptr, nullptr};
  if (--m->users > 0) return HI_OK;
  // Sessions of records that were never closed belong to this module too.
  for (auto it = g_sessions.begin(); it != g_sessions.end();) {
    if ((*it)->module == m) {
      delete *it;
      it = g_sessions.erase(it);
    } else {
      ++it;
    }
  }
  // C_Finalize comes before dlclose because the function list lives in the library.
  if (m->finalize) m->f->C_Finalize(nullptr);
  dlclose(m->library);
  g_modules.erase(m->path);
  delete m;
  return HI_OK;
}

uint32_t GetSlotID(PKCS11* p11, uint32_t* slotList, uint32_t* count) {
  if (!slotList || !count) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Module* m = moduleOf(p11);
  if (!m) return HI_ERR_NOT_INITIALIZED;
  CK_ULONG n = 0;
  // The first call counts the slots and the second fills them; the list is trimmed if fewer come
  // back.
  CK_RV rv = m->f->C_GetSlotList(CK_FALSE, nullptr, &n);
  if (rv != CKR_OK) return fromCkr(rv);
  std::vector<CK_SLOT_ID> list(n);
  if (n) {
    rv = m->f->C_GetSlotList(CK_FALSE, list.data(), &n);
    if (rv != CKR_OK) return fromCkr(rv);
    list.resize(n);
  }
  uint32_t filled = 0;
  for (CK_SLOT_ID id : list) {
    // *count is the capacity on entry and the number written on return; slots beyond it are
    // dropped without error.
    if (filled == *count) break;
    if (id > 0xFFFFFFFFu) continue;  // cannot be named through this interface
    slotList[filled++] = static_cast<uint32_t>(id);
  }
  *count = filled;
  return HI_OK;
}

uint32_t IsTokenPresent(PKCS11* p11, uint32_t slot) {
  std::lock_guard<std::mutex> guard(g_lock);
  Module* m = moduleOf(p11);
  if (!m) return HI_ERR_NOT_INITIALIZED;
  CK_SLOT_INFO si{};
  // Returns 0 or 1, not an error code; a query that fails counts as no card.
  if (m->f->C_GetSlotInfo(slot, &si) != CKR_OK || !(si.flags & CKF_TOKEN_PRESENT)) return 0;
  // A blank token is no card to read.
  CK_TOKEN_INFO ti{};
  if (m->f->C_GetTokenInfo(slot, &ti) != CKR_OK || !(ti.flags & CKF_TOKEN_INITIALIZED)) return 0;
  return 1;
}

uint32_t LoginToken(PKCS11* p11, uint32_t slot, const char* pin, uint32_t* statusWord) {
  uint32_t unused = 0;
  // Without a status pointer, the status words go to a local variable.
  uint32_t& sw = statusWord ? *statusWord : unused;
  std::lock_guard<std::mutex> guard(g_lock);
  Module* m = moduleOf(p11);
  if (!m) return HI_ERR_NOT_INITIALIZED;
  // Any earlier session of this record ends first, so a record holds at most one session.
  endSession(p11);
  // A null PIN opens a session without logging in.
  size_t pinLength = pin ? std::strlen(pin) : 0;
  // The length is checked before any session is opened.
  if (pin && (pinLength < HI_PIN_MIN_LENGTH || pinLength > HI_PIN_MAX_LENGTH)) {
    sw = HI_SW_WRONG_LENGTH;
    return HI_PIN_LEN_RANGE;
  }
  CK_FUNCTION_LIST_PTR f = m->f;
  CK_SESSION_HANDLE h = 0;
  CK_RV rv = f->C_OpenSession(slot, CKF_SERIAL_SESSION, nullptr, nullptr, &h);
  if (rv != CKR_OK) {
    sw = static_cast<uint32_t>(rv);
    return fromCkr(rv);
  }
  // Registered before the login, so a failed login still leaves an open session that LogoutToken
  // or CloseLibrary ends.
  auto* s = new Session{m, slot, h, false};
  g_sessions.insert(s);
  p11->slot = s;
  if (!pin) {
    sw = HI_SW_OK;
    return HI_OK;
  }
  CK_TOKEN_INFO ti{};
  // A PIN that is already locked is reported without calling C_Login.
  if (f->C_GetTokenInfo(slot, &ti) == CKR_OK && (ti.flags & CKF_USER_PIN_LOCKED)) {
    sw = HI_SW_BLOCKED;
    return HI_PIN_LOCKED;
  }
  auto utf = reinterpret_cast<CK_UTF8CHAR_PTR>(const_cast<char*>(pin));
  rv = f->C_Login(h, CKU_USER, utf, pinLength);
  if (rv == CKR_USER_ALREADY_LOGGED_IN) {
    // Another record of this process is logged in: verify the PIN afresh.
    f->C_Logout(h);
    rv = f->C_Login(h, CKU_USER, utf, pinLength);
  }
  switch (rv) {
    case CKR_OK:
      s->loggedIn = true;
      // token is set only after a successful login.
      p11->token = s;
      sw = HI_SW_OK;
      return HI_OK;
    case CKR_PIN_INCORRECT: {
      CK_TOKEN_INFO after{};
      // When the token info cannot be read, the flags count as 0 and the status is
      // HI_SW_WRONG_PIN.
      CK_FLAGS flags = f->C_GetTokenInfo(slot, &after) == CKR_OK ? after.flags : 0;
      if (flags & CKF_USER_PIN_LOCKED) {
        sw = HI_SW_BLOCKED;
        return HI_PIN_LOCKED;
      }
      // The final-try flag is checked before the count-low flag.
      sw = (flags & CKF_USER_PIN_FINAL_TRY) ? HI_SW_ONE_TRY_LEFT
           : (flags & CKF_USER_PIN_COUNT_LOW) ? HI_SW_TWO_TRIES_LEFT
                                               : HI_SW_WRONG_PIN;
      return HI_PIN_INCORRECT;
    }
    case CKR_PIN_LOCKED:
      sw = HI_SW_BLOCKED;
      return HI_PIN_LOCKED;
    case CKR_PIN_LEN_RANGE:
      sw = HI_SW_WRONG_LENGTH;
      return HI_PIN_LEN_RANGE;
    default:
      sw = static_cast<uint32_t>(rv);
      return fromCkr(rv);
  }
}

uint32_t LogoutToken(PKCS11* p11) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!moduleOf(p11)) return HI_ERR_NOT_INITIALIZED;
  return endSession(p11);
}

uint32_t GetSignatureCert(PKCS11* p11, HiCertHandle* cert) {
  if (!cert) return HI_ERR_ARGUMENTS;
  *cert = nullptr;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!moduleOf(p11)) return HI_ERR_NOT_INITIALIZED;
  Session* s = sessionOf(p11);
  if (!s) return HI_ERR_NO_SESSION;
  // unique_ptr frees the Cert on every early return; only a certificate that was found is
  // registered and handed out.
  auto c = std::make_unique<Cert>();
  uint32_t rc = findSignatureCert(s, c->c, nullptr);
  if (rc != HI_OK || c->c.der.empty()) return rc;  // none for signing: success without a handle
  *cert = c.get();
  g_certs.insert(c.release());
  return HI_OK;
}

uint32_t GetCertSerialNumber(HiCertHandle cert, unsigned char* buffer, uint32_t* length) {
  if (!buffer || !length) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  const std::vector<uint8_t>& serial = c->c.serial;
  // The serial is raw bytes with no terminator, unlike the text getters.
  if (serial.size() > *length) {
    *length = static_cast<uint32_t>(serial.size());
    return HI_ERR_BUFFER;
  }
  std::memcpy(buffer, serial.data(), serial.size());
  *length = static_cast<uint32_t>(serial.size());
  return HI_OK;
}

uint32_t GetSubjectDN(HiCertHandle cert, int32_t form, char* buffer, uint32_t* length) {
  // Only the RFC 2253 form exists, so any other form is an argument error.
  if (form != HI_DN_RFC2253) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  return putText(c->c.subject, buffer, length);
}

uint32_t GetSubjectTypeOID(HiCertHandle cert, char* buffer, uint32_t* length) {
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  // A certificate without card information has no subject type: empty text.
  return putText(c->c.subjectType.value_or(std::string()), buffer, length);
}

uint32_t GetTailOfCitizenID(HiCertHandle cert, char* buffer, uint32_t* length) {
  return putField(cert, &Certificate::citizenIdTail, buffer, length);
}

uint32_t GetUniformOrganizationID(HiCertHandle cert, char* buffer, uint32_t* length) {
  return putField(cert, &Certificate::uniformOrgId, buffer, length);
}

uint32_t GetEntityOID(HiCertHandle cert, char* buffer, uint32_t* length) {
  return putField(cert, &Certificate::entity, buffer, length);
}

uint32_t GetNotBefore(HiCertHandle cert, HiCalendarTime* time) {
  if (!time) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  putTime(c->c.notBefore, time);
  return HI_OK;
}

uint32_t GetNotAfter(HiCertHandle cert, HiCalendarTime* time) {
  if (!time) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  putTime(c->c.notAfter, time);
  return HI_OK;
}

uint32_t FreeCert(HiCertHandle cert) {
  // A null handle is a no-op; an unknown one is refused, so freeing twice returns an error and
  // deletes nothing.
  if (!cert) return HI_OK;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  g_certs.erase(c);
  delete c;
  return HI_OK;
}

uint32_t Cert2DER(HiCertHandle cert, unsigned char* buffer, uint32_t* length) {
  if (!buffer || !length) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  const std::vector<uint8_t>& der = c->c.der;
  if (der.size() > *length) {
    *length = static_cast<uint32_t>(der.size());
    return HI_ERR_BUFFER;
  }
  std::memcpy(buffer, der.data(), der.size());
  *length = static_cast<uint32_t>(der.size());
  return HI_OK;
}

uint32_t BasicSign(PKCS11* p11, const unsigned char* data, uint32_t dataLength, unsigned char* signature,
                   uint32_t* signatureLength) {
  // data may be null only when dataLength is 0.
  if ((!data && dataLength) || !signature || !signatureLength) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!moduleOf(p11)) return HI_ERR_NOT_INITIALIZED;
  Session* s = sessionOf(p11);
  if (!s) return HI_ERR_NO_SESSION;
  if (!s->loggedIn) return HI_ERR_NOT_LOGGED_IN;
  CK_FUNCTION_LIST_PTR f = s->module->f;

  // The key that belongs to the signature certificate.
  Certificate cert;
  std::vector<uint8_t> id;
  // The signature certificate is searched for again on each call; no certificate handle is used.
  uint32_t rc = findSignatureCert(s, cert, &id);
  if (rc != HI_OK) return rc;
  // Without a CKA_ID there is nothing to match the private key against.
  if (cert.der.empty() || id.empty()) return HI_ERR_NO_KEY;
  std::vector<CK_OBJECT_HANDLE> keys;
  CK_RV rv = findObjects(f, s->handle, CKO_PRIVATE_KEY, &id, keys);
  if (rv != CKR_OK) return fromCkr(rv);
  if (keys.empty()) return HI_ERR_NO_KEY;
  CK_KEY_TYPE keyType = 0;
  // The first matching key is used.
  if (!readScalar(f, s->handle, keys.front(), CKA_KEY_TYPE, keyType)) return HI_ERR_NO_KEY;

  // SHA-256 here; the card signs the digest.
  unsigned char digest[32];
  unsigned int digestLength = 0;
  if (EVP_Digest(data, dataLength, digest, &digestLength, EVP_sha256(), nullptr) != 1 || digestLength != 32)
    return HI_ERR_ARGUMENTS;
  std::vector<uint8_t> input;
  CK_MECHANISM mechanism{0, nullptr, 0};
  if (keyType == CKK_EC) {
    mechanism.mechanism = CKM_ECDSA;
    // ECDSA signs the bare 32-byte digest.
    input.assign(digest, digest + 32);
  } else if (keyType == CKK_RSA) {
    mechanism.mechanism = CKM_RSA_PKCS;
    // RSA PKCS #1 v1.5 signs the prefix followed by the digest: 19 + 32 = 51 bytes.
    input.assign(std::begin(kSha256DigestInfo), std::end(kSha256DigestInfo));
    input.insert(input.end(), digest, digest + 32);
  } else {
    return HI_ERR_NO_KEY;
  }
  rv = f->C_SignInit(s->handle, &mechanism, keys.front());
  if (rv != CKR_OK) return fromCkr(rv);
  // Room for an RSA key of 8192 bits; a longer one leaves the operation to the session's end.
  std::vector<uint8_t> out(1024);
  CK_ULONG n = out.size();
  rv = f->C_Sign(s->handle, input.data(), input.size(), out.data(), &n);
  if (rv != CKR_OK) return fromCkr(rv);
  if (n > out.size()) return HI_ERR_NO_KEY;
  out.resize(n);
  if (keyType == CKK_EC) {
    // The card returns r followed by s; callers get the DER SEQUENCE.
    out = ecdsaToDer(out);
    if (out.empty()) return HI_ERR_NO_KEY;
  }
  // If the buffer is too small, the signature is dropped and *signatureLength reports the size
  // needed, so the caller has to call again, and the card signs again.
  if (out.size() > *signatureLength) {
    *signatureLength = static_cast<uint32_t>(out.size());
    return HI_ERR_BUFFER;
  }
  std::memcpy(signature, out.data(), out.size());
  *signatureLength = static_cast<uint32_t>(out.size());
  return HI_OK;
}

}  // extern "C"
