// The client arguments through which a program tunes the agent transport,
// and the host specs that name an agent: [transport "/"] host ":" port.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DPSCAP.h"
#include "XDPSPrivate.h"

namespace {

DPSCAPClientArgs args = {0, {nullptr, DPSCAP_TRANS_UNIX, 0}, nullptr, nullptr, 0, -1, -1, 0};
// A flag of its own, since a null executable can also be the client's choice through argument 1
// and must not be replaced by the default.
bool executableSet = false;

// Copies the strings as well as the array, so the caller may free its list. Two strings take three
// slots, the last one left null by calloc as the end mark.
char **copyList(char **list)
{
    if (!list)
        return nullptr;
    size_t n = 0;
    while (list[n])
        n++;
    char **copy = static_cast<char **>(calloc(n + 1, sizeof(char *)));
    if (!copy)
        return nullptr;
    for (size_t i = 0; i < n; i++)
        copy[i] = strdup(list[i]);
    return copy;
}

void freeList(char **list)
{
    for (size_t i = 0; list && list[i]; i++)
        free(list[i]);
    free(list);
}

// The number travels in the pointer value itself and is never dereferenced.
int intOf(void *value)
{
    return int(reinterpret_cast<intptr_t>(value));
}

} // namespace

// Gives the live record, not a copy, so changes made through it take effect at once.
DPSCAPClientArgs *DPSCAPGetClientArgs(void)
{
    if (!executableSet) {
        args.executable = strdup(DPSCAP_AGENT_EXECUTABLE);
        executableSet = true;
    }
    return &args;
}

int DPSCAPSendBufferSize(void)
{
    return args.sendBufferSize;
}

// Returns 0, or -1 for a text that is refused. "tcp/alpha:7000" gives TCP, "alpha" and 7000;
// ":7000" gives the Unix transport with a null host; "alpha::7000" gives DECnet. A word other than
// "unix" means TCP, and two colons mean DECnet whatever the word. The host is allocated and
// belongs to the caller.
int DPSCAPParseHostSpec(const char *text, DPSCAPHostSpec *spec)
{
    if (!text || strlen(text) >= 256)
        return -1;
    const char *colon = strchr(text, ':');
    if (!colon)
        return -1;
    bool decnet = colon[1] == ':';
    const char *portText = colon + (decnet ? 2 : 1);
    if (*portText == '\0')
        return -1;
    int port = atoi(portText);
    if (port < 0 || port > 65535)
        return -1;
    std::string hostPart(text, size_t(colon - text));
    std::string word;
    size_t slash = hostPart.find('/');
    if (slash != std::string::npos) {
        word = hostPart.substr(0, slash);
        hostPart = hostPart.substr(slash + 1);
    }
    // A DECnet spec without a host could never be connected.
    if (decnet && hostPart.empty())
        return -1;
    // The spec is first written here, after the last test, so a refused text leaves it as it was.
    spec->port = port;
    if (decnet)
        spec->transport = DPSCAP_TRANS_DECNET;
    else if (hostPart.empty() && slash == std::string::npos)
        spec->transport = DPSCAP_TRANS_UNIX;
    else
        spec->transport = word == "unix" ? DPSCAP_TRANS_UNIX : DPSCAP_TRANS_TCP;
    spec->host = hostPart.empty() ? nullptr : strdup(hostPart.c_str());
    return 0;
}

// Only a refused host spec returns 1; unknown arguments and ignored values return 0. What value
// holds depends on arg: a string, a list, a number or a Display.
int XDPSNXSetClientArg(int arg, void *value)
{
    DPSCAPClientArgs *a = DPSCAPGetClientArgs();
    switch (arg) {
    case 0: {
        DPSCAPHostSpec spec;
        // Parsed into a local first, so that a bad text keeps the host already set.
        if (DPSCAPParseHostSpec(static_cast<const char *>(value), &spec) != 0)
            return 1;
        free(a->host.host);
        a->host = spec;
        a->hostSet = 1;
        return 0;
    }
    case 1:
        free(a->executable);
        a->executable = value ? strdup(static_cast<const char *>(value)) : nullptr;
        return 0;
    case 2:
        freeList(a->extraArgs);
        a->extraArgs = copyList(static_cast<char **>(value));
        return 0;
    case 3:
        a->autoLaunch = intOf(value);
        return 0;
    case 4:
        a->launchTransport = intOf(value);
        return 0;
    case 5:
        a->launchPort = intOf(value);
        return 0;
    case 6:
    case 7:
    case 8:
        if (value) {
            // Arguments 6, 7 and 8 select the masks 1, 2 and 4.
            static const int masks[] = {1, 2, 4};
            XDPSLSetSyncMask(static_cast<Display *>(value), masks[arg - 6]);
        }
        return 0;
    case 9:
    case 10:
        if (value)
            XDPSLSetGCFlushMode(static_cast<Display *>(value), arg);
        return 0;
    case 11: {
        int size = intOf(value);
        // A size outside the range is ignored and the earlier one kept: 4095 changes nothing, 4096
        // is taken.
        if (size >= 4096 && size <= 65536)
            a->sendBufferSize = size;
        return 0;
    }
    default:
        return 0;
    }
}

// Answers arguments 0 to 5 and leaves *value untouched for others. The executable and the list are
// the stored pointers themselves, valid until they are next set.
void XDPSGetNXArg(int arg, void **value)
{
    DPSCAPClientArgs *a = DPSCAPGetClientArgs();
    switch (arg) {
    case 0: {
        // Static because the caller gets a pointer to it; the next request for argument 0
        // overwrites it. A parsed host has at most 254 characters, so the longest text, 7 + 254 +
        // 2 + 5 and the null, fits.
        static char text[300];
        const char *word = "";
        switch (a->host.transport) {
        case DPSCAP_TRANS_UNIX:
            word = "unix/";
            break;
        case DPSCAP_TRANS_TCP:
            word = "tcp/";
            break;
        case DPSCAP_TRANS_DECNET:
            word = "decnet/";
            break;
        default:
            DPSWarnProc(nullptr, "Unknown transport passed to XDPSGetNXArg ignored.\n");
            break;
        }
        // Writes the form DPSCAPParseHostSpec reads; with nothing set it is "unix/:0".
        snprintf(text, sizeof text, "%s%s%s%d", word, a->host.host ? a->host.host : "",
                 a->host.transport == DPSCAP_TRANS_DECNET ? "::" : ":", a->host.port);
        *value = text;
        break;
    }
    case 1:
        *value = a->executable;
        break;
    case 2:
        *value = a->extraArgs;
        break;
    case 3:
        *value = reinterpret_cast<void *>(intptr_t(a->autoLaunch));
        break;
    case 4:
        *value = reinterpret_cast<void *>(intptr_t(a->launchTransport));
        break;
    case 5:
        *value = reinterpret_cast<void *>(intptr_t(a->launchPort));
        break;
    default:
        break;
    }
}
