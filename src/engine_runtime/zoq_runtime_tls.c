/* TLS client sessions over connected sockets. On Linux the system's OpenSSL 3 (libssl.so.3 and
   libcrypto.so.3) is loaded on the first use, so that programs without TLS need neither; where
   it is missing, and on the targets other than Windows, TLS is not available. Peer certificates are checked
   against the system's CA store (which SSL_CERT_FILE and SSL_CERT_DIR replace, as for every
   program that uses OpenSSL) and the host name, unless the caller turns verification off.
   Every call that fails returns -1 (or NULL) after storing its message for
   zoq_runtime_last_error(). */
#include "zoq_runtime.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct zoq_runtime_tls;
struct zoq_runtime_address;
/* The socket layer's transfer functions, which the BIO callbacks below call with no flags and a
   NULL address, as the socket is already connected. */
long long zoq_runtime_net_send(long long s, const char* data, size_t size, int flags,
                               const struct zoq_runtime_address* to);
long long zoq_runtime_net_receive(long long s, char* out, size_t size, int flags, struct zoq_runtime_address* from);

#if defined(__linux__) && !defined(__ANDROID__)
#include <arpa/inet.h>
#include <dlfcn.h>
#include <pthread.h>

/* The few library entry points used, by their documented signatures (the library's types are
   opaque here). */
typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_method_st SSL_METHOD;
typedef struct bio_st BIO;
typedef struct bio_method_st BIO_METHOD;

/* No OpenSSL header is included, so these values must equal the library's own; the compiler cannot
   notice a difference. */
enum {
    SSL_VERIFY_NONE = 0,
    SSL_VERIFY_PEER = 1,
    SSL_ERROR_SSL = 1,
    SSL_ERROR_SYSCALL = 5,
    SSL_ERROR_ZERO_RETURN = 6,
    SSL_CTRL_SET_TLSEXT_HOSTNAME = 55,
    SSL_CTRL_SET_MIN_PROTO_VERSION = 123,
    TLSEXT_NAMETYPE_host_name = 0,
    TLS1_2_VERSION = 0x0303,
    X509_V_OK = 0,
    BIO_TYPE_SOURCE_SINK = 0x0400,
    BIO_CTRL_FLUSH = 11,
    X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS = 0x4,
};
#define SSL_OP_IGNORE_UNEXPECTED_EOF ((uint64_t)1 << 7)

/* Filled once by load and only read afterwards. Each field must bear the exact name of its library
   symbol, because the macros in load turn the field name into the string for dlsym. Call through
   it only after loaded() returned nonzero. */
static struct {
    const SSL_METHOD* (*TLS_client_method)(void);
    SSL_CTX* (*SSL_CTX_new)(const SSL_METHOD*);
    int (*SSL_CTX_set_default_verify_paths)(SSL_CTX*);
    long (*SSL_CTX_ctrl)(SSL_CTX*, int, long, void*);
    uint64_t (*SSL_CTX_set_options)(SSL_CTX*, uint64_t);
    SSL* (*SSL_new)(SSL_CTX*);
    void (*SSL_free)(SSL*);
    void (*SSL_set_verify)(SSL*, int, void*);
    int (*SSL_set1_host)(SSL*, const char*);
    void (*SSL_set_hostflags)(SSL*, unsigned int);
    long (*SSL_ctrl)(SSL*, int, long, void*);
    void (*SSL_set_bio)(SSL*, BIO*, BIO*);
    int (*SSL_connect)(SSL*);
    int (*SSL_read)(SSL*, void*, int);
    int (*SSL_write)(SSL*, const void*, int);
    int (*SSL_pending)(const SSL*);
    int (*SSL_shutdown)(SSL*);
    int (*SSL_get_error)(const SSL*, int);
    long (*SSL_get_verify_result)(const SSL*);
    unsigned long (*ERR_get_error)(void);
    void (*ERR_error_string_n)(unsigned long, char*, size_t);
    void (*ERR_clear_error)(void);
    const char* (*X509_verify_cert_error_string)(long);
    int (*BIO_get_new_index)(void);
    BIO_METHOD* (*BIO_meth_new)(int, const char*);
    int (*BIO_meth_set_write)(BIO_METHOD*, int (*)(BIO*, const char*, int));
    int (*BIO_meth_set_read)(BIO_METHOD*, int (*)(BIO*, char*, int));
    int (*BIO_meth_set_ctrl)(BIO_METHOD*, long (*)(BIO*, int, long, void*));
    BIO* (*BIO_new)(const BIO_METHOD*);
    void (*BIO_set_data)(BIO*, void*);
    void* (*BIO_get_data)(BIO*);
    void (*BIO_set_init)(BIO*, int);
} api;

/* Shared by all sessions. It stays NULL unless load went through to its end, which is what loaded
   tests. */
