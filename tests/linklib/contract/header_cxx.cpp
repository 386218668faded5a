// relvo7link.h from C++ on Windows: the text a Windows program holds goes in
// without a cast (compiled in the Windows build; compiling is the check).
#include <windows.h>

#include <string>

#include "relvo7link.h"

int openWithWindowsText(const std::wstring& portName, LPCWSTR address)
{
    int results = COM_Open(L"COM5") + COM_Open(portName.c_str()) + COM_Open(u"COM5");
    results += TCP_Open(address, 502) + TCP_Open(L"192.168.1.20", 502) + TCP_Open(u"192.168.1.20", 502);
    return results;
}

std::wstring firstAlarmText() { return dll_nErrInfo[0].pszText; }

// A pointer as a GetProcAddress caller declares it.
using TcpOpenFunction = int(RELVO7LINK_CALL*)(const RELVO7LINK_CHAR*, uint32_t);
TcpOpenFunction tcpOpenPointer() { return &TCP_Open; }
