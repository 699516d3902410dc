/* Sockets, name resolution and interface addresses over POSIX sockets or Winsock. A socket is
   the system's handle as a 64-bit number, -1 for none; every call that fails returns -1 (or
   NULL) after storing its message for zoq_runtime_last_error(). */
#ifndef _WIN32
#define _GNU_SOURCE
#endif
#include "zoq_runtime.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
typedef int socklen_t;
#define ZOQ_SHUT_RD SD_RECEIVE
#define ZOQ_SHUT_WR SD_SEND
#define ZOQ_SHUT_RDWR SD_BOTH
#else
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#define ZOQ_SHUT_RD SHUT_RD
#define ZOQ_SHUT_WR SHUT_WR
#define ZOQ_SHUT_RDWR SHUT_RDWR
#endif

enum { FAMILY_V4 = 2, FAMILY_V6 = 23 };

struct zoq_runtime_address {
    int family; /* FAMILY_V4, FAMILY_V6, or 0 for none */
    unsigned short port;
    unsigned char bytes[16];
    unsigned int scope;
};

static int last_code(void) {
#ifdef _WIN32
    return WSAGetLastError();
#else
    return errno;
#endif
}

static int timed_out_code(int code) {
#ifdef _WIN32
    return code == WSAETIMEDOUT || code == WSAEWOULDBLOCK;
#else
    return code == EAGAIN || code == EWOULDBLOCK || code == ETIMEDOUT;
#endif
}

/* Stores "<what>: <reason>" and returns -1. */
static int fail_code(const char* what, int code) {
    char message[400];
    if (timed_out_code(code)) {
        snprintf(message, sizeof message, "%s: the operation timed out", what);
    } else {
#ifdef _WIN32
        char reason[256] = "";
        if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, (DWORD)code, 0, reason,
                            sizeof reason, NULL))
            snprintf(reason, sizeof reason, "error %d", code);
        size_t length = strlen(reason);
        while (length && (reason[length - 1] == '\n' || reason[length - 1] == '\r' || reason[length - 1] == '.'))
            reason[--length] = 0;
        snprintf(message, sizeof message, "%s: %s (network error %d)", what, reason, code);
#else
        snprintf(message, sizeof message, "%s: %s", what, strerror(code));
#endif
    }
    return zoq_runtime_fail(message);
}

static int fail_last(const char* what) { return fail_code(what, last_code()); }

/* Winsock is started once, on the first use. */
static int ready(void) {
#ifdef _WIN32
    static volatile LONG started = 0;
    if (started == 2) return 0;
    if (InterlockedCompareExchange(&started, 1, 0) == 0) {
        WSADATA data;
        int code = WSAStartup(MAKEWORD(2, 2), &data);
        if (code != 0) {
            started = 0;
            return fail_code("cannot start the network layer", code);
        }
        started = 2;
    }
    while (started == 1) Sleep(0);
    return started == 2 ? 0 : zoq_runtime_fail("cannot start the network layer");
#else
    return 0;
#endif
}

static socklen_t to_system(const struct zoq_runtime_address* a, struct sockaddr_storage* out) {
    memset(out, 0, sizeof *out);
    if (a->family == FAMILY_V6) {
        struct sockaddr_in6* s = (struct sockaddr_in6*)out;
        s->sin6_family = AF_INET6;
        s->sin6_port = htons(a->port);
        memcpy(&s->sin6_addr, a->bytes, 16);
        s->sin6_scope_id = a->scope;
        return sizeof *s;
    }
    struct sockaddr_in* s = (struct sockaddr_in*)out;
    s->sin_family = AF_INET;
    s->sin_port = htons(a->port);
    memcpy(&s->sin_addr, a->bytes, 4);
    return sizeof *s;
}

static void from_system(const struct sockaddr* s, struct zoq_runtime_address* out) {
    memset(out, 0, sizeof *out);
    if (s->sa_family == AF_INET6) {
        const struct sockaddr_in6* v6 = (const struct sockaddr_in6*)s;
        out->family = FAMILY_V6;
        out->port = ntohs(v6->sin6_port);
        memcpy(out->bytes, &v6->sin6_addr, 16);
        out->scope = v6->sin6_scope_id;
    } else if (s->sa_family == AF_INET) {
        const struct sockaddr_in* v4 = (const struct sockaddr_in*)s;
        out->family = FAMILY_V4;
        out->port = ntohs(v4->sin_port);
        memcpy(out->bytes, &v4->sin_addr, 4);
    }
}