static SSL_CTX* context;
static BIO_METHOD* socket_method;
/* Written only while load runs, so it can be read without a lock once loaded has returned. */
static char load_failure[300];

struct zoq_runtime_tls {
    SSL* ssl;
    long long socket;
    /* Filled by the BIO callbacks and emptied by fail_session, which prefers it to the library's
       less specific reason. An empty string means that the socket layer reported no failure. */
    char io_error[400]; /* the socket layer's message when a read or write failed */
};

/* Reads and writes go through the socket layer: its messages, timeouts and MSG_NOSIGNAL. */
static int bio_write(BIO* bio, const char* data, int size) {
    /* The library passes only the BIO, so the session is found through the pointer that
       zoq_runtime_tls_connect stored in it. The message is copied at once, before another call can
       replace it. */
    struct zoq_runtime_tls* tls = api.BIO_get_data(bio);
    long long sent = zoq_runtime_net_send(tls->socket, data, (size_t)size, 0, NULL);
    if (sent < 0) snprintf(tls->io_error, sizeof tls->io_error, "%s", zoq_runtime_last_error());
    return (int)sent;
}

static int bio_read(BIO* bio, char* out, int size) {
    struct zoq_runtime_tls* tls = api.BIO_get_data(bio);
    long long got = zoq_runtime_net_receive(tls->socket, out, (size_t)size, 0, NULL);
    if (got < 0) snprintf(tls->io_error, sizeof tls->io_error, "%s", zoq_runtime_last_error());
    return (int)got;
}

static long bio_control(BIO* bio, int command, long number, void* pointer) {
    (void)bio, (void)number, (void)pointer;
    /* The library flushes after writing handshake messages and takes 0 as a failure. Nothing is
       buffered here, so reporting success is enough; other commands get 0, meaning unsupported. */
    return command == BIO_CTRL_FLUSH;
}

/* Returns 0 for a missing symbol, which stops the && chain in load, so load_failure keeps the
   first missing name. */
static int resolve(void* library, const char* name, void** slot) {
    *slot = dlsym(library, name);
    if (!*slot) snprintf(load_failure, sizeof load_failure, "the TLS library has no %s", name);
    return *slot != NULL;
}

static void load(void) {
    /* The handles are not closed, because api keeps pointers into both libraries. RTLD_LOCAL keeps
       their symbols out of the lookup of libraries loaded later. */
    void* crypto = dlopen("libcrypto.so.3", RTLD_NOW | RTLD_LOCAL);
    void* ssl = crypto ? dlopen("libssl.so.3", RTLD_NOW | RTLD_LOCAL) : NULL;
    if (!ssl) {
        snprintf(load_failure, sizeof load_failure, "libssl.so.3 cannot be loaded");
        return;
    }
#define SSL_ENTRY(name) resolve(ssl, #name, (void**)&api.name)
#define CRYPTO_ENTRY(name) resolve(crypto, #name, (void**)&api.name)
    int found = SSL_ENTRY(TLS_client_method) && SSL_ENTRY(SSL_CTX_new) && SSL_ENTRY(SSL_CTX_set_default_verify_paths) &&
                SSL_ENTRY(SSL_CTX_ctrl) && SSL_ENTRY(SSL_CTX_set_options) && SSL_ENTRY(SSL_new) &&
                SSL_ENTRY(SSL_free) && SSL_ENTRY(SSL_set_verify) && SSL_ENTRY(SSL_set1_host) &&
                SSL_ENTRY(SSL_set_hostflags) && SSL_ENTRY(SSL_ctrl) && SSL_ENTRY(SSL_set_bio) &&
                SSL_ENTRY(SSL_connect) && SSL_ENTRY(SSL_read) && SSL_ENTRY(SSL_write) && SSL_ENTRY(SSL_pending) &&
                SSL_ENTRY(SSL_shutdown) && SSL_ENTRY(SSL_get_error) && SSL_ENTRY(SSL_get_verify_result) &&
                CRYPTO_ENTRY(ERR_get_error) && CRYPTO_ENTRY(ERR_error_string_n) && CRYPTO_ENTRY(ERR_clear_error) &&
                CRYPTO_ENTRY(X509_verify_cert_error_string) && CRYPTO_ENTRY(BIO_get_new_index) &&
                CRYPTO_ENTRY(BIO_meth_new) && CRYPTO_ENTRY(BIO_meth_set_write) && CRYPTO_ENTRY(BIO_meth_set_read) &&
                CRYPTO_ENTRY(BIO_meth_set_ctrl) && CRYPTO_ENTRY(BIO_new) && CRYPTO_ENTRY(BIO_set_data) &&
                CRYPTO_ENTRY(BIO_get_data) && CRYPTO_ENTRY(BIO_set_init);
#undef SSL_ENTRY
#undef CRYPTO_ENTRY
    if (!found) return;
    SSL_CTX* made = api.SSL_CTX_new(api.TLS_client_method());
    /* The new index gives the method a type number of its own, and the flag marks it as an
       endpoint rather than a filter over another BIO. */
    BIO_METHOD* method = api.BIO_meth_new(api.BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "zoq socket");
    if (!made || !method || !api.BIO_meth_set_write(method, bio_write) || !api.BIO_meth_set_read(method, bio_read) ||
        !api.BIO_meth_set_ctrl(method, bio_control)) {
        snprintf(load_failure, sizeof load_failure, "the TLS library cannot set up a context");
        return;
    }
    api.SSL_CTX_ctrl(made, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, NULL);
    /* Many servers close without a closing alert; message lengths tell a cut body. */
    api.SSL_CTX_set_options(made, SSL_OP_IGNORE_UNEXPECTED_EOF);
    api.SSL_CTX_set_default_verify_paths(made);
    socket_method = method;
    /* Published last, so a non-NULL context implies a complete api table and a usable
       socket_method. */
    context = made;
}

