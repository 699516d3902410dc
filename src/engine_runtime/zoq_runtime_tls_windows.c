/* TLS client sessions over connected sockets on Windows, through the system's security provider
   (secur32.dll) and certificate chain engine (crypt32.dll), both loaded on the first use. The
   calls and messages are those of the Linux unit: the peer's chain is checked against the
   system's root store and the host name (or address) unless the caller turns verification off;
   TLS 1.2 at least; the server name sent for names. Every call that fails returns -1 (or NULL)
   after storing its message for zoq_runtime_last_error(). */
#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include "zoq_runtime.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

struct zoq_runtime_tls;
struct zoq_runtime_address;
void zoq_runtime_tls_close(struct zoq_runtime_tls* tls);
long long zoq_runtime_net_send(long long s, const char* data, size_t size, int flags,
                               const struct zoq_runtime_address* to);
long long zoq_runtime_net_receive(long long s, char* out, size_t size, int flags, struct zoq_runtime_address* from);

/* The structures and codes used, by their documented layouts. */
typedef LONG status_t;
/* Both halves zero stand for no context yet. The session is allocated zeroed, and release() tests
   for exactly this before it deletes anything. */
typedef struct {
    ULONG_PTR lower, upper;
} sec_handle;
/* One entry of the arrays passed to the provider, which rewrites size, type and data in place to
   describe its result. An array therefore has to be set up anew before each call. */
typedef struct {
    ULONG size;
    ULONG type;
    void* data;
} sec_buffer;
typedef struct {
    ULONG version;
    ULONG count;
    sec_buffer* buffers;
} sec_buffers;
typedef struct {
    DWORD version;
    DWORD credential_count;
    void** credentials;
    void* root_store;
    DWORD mapper_count;
    void** mappers;
    DWORD algorithm_count;
    void* algorithms;
    DWORD protocols;
    DWORD minimum_strength, maximum_strength, session_lifespan, flags, credential_format;
} channel_credentials;
/* Filled in from the provider once the handshake is done. Sending needs header, trailer and
   maximum_message to lay out a record. */
typedef struct {
    ULONG header, trailer, maximum_message, buffers, block_size;
} stream_sizes;
/* encoded holds the certificate's DER bytes, which names_address() walks. store holds the
   certificates that came with it, so passing it to the chain engine lets intermediates sent by the
   peer be found. */
typedef struct {
    DWORD encoding;
    BYTE* encoded;
    DWORD encoded_size;
    void* info;
    void* store;
} cert_context;
typedef struct {
    DWORD errors, info;
} trust_status;
/* The system allocates these and the two chain structures below, and they are reached through
   pointers. Only the leading fields in use need declaring, so neither step through them by sizeof
   nor allocate one here. */
typedef struct {
    DWORD size;
    const cert_context* certificate;
    trust_status status;
} chain_element;
typedef struct {
    DWORD size;
    trust_status status;
    DWORD element_count;
    chain_element** elements;
} simple_chain;
typedef struct {
    DWORD size;
    trust_status status;
    DWORD chain_count;
    simple_chain** chains;
} chain_context;
/* size tells the system how much of the structure is present, so it must be sizeof this
   declaration and any field added must follow the system's layout. */
typedef struct {
    DWORD size;
    struct {
        DWORD type;
        struct {
            DWORD count;
            char** identifiers;
        } usage;
    } usage;
} chain_parameters;
/* A NULL server_name turns off the name comparison within the policy check; refusal() uses that
   for numeric addresses. */
typedef struct {
    DWORD size;
    DWORD authentication_type;
    DWORD checks;
    WCHAR* server_name;
} ssl_policy_parameters;
typedef struct {
    DWORD size;
    DWORD flags;
    void* extra;
} policy_parameters;
/* error carries the verdict, with 0 for an accepted chain. It is separate from the call's own
   return value, which tells only whether the check could be made. */
typedef struct {
    DWORD size;
    DWORD error;
    LONG chain_index, element_index;
    void* extra;
} policy_status;

