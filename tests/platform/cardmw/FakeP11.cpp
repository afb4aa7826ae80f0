// A PKCS#11 module for tests: slots, cards, certificates and the PIN counter come from the
// file named by ORLIM_FAKEP11_CONFIG, read at C_Initialize. Lines:
//   slot <id> empty|blank|card [<certificate.der> ...]   one slot, in list order
//   pin <text>                                            the user PIN (default 123456)
//   tries <n>                                             wrong PINs before the PIN locks;
//                                                         0: the card tells nothing (default 3)
//   login-result <number>                                 C_Login always returns this value
//   log <file>                                            appends the name of every call
#include <p11-kit/pkcs11.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Empty slots have no token and drop out of a slot list asked for present tokens only. Blank slots
// report a token but refuse sessions and lack the initialized flag. Only Card slots open sessions.
enum class SlotState { Empty, Blank, Card };

// certs holds the DER bytes read from the configured files. loggedIn belongs to the slot, so it is
// shared by every session open on it.
struct Slot {
  CK_SLOT_ID id = 0;
  SlotState state = SlotState::Empty;
  std::vector<std::vector<unsigned char>> certs;
  bool loggedIn = false;
};

// slot is an index into g.slots, not the configured slot id. found holds the handles chosen by
// FindObjectsInit, next is the reading position for FindObjects, and finding marks an open search.
struct Session {
  size_t slot = 0;
  std::vector<CK_OBJECT_HANDLE> found;
  size_t next = 0;
  bool finding = false;
};

// readConfig replaces the whole state at every C_Initialize. tries is the configured allowance and
// left the wrong PINs still allowed; forced and forcedResult come from login-result; an empty log
// means no logging. nextSession restarts at 1 with each configuration, so handle 0 is never handed
// out.
struct State {
  bool initialized = false;
  std::vector<Slot> slots;
  std::string pin = "123456";
  int tries = 3;
  int left = 3;
  bool forced = false;
  CK_RV forcedResult = CKR_OK;
  std::string log;
  std::map<CK_SESSION_HANDLE, Session> sessions;
  CK_SESSION_HANDLE nextSession = 1;
};

// Every entry point takes g_lock before it touches g.
std::mutex g_lock;
State g;

// The file is opened in append mode for each call, so the log keeps calls from earlier
// initialisations; a file that cannot be opened is skipped silently.
void logCall(const char* name) {
  if (g.log.empty()) return;
  if (FILE* f = std::fopen(g.log.c_str(), "a")) {
    std::fprintf(f, "%s\n", name);
    std::fclose(f);
  }
}

// Parsing fills a local State that is moved into g only at the end, so a failed read leaves g as
// it was. A missing variable, an unreadable file or any certificate file that cannot be opened
// fails the read. Blank lines, lines starting with '#' and unknown keys are skipped.
bool readConfig() {
  State s;
  const char* path = std::getenv("ORLIM_FAKEP11_CONFIG");
  if (!path) return false;
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string key;
    if (!(words >> key) || key[0] == '#') continue;
    if (key == "slot") {
      Slot slot;
      std::string state;
      // A missing id leaves 0, and a missing or unknown state word makes the slot Empty.
      words >> slot.id >> state;
      slot.state = state == "card" ? SlotState::Card : state == "blank" ? SlotState::Blank : SlotState::Empty;
      std::string file;
      while (words >> file) {
        std::ifstream cert(file, std::ios::binary);
        if (!cert) return false;
        slot.certs.emplace_back(std::istreambuf_iterator<char>(cert), std::istreambuf_iterator<char>());
      }
      s.slots.push_back(std::move(slot));
    } else if (key == "pin") {
      words >> s.pin;
    } else if (key == "tries") {
      words >> s.tries;
    } else if (key == "login-result") {
      std::string v;
      words >> v;
      s.forced = true;
      // Base 0 accepts decimal, 0x hex or leading-zero octal, so "0x10" gives 16; text that is not
      // a number gives 0, which is CKR_OK.
      s.forcedResult = std::strtoul(v.c_str(), nullptr, 0);
    } else if (key == "log") {
      words >> s.log;
    }
  }
  // The counter starts full at each initialisation, so wrong PINs do not carry over C_Finalize.
  s.left = s.tries;
  s.initialized = true;
  g = std::move(s);
  return true;
}

