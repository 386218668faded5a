// The ReceiverThread: appends every byte received on a TCP socket to a receive area.
#pragma once
#include "receive_area.h"
#include "socket_api.h"

#ifndef _WIN32
#include <thread>
#endif

namespace relvo7link {

// Runs until the peer closes the connection, the socket is shut down, or a
// receive fails other than by its time-out. Never closes the socket.
void receiveLoop(sock::Handle socketFd, ReceiveArea& area);

// The thread that runs receiveLoop for one connection.
//   Linux: a std::thread.
//   Windows: a thread of its own (CreateThread) holding a reference to the DLL,
//   released as the thread ends (FreeLibraryAndExitThread): the DLL can be
//   unloaded under an open connection, and stays in memory until the
//   connection ends, so the thread never runs code that has gone.
class ReceiverThread {
public:
    ReceiverThread() = default;
    ReceiverThread(const ReceiverThread&) = delete;
    ReceiverThread& operator=(const ReceiverThread&) = delete;

    // False when no thread could be started.
    bool start(sock::Handle socketFd, ReceiveArea& area);
    // Waits until the thread has ended (the socket must be shut down first).
    // Returns at once when none was started.
    void join();
#ifdef _WIN32
    // At the DLL's unload, on the thread itself or with none running: gives
    // the thread's handle back without waiting.
    void release();
#endif

private:
#ifdef _WIN32
    HANDLE handle_ = nullptr;
    sock::Handle socket_ = INVALID_SOCKET;
    ReceiveArea* area_ = nullptr;
    HMODULE module_ = nullptr;
    static DWORD WINAPI run(void* self);
#else
    std::thread thread_;
#endif
};

}  // namespace relvo7link