#define SEC_CALL __stdcall
enum {
    SEC_OK = 0,
    SEC_CONTINUE_NEEDED = 0x00090312,
    SEC_CONTEXT_EXPIRED = 0x00090317,
    SEC_INCOMPLETE_CREDENTIALS = 0x00090320,
    SEC_RENEGOTIATE = 0x00090321,
    BUFFER_EMPTY = 0,
    BUFFER_DATA = 1,
    BUFFER_TOKEN = 2,
    BUFFER_EXTRA = 5,
    BUFFER_STREAM_TRAILER = 6,
    BUFFER_STREAM_HEADER = 7,
    CREDENTIALS_OUTBOUND = 2,
    CHANNEL_CREDENTIALS_VERSION = 4,
    PROTOCOL_TLS1_2_CLIENT = 0x800,
    PROTOCOL_TLS1_3_CLIENT = 0x2000,
    CREDENTIALS_MANUAL_VALIDATION = 0x8,
    CREDENTIALS_NO_DEFAULT = 0x10,
    /* The allocated tokens flag makes the provider allocate each output token, which is why
       send_token() must give it back through FreeContextBuffer. The same flags go with each
       InitializeSecurityContextW call. */
    REQUEST_FLAGS = 0x4 | 0x8 | 0x10 | 0x100 | 0x4000 | 0x8000, /* replay, sequence, confidentiality,
                                                                    allocated tokens, extended errors, stream */
    ATTRIBUTE_STREAM_SIZES = 4,
    ATTRIBUTE_REMOTE_CERTIFICATE = 0x53,
    CHANNEL_SHUTDOWN = 1,
    USAGE_MATCH_OR = 1,
    AUTHENTICATION_SERVER = 2,
    TRUST_IS_SELF_SIGNED = 0x8,
    RECORD_ALERT = 0x15,
};
/* Kept out of the enum because the value does not fit a positive int. The cast gives the same
   negative LONG that the provider returns, so a plain == works. */
#define SEC_INCOMPLETE_MESSAGE ((status_t)0x80090318)
/* The policy is selected by a small integer passed in the place of a string pointer; it must not
   be dereferenced. */
#define POLICY_SSL ((const char*)4)

/* Filled once by load(). The member names must equal the exported names, since one macro argument
   gives both the string looked up and the slot it is stored in. */
static struct {
    status_t(SEC_CALL* AcquireCredentialsHandleW)(WCHAR*, WCHAR*, ULONG, void*, void*, void*, void*, sec_handle*,
                                                  LARGE_INTEGER*);
    status_t(SEC_CALL* InitializeSecurityContextW)(sec_handle*, sec_handle*, WCHAR*, ULONG, ULONG, ULONG, sec_buffers*,
                                                   ULONG, sec_handle*, sec_buffers*, ULONG*, LARGE_INTEGER*);
    status_t(SEC_CALL* DeleteSecurityContext)(sec_handle*);
    status_t(SEC_CALL* QueryContextAttributesW)(sec_handle*, ULONG, void*);
    status_t(SEC_CALL* EncryptMessage)(sec_handle*, ULONG, sec_buffers*, ULONG);
    status_t(SEC_CALL* DecryptMessage)(sec_handle*, sec_buffers*, ULONG, ULONG*);
    status_t(SEC_CALL* FreeContextBuffer)(void*);
    status_t(SEC_CALL* ApplyControlToken)(sec_handle*, sec_buffers*);
    BOOL(WINAPI* CertGetCertificateChain)
    (void*, const cert_context*, FILETIME*, void*, chain_parameters*, DWORD, void*, const chain_context**);
    BOOL(WINAPI* CertVerifyCertificateChainPolicy)
    (const char*, const chain_context*, policy_parameters*, policy_status*);
    void(WINAPI* CertFreeCertificateChain)(const chain_context*);
    BOOL(WINAPI* CertFreeCertificateContext)(const cert_context*);
} api;

/* One credentials handle is shared by all sessions. release() deletes a session's context and
   leaves this alone. */
static sec_handle credentials;
static int credentials_ready;
/* Written while load() runs and read after loaded() has returned 0, so it explains why TLS cannot
   be used. */
static char load_failure[300];

struct zoq_runtime_tls {
    sec_handle context;
    /* Borrowed from the caller: closing the session leaves the socket open. */
    long long socket;
    stream_sizes sizes;
    char* incoming; /* records received and not yet decrypted */
    size_t incoming_used, incoming_size;
    char* plain; /* decrypted bytes not yet handed out */
    /* The waiting bytes are those from plain_start up to plain_end; equal values mean that none
       wait. plain_size is the allocated capacity. */
    size_t plain_start, plain_end, plain_size;
    /* Set once the peer has ended the session. From then on nothing more is decrypted, receive
       returns 0 when no plain bytes are left, and close sends no closing message. */
    int ended;
    char io_error[400]; /* the socket layer's message when a read or write failed */
};

/* A NULL library counts as a missing entry. The message names the entry, and the && chain in
   load() stops at the first failure, so that name is the one kept. */
static int resolve(HMODULE library, const char* name, void** slot) {
    *slot = library ? (void*)GetProcAddress(library, name) : NULL;
    if (!*slot) snprintf(load_failure, sizeof load_failure, "the system's TLS library has no %s", name);
    return *slot != NULL;
}

/* Returns TRUE on failure too. FALSE would leave the one-time initialisation undone and repeat the
   whole attempt at the next call; the real outcome is in credentials_ready. */
