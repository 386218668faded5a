#include "receiver.h"

#include <cstdint>
#include <system_error>

namespace relvo7link {

void receiveLoop(sock::Handle socketFd, ReceiveArea& area)
{
    constexpr size_t kChunkSize = 100;
    for (;;) {
        uint8_t chunk[kChunkSize] = {};
        const auto n = recv(socketFd, reinterpret_cast<char*>(chunk), sizeof chunk, 0);
        if (n > 0) {
            area.append(chunk, static_cast<size_t>(n));   // dropped when the area would fill
            continue;
        }
        if (n == 0)
            return;   // the peer closed, or TCP_Close shut the socket down
        if (sock::receiveTimedOut())
            continue; // the receive time-out: keep listening
        return;
    }
}

#ifdef _WIN32

DWORD WINAPI ReceiverThread::run(void* self)
{
    const ReceiverThread& thread = *static_cast<ReceiverThread*>(self);
    const HMODULE module = thread.module_;
    receiveLoop(thread.socket_, *thread.area_);
    // The DLL may have been unloaded by its user meanwhile: this reference is
    // then the last, and the code after the release is the system's.
    FreeLibraryAndExitThread(module, 0);
}

bool ReceiverThread::start(sock::Handle socketFd, ReceiveArea& area)
{
    socket_ = socketFd;
    area_ = &area;
    // A reference to this DLL for the thread to hold.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ReceiverThread::run),
                            &module_))
        return false;
    handle_ = CreateThread(nullptr, 0, &ReceiverThread::run, this, 0, nullptr);
    if (handle_ == nullptr) {
        FreeLibrary(module_);
        return false;
    }
    return true;
}

void ReceiverThread::join()
{
    if (handle_ == nullptr)
        return;
    WaitForSingleObject(handle_, INFINITE);
    release();
}

void ReceiverThread::release()
{
    if (handle_ != nullptr)
        CloseHandle(handle_);
    handle_ = nullptr;
}

#else

bool ReceiverThread::start(sock::Handle socketFd, ReceiveArea& area)
{
    try {
        thread_ = std::thread(receiveLoop, socketFd, std::ref(area));
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void ReceiverThread::join()
{
    if (thread_.joinable())
        thread_.join();
}

#endif

}  // namespace relvo7link