static int loaded(void) {
    static pthread_once_t once = PTHREAD_ONCE_INIT;
    /* Threads that arrive during the first call wait until load has finished. A failure is final
       too: later calls do not try again. */
    pthread_once(&once, load);
    return context != NULL;
}

static int ready(void) {
    if (loaded()) return 0;
    char message[400];
    snprintf(message, sizeof message, "TLS is not available in this runtime (%s)", load_failure);
    return zoq_runtime_fail(message);
}

/* Stores "<what>: <reason>" from the socket layer, the certificate check or the library. */
static int fail_session(struct zoq_runtime_tls* tls, const char* what, int result) {
    char message[512];
    /* SSL_get_error looks at this thread's error queue, so it has to run before ERR_get_error
       takes an entry out. It also needs the result of the latest call on this session. */
    int code = api.SSL_get_error(tls->ssl, result);
    long verified = api.SSL_get_verify_result(tls->ssl);
    unsigned long error = api.ERR_get_error();
    /* The most specific reason wins: first the socket layer's message, then the certificate check,
       whose entry in the library's queue would only say that verification failed, then that queue,
       and last the bare error code. */
    if (tls->io_error[0]) {
        snprintf(message, sizeof message, "%s", tls->io_error);
    } else if (verified != X509_V_OK) {
        snprintf(message, sizeof message, "%s: the certificate was refused: %s", what,
                 api.X509_verify_cert_error_string(verified));
    } else if (error) {
        char reason[256];
        api.ERR_error_string_n(error, reason, sizeof reason);
        snprintf(message, sizeof message, "%s: %s", what, reason);
    } else if (code == SSL_ERROR_SYSCALL || code == SSL_ERROR_ZERO_RETURN) {
        snprintf(message, sizeof message, "%s: the peer closed the connection", what);
    } else {
        snprintf(message, sizeof message, "%s: TLS error %d", what, code);
    }
    /* Entries left in the queue would make SSL_get_error misjudge a later call on this thread,
       even for another session. */
    api.ERR_clear_error();
    tls->io_error[0] = 0;
    return zoq_runtime_fail(message);
}

/* 1, or 0 with the reason stored. */
int zoq_runtime_tls_available(void) { return loaded() ? 1 : (zoq_runtime_fail(load_failure), 0); }

void zoq_runtime_tls_close(struct zoq_runtime_tls* tls) {
    if (!tls) return;
    /* The shutdown writes through bio_write, which uses tls, so tls is freed last. SSL_free also
       releases the BIO, but the socket stays open and remains the caller's. */
    api.SSL_shutdown(tls->ssl); /* close_notify, without waiting for the peer's */
    api.ERR_clear_error();
    api.SSL_free(tls->ssl);
    free(tls);
}

/* Starts a client session on a connected socket; `host` names the peer for the certificate check
   and, unless it is a numeric address, for the server name indication. */