static BOOL CALLBACK load(INIT_ONCE* once, void* parameter, void** context) {
    (void)once, (void)parameter, (void)context;
    /* The libraries stay loaded because the pointers in api lead into them. */
    HMODULE security = LoadLibraryA("secur32.dll"), certificates = LoadLibraryA("crypt32.dll");
    if (!security || !certificates) {
        snprintf(load_failure, sizeof load_failure, "secur32.dll or crypt32.dll cannot be loaded");
        return TRUE;
    }
#define SECURITY_ENTRY(name) resolve(security, #name, (void**)&api.name)
#define CERTIFICATE_ENTRY(name) resolve(certificates, #name, (void**)&api.name)
    int found = SECURITY_ENTRY(AcquireCredentialsHandleW) && SECURITY_ENTRY(InitializeSecurityContextW) &&
                SECURITY_ENTRY(DeleteSecurityContext) && SECURITY_ENTRY(QueryContextAttributesW) &&
                SECURITY_ENTRY(EncryptMessage) && SECURITY_ENTRY(DecryptMessage) && SECURITY_ENTRY(FreeContextBuffer) &&
                SECURITY_ENTRY(ApplyControlToken) && CERTIFICATE_ENTRY(CertGetCertificateChain) &&
                CERTIFICATE_ENTRY(CertVerifyCertificateChainPolicy) && CERTIFICATE_ENTRY(CertFreeCertificateChain) &&
                CERTIFICATE_ENTRY(CertFreeCertificateContext);
#undef SECURITY_ENTRY
#undef CERTIFICATE_ENTRY
    if (!found) return TRUE;
    /* The chain is checked here after the handshake, not by the provider. TLS 1.3 where the
       system has it, else TLS 1.2 alone. */
    static WCHAR package[] = L"Microsoft Unified Security Protocol Provider";
    const DWORD protocols[] = {PROTOCOL_TLS1_2_CLIENT | PROTOCOL_TLS1_3_CLIENT, PROTOCOL_TLS1_2_CLIENT};
    /* The second, narrower set is tried only when the provider refused the first. The loop ends as
       soon as one is accepted. */
    for (int i = 0; i < 2 && !credentials_ready; ++i) {
        /* Fields not named here are zero, so no client certificate is offered. With manual
           validation the provider lets any server certificate through the handshake, which makes
           refusal() the check that counts. */
        channel_credentials settings = {.version = CHANNEL_CREDENTIALS_VERSION,
                                        .protocols = protocols[i],
                                        .flags = CREDENTIALS_MANUAL_VALIDATION | CREDENTIALS_NO_DEFAULT};
        LARGE_INTEGER expiry;
        credentials_ready = api.AcquireCredentialsHandleW(NULL, package, CREDENTIALS_OUTBOUND, NULL, &settings, NULL,
                                                          NULL, &credentials, &expiry) == SEC_OK;
    }
    if (!credentials_ready)
        snprintf(load_failure, sizeof load_failure, "the system's TLS provider refused the settings");
    return TRUE;
}

/* Threads that arrive during the first call wait for load() to finish, so api and credentials are
   complete for all of them. The result comes from credentials_ready, as load() reports success in
   every case. */
static int loaded(void) {
    static INIT_ONCE once = INIT_ONCE_STATIC_INIT;
    InitOnceExecuteOnce(&once, load, NULL, NULL);
    return credentials_ready;
}

/* The provider's failures in the words of the Linux unit where there are such. */
static const char* status_text(status_t status, char* spare, size_t size) {
    /* Holds both the provider's statuses and the errors of the certificate policy. The codes are
       unsigned, so the signed status is cast to DWORD before the comparison. */
    static const struct {
        DWORD code;
        const char* text;
    } known[] = {
        {0x80090308, "the peer's message is not TLS"},
        {0x80090326, "the peer sent an unexpected message or alert"},
        {0x80090331, "no protocol version or cipher in common"},
        {0x80090330, "a message cannot be decrypted"},
        {0x8009030F, "a message was altered"},
        {0x800B0109, "self-signed certificate in certificate chain"},
        {0x800B010A, "unable to get local issuer certificate"},
        {0x800B010F, "hostname mismatch"},
        {0x800B0101, "certificate has expired"},
        {0x800B0110, "unsupported certificate purpose"},
        {0x80096004, "certificate signature failure"},
        {0x80092010, "certificate revoked"},
    };
    for (size_t i = 0; i < sizeof known / sizeof known[0]; ++i)
        if (known[i].code == (DWORD)status) return known[i].text;
    /* The text is 20 characters for any code, such as "TLS error 0x80090304", so a spare of 40 is
       ample. The result may point into spare, which must live as long as the text is used. */
    snprintf(spare, size, "TLS error 0x%08lx", (unsigned long)(DWORD)status);
    return spare;
}

/* A stored socket message wins over status, so callers may pass any status, even SEC_OK, after a
   failed read or write. The message is cleared once used, lest a later provider failure be
   reported with it. */