static int system_family(int family) { return family == FAMILY_V6 ? AF_INET6 : family == FAMILY_V4 ? AF_INET : 0; }

/* Parses a numeric address (no name lookup): 0, or -1 without a message. */
int zoq_runtime_net_parse(const char* text, struct zoq_runtime_address* out) {
    memset(out, 0, sizeof *out);
    if (ready() != 0) return -1;
    if (inet_pton(AF_INET, text, out->bytes) == 1) return out->family = FAMILY_V4, 0;
    char copy[128];
    const char* percent = strchr(text, '%');
    size_t length = percent ? (size_t)(percent - text) : strlen(text);
    if (length >= sizeof copy) return -1;
    memcpy(copy, text, length);
    copy[length] = 0;
    if (inet_pton(AF_INET6, copy, out->bytes) != 1) return -1;
    out->family = FAMILY_V6;
    if (percent) {
        char* end;
        unsigned long scope = strtoul(percent + 1, &end, 10);
#ifdef _WIN32
        if (*end || end == percent + 1) scope = 0;
#else
        if (*end || end == percent + 1) scope = if_nametoindex(percent + 1);
#endif
        if (!scope) return -1;
        out->scope = (unsigned)scope;
    }
    return 0;
}

/* The text of an address without its port. */
void zoq_runtime_net_format(const struct zoq_runtime_address* a, char* out, size_t size) {
    out[0] = 0;
    ready();
    if (a->family == FAMILY_V4 || a->family == FAMILY_V6)
        inet_ntop(system_family(a->family), a->bytes, out, (socklen_t)size);
    if (a->family == FAMILY_V6 && a->scope) {
        size_t length = strlen(out);
        snprintf(out + length, size - length, "%%%u", a->scope);
    }
}

/* Resolves a host name or numeric address into up to `max` addresses of `family` (0 for any),
   with the canonical name (malloc'd, may be NULL) and the count found. */
int zoq_runtime_net_resolve(const char* host, int family, struct zoq_runtime_address* out, size_t max, size_t* count,
                            char** canonical) {
    *count = 0;
    if (canonical) *canonical = NULL;
    if (ready() != 0) return -1;
    struct addrinfo hints, *found = NULL;
    memset(&hints, 0, sizeof hints);
    hints.ai_family = system_family(family) ? system_family(family) : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    int code = getaddrinfo(host, NULL, &hints, &found);
    if (code != 0) {
        char message[400];
        snprintf(message, sizeof message, "cannot resolve the host \"%s\"", host);
        return zoq_runtime_fail(message);
    }
    for (struct addrinfo* at = found; at; at = at->ai_next) {
        if (at->ai_family != AF_INET && at->ai_family != AF_INET6) continue;
        struct zoq_runtime_address address;
        from_system(at->ai_addr, &address);
        address.port = 0;
        int duplicate = 0;
        for (size_t i = 0; i < *count && !duplicate; i++)
            duplicate = out[i].family == address.family && !memcmp(out[i].bytes, address.bytes, 16);
        if (!duplicate && *count < max) out[(*count)++] = address;
    }
    if (canonical && found && found->ai_canonname) *canonical = strdup(found->ai_canonname);
    freeaddrinfo(found);
    return 0;
}

/* The host name of an address; -1 when it has none. */
int zoq_runtime_net_reverse(const struct zoq_runtime_address* a, char* out, size_t size) {
    if (ready() != 0) return -1;
    struct sockaddr_storage s;
    socklen_t length = to_system(a, &s);
    if (getnameinfo((struct sockaddr*)&s, length, out, (socklen_t)size, NULL, 0, NI_NAMEREQD) != 0)
        return zoq_runtime_fail("the address has no host name");
    return 0;
}

int zoq_runtime_net_host_name(char* out, size_t size) {
    if (ready() != 0) return -1;
    if (gethostname(out, (int)size) != 0) return fail_last("cannot read the host name");
    out[size - 1] = 0;
    return 0;
}