struct zoq_runtime_tls* zoq_runtime_tls_connect(long long s, const char* host, int verify) {
    if (ready() != 0) return NULL;
    struct zoq_runtime_tls* tls = calloc(1, sizeof *tls);
    /* calloc leaves ssl NULL and io_error empty. If either allocation fails, free copes with a
       NULL tls. */
    if (!tls || !(tls->ssl = api.SSL_new(context))) {
        free(tls);
        zoq_runtime_fail("cannot start a TLS session: out of memory");
        return NULL;
    }
    tls->socket = s;
    BIO* bio = api.BIO_new(socket_method);
    if (!bio) {
        zoq_runtime_tls_close(tls);
        /* Stored after the close, so that nothing the close does can replace this message. */
        zoq_runtime_fail("cannot start a TLS session: out of memory");
        return NULL;
    }
    api.BIO_set_data(bio, tls);
    api.BIO_set_init(bio, 1);
    /* One BIO serves both directions, and the session now owns it, so it is not freed separately. */
    api.SSL_set_bio(tls->ssl, bio, bio);
    unsigned char numeric[16];
    /* Server name indication carries host names only, so numeric IPv4 and IPv6 addresses are told
       apart here. The 16 bytes hold the longer, IPv6 form. */
    const int is_address = inet_pton(AF_INET, host, numeric) == 1 || inet_pton(AF_INET6, host, numeric) == 1;
    if (host[0] && !is_address)
        api.SSL_ctrl(tls->ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, (void*)host);
    if (verify) {
        /* Without a name, a valid certificate issued for some other host would pass, so the call
           fails before the handshake. */
        if (!host[0]) {
            zoq_runtime_tls_close(tls);
            zoq_runtime_fail("cannot check the certificate: no host name");
            return NULL;
        }
        /* These settings must precede SSL_connect, as the certificate is checked during the
           handshake. The flag refuses wildcards that cover part of a label, such as
           "f*.example.com", but still allows "*.example.com". */
        api.SSL_set_verify(tls->ssl, SSL_VERIFY_PEER, NULL);
        api.SSL_set_hostflags(tls->ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        api.SSL_set1_host(tls->ssl, host);
    } else {
        api.SSL_set_verify(tls->ssl, SSL_VERIFY_NONE, NULL);
    }
    int result = api.SSL_connect(tls->ssl);
    if (result != 1) {
        fail_session(tls, "cannot start a TLS session", result);
        /* Frees directly instead of using zoq_runtime_tls_close, because SSL_shutdown must not
           follow a failed handshake. */
        api.SSL_free(tls->ssl);
        free(tls);
        return NULL;
    }
    return tls;
}

long long zoq_runtime_tls_send(struct zoq_runtime_tls* tls, const char* data, size_t size) {
    if (size == 0) return 0;
    /* The length parameter is an int, so one call takes at most 1 GiB. The result can therefore be
       less than size, and the caller has to send the remainder itself. */
    int result = api.SSL_write(tls->ssl, data, (int)(size > 0x40000000 ? 0x40000000 : size));
    if (result <= 0) return fail_session(tls, "cannot send", result);
    return result;
}

/* What arrived, at most `size` bytes; 0 when the peer ended the session or closed. */
long long zoq_runtime_tls_receive(struct zoq_runtime_tls* tls, char* out, size_t size) {
    if (size == 0) return 0;
    int result = api.SSL_read(tls->ssl, out, (int)(size > 0x40000000 ? 0x40000000 : size));
    if (result > 0) return result;
    int code = api.SSL_get_error(tls->ssl, result);
    /* io_error is tested first, so that a timeout or socket failure is not taken for the end of
       the data. A closing alert gives SSL_ERROR_ZERO_RETURN; SSL_ERROR_SYSCALL with an empty queue
       means that the connection ended without one. */
    if (!tls->io_error[0] && (code == SSL_ERROR_ZERO_RETURN || (code == SSL_ERROR_SYSCALL && !api.ERR_get_error()))) {
        api.ERR_clear_error();
        return 0;
    }
    return fail_session(tls, "cannot receive", result);
}

/* Bytes decrypted and waiting, which a poll of the socket does not see. */
int zoq_runtime_tls_pending(struct zoq_runtime_tls* tls) { return api.SSL_pending(tls->ssl); }

#elif !defined(_WIN32) /* Windows: zoq_runtime_tls_windows.c */

#define NO_TLS "TLS is not available in this runtime (this target has no TLS library)"
/* The comma operator stores the message first and then returns 0 instead of the -1 of
   zoq_runtime_fail. */
int zoq_runtime_tls_available(void) { return zoq_runtime_fail("this target has no TLS library"), 0; }
struct zoq_runtime_tls* zoq_runtime_tls_connect(long long s, const char* host, int verify) {
    (void)s, (void)host, (void)verify;
    zoq_runtime_fail(NO_TLS);
    return NULL;
}
long long zoq_runtime_tls_send(struct zoq_runtime_tls* tls, const char* data, size_t size) {
    (void)tls, (void)data, (void)size;
    return zoq_runtime_fail(NO_TLS);
}
long long zoq_runtime_tls_receive(struct zoq_runtime_tls* tls, char* out, size_t size) {
    (void)tls, (void)out, (void)size;
    return zoq_runtime_fail(NO_TLS);
}
/* zoq_runtime_tls_connect returns no session on these targets, so there is nothing to count here
   and nothing to free below. */
int zoq_runtime_tls_pending(struct zoq_runtime_tls* tls) { return (void)tls, 0; }
void zoq_runtime_tls_close(struct zoq_runtime_tls* tls) { (void)tls; }

#endif