static int fail_status(struct zoq_runtime_tls* tls, const char* what, status_t status) {
    char message[512], spare[40];
    if (tls->io_error[0])
        snprintf(message, sizeof message, "%s", tls->io_error);
    else
        snprintf(message, sizeof message, "%s: %s", what, status_text(status, spare, sizeof spare));
    tls->io_error[0] = 0;
    return zoq_runtime_fail(message);
}

/* Sends all of `size` bytes through the socket layer. */
static int send_all(struct zoq_runtime_tls* tls, const char* data, size_t size) {
    /* The socket layer may take fewer bytes than offered, so the rest is offered again. A result
       of 0 counts as failure, otherwise this loop could spin without progress. */
    while (size > 0) {
        long long sent = zoq_runtime_net_send(tls->socket, data, size, 0, NULL);
        if (sent <= 0) {
            snprintf(tls->io_error, sizeof tls->io_error, "%s", zoq_runtime_last_error());
            return -1;
        }
        data += sent, size -= (size_t)sent;
    }
    return 0;
}

/* Reads more records; 0 when the peer closed, -1 on failure. */
static int receive_more(struct zoq_runtime_tls* tls) {
    /* The buffer starts at 0x4800 (18432) bytes and doubles when full: 36864, 73728 and so on to
       589824. The next step, 1179648, is over the limit of 1 << 20 and fails. On failure the old
       buffer stays with the session and release() frees it. */
    if (tls->incoming_used == tls->incoming_size) {
        size_t grown = tls->incoming_size ? tls->incoming_size * 2 : 0x4800;
        char* bigger = grown <= (1 << 20) ? realloc(tls->incoming, grown) : NULL;
        if (!bigger) {
            snprintf(tls->io_error, sizeof tls->io_error, "a TLS record is too large");
            return -1;
        }
        tls->incoming = bigger, tls->incoming_size = grown;
    }
    /* New bytes go after those already held, because a record may arrive in several reads and the
       provider needs it whole from its first byte. */
    long long got = zoq_runtime_net_receive(tls->socket, tls->incoming + tls->incoming_used,
                                            tls->incoming_size - tls->incoming_used, 0, NULL);
    if (got < 0) snprintf(tls->io_error, sizeof tls->io_error, "%s", zoq_runtime_last_error());
    if (got > 0) tls->incoming_used += (size_t)got;
    return got < 0 ? -1 : got > 0;
}

/* Keeps the bytes the provider did not use (the last buffer, when it is extra). */
static void keep_extra(struct zoq_runtime_tls* tls, const sec_buffer* extra) {
    if (extra->type == BUFFER_EXTRA && extra->size > 0 && extra->size <= tls->incoming_used) {
        memmove(tls->incoming, tls->incoming + tls->incoming_used - extra->size, extra->size);
        tls->incoming_used = extra->size;
    } else {
        tls->incoming_used = 0;
    }
}

/* Sends the provider's token, if any, and frees it. */
static int send_token(struct zoq_runtime_tls* tls, sec_buffer* token) {
    int result = 0;
    if (token->data && token->size > 0) result = send_all(tls, token->data, token->size);
    if (token->data) api.FreeContextBuffer(token->data);
    token->data = NULL;
    return result;
}

/* The handshake, on from the incoming bytes: SEC_OK, or the status that ended it (-1 after a
   socket failure, SEC_CONTEXT_EXPIRED when the peer closed). */
static status_t handshake(struct zoq_runtime_tls* tls, WCHAR* target, int started) {
    int need_more = 0; /* after a renegotiation request the provider speaks first */
    for (;;) {
        if (need_more) {
            int got = receive_more(tls);
            if (got <= 0) return got < 0 ? -1 : SEC_CONTEXT_EXPIRED;
        }
        /* Set up anew on each round: receive_more() may have moved incoming, and the provider
           overwrites the second, empty entry to report how many bytes it left unused. */
        sec_buffer in[2] = {{(ULONG)tls->incoming_used, BUFFER_TOKEN, tls->incoming}, {0, BUFFER_EMPTY, NULL}};
        sec_buffer out[1] = {{0, BUFFER_TOKEN, NULL}};
        sec_buffers input = {0, 2, in}, output = {0, 1, out};
        ULONG attributes = 0;
        LARGE_INTEGER expiry;
        status_t status = api.InitializeSecurityContextW(&credentials, started ? &tls->context : NULL, target,
                                                         REQUEST_FLAGS, 0, 0, started ? &input : NULL, 0,
                                                         started ? NULL : &tls->context, &output, &attributes, &expiry);
        /* Nothing was consumed, so incoming is left as it is and the same bytes are offered again
           with more behind them. */
        if (status == SEC_INCOMPLETE_MESSAGE) {
            need_more = 1;
            continue;
        }
        /* Comes before the status is looked at, since a failing call can also produce a token, an
           alert that tells the peer why. */
        if (send_token(tls, &out[0]) != 0) return -1;
        /* The first call was given no input, so it has no leftover to report. */
        if (started) keep_extra(tls, &in[1]);
        started = 1;
        /* Bytes still in incoming may already be application records. They stay there for
           decrypt(). */
        if (status == SEC_OK) return SEC_OK;
        if (status != SEC_CONTINUE_NEEDED && status != SEC_INCOMPLETE_CREDENTIALS) return status;
        /* Leftover bytes are offered before the socket is read. Reading first could block while
           the peer waits for our answer to a message already here. */
        need_more = tls->incoming_used == 0;
    }
}