// Looks slots up by their configured id; with duplicate ids the first one wins.
Slot* findSlot(CK_SLOT_ID id) {
  for (Slot& s : g.slots)
    if (s.id == id) return &s;
  return nullptr;
}

Session* findSession(CK_SESSION_HANDLE h) {
  auto it = g.sessions.find(h);
  return it == g.sessions.end() ? nullptr : &it->second;
}

// PKCS#11 text fields have a fixed width, are padded with blanks and carry no NUL; longer text is
// cut to n.
void padded(unsigned char* out, size_t n, const char* text) {
  std::memset(out, ' ', n);
  std::memcpy(out, text, std::min(n, std::strlen(text)));
}

// Takes the lock and logs the name before the initialisation check, so rejected calls still appear
// in the log once a log file is configured. It declares guard, so each function can use it only
// once, and the use supplies the final semicolon.
#define GUARD(name)                             \
  std::lock_guard<std::mutex> guard(g_lock);    \
  logCall(name);                                \
  if (!g.initialized) return CKR_CRYPTOKI_NOT_INITIALIZED

// Does not use GUARD because it must run while uninitialised. It logs only after the configuration
// is read, since the log file name comes from it; the argument is ignored.
CK_RV Initialize(void*) {
  std::lock_guard<std::mutex> guard(g_lock);
  if (g.initialized) return CKR_CRYPTOKI_ALREADY_INITIALIZED;
  if (!readConfig()) return CKR_GENERAL_ERROR;
  logCall("C_Initialize");
  return CKR_OK;
}

// Only the sessions are dropped; slots, the PIN counter and the log path stay until the next
// C_Initialize replaces them.
CK_RV Finalize(void*) {
  GUARD("C_Finalize");
  g.initialized = false;
  g.sessions.clear();
  return CKR_OK;
}

CK_RV GetInfo(CK_INFO_PTR info) {
  GUARD("C_GetInfo");
  std::memset(info, 0, sizeof *info);
  info->cryptokiVersion = {2, 40};
  padded(info->manufacturerID, sizeof info->manufacturerID, "Orlim tests");
  padded(info->libraryDescription, sizeof info->libraryDescription, "scripted card");
  return CKR_OK;
}

// Follows the usual two-call pattern: a null list asks only for the count, and a list that is too
// small gets the needed count and CKR_BUFFER_TOO_SMALL. Example: slots "1 empty", "2 card" and "3
// blank" with tokenPresent set give {2, 3}.
CK_RV GetSlotList(CK_BBOOL tokenPresent, CK_SLOT_ID_PTR list, CK_ULONG_PTR count) {
  GUARD("C_GetSlotList");
  std::vector<CK_SLOT_ID> ids;
  for (const Slot& s : g.slots)
    if (!tokenPresent || s.state != SlotState::Empty) ids.push_back(s.id);
  if (!list) {
    *count = ids.size();
    return CKR_OK;
  }
  if (*count < ids.size()) {
    *count = ids.size();
    return CKR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < ids.size(); ++i) list[i] = ids[i];
  *count = ids.size();
  return CKR_OK;
}

CK_RV GetSlotInfo(CK_SLOT_ID id, CK_SLOT_INFO_PTR info) {
  GUARD("C_GetSlotInfo");
  Slot* s = findSlot(id);
  if (!s) return CKR_SLOT_ID_INVALID;
  std::memset(info, 0, sizeof *info);
  padded(info->slotDescription, sizeof info->slotDescription, "scripted reader");
  padded(info->manufacturerID, sizeof info->manufacturerID, "Orlim tests");
  info->flags = CKF_REMOVABLE_DEVICE | (s->state != SlotState::Empty ? CKF_TOKEN_PRESENT : 0);
  return CKR_OK;
}

