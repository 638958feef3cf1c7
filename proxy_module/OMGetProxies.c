// OMGetProxies: tells a decoder written in Python the system's HTTP proxy.
//
// fetch() -> {"host": str, "port": int}. On Linux the setting comes from libproxy, which reads
// the environment (http_proxy, no_proxy ...) and the desktop's proxy configuration. No proxy,
// a direct connection, or anything that cannot be read gives host "" and port 0.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <proxy.h>

#include <stdlib.h>
#include <string.h>

enum
{
    kHostBufferSize = 300
};

// The address libproxy is asked about: any ordinary web address will do, the decoders only
// want to know how plain HTTP leaves this machine.
static const char *const kProbeUrl = "http://www.example.com/";

// Parses "http://[user[:password]@]host[:port][/...]" into host and port. libproxy passes an
// http_proxy without a scheme through as it stands; like curl, read that as plain HTTP. Any
// other scheme (direct://, socks5:// ...) is no HTTP proxy. The port keeps its low 16 bits; a
// missing port is the scheme's default, 80.
static int ParseHTTPProxyUrl(const char *url, char *host, size_t hostSize, unsigned short *port)
{
    static const char kScheme[] = "http://";
    const char *start = url;
    if (strncmp(url, kScheme, sizeof kScheme - 1) == 0)
        start = url + sizeof kScheme - 1;
    else if (strstr(url, "://"))
        return 0;
    const char *end = start + strcspn(start, "/?#");
    const char *at = NULL;
    for (const char *p = start; p < end; ++p)
        if (*p == '@')
            at = p;
    if (at)
        start = at + 1;

    const char *hostEnd;
    const char *portStart = NULL;
    if (*start == '[') {   // IPv6 literal: keep the address without its brackets
        const char *close = memchr(start, ']', (size_t)(end - start));
        if (!close)
            return 0;
        hostEnd = close;
        ++start;
        if (close + 1 < end) {
            if (close[1] != ':')
                return 0;
            portStart = close + 2;
        }
    } else {
        const char *colon = memchr(start, ':', (size_t)(end - start));
        hostEnd = colon ? colon : end;
        if (colon)
            portStart = colon + 1;
    }

    const size_t hostLength = (size_t)(hostEnd - start);
    if (hostLength == 0 || hostLength >= hostSize)
        return 0;
    for (const char *p = start; p < hostEnd; ++p)
        if ((unsigned char)*p > 127 || (unsigned char)*p <= ' ')
            return 0;

    unsigned long value = 80;
    if (portStart) {
        if (portStart == end)
            return 0;
        value = 0;
        for (const char *p = portStart; p < end; ++p) {
            if (*p < '0' || *p > '9')
                return 0;
            value = (value * 10 + (unsigned long)(*p - '0')) & 0xFFFFFFFFUL;
        }
    }

    memcpy(host, start, hostLength);
    host[hostLength] = '\0';
    *port = (unsigned short)(value & 0xFFFFU);
    return 1;
}

// Fills host and port with the HTTP proxy, or with "" and 0 when there is none.
static int GetHTTPProxySetting(char *host, size_t hostSize, unsigned short *port)
{
    int found = 0;
    pxProxyFactory *factory = px_proxy_factory_new();
    if (factory) {
        char **proxies = px_proxy_factory_get_proxies(factory, kProbeUrl);
        // libproxy lists the proxies to try in order; only the first one counts.
        if (proxies && proxies[0])
            found = ParseHTTPProxyUrl(proxies[0], host, hostSize, port);
        if (proxies)
            px_proxy_factory_free_proxies(proxies);
        px_proxy_factory_free(factory);
    }
    if (!found) {
        host[0] = '\0';
        *port = 0;
    }
    return found;
}

static PyObject *OMGetProxies_fetch(PyObject *self, PyObject *args)
{
    (void)self;
    if (!PyArg_ParseTuple(args, ""))
        return NULL;

    char host[kHostBufferSize] = "";
    unsigned short port = 0;
    Py_BEGIN_ALLOW_THREADS GetHTTPProxySetting(host, sizeof host, &port);
    Py_END_ALLOW_THREADS return Py_BuildValue("{s:s,s:i}", "host", host, "port", (int)port);
}

static PyMethodDef OMGetProxiesMethods[] = {
    {"fetch", OMGetProxies_fetch, METH_VARARGS, "Fetch Proxies."},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef OMGetProxiesModule = {
    PyModuleDef_HEAD_INIT, "OMGetProxies", NULL, -1, OMGetProxiesMethods, NULL, NULL, NULL, NULL,
};

PyMODINIT_FUNC PyInit_OMGetProxies(void)
{
    return PyModule_Create(&OMGetProxiesModule);
}