/* Reads the DER element at *at (before end): its tag and contents; 0 when it is malformed. */
static int der_element(const BYTE** at, const BYTE* end, BYTE* tag, const BYTE** contents, size_t* size) {
    const BYTE* p = *at;
    if (end - p < 2) return 0;
    *tag = *p++;
    size_t length = *p++;
    /* In the long form the low seven bits count the length bytes that follow: 82 01 0A means two
       bytes and a length of 0x010A, or 266. A count of 0, the indefinite form, is refused, and at
       most 4 bytes keep the value within 32 bits. */
    if (length & 0x80) {
        int count = (int)(length & 0x7f);
        if (count < 1 || count > 4 || end - p < count) return 0;
        for (length = 0; count-- > 0;) length = length << 8 | *p++;
    }
    /* Compares with the bytes that remain rather than forming p + length first, which could point
       far outside the buffer. */
    if ((size_t)(end - p) < length) return 0;
    *contents = p, *size = length, *at = p + length;
    return 1;
}

/* Whether the certificate's subject alternative names hold the address (IPv4 or IPv6 bytes). */
static int names_address(const cert_context* certificate, const BYTE* address, size_t address_size) {
    static const BYTE names_oid[] = {0x55, 0x1d, 0x11};
    const BYTE *at = certificate->encoded, *end = at + certificate->encoded_size, *inside;
    size_t size;
    BYTE tag;
    /* Certificate, then its signed part */
    if (!der_element(&at, end, &tag, &inside, &size) || tag != 0x30) return 0;
    at = inside, end = inside + size;
    if (!der_element(&at, end, &tag, &inside, &size) || tag != 0x30) return 0;
    at = inside, end = inside + size;
    while (der_element(&at, end, &tag, &inside, &size)) {
        if (tag != 0xa3) continue; /* the extensions */
        const BYTE *list = inside, *list_end = inside + size;
        if (!der_element(&list, list_end, &tag, &inside, &size) || tag != 0x30) return 0;
        /* Each round parses one extension. The loop condition has already moved list past it, so
           the continue below goes straight to the next one. */
        for (list = inside, list_end = inside + size; der_element(&list, list_end, &tag, &inside, &size);) {
            const BYTE *field = inside, *field_end = inside + size, *value;
            size_t value_size;
            if (!der_element(&field, field_end, &tag, &value, &value_size) || tag != 0x06 ||
                value_size != sizeof names_oid || memcmp(value, names_oid, sizeof names_oid) != 0)
                continue;
            if (!der_element(&field, field_end, &tag, &value, &value_size)) return 0;
            /* The critical flag is optional. When it is there, one more element must be read to
               reach the octet string with the names. */
            if (tag == 0x01 && !der_element(&field, field_end, &tag, &value, &value_size)) return 0; /* critical */
            const BYTE* names = value;
            if (tag != 0x04 || !der_element(&names, value + value_size, &tag, &inside, &size) || tag != 0x30) return 0;
            /* Tag 0x87 marks an IP address entry. The size must match as well, so 4 bytes of IPv4
               are not compared with a 16-byte IPv6 entry. */
            for (names = inside, field_end = inside + size; der_element(&names, field_end, &tag, &value, &value_size);)
                if (tag == 0x87 && value_size == address_size && memcmp(value, address, address_size) == 0) return 1;
            /* The first extension of this kind decides; later ones are not looked at. */
            return 0;
        }
        return 0;
    }
    return 0;
}