// Derives the flags from the counter. With tries 3: one wrong PIN (left 2) sets COUNT_LOW; two set
// COUNT_LOW and FINAL_TRY; three set COUNT_LOW and LOCKED. With tries 0 no PIN flag is ever set.
CK_FLAGS pinFlags() {
  if (g.tries <= 0) return 0;
  CK_FLAGS f = 0;
  if (g.left < g.tries) f |= CKF_USER_PIN_COUNT_LOW;
  if (g.left == 1) f |= CKF_USER_PIN_FINAL_TRY;
  if (g.left <= 0) f |= CKF_USER_PIN_LOCKED;
  return f;
}

CK_RV GetTokenInfo(CK_SLOT_ID id, CK_TOKEN_INFO_PTR info) {
  GUARD("C_GetTokenInfo");
  Slot* s = findSlot(id);
  if (!s) return CKR_SLOT_ID_INVALID;
  if (s->state == SlotState::Empty) return CKR_TOKEN_NOT_PRESENT;
  std::memset(info, 0, sizeof *info);
  padded(info->label, sizeof info->label, "scripted card");
  padded(info->manufacturerID, sizeof info->manufacturerID, "Orlim tests");
  padded(info->model, sizeof info->model, "fake");
  padded(info->serialNumber, sizeof info->serialNumber, "0001");
  // Blank and Card both require a login, but only Card reports its token as initialised.
  info->flags = CKF_LOGIN_REQUIRED | CKF_USER_PIN_INITIALIZED | pinFlags();
  if (s->state == SlotState::Card) info->flags |= CKF_TOKEN_INITIALIZED;
  info->ulMinPinLen = 4;
  info->ulMaxPinLen = 16;
  return CKR_OK;
}

// Only serial sessions are accepted; the read-write flag is not looked at.
CK_RV OpenSession(CK_SLOT_ID id, CK_FLAGS flags, void*, CK_NOTIFY, CK_SESSION_HANDLE_PTR out) {
  GUARD("C_OpenSession");
  Slot* s = findSlot(id);
  if (!s) return CKR_SLOT_ID_INVALID;
  if (s->state == SlotState::Empty) return CKR_TOKEN_NOT_PRESENT;
  if (s->state == SlotState::Blank) return CKR_TOKEN_NOT_RECOGNIZED;
  if (!(flags & CKF_SERIAL_SESSION)) return CKR_SESSION_PARALLEL_NOT_SUPPORTED;
  Session session;
  // The slot's index is its distance from the vector's start; this holds because slots change only
  // when readConfig replaces g.
  session.slot = static_cast<size_t>(s - g.slots.data());
  *out = g.nextSession++;
  g.sessions[*out] = session;
  return CKR_OK;
}

// Callers check first that h exists. The log-in belongs to the slot, so it ends only when no other
// session on that slot is left.
void closeOne(CK_SESSION_HANDLE h) {
  size_t slot = g.sessions[h].slot;
  g.sessions.erase(h);
  for (const auto& entry : g.sessions)
    if (entry.second.slot == slot) return;
  g.slots[slot].loggedIn = false;  // the last session ends the log-in
}

CK_RV CloseSession(CK_SESSION_HANDLE h) {
  GUARD("C_CloseSession");
  if (!findSession(h)) return CKR_SESSION_HANDLE_INVALID;
  closeOne(h);
  return CKR_OK;
}

// erase returns the next iterator, so the loop visits each session once while removing those on
// this slot; the slot is then logged out.
CK_RV CloseAllSessions(CK_SLOT_ID id) {
  GUARD("C_CloseAllSessions");
  Slot* s = findSlot(id);
  if (!s) return CKR_SLOT_ID_INVALID;
  size_t index = static_cast<size_t>(s - g.slots.data());
  for (auto it = g.sessions.begin(); it != g.sessions.end();)
    it = it->second.slot == index ? g.sessions.erase(it) : std::next(it);
  s->loggedIn = false;
  return CKR_OK;
}

