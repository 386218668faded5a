/*
 * The link library's contract, seen from a C program that links it as any
 * caller would: the same program and the same expectations run on Linux
 * against librelvo7link.so and under Wine against relvo7link.dll, both times
 * against the relay simulator (relvo7-sim) on loopback.
 *
 *   link_contract tcp PORT UNANSWERED    relay simulator, Modbus TCP on 127.0.0.1:PORT;
 *                                        UNANSWERED: a port that never answers a connect
 *   link_contract silent PORT            the same simulator while it does not answer
 *   link_contract serial NAME DYING      relay simulator on a serial line (COM10, /dev/pts/4);
 *                                        DYING: a line whose relay goes away mid-transaction
 *
 * Prints one line per failed expectation and exits 1 if there was any.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "expect.h"
#include "relvo7link.h"

#ifdef _WIN32
#include <windows.h>
static void idle(unsigned ms) { Sleep(ms); }
static unsigned long long nowMs(void) { return GetTickCount64(); }
#else
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>
static void idle(unsigned ms)
{
    const struct timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}
static unsigned long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (unsigned long long)t.tv_sec * 1000u + (unsigned long long)t.tv_nsec / 1000000u;
}
#endif


/* The simulated relay: address 1, software version 55. */
enum { kDevice = 1, kVersion = 55, kConfigFirst = 150, kConfigCount = 81, kRemoteControl = 221 };

static unsigned reg(const uint8_t* buffer, int i) { return buffer[2 * i] * 256u + buffer[2 * i + 1]; }

/* Narrow text to UTF-16 (port names and addresses are ASCII). */
static const char16_t* wide(const char* text)
{
    static char16_t out[300];
    size_t i = 0;
    for (; text[i] != 0 && i + 1 < sizeof out / sizeof out[0]; ++i)
        out[i] = (char16_t)(unsigned char)text[i];
    out[i] = 0;
    return out;
}

/* What a connected relay answers, the same on every transport. */
static void checkRelay(void)
{
    uint8_t buffer[256];

    /* Identification: the software version register. */
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), 2);
    EXPECT_EQ(reg(buffer, 0), kVersion);

    /* Every block size from 1 to the whole configuration: each block is the
     * start of the whole, and exactly its bytes are written. */
    uint8_t whole[2 * kConfigCount];
    EXPECT_EQ(MODBUS_Read03(kDevice, kConfigFirst, kConfigCount, whole, sizeof whole + 1), 2 * kConfigCount);
    for (int count = 1; count <= kConfigCount; ++count) {
        memset(buffer, 0xEE, sizeof buffer);
        EXPECT_EQ(MODBUS_Read03(kDevice, kConfigFirst, (uint32_t)count, buffer, sizeof buffer), 2 * count);
        EXPECT_EQ(memcmp(buffer, whole, 2u * (unsigned)count), 0);
        EXPECT_EQ(buffer[2 * count], 0xEE);
    }

    /* A write and its read-back. */
    for (int32_t value = 2; value >= 0; value -= 2) {
        EXPECT_EQ(MODBUS_Write06(kDevice, kRemoteControl, &value), 1);
        EXPECT_EQ(MODBUS_Read03(kDevice, kRemoteControl, 1, buffer, sizeof buffer), 2);
        EXPECT_EQ(reg(buffer, 0), value);
    }

    /* Exception replies carry the relay's code; the buffer stays untouched. */
    memset(buffer, 0xAA, sizeof buffer);
    EXPECT_EQ(MODBUS_Read03(kDevice, 400, 1, buffer, sizeof buffer), MODBUS_ERR_EXCEPTION);
    EXPECT_EQ(MODBUS_GetDeviceError(), 2);   /* illegal data address */
    EXPECT_EQ(buffer[0], 0xAA);
    const int32_t outOfRange = 9;
    EXPECT_EQ(MODBUS_Write06(kDevice, kRemoteControl, &outOfRange), MODBUS_ERR_EXCEPTION);
    EXPECT_EQ(MODBUS_GetDeviceError(), 3);   /* illegal data value */
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), 2);
    EXPECT_EQ(MODBUS_GetDeviceError(), 0);
}