/* The reason the peer's certificate is refused, or NULL when it is accepted for `host`. */
static const char* refusal(struct zoq_runtime_tls* tls, const char* host, char* spare, size_t size) {
    /* The policy checks names; addresses are looked for among the alternative names here. */
    BYTE address[16];
    /* 4 for an IPv4 text, 16 for an IPv6 text and 0 for a name. The value then chooses who
       compares the host: the policy for 0, names_address() otherwise. */
    const size_t address_size = inet_pton(AF_INET, host, address) == 1    ? 4
                                : inet_pton(AF_INET6, host, address) == 1 ? 16
                                                                          : 0;
    WCHAR name[256];
    /* The 256 units include the terminating zero, so at most 255 are left for the name. */
    if (!MultiByteToWideChar(CP_UTF8, 0, host, -1, name, 256)) return "the host name is too long";
    const cert_context* certificate = NULL;
    if (api.QueryContextAttributesW(&tls->context, ATTRIBUTE_REMOTE_CERTIFICATE, &certificate) != SEC_OK ||
        !certificate)
        return "the peer sent no certificate";
    static char server_usage[] = "1.3.6.1.5.5.7.3.1";
    static char* usages[] = {server_usage};
    /* Asks for a chain that is valid for server authentication, so a certificate issued for other
       purposes alone is marked as wrong. */
    chain_parameters wanted = {sizeof wanted, {USAGE_MATCH_OR, {1, usages}}};
    const chain_context* chain = NULL;
    const char* reason = NULL;
    if (!api.CertGetCertificateChain(NULL, certificate, NULL, certificate->store, &wanted, 0, NULL, &chain)) {
        reason = "the certificate chain cannot be built";
    } else {
        ssl_policy_parameters ssl = {sizeof ssl, AUTHENTICATION_SERVER, 0, address_size ? NULL : name};
        policy_parameters parameters = {sizeof parameters, 0, &ssl};
        policy_status status = {sizeof status, 0, 0, 0, NULL};
        /* A failed call means no verdict, while status.error holds the verdict of a call that
           worked. A lone self-signed certificate gets its own wording before the general texts, to
           tell it from a longer chain that ends in an untrusted root. The address is compared
           last, once the chain itself has passed. */
        if (!api.CertVerifyCertificateChainPolicy(POLICY_SSL, chain, &parameters, &status))
            reason = "the certificate chain cannot be checked";
        else if (status.error == 0x800B0109 && chain->chain_count == 1 && chain->chains[0]->element_count == 1 &&
                 (chain->chains[0]->elements[0]->status.info & TRUST_IS_SELF_SIGNED))
            reason = "self-signed certificate";
        else if (status.error)
            reason = status_text((status_t)status.error, spare, size);
        else if (address_size && !names_address(certificate, address, address_size))
            reason = "IP address mismatch";
        api.CertFreeCertificateChain(chain);
    }
    /* The query handed over a reference to the certificate, which has to be returned on every path
       after it. reason does not point into the certificate or the chain and stays valid. */
    api.CertFreeCertificateContext(certificate);
    return reason;
}

/* Frees memory and the context without telling the peer; zoq_runtime_tls_close() does that first.
   The context test covers a handshake that failed before creating one. */
static void release(struct zoq_runtime_tls* tls) {
    if (tls->context.lower || tls->context.upper) api.DeleteSecurityContext(&tls->context);
    free(tls->incoming);
    free(tls->plain);
    free(tls);
}

/* 1, or 0 with the reason stored. */
int zoq_runtime_tls_available(void) { return loaded() ? 1 : (zoq_runtime_fail(load_failure), 0); }

/* Starts a client session on a connected socket; `host` names the peer for the certificate check
   and, unless it is a numeric address, for the server name indication. */
struct zoq_runtime_tls* zoq_runtime_tls_connect(long long s, const char* host, int verify) {
    if (!loaded()) {
        char message[400];
        snprintf(message, sizeof message, "TLS is not available in this runtime (%s)", load_failure);
        zoq_runtime_fail(message);
        return NULL;
    }
    /* Refused before anything is sent. With verify off an empty host is allowed, and the session
       starts without a server name. */
    if (verify && !host[0]) {
        zoq_runtime_fail("cannot check the certificate: no host name");
        return NULL;
    }
    /* The zeroes matter: an empty context, no buffers, nothing waiting, not ended and no stored
       socket message. */
    struct zoq_runtime_tls* tls = calloc(1, sizeof *tls);
    if (!tls) {
        zoq_runtime_fail("cannot start a TLS session: out of memory");
        return NULL;
    }
    tls->socket = s;
    WCHAR name[256];
    WCHAR* target = NULL;
    BYTE address[16];
    const int numeric = inet_pton(AF_INET, host, address) == 1 || inet_pton(AF_INET6, host, address) == 1;
    /* target stays NULL for a numeric address, and also for a name that does not fit. With verify
       on, refusal() then turns the overlong name down after the handshake. */
    if (host[0] && !numeric && MultiByteToWideChar(CP_UTF8, 0, host, -1, name, 256)) target = name;
    const char* what = "cannot start a TLS session";
    status_t status = handshake(tls, target, 0);
    /* Sending cannot lay out records without these sizes, so a failed query fails the connection.
       The code has no entry in status_text(), so the message ends in "TLS error 0x80090304". */
    if (status == SEC_OK && api.QueryContextAttributesW(&tls->context, ATTRIBUTE_STREAM_SIZES, &tls->sizes) != SEC_OK)
        status = (status_t)0x80090304;
    if (status != SEC_OK) {
        /* Handled apart because status_text() has no words for this status, which here means that
           the socket closed during the handshake or the provider reported the session as ended. */
        if (status == SEC_CONTEXT_EXPIRED) {
            char message[200];
            snprintf(message, sizeof message, "%s: the peer closed the connection", what);
            zoq_runtime_fail(message);
        } else {
            fail_status(tls, what, status);
        }
        /* release() rather than close, as there is no established session to end with a closing
           message. */
        release(tls);
        return NULL;
    }
    char spare[40];
    const char* reason = verify ? refusal(tls, host, spare, sizeof spare) : NULL;
    if (reason) {
        char message[400];
        snprintf(message, sizeof message, "%s: the certificate was refused: %s", what, reason);
        /* Closing comes before the failure is stored, because it sends on the socket and a failed
           send could put another message in its place. */
        zoq_runtime_tls_close(tls);
        zoq_runtime_fail(message);
        return NULL;
    }
    return tls;
}

