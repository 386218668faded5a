/*
 * relvo7link.dll as a plug-in host, a scripting language or a test runner uses
 * it: loaded with LoadLibrary, called through GetProcAddress pointers declared
 * RELVO7LINK_CALL, and unloaded with FreeLibrary. Windows only, run under Wine
 * against the relay simulator.
 *
 *   link_unload PORT LINE    relay simulator: Modbus TCP on 127.0.0.1:PORT, RTU on LINE (COM10)
 *
 * Checks that
 *   - 1 000 load/use/unload cycles (a TCP connection and a transaction, the
 *     serial port opened, set up and closed; every 100th cycle also an RTU
 *     transaction) end with the process's handle count where it started,
 *     and with the DLL really gone after each FreeLibrary;
 *   - FreeLibrary with a TCP connection open does not pull the code from under
 *     the receiver thread: the DLL stays until the relay ends the connection
 *     (bytes arriving meanwhile are harmless) and then unloads by itself; or,
 *     loaded again, it still holds the connection, and TCP_Close ends it.
 * Prints one line per failed expectation, the handle and memory figures, and
 * exits 1 if anything failed.
 */
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

#include "expect.h"
#include "relvo7link.h"


/* The functions, as a caller that has no import library declares them. */
typedef int(RELVO7LINK_CALL* OpenComFn)(const RELVO7LINK_CHAR*);
typedef int(RELVO7LINK_CALL* SetupComFn)(uint32_t, uint32_t, uint32_t, uint32_t);
typedef int(RELVO7LINK_CALL* NoArgFn)(void);
typedef int(RELVO7LINK_CALL* OpenTcpFn)(const RELVO7LINK_CHAR*, uint32_t);
typedef int(RELVO7LINK_CALL* Read03Fn)(uint32_t, uint32_t, uint32_t, uint8_t*, uint32_t);
typedef void(RELVO7LINK_CALL* SetTimeoutFn)(uint32_t);

typedef struct {
    HMODULE module;
    OpenComFn comOpen;
    SetupComFn comSetup;
    NoArgFn comClose, tcpClose, tcpIsOpen;
    OpenTcpFn tcpOpen;
    Read03Fn read03;
    SetTimeoutFn setTimeout;
    const uint32_t* versionRegister;   /* dll_nVerDevAdr, data found the same way */
} Link;

static const wchar_t kDll[] = L"relvo7link.dll";
enum { kDevice = 1, kVersion = 55 };

typedef void (*AnyFn)(void);   /* the pointer type any function pointer casts from */

static AnyFn need(HMODULE module, const char* name)
{
    AnyFn f = (AnyFn)GetProcAddress(module, name);
    if (f == NULL) {
        printf("relvo7link.dll does not export %s\n", name);
        exit(1);
    }
    return f;
}

static Link load(void)
{
    Link link;
    link.module = LoadLibraryW(kDll);
    if (link.module == NULL) {
        printf("LoadLibrary(relvo7link.dll) failed: %lu\n", GetLastError());
        exit(1);
    }
    link.comOpen = (OpenComFn)need(link.module, "COM_Open");
    link.comSetup = (SetupComFn)need(link.module, "COM_Setup");
    link.comClose = (NoArgFn)need(link.module, "COM_Close");
    link.tcpOpen = (OpenTcpFn)need(link.module, "TCP_Open");
    link.tcpClose = (NoArgFn)need(link.module, "TCP_Close");
    link.tcpIsOpen = (NoArgFn)need(link.module, "TCP_IsOpen");
    link.read03 = (Read03Fn)need(link.module, "MODBUS_Read03");
    link.setTimeout = (SetTimeoutFn)need(link.module, "DLL_SetIOTimeout");
    link.versionRegister = (const uint32_t*)need(link.module, "dll_nVerDevAdr");
    return link;
}

static int loaded(void) { return GetModuleHandleW(kDll) != NULL; }

/* The handles this process holds. Wine reports no count (GetProcessHandleCount
 * gives 0), so the handle values are tried one by one: they are multiples of 4. */
static DWORD handleCount(void)
{
    DWORD count = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &count) && count > 0)
        return count;
    DWORD flags;
    for (uintptr_t value = 4; value < 0x40000; value += 4)
        count += GetHandleInformation((HANDLE)value, &flags) ? 1 : 0;
    return count;
}

/* The lowest free thread-local storage slot (a process has 1088): a DLL that
 * takes one at each load and never gives it back pushes it up. */
static DWORD freeTlsSlot(void)
{
    const DWORD slot = TlsAlloc();
    TlsFree(slot);
    return slot;
}

/* Committed private memory, summed over the address space (Wine reports no PrivateUsage). */
static unsigned long long privateBytes(void)
{
    unsigned long long total = 0;
    MEMORY_BASIC_INFORMATION region;
    for (const char* at = NULL; VirtualQuery(at, &region, sizeof region) == sizeof region;
         at = (const char*)region.BaseAddress + region.RegionSize) {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            total += region.RegionSize;
        if ((const char*)region.BaseAddress + region.RegionSize < at)
            break;
    }
    return total;
}

