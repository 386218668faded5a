// What the DLL does as Windows unloads it.
#include <windows.h>

#include "serial_port.h"
#include "tcp_socket.h"

namespace __gnu_cxx {
// The C++ runtime linked into the DLL: frees the emergency exception arena
// (about 70 KB) it allocated as the DLL was loaded, which nothing else frees.
void __freeres();
}  // namespace __gnu_cxx

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    // Unloaded by FreeLibrary (at the process's end, with reserved set, the
    // system reclaims everything itself). No receiver thread is running: each
    // holds a reference to the DLL, so this is reached only once it has ended,
    // or on that thread itself as it ends. The port, the socket and the
    // thread's handle are given back, and the runtime's arena, so that
    // repeated loading and unloading leaves nothing behind.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
        relvo7link::serialReleaseAtUnload();
        relvo7link::tcpReleaseAtUnload();
        __gnu_cxx::__freeres();
    }
    return TRUE;
}