/* Returns the full size or -1. After a failure, earlier records may already have reached the peer,
   and the result does not tell how many. */
long long zoq_runtime_tls_send(struct zoq_runtime_tls* tls, const char* data, size_t size) {
    if (size == 0) return 0;
    size_t done = 0;
    const size_t most = tls->sizes.maximum_message;
    /* Room for the largest record, used again for each part. With a maximum of 16384, a send of
       40000 bytes goes out as 16384, 16384 and 7232. */
    char* record = malloc(tls->sizes.header + most + tls->sizes.trailer);
    if (!record) return zoq_runtime_fail("cannot send: out of memory");
    while (done < size) {
        const size_t part = size - done < most ? size - done : most;
        /* Encryption works in place, so the data is copied to just behind the header space. The
           caller's bytes are left unchanged. */
        memcpy(record + tls->sizes.header, data + done, part);
        /* The trailer starts right after this part, not after the maximum, so header, data and
           trailer form one unbroken run that a single send_all() covers. */
        sec_buffer pieces[4] = {{tls->sizes.header, BUFFER_STREAM_HEADER, record},
                                {(ULONG)part, BUFFER_DATA, record + tls->sizes.header},
                                {tls->sizes.trailer, BUFFER_STREAM_TRAILER, record + tls->sizes.header + part},
                                {0, BUFFER_EMPTY, NULL}};
        sec_buffers message = {0, 4, pieces};
        status_t status = api.EncryptMessage(&tls->context, 0, &message, 0);
        /* The sizes are read back after the call because the provider may set a trailer shorter
           than the space offered. */
        if (status != SEC_OK || send_all(tls, record, pieces[0].size + pieces[1].size + pieces[2].size) != 0) {
            free(record);
            return fail_status(tls, "cannot send", status);
        }
        done += part;
    }
    free(record);
    return (long long)size;
}

static int keep_plain(struct zoq_runtime_tls* tls, const char* data, size_t size) {
    /* When all earlier bytes were handed out, writing starts again at offset 0. Without this the
       buffer would grow for as long as the session lasts. */
    if (tls->plain_start == tls->plain_end) tls->plain_start = tls->plain_end = 0;
    if (tls->plain_end + size > tls->plain_size) {
        size_t grown = tls->plain_end + size;
        char* bigger = realloc(tls->plain, grown);
        /* The old buffer is still owned by the session and is freed by release(). */
        if (!bigger) return -1;
        tls->plain = bigger, tls->plain_size = grown;
    }
    memcpy(tls->plain + tls->plain_end, data, size);
    tls->plain_end += size;
    return 0;
}

static int has_data(const sec_buffer* pieces) {
    /* Entry 0 went in as BUFFER_DATA holding the raw record, so looking starts at 1 to count
       decrypted bytes alone. */
    for (int i = 1; i < 4; ++i)
        if (pieces[i].type == BUFFER_DATA && pieces[i].size > 0) return 1;
    return 0;
}

/* Decrypts the records received: 1 when plain bytes wait, 0 when more records are needed (or
   the peer ended the session), -1 on failure. */