/* The addresses of the local interfaces, or their broadcast addresses. */
int zoq_runtime_net_interfaces(int broadcast, struct zoq_runtime_address* out, size_t max, size_t* count) {
    *count = 0;
    if (ready() != 0) return -1;
#ifdef _WIN32
    char name[256];
    if (zoq_runtime_net_host_name(name, sizeof name) != 0) return -1;
    struct zoq_runtime_address found[32];
    size_t n = 0;
    if (zoq_runtime_net_resolve(name, 0, found, 32, &n, NULL) != 0) return -1;
    for (size_t i = 0; i < n && *count < max; i++) {
        if (broadcast) {
            if (found[i].family != FAMILY_V4) continue;
            found[i].bytes[3] = 255; /* without the prefix length, the /24 broadcast address */
        }
        out[(*count)++] = found[i];
    }
#else
    struct ifaddrs* list = NULL;
    if (getifaddrs(&list) != 0) return fail_last("cannot list the network interfaces");
    for (struct ifaddrs* at = list; at && *count < max; at = at->ifa_next) {
        struct sockaddr* s = broadcast ? ((at->ifa_flags & IFF_BROADCAST) ? at->ifa_broadaddr : NULL) : at->ifa_addr;
        if (!s || (s->sa_family != AF_INET && s->sa_family != AF_INET6)) continue;
        from_system(s, &out[*count]);
        out[(*count)++].port = 0;
    }
    freeifaddrs(list);
#endif
    return 0;
}

long long zoq_runtime_net_socket(int family, int type) {
    if (ready() != 0) return -1;
    int kind = type == 2 ? SOCK_DGRAM : type == 3 ? SOCK_RAW : SOCK_STREAM;
#ifdef _WIN32
    SOCKET s = socket(system_family(family) ? system_family(family) : AF_INET, kind, 0);
    if (s == INVALID_SOCKET) return fail_last("cannot create a socket");
    return (long long)s;
#else
    int s = socket(system_family(family) ? system_family(family) : AF_INET, kind | SOCK_CLOEXEC, 0);
    if (s < 0) return fail_last("cannot create a socket");
    return s;
#endif
}

void zoq_runtime_net_close(long long s) {
    if (s < 0) return;
#ifdef _WIN32
    closesocket((SOCKET)s);
#else
    close((int)s);
#endif
}

#ifdef _WIN32
#define HANDLE_OF(s) ((SOCKET)(s))
#else
#define HANDLE_OF(s) ((int)(s))
#endif

int zoq_runtime_net_bind(long long s, const struct zoq_runtime_address* a, int reuse_address, int v6_only) {
    int on = 1;
    if (reuse_address) setsockopt(HANDLE_OF(s), SOL_SOCKET, SO_REUSEADDR, (const char*)&on, sizeof on);
    if (a->family == FAMILY_V6) {
        int only = v6_only != 0;
        setsockopt(HANDLE_OF(s), IPPROTO_IPV6, IPV6_V6ONLY, (const char*)&only, sizeof only);
    }
    struct sockaddr_storage system;
    socklen_t length = to_system(a, &system);
    if (bind(HANDLE_OF(s), (struct sockaddr*)&system, length) != 0) return fail_last("cannot bind the socket");
    return 0;
}

int zoq_runtime_net_listen(long long s, int backlog) {
    if (listen(HANDLE_OF(s), backlog) != 0) return fail_last("cannot listen on the socket");
    return 0;
}

/* Waits until the socket is readable (mode 1), writable (2) or has an error (4), for at most
   `microseconds` (negative: no limit). The modes that hold, 0 when the time ran out, or -1. */
