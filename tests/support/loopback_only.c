/* Preloaded into every test (and every program a test starts): a name lookup or a connection
 * that would leave the machine is refused and reported, so a test run cannot reach a network
 * beyond loopback by accident. Loopback names and addresses, local sockets and listening pass. */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

/* Writes the refusal to standard error and, if NIVO_NETWORK_REFUSALS names a file, to the end of
   that file, where the refusals of several programs can be gathered. */
static void report(const char *what, const char *target)
{
    char line[512];
    const int length =
        snprintf(line, sizeof line, "nivo-test-network: refused %s %s (tests stay on loopback)\n",
                 what, target);
    if (length <= 0)
        return;
    /* snprintf returns the length it would have needed. A line of 600 characters is cut, and 511
       of them are written, without the closing null. */
    const size_t size = (size_t)length < sizeof line ? (size_t)length : sizeof line - 1;
    if (write(STDERR_FILENO, line, size) < 0) {
        /* Nothing more to do: the refusal itself still stands. */
    }
    const char *logPath = getenv("NIVO_NETWORK_REFUSALS");
    if (logPath && *logPath) {
        /* Appending lets several processes share the file without overwriting each other's lines. */
        const int fd = open(logPath, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (write(fd, line, size) < 0) {
                /* as above */
            }
            close(fd);
        }
    }
}

/* The length check keeps the pointer from going in front of the text. Case is ignored, as in host
   names. */
static int endsWith(const char *text, const char *end)
{
    const size_t textLength = strlen(text);
    const size_t endLength = strlen(end);
    return textLength >= endLength && strcasecmp(text + textLength - endLength, end) == 0;
}

static int isLoopbackName(const char *node)
{
    /* A null node asks for this machine's own addresses, so it passes. */
    if (!node || !*node)
        return 1;
    /* The dot in ".localhost" matters: "mylocalhost" does not match. */
    if (strcasecmp(node, "localhost") == 0 || endsWith(node, ".localhost") ||
        strcasecmp(node, "localhost.localdomain") == 0 || strcasecmp(node, "ip6-localhost") == 0 ||
        strcasecmp(node, "ip6-loopback") == 0)
        return 1;
    struct in_addr v4;
    if (inet_pton(AF_INET, node, &v4) == 1) {
        const unsigned long address = ntohl(v4.s_addr);
        return (address >> 24) == 127 || address == 0;
    }
    struct in6_addr v6;
    if (inet_pton(AF_INET6, node, &v6) == 1)
        return IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6) ||
               (IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127);
    return 0;
}

static int isLocalAddress(const struct sockaddr *address, socklen_t length)
{
    /* An address too short to hold a family is passed on, and the real connect() reports the
       error. */
    if (!address || length < sizeof(sa_family_t))
        return 1;
    if (address->sa_family == AF_INET && length >= sizeof(struct sockaddr_in)) {
        const unsigned long ip = ntohl(((const struct sockaddr_in *)address)->sin_addr.s_addr);
        return (ip >> 24) == 127 || ip == 0;
    }
    if (address->sa_family == AF_INET6 && length >= sizeof(struct sockaddr_in6)) {
        const struct in6_addr *ip = &((const struct sockaddr_in6 *)address)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(ip) || IN6_IS_ADDR_UNSPECIFIED(ip) ||
               (IN6_IS_ADDR_V4MAPPED(ip) && ip->s6_addr[12] == 127);
    }
    return 1; /* local sockets (D-Bus ...), netlink */
}

int getaddrinfo(const char *node, const char *service, const struct addrinfo *hints,
                struct addrinfo **result)
{
    typedef int (*Lookup)(const char *, const char *, const struct addrinfo *, struct addrinfo **);
    static Lookup real = NULL;
    /* A preloaded library is searched first, so this function hides the C library's. RTLD_NEXT
       finds the one behind it, and the static keeps it for later calls. */
    if (!real)
        real = (Lookup)dlsym(RTLD_NEXT, "getaddrinfo");
    if (!isLoopbackName(node)) {
        report("the lookup of", node);
        /* The same result as for an unknown host, so the caller takes its usual error path. */
        return EAI_NONAME;
    }
    return real ? real(node, service, hints, result) : EAI_FAIL;
}

int connect(int socket, const struct sockaddr *address, socklen_t length)
{
    typedef int (*Connect)(int, const struct sockaddr *, socklen_t);
    static Connect real = NULL;
    if (!real)
        real = (Connect)dlsym(RTLD_NEXT, "connect");
    if (!isLocalAddress(address, length)) {
        char text[INET6_ADDRSTRLEN] = "?";
        /* Only IPv4 and IPv6 addresses are ever refused, so two branches are enough, and address
           is not null here. */
        if (address->sa_family == AF_INET)
            inet_ntop(AF_INET, &((const struct sockaddr_in *)address)->sin_addr, text, sizeof text);
        else
            inet_ntop(AF_INET6, &((const struct sockaddr_in6 *)address)->sin6_addr, text,
                      sizeof text);
        report("a connection to", text);
        /* Set after report(), whose own system calls may change errno. */
        errno = ENETUNREACH;
        return -1;
    }
    return real ? real(socket, address, length) : -1;
}
