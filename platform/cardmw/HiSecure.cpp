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

#include "platform/cardmw/Certificate.h"

namespace {

using cardmw::Certificate;

struct Module {
  std::string path;  // resolved path, the key of the registry
  void* library = nullptr;
  CK_FUNCTION_LIST_PTR f = nullptr;
  int users = 0;
  bool finalize = true;  // false when someone else in the process had initialised it
};

struct Session {
  Module* module = nullptr;
  CK_SLOT_ID slot = 0;
  CK_SESSION_HANDLE handle = 0;
  bool loggedIn = false;
};

struct Cert {
  Certificate c;
};

// Everything is guarded by one lock; the calls are short and the client calls from one thread.
std::mutex g_lock;
std::map<std::string, Module*> g_modules;
std::set<Session*> g_sessions;
std::set<Cert*> g_certs;

uint32_t fromCkr(CK_RV rv) { return HI_P11_BASE | static_cast<uint32_t>(rv & 0x00FFFFFFu); }

Module* moduleOf(const PKCS11* p11) {
  if (!p11 || !p11->module) return nullptr;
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
  if (!dladdr(reinterpret_cast<void*>(&ownFolder), &info) || !info.dli_fname) return {};
  char resolved[PATH_MAX];
  if (!realpath(info.dli_fname, resolved)) return {};
  std::string path(resolved);
  return path.substr(0, path.rfind('/') + 1);
}

// Ends the record's session: logs out when logged in, closes the session. Failures that
// only say the session or the card is gone count as done.
uint32_t endSession(PKCS11* p11) {
  Session* s = sessionOf(p11);
  p11->slot = nullptr;
  p11->token = nullptr;
  if (!s) return HI_OK;
  CK_FUNCTION_LIST_PTR f = s->module->f;
  if (s->loggedIn) f->C_Logout(s->handle);
  CK_RV rv = f->C_CloseSession(s->handle);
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
  const std::optional<std::string>& value = c->c.*field;
  if (!value) return HI_ERR_NO_FIELD;
  return putText(*value, buffer, length);
}

void putTime(const cardmw::Time& t, HiCalendarTime* out) {
  out->sec = t.second;
  out->min = t.minute;
  out->hour = t.hour;
  out->mday = t.day;
  out->mon = t.month - 1;
  out->year = t.year - 1900;
  out->wday = cardmw::weekday(t.year, t.month, t.day);
  out->yday = cardmw::dayOfYear(t.year, t.month, t.day);
  out->isdst = 0;
}

// Reads one object's CKA_VALUE; false when it cannot be read.
bool readValue(CK_FUNCTION_LIST_PTR f, CK_SESSION_HANDLE s, CK_OBJECT_HANDLE o, std::vector<uint8_t>& out) {
  CK_ATTRIBUTE a{CKA_VALUE, nullptr, 0};
  if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK) return false;
  if (a.ulValueLen == CK_UNAVAILABLE_INFORMATION || a.ulValueLen == 0 || a.ulValueLen > (1u << 20))
    return false;
  out.resize(a.ulValueLen);
  a.pValue = out.data();
  if (f->C_GetAttributeValue(s, o, &a, 1) != CKR_OK || a.ulValueLen > out.size()) return false;
  out.resize(a.ulValueLen);
  return true;
}

}  // namespace

