// A C++ program built the way Visual C++ builds one: compiled by clang-cl,
// linked by lld-link against relvo7link.lib, without a C runtime. It passes
// the wide text a Windows program has (L"..." literals, LPCWSTR) without casts.
//   msvc_caller PORT     relay simulator, Modbus TCP on 127.0.0.1:PORT
// Prints what failed, and exits with the number of failures.
#include <stdint.h>

#include "relvo7link.h"

extern "C" {
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long);
__declspec(dllimport) int __stdcall WriteFile(void*, const void*, unsigned long, unsigned long*, void*);
__declspec(dllimport) const wchar_t* __stdcall GetCommandLineW();
__declspec(dllimport) unsigned long __stdcall GetLastError();
__declspec(dllimport) void __stdcall ExitProcess(unsigned);
}

namespace {

int failures = 0;

void say(const char* text)
{
    unsigned long size = 0, written = 0;
    while (text[size] != 0)
        ++size;
    WriteFile(GetStdHandle(static_cast<unsigned long>(-11)), text, size, &written, nullptr);
}

void expect(bool ok, const char* what)
{
    if (!ok) {
        say("msvc_caller: failed: ");
        say(what);
        say("\n");
        ++failures;
    }
}

bool same(const wchar_t* a, const wchar_t* b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The last number on the command line.
uint32_t lastNumber(const wchar_t* line)
{
    const wchar_t* end = line;
    while (*end != 0)
        ++end;
    while (end > line && (end[-1] == L' ' || end[-1] == L'"'))
        --end;
    const wchar_t* start = end;
    while (start > line && start[-1] >= L'0' && start[-1] <= L'9')
        --start;
    uint32_t n = 0;
    for (; start < end; ++start)
        n = n * 10 + static_cast<uint32_t>(*start - L'0');
    return n;
}

}  // namespace

extern "C" void start()
{
    const uint32_t port = lastNumber(GetCommandLineW());

    // Data through the import library, its text as wchar_t.
    expect(dll_nVerDll == 31, "dll_nVerDll == 31");
    expect(same(dll_nErrInfo[0].pszCode, L"Ai^"), "dll_nErrInfo[0].pszCode == L\"Ai^\"");

    // A missing port: -1, and the system's reason.
    expect(COM_Open(L"COM99") == COM_ERR_OPEN, "COM_Open(L\"COM99\") == -1");
    expect(GetLastError() == 2, "GetLastError() == ERROR_FILE_NOT_FOUND");
    expect(COM_Open(u"COM99") == COM_ERR_OPEN, "COM_Open(u\"COM99\") == -1");

    const wchar_t* address = L"127.0.0.1";   // an LPCWSTR
    DLL_SetIOTimeout(2000);
    expect(TCP_Open(address, port) == LINK_OK, "TCP_Open(address, port) == 0");
    uint8_t buffer[8] = {};
    expect(MODBUS_Read03(1, dll_nVerDevAdr, 1, buffer, sizeof buffer) == 2, "MODBUS_Read03 == 2");
    expect(buffer[0] * 256 + buffer[1] == 55, "software version 55");
    expect(TCP_Close() == LINK_OK, "TCP_Close() == 0");

    say(failures == 0 ? "msvc_caller: passed\n" : "msvc_caller: FAILED\n");
    ExitProcess(static_cast<unsigned>(failures));
}