static void checkTcp(const char* port, const char* unanswered)
{
    /* The socket's receive time-out is the one at TCP_Open; a later value only
     * sets the transaction deadlines. Idle for several receive time-outs: the
     * receiver keeps listening through them. */
    DLL_SetIOTimeout(100);
    EXPECT_EQ(TCP_Open(wide("127.0.0.1"), (uint32_t)atoi(port)), LINK_OK);
    EXPECT_EQ(TCP_IsOpen(), 1);
    DLL_SetIOTimeout(2000);
    idle(500);
    checkRelay();

    /* A read after close goes nowhere. */
    EXPECT_EQ(TCP_Close(), LINK_OK);
    EXPECT_EQ(TCP_IsOpen(), 0);
    uint8_t buffer[8];
    const int32_t value = 1;
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_IO);
    EXPECT_EQ(MODBUS_Write06(kDevice, kRemoteControl, &value), MODBUS_ERR_IO);

    /* Addresses that cannot be connected to: the socket stays until TCP_Close. */
    static const struct {
        const char* address;
        uint32_t port;
    } refused[] = {
        {"127.0.0.1", 1},          /* nothing listens: refused */
        {"300.1.2.3", 502},        /* not a dotted IPv4 address */
        {"relay.local", 502},      /* no name lookup */
        {"localhost", 502},        /* not even this one */
    };
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
        EXPECT_EQ(TCP_Open(wide(refused[i].address), refused[i].port), TCP_ERR_CONNECT);
        EXPECT_EQ(TCP_IsOpen(), 1);
        EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_IO);
        EXPECT_EQ(TCP_Close(), LINK_OK);
        EXPECT_EQ(TCP_IsOpen(), 0);
    }
    EXPECT_EQ(TCP_Open(NULL, 502), TCP_ERR_SOCKET);
    EXPECT_EQ(TCP_IsOpen(), 0);

    /* A relay that never answers the connect (switched off): TCP_Open gives up
     * after the I/O time-out, not after the system's connect time-out (minutes). */
    DLL_SetIOTimeout(300);
    const unsigned long long start = nowMs();
    EXPECT_EQ(TCP_Open(wide("127.0.0.1"), (uint32_t)atoi(unanswered)), TCP_ERR_CONNECT);
    const unsigned long long took = nowMs() - start;
    printf("link_contract tcp: a connect nobody answers gave up after %llu ms (I/O time-out 300 ms)\n", took);
    EXPECT_EQ(took >= 250 && took < 5000, 1);
    EXPECT_EQ(TCP_Close(), LINK_OK);
    DLL_SetIOTimeout(2000);
}

/* A relay that does not answer: both calls end at the deadline, the connection stays open. */
static void checkSilent(const char* port)
{
    DLL_SetIOTimeout(300);
    EXPECT_EQ(TCP_Open(wide("127.0.0.1"), (uint32_t)atoi(port)), LINK_OK);
    uint8_t buffer[8];
    const int32_t value = 0;
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_TIMEOUT);
    EXPECT_EQ(MODBUS_Write06(kDevice, kRemoteControl, &value), MODBUS_ERR_TIMEOUT);
    EXPECT_EQ(TCP_IsOpen(), 1);
    EXPECT_EQ(TCP_Close(), LINK_OK);
}