extern "C" {

uint32_t InitLibrary(const char* moduleFile, PKCS11* p11) {
  if (!moduleFile || !*moduleFile || !p11) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  *p11 = PKCS11{nullptr, nullptr, nullptr};
  std::string path(moduleFile);
  if (path.find('/') == std::string::npos) path = ownFolder() + path;
  char resolved[PATH_MAX];
  if (!realpath(path.c_str(), resolved)) return HI_ERR_MODULE_FILE;
  std::string key(resolved);

  auto known = g_modules.find(key);
  if (known != g_modules.end()) {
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
  m->finalize = rv == CKR_OK;
  g_modules[key] = m;
  p11->module = m;
  return HI_OK;
}

uint32_t CloseLibrary(PKCS11* p11) {
  std::lock_guard<std::mutex> guard(g_lock);
  Module* m = moduleOf(p11);
  if (!m) return HI_ERR_NOT_INITIALIZED;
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
  if (m->f->C_GetSlotInfo(slot, &si) != CKR_OK || !(si.flags & CKF_TOKEN_PRESENT)) return 0;
  // A blank token is no card to read.
  CK_TOKEN_INFO ti{};
  if (m->f->C_GetTokenInfo(slot, &ti) != CKR_OK || !(ti.flags & CKF_TOKEN_INITIALIZED)) return 0;
  return 1;
}

uint32_t LoginToken(PKCS11* p11, uint32_t slot, const char* pin, uint32_t* statusWord) {
  uint32_t unused = 0;
  uint32_t& sw = statusWord ? *statusWord : unused;
  std::lock_guard<std::mutex> guard(g_lock);
  Module* m = moduleOf(p11);
  if (!m) return HI_ERR_NOT_INITIALIZED;
  endSession(p11);
  size_t pinLength = pin ? std::strlen(pin) : 0;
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
  auto* s = new Session{m, slot, h, false};
  g_sessions.insert(s);
  p11->slot = s;
  if (!pin) {
    sw = HI_SW_OK;
    return HI_OK;
  }
  CK_TOKEN_INFO ti{};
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
      p11->token = s;
      sw = HI_SW_OK;
      return HI_OK;
    case CKR_PIN_INCORRECT: {
      CK_TOKEN_INFO after{};
      CK_FLAGS flags = f->C_GetTokenInfo(slot, &after) == CKR_OK ? after.flags : 0;
      if (flags & CKF_USER_PIN_LOCKED) {
        sw = HI_SW_BLOCKED;
        return HI_PIN_LOCKED;
      }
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
  CK_FUNCTION_LIST_PTR f = s->module->f;
  CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
  CK_CERTIFICATE_TYPE type = CKC_X_509;
  CK_ATTRIBUTE query[] = {{CKA_CLASS, &cls, sizeof cls}, {CKA_CERTIFICATE_TYPE, &type, sizeof type}};
  CK_RV rv = f->C_FindObjectsInit(s->handle, query, 2);
  if (rv != CKR_OK) return fromCkr(rv);
  std::vector<CK_OBJECT_HANDLE> objects;
  for (;;) {
    CK_OBJECT_HANDLE batch[16];
    CK_ULONG n = 0;
    rv = f->C_FindObjects(s->handle, batch, 16, &n);
    if (rv != CKR_OK || n == 0 || n > 16) break;
    objects.insert(objects.end(), batch, batch + n);
    if (objects.size() >= 256) break;
  }
  f->C_FindObjectsFinal(s->handle);
  if (rv != CKR_OK) return fromCkr(rv);
  for (CK_OBJECT_HANDLE o : objects) {
    std::vector<uint8_t> der;
    if (!readValue(f, s->handle, o, der)) continue;
    auto c = std::make_unique<Cert>();
    if (!cardmw::parseCertificate(der.data(), der.size(), c->c) || !c->c.forSignature()) continue;
    *cert = c.get();
    g_certs.insert(c.release());
    return HI_OK;
  }
  return HI_OK;  // no certificate for signing: success without a handle
}

uint32_t GetCertSerialNumber(HiCertHandle cert, unsigned char* buffer, uint32_t* length) {
  if (!buffer || !length) return HI_ERR_ARGUMENTS;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  const std::vector<uint8_t>& serial = c->c.serial;
  if (serial.size() > *length) {
    *length = static_cast<uint32_t>(serial.size());
    return HI_ERR_BUFFER;
  }
  std::memcpy(buffer, serial.data(), serial.size());
  *length = static_cast<uint32_t>(serial.size());
  return HI_OK;
}

uint32_t GetSubjectDN(HiCertHandle cert, int32_t form, char* buffer, uint32_t* length) {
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
  if (!cert) return HI_OK;
  std::lock_guard<std::mutex> guard(g_lock);
  Cert* c = certOf(cert);
  if (!c) return HI_ERR_ARGUMENTS;
  g_certs.erase(c);
  delete c;
  return HI_OK;
}

}  // extern "C"