int zoq_runtime_net_poll(long long s, long long microseconds, int mode) {
#ifdef _WIN32
    WSAPOLLFD entry;
    entry.fd = HANDLE_OF(s);
#else
    struct pollfd entry;
    entry.fd = HANDLE_OF(s);
#endif
    entry.events = (short)(((mode & 1) ? POLLIN : 0) | ((mode & 2) ? POLLOUT : 0));
    entry.revents = 0;
    int milliseconds = microseconds < 0                 ? -1
                       : microseconds > 2000000000000LL ? 2000000000
                                                        : (int)((microseconds + 999) / 1000);
#ifdef _WIN32
    int result = WSAPoll(&entry, 1, milliseconds);
#else
    int result;
    do result = poll(&entry, 1, milliseconds);
    while (result < 0 && errno == EINTR);
#endif
    if (result < 0) return fail_last("cannot poll the socket");
    int modes = 0;
    if (entry.revents & (POLLIN | POLLHUP)) modes |= 1;
    if (entry.revents & POLLOUT) modes |= 2;
    if (entry.revents & (POLLERR | POLLNVAL)) modes |= 4;
    return modes & (mode | 4);
}

long long zoq_runtime_net_accept(long long s, struct zoq_runtime_address* peer) {
    struct sockaddr_storage system;
    socklen_t length = sizeof system;
#ifdef _WIN32
    SOCKET accepted = accept(HANDLE_OF(s), (struct sockaddr*)&system, &length);
    if (accepted == INVALID_SOCKET) return fail_last("cannot accept a connection");
#else
    int accepted;
    do accepted = accept4(HANDLE_OF(s), (struct sockaddr*)&system, &length, SOCK_CLOEXEC);
    while (accepted < 0 && errno == EINTR);
    if (accepted < 0) return fail_last("cannot accept a connection");
#endif
    if (peer) from_system((struct sockaddr*)&system, peer);
    return (long long)accepted;
}

static int set_nonblocking(long long s, int on) {
#ifdef _WIN32
    u_long mode = on ? 1 : 0;
    return ioctlsocket(HANDLE_OF(s), FIONBIO, &mode) == 0 ? 0 : -1;
#else
    int flags = fcntl(HANDLE_OF(s), F_GETFL, 0);
    if (flags < 0) return -1;
    return fcntl(HANDLE_OF(s), F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK) == 0 ? 0 : -1;
#endif
}

int zoq_runtime_net_set_blocking(long long s, int blocking) {
    if (set_nonblocking(s, !blocking) != 0) return fail_last("cannot change the blocking mode");
    return 0;
}

static int in_progress(int code) {
#ifdef _WIN32
    return code == WSAEWOULDBLOCK || code == WSAEINPROGRESS;
#else
    return code == EINPROGRESS || code == EINTR;
#endif
}

/* Connects, waiting at most `microseconds` when it is not negative; `wait` 0 starts the
   connection without waiting for it. */
int zoq_runtime_net_connect(long long s, const struct zoq_runtime_address* a, long long microseconds, int wait) {
    struct sockaddr_storage system;
    socklen_t length = to_system(a, &system);
    const int limited = microseconds >= 0 || !wait;
    if (limited && set_nonblocking(s, 1) != 0) return fail_last("cannot connect");
    int result = connect(HANDLE_OF(s), (struct sockaddr*)&system, length);
    if (result != 0 && !(limited && in_progress(last_code()))) {
        int code = last_code();
        if (limited) set_nonblocking(s, 0);
        return fail_code("cannot connect", code);
    }
    if (!limited) return 0;
    if (!wait) return 0;
    if (result != 0) {
        int modes = zoq_runtime_net_poll(s, microseconds, 2);
        if (modes <= 0) {
            set_nonblocking(s, 0);
#ifdef _WIN32
            return modes < 0 ? -1 : fail_code("cannot connect", WSAETIMEDOUT);
#else
            return modes < 0 ? -1 : fail_code("cannot connect", ETIMEDOUT);
#endif
        }
        int code = 0;
        socklen_t size = sizeof code;
        getsockopt(HANDLE_OF(s), SOL_SOCKET, SO_ERROR, (char*)&code, &size);
        if (code != 0) {
            set_nonblocking(s, 0);
            return fail_code("cannot connect", code);
        }
    }
    set_nonblocking(s, 0);
    return 0;
}