/* A missing port and a busy one both give -1; the system's own code tells them apart. */
static void checkPortErrors(const char* name)
{
#ifdef _WIN32
    EXPECT_EQ(COM_Open(L"COM99"), COM_ERR_OPEN);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    /* Wine opens a serial device as often as asked: a port is busy only on Windows. */
    if (GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version") != NULL) {
        printf("link_contract serial: under Wine, which never refuses a second open, a busy port is not tried\n");
    } else {
        char path[300];
        snprintf(path, sizeof path, "\\\\.\\%s", name);
        const HANDLE held = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        EXPECT_EQ(held != INVALID_HANDLE_VALUE, 1);
        EXPECT_EQ(COM_Open(wide(name)), COM_ERR_OPEN);
        const DWORD busy = GetLastError();
        EXPECT_EQ(busy == ERROR_ACCESS_DENIED || busy == ERROR_SHARING_VIOLATION, 1);
        CloseHandle(held);
    }
#else
    EXPECT_EQ(COM_Open(u"/dev/relvo7-no-such-port"), COM_ERR_OPEN);
    EXPECT_EQ(errno, ENOENT);
    const int held = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_EQ(held >= 0 && flock(held, LOCK_EX | LOCK_NB) == 0, 1);
    EXPECT_EQ(COM_Open(wide(name)), COM_ERR_OPEN);
    EXPECT_EQ(errno == EBUSY || errno == EWOULDBLOCK, 1);
    close(held);
#endif
    EXPECT_EQ(COM_IsOpen(), 0);
}

/* The relay goes away in the middle of a transaction: that transaction ends at
 * its deadline, the next one fails at its write; the same on every platform. */
static void checkDyingLine(const char* name)
{
    uint8_t buffer[8];
    EXPECT_EQ(COM_Open(wide(name)), LINK_OK);
    EXPECT_EQ(COM_Setup(0, 3, 0, 2), LINK_OK);
    DLL_SetIOTimeout(300);
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_TIMEOUT);
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_IO);
    DLL_SetIOTimeout(2000);
    EXPECT_EQ(COM_Close(), LINK_OK);
}

static void checkSerial(const char* name, const char* dying)
{
    checkPortErrors(name);
    EXPECT_EQ(COM_Setup(0, 3, 0, 2), COM_ERR_OPEN);   /* not open yet */
    EXPECT_EQ(COM_Open(wide(name)), LINK_OK);
    EXPECT_EQ(COM_IsOpen(), 1);
    EXPECT_EQ(COM_Setup(0, 3, 0, 2), LINK_OK);        /* 9600 bit/s, 8 bits, no parity, 2 stop bits */
    checkRelay();

    /* Another address on the line: the relay stays silent, the read ends at
     * its deadline, and the line works on. */
    uint8_t buffer[8];
    DLL_SetIOTimeout(300);
    EXPECT_EQ(MODBUS_Read03(7, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_TIMEOUT);
    DLL_SetIOTimeout(2000);
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), 2);

    EXPECT_EQ(COM_Close(), LINK_OK);
    EXPECT_EQ(COM_IsOpen(), 0);
    EXPECT_EQ(MODBUS_Read03(kDevice, dll_nVerDevAdr, 1, buffer, sizeof buffer), MODBUS_ERR_IO);

    checkDyingLine(dying);
}

int main(int argc, char** argv)
{
    const int tcp = argc == 4 && strcmp(argv[1], "tcp") == 0;
    const int silent = argc == 3 && strcmp(argv[1], "silent") == 0;
    const int serial = argc == 4 && strcmp(argv[1], "serial") == 0;
    if (!tcp && !silent && !serial) {
        fprintf(stderr, "usage: link_contract tcp PORT UNANSWERED | silent PORT | serial NAME DYING\n");
        return 2;
    }
    DLL_SetIOTimeout(2000);   /* far from what a loaded machine needs */
    if (tcp)
        checkTcp(argv[2], argv[3]);
    else if (silent)
        checkSilent(argv[2]);
    else
        checkSerial(argv[2], argv[3]);
    printf("link_contract %s: %s\n", argv[1], failures == 0 ? "passed" : "FAILED");
    return failures == 0 ? 0 : 1;
}
