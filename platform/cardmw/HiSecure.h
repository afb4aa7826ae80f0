#pragma once
/* The certificate-card middleware: plain C functions exported by the shared object
 * HiSecure.dll, driving a PKCS#11 module that it loads at run time. The card reader of
 * the client binds these functions by name; docs/certificate-card.md describes the
 * mapping onto PKCS#11 and where the card's own data lives in the certificate. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(HISECURE_BUILD)
#define HISECURE_API __attribute__((visibility("default")))
#else
#define HISECURE_API
#endif

/* Filled by InitLibrary and by the session calls; callers pass its address and never
 * read it. module: the loaded PKCS#11 module; slot: the open session, or null;
 * token: the same session while a user is logged in, else null. */
typedef struct PKCS11 {
  void* module;
  void* slot;
  void* token;
} PKCS11;

/* A certificate found on the card; released with FreeCert. */
typedef void* HiCertHandle;

/* A broken-down UTC time: nine 32-bit fields (wday: 0 = Sunday, yday: 0 = 1 January). */
typedef struct HiCalendarTime {
  int32_t sec;
  int32_t min;
  int32_t hour;
  int32_t mday;
  int32_t mon;  /* 0..11 */
  int32_t year; /* years since 1900 */
  int32_t wday;
  int32_t yday;
  int32_t isdst; /* always 0 */
} HiCalendarTime;

/* Results. 0 is success. A failure reported by the PKCS#11 module is HI_P11_BASE plus the
 * module's return value; the middleware's own failures use the codes below. */
#define HI_OK 0u
#define HI_P11_BASE 0xDA000000u
#define HI_PIN_INCORRECT 0xDA0000A0u  /* HI_P11_BASE + CKR_PIN_INCORRECT */
#define HI_PIN_LEN_RANGE 0xDA0000A2u  /* wrong PIN length, refused before the card is asked */
#define HI_PIN_LOCKED 0xDA0000A4u     /* HI_P11_BASE + CKR_PIN_LOCKED */
#define HI_ERR_ARGUMENTS 0xDB000001u  /* a null pointer, an unknown handle or an unknown form */
#define HI_ERR_MODULE_FILE 0xDB000002u /* the PKCS#11 module cannot be loaded */
#define HI_ERR_MODULE_ENTRY 0xDB000003u /* the module has no C_GetFunctionList */
#define HI_ERR_NOT_INITIALIZED 0xDB000004u /* InitLibrary has not succeeded on this record */
#define HI_ERR_NO_SESSION 0xDB000005u  /* no LoginToken before the call */
#define HI_ERR_BUFFER 0xDB000006u      /* the buffer is too small; the length tells the size needed */
#define HI_ERR_NO_FIELD 0xDB000007u    /* the certificate does not carry the field asked for */
#define HI_ERR_SLOT 0xDB000008u        /* the slot identifier does not fit 32 bits */
#define HI_ERR_NOT_LOGGED_IN 0xDB000009u /* signing needs a LoginToken with the PIN first */
#define HI_ERR_NO_KEY 0xDB00000Au      /* no signing key of a kind the middleware uses */

/* The PIN lengths the card accepts. */
#define HI_PIN_MIN_LENGTH 6
#define HI_PIN_MAX_LENGTH 8

/* Status words that LoginToken reports. */
#define HI_SW_OK 0x9000u
#define HI_SW_TWO_TRIES_LEFT 0x63C2u
#define HI_SW_ONE_TRY_LEFT 0x63C1u
#define HI_SW_WRONG_PIN 0x6300u   /* wrong PIN, the module tells nothing about tries left */
#define HI_SW_WRONG_LENGTH 0x6700u
#define HI_SW_BLOCKED 0x6983u

/* The subject-name form of GetSubjectDN: RFC 2253, UTF-8 left as text. */
#define HI_DN_RFC2253 1

HISECURE_API uint32_t InitLibrary(const char* moduleFile, PKCS11* p11);
HISECURE_API uint32_t CloseLibrary(PKCS11* p11);
HISECURE_API uint32_t GetSlotID(PKCS11* p11, uint32_t* slotList, uint32_t* count);
HISECURE_API uint32_t IsTokenPresent(PKCS11* p11, uint32_t slot);
HISECURE_API uint32_t LoginToken(PKCS11* p11, uint32_t slot, const char* pin, uint32_t* statusWord);
HISECURE_API uint32_t LogoutToken(PKCS11* p11);
HISECURE_API uint32_t GetSignatureCert(PKCS11* p11, HiCertHandle* cert);
HISECURE_API uint32_t GetCertSerialNumber(HiCertHandle cert, unsigned char* buffer, uint32_t* length);
HISECURE_API uint32_t GetSubjectDN(HiCertHandle cert, int32_t form, char* buffer, uint32_t* length);
HISECURE_API uint32_t GetSubjectTypeOID(HiCertHandle cert, char* buffer, uint32_t* length);
HISECURE_API uint32_t GetTailOfCitizenID(HiCertHandle cert, char* buffer, uint32_t* length);
HISECURE_API uint32_t GetUniformOrganizationID(HiCertHandle cert, char* buffer, uint32_t* length);
HISECURE_API uint32_t GetEntityOID(HiCertHandle cert, char* buffer, uint32_t* length);
HISECURE_API uint32_t GetNotBefore(HiCertHandle cert, HiCalendarTime* time);
HISECURE_API uint32_t GetNotAfter(HiCertHandle cert, HiCalendarTime* time);
HISECURE_API uint32_t FreeCert(HiCertHandle cert);
/* The certificate as its DER bytes; the length in: the buffer's size, out: bytes written. */
HISECURE_API uint32_t Cert2DER(HiCertHandle cert, unsigned char* buffer, uint32_t* length);
/* Signs the data with the private key of the card's signature certificate (the key with the
 * certificate's CKA_ID): SHA-256, then ECDSA (the signature DER-encoded) or RSA PKCS #1 v1.5
 * by the key's type. Needs a session logged in with the PIN. */
HISECURE_API uint32_t BasicSign(PKCS11* p11, const unsigned char* data, uint32_t dataLength,
                                unsigned char* signature, uint32_t* signatureLength);

#ifdef __cplusplus
}
#endif