long long zoq_runtime_net_send(long long s, const char* data, size_t size, int flags,
                               const struct zoq_runtime_address* to) {
#ifndef _WIN32
    flags |= MSG_NOSIGNAL;
#endif
    struct sockaddr_storage system;
    socklen_t length = to ? to_system(to, &system) : 0;
    long long sent;
    do
        sent = (long long)sendto(HANDLE_OF(s), data, (int)(size > 0x7fffffff ? 0x7fffffff : size), flags,
                                 to ? (struct sockaddr*)&system : NULL, length);
#ifdef _WIN32
    while (0);
#else
    while (sent < 0 && errno == EINTR);
#endif
    if (sent < 0) return fail_last("cannot send");
    return sent;
}

long long zoq_runtime_net_receive(long long s, char* out, size_t size, int flags, struct zoq_runtime_address* from) {
    struct sockaddr_storage system;
    socklen_t length = sizeof system;
    long long got;
    do
        got = (long long)recvfrom(HANDLE_OF(s), out, (int)(size > 0x7fffffff ? 0x7fffffff : size), flags,
                                  from ? (struct sockaddr*)&system : NULL, from ? &length : NULL);
#ifdef _WIN32
    while (0);
#else
    while (got < 0 && errno == EINTR);
#endif
    if (got < 0) return fail_last("cannot receive");
    if (from) from_system((struct sockaddr*)&system, from);
    return got;
}

/* how: 0 receiving, 1 sending, 2 both. */
int zoq_runtime_net_shutdown(long long s, int how) {
    int system = how == 0 ? ZOQ_SHUT_RD : how == 1 ? ZOQ_SHUT_WR : ZOQ_SHUT_RDWR;
    if (shutdown(HANDLE_OF(s), system) != 0) return fail_last("cannot shut the socket down");
    return 0;
}

int zoq_runtime_net_address_of(long long s, int peer, struct zoq_runtime_address* out) {
    struct sockaddr_storage system;
    socklen_t length = sizeof system;
    int result = peer ? getpeername(HANDLE_OF(s), (struct sockaddr*)&system, &length)
                      : getsockname(HANDLE_OF(s), (struct sockaddr*)&system, &length);
    if (result != 0) return fail_last(peer ? "cannot read the peer address" : "cannot read the socket address");
    from_system((struct sockaddr*)&system, out);
    return 0;
}

int zoq_runtime_net_available(long long s) {
#ifdef _WIN32
    u_long count = 0;
    if (ioctlsocket(HANDLE_OF(s), FIONREAD, &count) != 0) return fail_last("cannot read the socket");
#else
    int count = 0;
    if (ioctl(HANDLE_OF(s), FIONREAD, &count) != 0) return fail_last("cannot read the socket");
#endif
    return (int)count;
}

/* Raw socket options of the platform's own levels and numbers. */
int zoq_runtime_net_set_option(long long s, int level, int option, const void* value, size_t size) {
    if (setsockopt(HANDLE_OF(s), level, option, (const char*)value, (socklen_t)size) != 0)
        return fail_last("cannot set the socket option");
    return 0;
}

int zoq_runtime_net_get_option(long long s, int level, int option, void* value, size_t* size) {
    socklen_t length = (socklen_t)*size;
    if (getsockopt(HANDLE_OF(s), level, option, (char*)value, &length) != 0)
        return fail_last("cannot read the socket option");
    *size = (size_t)length;
    return 0;
}

/* The portable options: 0 send buffer, 1 receive buffer, 2 no delay, 3 keep alive, 4 reuse
   address, 5 reuse port, 6 out-of-band inline, 7 broadcast, 8 error (read only), 9 the send
   timeout and 10 the receive timeout in microseconds (0 none), 11 linger (seconds, -1 off),
   12 multicast loopback, 13 multicast time to live. */
static int option_place(int which, int* level, int* option) {
    static const int places[][2] = {
        {SOL_SOCKET, SO_SNDBUF},         {SOL_SOCKET, SO_RCVBUF},        {IPPROTO_TCP, TCP_NODELAY},
        {SOL_SOCKET, SO_KEEPALIVE},      {SOL_SOCKET, SO_REUSEADDR},
#ifdef SO_REUSEPORT
        {SOL_SOCKET, SO_REUSEPORT},
#else
        {SOL_SOCKET, SO_REUSEADDR},
#endif
        {SOL_SOCKET, SO_OOBINLINE},      {SOL_SOCKET, SO_BROADCAST},     {SOL_SOCKET, SO_ERROR},
        {SOL_SOCKET, SO_SNDTIMEO},       {SOL_SOCKET, SO_RCVTIMEO},      {SOL_SOCKET, SO_LINGER},
        {IPPROTO_IP, IP_MULTICAST_LOOP}, {IPPROTO_IP, IP_MULTICAST_TTL},
    };
    if (which < 0 || which >= (int)(sizeof places / sizeof places[0])) return zoq_runtime_fail("no such socket option");
    *level = places[which][0];
    *option = places[which][1];
    return 0;
}