static int decrypt(struct zoq_runtime_tls* tls) {
    /* Stops as soon as plain bytes wait, so records are opened as they are needed. A record
       without data does not end the loop; the next one held is tried. */
    while (tls->plain_start == tls->plain_end && !tls->ended && tls->incoming_used > 0) {
        sec_buffer pieces[4] = {{(ULONG)tls->incoming_used, BUFFER_DATA, tls->incoming},
                                {0, BUFFER_EMPTY, NULL},
                                {0, BUFFER_EMPTY, NULL},
                                {0, BUFFER_EMPTY, NULL}};
        sec_buffers message = {0, 4, pieces};
        /* The first byte of a record is its content type. It is read before the call because
           decryption rewrites the buffer in place. */
        const int alert = tls->incoming[0] == RECORD_ALERT;
        status_t status = api.DecryptMessage(&tls->context, &message, 0, NULL);
        /* The partial record stays in incoming, and the caller reads more behind it. */
        if (status == SEC_INCOMPLETE_MESSAGE) return 0;
        /* Some providers pass the closing alert up as an empty record. */
        if (status == SEC_CONTEXT_EXPIRED || (status == SEC_OK && alert && !has_data(pieces))) {
            tls->ended = 1;
            return 0;
        }
        if (status != SEC_OK && status != SEC_RENEGOTIATE) return fail_status(tls, "cannot receive", status);
        const sec_buffer* extra = NULL;
        /* The decrypted bytes lie inside incoming, so they must be copied out before keep_extra()
           below moves the leftover over them. */
        for (int i = 1; i < 4; ++i) {
            if (pieces[i].type == BUFFER_DATA && keep_plain(tls, pieces[i].data, pieces[i].size) != 0)
                return zoq_runtime_fail("cannot receive: out of memory");
            if (pieces[i].type == BUFFER_EXTRA) extra = &pieces[i];
        }
        sec_buffer none = {0, BUFFER_EMPTY, NULL};
        keep_extra(tls, extra ? extra : &none);
        /* A message after the handshake (a new session ticket, a key update) goes to the
           provider as a handshake token. */
        if (status == SEC_RENEGOTIATE) {
            /* The message is now at the front of incoming as leftover. The handshake may read from
               and write to the socket; once it is done, the loop goes on with the records that
               remain. */
            status = handshake(tls, NULL, 1);
            if (status != SEC_OK) return status == SEC_CONTEXT_EXPIRED ? 0 : fail_status(tls, "cannot receive", status);
        }
    }
    return tls->plain_start < tls->plain_end;
}

/* What arrived, at most `size` bytes; 0 when the peer ended the session or closed. */
long long zoq_runtime_tls_receive(struct zoq_runtime_tls* tls, char* out, size_t size) {
    if (size == 0) return 0;
    for (;;) {
        /* Buffered records come before the socket. The handshake or an earlier read may have left
           a whole record here, and waiting for new bytes could then block for no reason. */
        int ready = decrypt(tls);
        if (ready < 0) return -1;
        if (ready > 0) break;
        if (tls->ended) return 0;
        int got = receive_more(tls);
        /* The 0 is not reported: receive_more() has stored its message, which fail_status()
           prefers. */
        if (got < 0) return fail_status(tls, "cannot receive", 0);
        if (got == 0) return 0;
    }
    size_t count = tls->plain_end - tls->plain_start;
    /* What does not fit stays for the next call. With 16384 bytes waiting and size 1000, 1000 are
       returned and 15384 remain. */
    if (count > size) count = size;
    memcpy(out, tls->plain + tls->plain_start, count);
    tls->plain_start += count;
    return (long long)count;
}

/* Bytes decrypted and waiting, which a poll of the socket does not see. */
int zoq_runtime_tls_pending(struct zoq_runtime_tls* tls) {
    /* This call can do real work: it decrypts held records and may even carry on a handshake over
       the socket. Returning 1 on failure makes the caller go on to receive instead of waiting in a
       poll. */
    if (decrypt(tls) < 0) return 1; /* the next receive reports the failure */
    size_t count = tls->plain_end - tls->plain_start;
    return count > 0x7fffffff ? 0x7fffffff : (int)count;
}

void zoq_runtime_tls_close(struct zoq_runtime_tls* tls) {
    if (!tls) return;
    /* close_notify, without waiting for the peer's */
    DWORD kind = CHANNEL_SHUTDOWN;
    sec_buffer control = {sizeof kind, BUFFER_TOKEN, &kind};
    sec_buffers controls = {0, 1, &control};
    /* The control token only marks the context for shutdown; the InitializeSecurityContextW call
       after it builds the message to send. Both are skipped when the peer has already ended the
       session. */
    if (!tls->ended && api.ApplyControlToken(&tls->context, &controls) == SEC_OK) {
        sec_buffer out[1] = {{0, BUFFER_TOKEN, NULL}};
        sec_buffers output = {0, 1, out};
        ULONG attributes = 0;
        LARGE_INTEGER expiry;
        api.InitializeSecurityContextW(&credentials, &tls->context, NULL, REQUEST_FLAGS, 0, 0, NULL, 0, NULL, &output,
                                       &attributes, &expiry);
        /* The result is ignored, since the session is released whether or not the peer can still
           be reached. */
        send_token(tls, &out[0]);
    }
    release(tls);
}

#endif