// The order of checks matters: after the session and user type, a forced result beats everything,
// including an existing log-in and a locked PIN. The PIN must match its exact bytes and length.
// With tries 3, wrong, wrong, right leaves left back at 3. The counter is global, so it is shared
// by every slot.
CK_RV Login(CK_SESSION_HANDLE h, CK_USER_TYPE type, CK_UTF8CHAR_PTR pin, CK_ULONG length) {
  GUARD("C_Login");
  Session* session = findSession(h);
  if (!session) return CKR_SESSION_HANDLE_INVALID;
  if (type != CKU_USER) return CKR_USER_TYPE_INVALID;
  if (g.forced) return g.forcedResult;
  Slot& slot = g.slots[session->slot];
  if (slot.loggedIn) return CKR_USER_ALREADY_LOGGED_IN;
  if (g.tries > 0 && g.left <= 0) return CKR_PIN_LOCKED;
  if (std::string(reinterpret_cast<const char*>(pin), length) != g.pin) {
    if (g.tries > 0) --g.left;
    return CKR_PIN_INCORRECT;
  }
  g.left = g.tries;
  slot.loggedIn = true;
  return CKR_OK;
}

// Logging out through one session logs out the slot for all its sessions.
CK_RV Logout(CK_SESSION_HANDLE h) {
  GUARD("C_Logout");
  Session* session = findSession(h);
  if (!session) return CKR_SESSION_HANDLE_INVALID;
  Slot& slot = g.slots[session->slot];
  if (!slot.loggedIn) return CKR_USER_NOT_LOGGED_IN;
  slot.loggedIn = false;
  return CKR_OK;
}

// Object handles: slot index * 1000 + certificate index + 1.
const std::vector<unsigned char>* objectOf(const Session& s, CK_OBJECT_HANDLE o) {
  const Slot& slot = g.slots[s.slot];
  // Example: the second certificate in slot index 1 has handle 1002. Handles from another slot,
  // ending in 000 or beyond the certificate count are refused.
  if (o / 1000 != s.slot || o % 1000 == 0 || o % 1000 > slot.certs.size()) return nullptr;
  return &slot.certs[o % 1000 - 1];
}