int zoq_runtime_net_set(long long s, int which, long long value) {
    int level = 0, option = 0;
    if (option_place(which, &level, &option) != 0) return -1;
    if (which == 9 || which == 10) {
#ifdef _WIN32
        DWORD milliseconds = (DWORD)(value <= 0 ? 0 : value < 1000 ? 1 : value / 1000);
        return zoq_runtime_net_set_option(s, level, option, &milliseconds, sizeof milliseconds);
#else
        struct timeval time = {(time_t)(value / 1000000), (suseconds_t)(value % 1000000)};
        if (value < 0) time.tv_sec = 0, time.tv_usec = 0;
        return zoq_runtime_net_set_option(s, level, option, &time, sizeof time);
#endif
    }
    if (which == 11) {
        struct linger linger;
        linger.l_onoff = value >= 0;
        linger.l_linger = (unsigned short)(value < 0 ? 0 : value);
        return zoq_runtime_net_set_option(s, level, option, &linger, sizeof linger);
    }
    if (which == 12 || which == 13) {
#ifdef _WIN32
        int word = (int)value;
        return zoq_runtime_net_set_option(s, level, option, &word, sizeof word);
#else
        unsigned char byte = (unsigned char)value;
        return zoq_runtime_net_set_option(s, level, option, &byte, sizeof byte);
#endif
    }
    int word = (int)value;
    return zoq_runtime_net_set_option(s, level, option, &word, sizeof word);
}

int zoq_runtime_net_get(long long s, int which, long long* value) {
    int level = 0, option = 0;
    if (option_place(which, &level, &option) != 0) return -1;
    if (which == 9 || which == 10) {
#ifdef _WIN32
        DWORD milliseconds = 0;
        size_t size = sizeof milliseconds;
        if (zoq_runtime_net_get_option(s, level, option, &milliseconds, &size) != 0) return -1;
        *value = (long long)milliseconds * 1000;
#else
        struct timeval time = {0, 0};
        size_t size = sizeof time;
        if (zoq_runtime_net_get_option(s, level, option, &time, &size) != 0) return -1;
        *value = (long long)time.tv_sec * 1000000 + time.tv_usec;
#endif
        return 0;
    }
    if (which == 11) {
        struct linger linger;
        size_t size = sizeof linger;
        if (zoq_runtime_net_get_option(s, level, option, &linger, &size) != 0) return -1;
        *value = linger.l_onoff ? linger.l_linger : -1;
        return 0;
    }
    unsigned char bytes[8] = {0};
    size_t size = sizeof(int);
    if (zoq_runtime_net_get_option(s, level, option, bytes, &size) != 0) return -1;
    int word = 0;
    if (size == 1)
        word = bytes[0];
    else
        memcpy(&word, bytes, sizeof word);
    *value = word;
    return 0;
}

/* Joins (join 1) or leaves a multicast group on any interface. */
int zoq_runtime_net_membership(long long s, const struct zoq_runtime_address* group, int join) {
    if (group->family == FAMILY_V6) {
        struct ipv6_mreq request;
        memset(&request, 0, sizeof request);
        memcpy(&request.ipv6mr_multiaddr, group->bytes, 16);
        return zoq_runtime_net_set_option(s, IPPROTO_IPV6, join ? IPV6_JOIN_GROUP : IPV6_LEAVE_GROUP, &request,
                                          sizeof request);
    }
    struct ip_mreq request;
    memset(&request, 0, sizeof request);
    memcpy(&request.imr_multiaddr, group->bytes, 4);
    return zoq_runtime_net_set_option(s, IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                                      sizeof request);
}
