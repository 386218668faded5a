// The Modbus TCP connection: a socket (BSD or Winsock), its ReceiverThread and its transport routines.
#pragma once
#include <cstdint>

#include "transport.h"

namespace relvo7link {

// Each takes the link mutex and returns the library's result code.
int tcpOpen(const char16_t* address, uint32_t port);
int tcpClose();
bool tcpIsOpen();
#ifdef _WIN32
// At the DLL's unload, when no receiver runs any more (or on its own thread,
// ending): closes the socket and gives back the thread's handle, without waiting.
void tcpReleaseAtUnload();
#endif

extern const Transport tcpTransport;

}  // namespace relvo7link