// Only class, certificate type and value are known. Each attribute is handled on its own, so the
// known ones are still filled when another fails, and the last failure decides the returned code.
// A null pValue only asks for the size.
CK_RV GetAttributeValue(CK_SESSION_HANDLE h, CK_OBJECT_HANDLE o, CK_ATTRIBUTE_PTR t, CK_ULONG n) {
  GUARD("C_GetAttributeValue");
  Session* session = findSession(h);
  if (!session) return CKR_SESSION_HANDLE_INVALID;
  const std::vector<unsigned char>* der = objectOf(*session, o);
  if (!der) return CKR_OBJECT_HANDLE_INVALID;
  // Static, so the pointers handed to memcpy point at storage that lasts.
  static const CK_OBJECT_CLASS cls = CKO_CERTIFICATE;
  static const CK_CERTIFICATE_TYPE type = CKC_X_509;
  CK_RV rv = CKR_OK;
  for (CK_ULONG i = 0; i < n; ++i) {
    const void* value = nullptr;
    CK_ULONG size = 0;
    if (t[i].type == CKA_VALUE) { value = der->data(); size = der->size(); }
    else if (t[i].type == CKA_CLASS) { value = &cls; size = sizeof cls; }
    else if (t[i].type == CKA_CERTIFICATE_TYPE) { value = &type; size = sizeof type; }
    if (!value) {
      t[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_ATTRIBUTE_TYPE_INVALID;
    } else if (!t[i].pValue) {
      t[i].ulValueLen = size;
    } else if (t[i].ulValueLen < size) {
      t[i].ulValueLen = CK_UNAVAILABLE_INFORMATION;
      rv = CKR_BUFFER_TOO_SMALL;
    } else {
      std::memcpy(t[i].pValue, value, size);
      t[i].ulValueLen = size;
    }
  }
  return rv;
}

// Only class = certificate and type = X.509 can match; any other attribute, such as an id or
// label, makes the search find nothing instead of failing. An empty template finds every
// certificate in the session's slot. A new search is refused until FindObjectsFinal ends the one
// that is open.
CK_RV FindObjectsInit(CK_SESSION_HANDLE h, CK_ATTRIBUTE_PTR t, CK_ULONG n) {
  GUARD("C_FindObjectsInit");
  Session* session = findSession(h);
  if (!session) return CKR_SESSION_HANDLE_INVALID;
  if (session->finding) return CKR_OPERATION_ACTIVE;
  bool matches = true;
  for (CK_ULONG i = 0; i < n; ++i) {
    if (t[i].type == CKA_CLASS)
      matches = matches && t[i].ulValueLen == sizeof(CK_OBJECT_CLASS) &&
                *static_cast<CK_OBJECT_CLASS*>(t[i].pValue) == CKO_CERTIFICATE;
    else if (t[i].type == CKA_CERTIFICATE_TYPE)
      matches = matches && t[i].ulValueLen == sizeof(CK_CERTIFICATE_TYPE) &&
                *static_cast<CK_CERTIFICATE_TYPE*>(t[i].pValue) == CKC_X_509;
    else
      matches = false;
  }
  session->found.clear();
  session->next = 0;
  session->finding = true;
  if (matches)
    for (size_t i = 0; i < g.slots[session->slot].certs.size(); ++i)
      session->found.push_back(session->slot * 1000 + i + 1);
  return CKR_OK;
}

// Hands out up to max handles from the reading position; a count of 0 means the list is used up.
// The search stays open until FindObjectsFinal.
CK_RV FindObjects(CK_SESSION_HANDLE h, CK_OBJECT_HANDLE_PTR out, CK_ULONG max, CK_ULONG_PTR count) {
  GUARD("C_FindObjects");
  Session* session = findSession(h);
  if (!session) return CKR_SESSION_HANDLE_INVALID;
  if (!session->finding) return CKR_OPERATION_NOT_INITIALIZED;
  *count = 0;
  while (*count < max && session->next < session->found.size()) out[(*count)++] = session->found[session->next++];
  return CKR_OK;
}

// Ends the search even when none was open; the found list is replaced at the next FindObjectsInit.
CK_RV FindObjectsFinal(CK_SESSION_HANDLE h) {
  GUARD("C_FindObjectsFinal");
  Session* session = findSession(h);
  if (!session) return CKR_SESSION_HANDLE_INVALID;
  session->finding = false;
  return CKR_OK;
}

// The braces zero the list, so every function not assigned here stays a null pointer; besides
// C_GetFunctionList, only these fifteen are offered.
CK_FUNCTION_LIST makeList() {
  CK_FUNCTION_LIST f{};
  f.version = {2, 40};
  f.C_Initialize = Initialize;
  f.C_Finalize = Finalize;
  f.C_GetInfo = GetInfo;
  f.C_GetSlotList = GetSlotList;
  f.C_GetSlotInfo = GetSlotInfo;
  f.C_GetTokenInfo = GetTokenInfo;
  f.C_OpenSession = OpenSession;
  f.C_CloseSession = CloseSession;
  f.C_CloseAllSessions = CloseAllSessions;
  f.C_Login = Login;
  f.C_Logout = Logout;
  f.C_GetAttributeValue = GetAttributeValue;
  f.C_FindObjectsInit = FindObjectsInit;
  f.C_FindObjects = FindObjects;
  f.C_FindObjectsFinal = FindObjectsFinal;
  return f;
}

CK_FUNCTION_LIST g_list = makeList();

}  // namespace

// The only exported symbol. It stores its own address in the shared list on each call and returns
// that one list; a null argument is refused.
extern "C" __attribute__((visibility("default"))) CK_RV C_GetFunctionList(CK_FUNCTION_LIST_PTR_PTR list) {
  if (!list) return CKR_ARGUMENTS_BAD;
  g_list.C_GetFunctionList = C_GetFunctionList;
  *list = &g_list;
  return CKR_OK;
}