static int readVersion(const Link* link)
{
    uint8_t buffer[8] = {0};
    const int n = link->read03(kDevice, *link->versionRegister, 1, buffer, sizeof buffer);
    return n == 2 ? buffer[0] * 256 + buffer[1] : n;
}

static void cycles(uint32_t port, const wchar_t* line)
{
    enum { kWarmUp = 10, kCycles = 1000 };
    DWORD handlesBefore = 0;
    unsigned long long bytesBefore = 0;
    DWORD tlsBefore = 0;
    int stayed = 0;
    for (int i = 0; i < kWarmUp + kCycles; ++i) {
        if (i == kWarmUp) {
            handlesBefore = handleCount();
            bytesBefore = privateBytes();
            tlsBefore = freeTlsSlot();
        }
        Link link = load();
        link.setTimeout(2000);
        EXPECT_EQ(link.tcpOpen(L"127.0.0.1", port), LINK_OK);
        EXPECT_EQ(readVersion(&link), kVersion);
        EXPECT_EQ(link.tcpClose(), LINK_OK);
        EXPECT_EQ(link.comOpen(line), LINK_OK);
        EXPECT_EQ(link.comSetup(0, 3, 0, 2), LINK_OK);
        if (i % 100 == 0)
            EXPECT_EQ(readVersion(&link), kVersion);
        EXPECT_EQ(link.comClose(), LINK_OK);
        FreeLibrary(link.module);
        stayed += loaded();
    }
    const DWORD handlesAfter = handleCount();
    const unsigned long long bytesAfter = privateBytes();
    const DWORD tlsAfter = freeTlsSlot();
    printf("link_unload: %d load/unload cycles: handles %lu before, %lu after; private memory %+lld KB; "
           "first free TLS slot %lu before, %lu after\n",
           kCycles, handlesBefore, handlesAfter, ((long long)bytesAfter - (long long)bytesBefore) / 1024, tlsBefore,
           tlsAfter);
    EXPECT_EQ(stayed, 0);
    EXPECT_EQ(handlesAfter <= handlesBefore + 3, 1);
    EXPECT_EQ(bytesAfter < bytesBefore + 2 * 1024 * 1024, 1);
    EXPECT_EQ(tlsAfter <= tlsBefore + 2, 1);
}

/* A peer the DLL connects to, in this program: a listening socket on loopback. */
static SOCKET listenLoopback(uint32_t* port)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    struct sockaddr_in address = {0};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(s, (struct sockaddr*)&address, sizeof address) != 0 || listen(s, 1) != 0 ||
        getsockname(s, (struct sockaddr*)&address, &size) != 0) {
        printf("no loopback listener: %d\n", WSAGetLastError());
        exit(1);
    }
    *port = ntohs(address.sin_port);
    return s;
}

/* Waits for the DLL to leave the process; false after 10 s. */
static int awaitUnloaded(void)
{
    for (int i = 0; i < 10000 && loaded(); ++i)
        Sleep(1);
    return !loaded();
}

static void unloadWhileConnected(void)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    uint32_t port = 0;
    const SOCKET listener = listenLoopback(&port);
    const DWORD handlesBefore = handleCount();

    /* The relay ends the connection after the DLL was unloaded. */
    Link link = load();
    EXPECT_EQ(link.tcpOpen(L"127.0.0.1", port), LINK_OK);
    SOCKET relay = accept(listener, NULL, NULL);
    FreeLibrary(link.module);
    EXPECT_EQ(loaded(), 1);   /* held by the receiver thread */
    static const char stray[] = {0, 1, 0, 0, 0, 5, 1, 3, 2, 0, 55};
    EXPECT_EQ(send(relay, stray, sizeof stray, 0), (int)sizeof stray);
    closesocket(relay);
    EXPECT_EQ(awaitUnloaded(), 1);

    /* Loaded again before the relay ends it: the same connection, closed by TCP_Close. */
    link = load();
    EXPECT_EQ(link.tcpOpen(L"127.0.0.1", port), LINK_OK);
    relay = accept(listener, NULL, NULL);
    FreeLibrary(link.module);
    EXPECT_EQ(loaded(), 1);
    link = load();
    EXPECT_EQ(link.tcpIsOpen(), 1);
    EXPECT_EQ(link.tcpClose(), LINK_OK);
    FreeLibrary(link.module);
    EXPECT_EQ(loaded(), 0);
    closesocket(relay);

    const DWORD handlesAfter = handleCount();
    printf("link_unload: unloaded with a connection open: handles %lu before, %lu after\n", handlesBefore,
           handlesAfter);
    EXPECT_EQ(handlesAfter <= handlesBefore + 1, 1);
    closesocket(listener);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: link_unload PORT LINE\n");
        return 2;
    }
    wchar_t line[64];
    MultiByteToWideChar(CP_ACP, 0, argv[2], -1, line, 64);
    cycles((uint32_t)atoi(argv[1]), line);
    unloadWhileConnected();
    printf("link_unload: %s\n", failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
