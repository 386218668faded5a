// The serial port on Windows: a COM device through the Win32 communications
// functions, and its transport routines (the POSIX port is serial_port.cpp).
//
// The port is opened for overlapped I/O. A read asks for one byte and waits for
// it until the transaction's deadline, then takes at once whatever else is
// waiting (ClearCommError); so the waiting thread sleeps in the kernel instead
// of looking at the port every millisecond.
#include "serial_port.h"

#include <windows.h>

#include <atomic>
#include <chrono>
#include <string>

#include "link_state.h"
#include "port_name.h"
#include "relvo7link.h"
#include "text.h"

namespace relvo7link {

namespace {

struct SerialState {
    // Written under the link mutex; read by COM_IsOpen without it. Null while
    // closed (CreateFile never gives a null handle).
    std::atomic<HANDLE> port{nullptr};
    // Manual-reset events of the overlapped read and write; they live as long as the port.
    HANDLE readDone = nullptr;
    HANDLE writeDone = nullptr;
    ReceiveArea area;
};

SerialState& serial()
{
    constinit static SerialState state;   // in the DLL's image: goes with it, nothing to free
    return state;
}

constexpr DWORD kWriteTimeoutMs = 1000;
constexpr DWORD kWaitingReadMs = 100;   // for bytes the port already holds
constexpr DWORD kQueueSize = 1024;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

// Milliseconds left until the deadline, rounded up so a wait never ends early.
DWORD millisecondsUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : left > 60'000 ? 60'000 : static_cast<DWORD>(left);
}

void closeEvent(HANDLE& event)
{
    if (event != nullptr)
        CloseHandle(event);
    event = nullptr;
}

void closeLocked()
{
    SerialState& s = serial();
    const HANDLE port = s.port.exchange(nullptr);
    if (port != nullptr) {
        PurgeComm(port, kPurgeAll);
        CloseHandle(port);
    }
    closeEvent(s.readDone);
    closeEvent(s.writeDone);
    deselectTransport();
}

bool isOpen() { return serial().port.load() != nullptr; }

// One overlapped transfer, waited for at most `waitMs`; an unfinished one is
// cancelled, and its OVERLAPPED is never left in use. Returns false when the
// call fails; `done` then holds what was transferred before the end.
bool transfer(HANDLE port, HANDLE event, bool write, void* bytes, DWORD size, DWORD waitMs, DWORD& done)
{
    OVERLAPPED ov{};
    ov.hEvent = event;
    ResetEvent(event);
    done = 0;
    const BOOL started = write ? WriteFile(port, bytes, size, nullptr, &ov) : ReadFile(port, bytes, size, nullptr, &ov);
    if (!started && GetLastError() != ERROR_IO_PENDING)
        return false;
    if (WaitForSingleObject(event, waitMs) != WAIT_OBJECT_0)
        CancelIoEx(port, &ov);
    if (GetOverlappedResult(port, &ov, &done, TRUE))
        return true;
    return GetLastError() == ERROR_OPERATION_ABORTED;   // the deadline, not a failure
}

int sendRequest(const uint8_t* frame, size_t size)
{
    SerialState& s = serial();
    const HANDLE port = s.port.load();
    PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);   // stale bytes of an earlier reply go here
    s.area.reset();
    DWORD written = 0;
    if (!transfer(port, s.writeDone, true, const_cast<uint8_t*>(frame), static_cast<DWORD>(size), kWriteTimeoutMs,
                  written) ||
        written != size)
        return MODBUS_ERR_IO;
    return 0;
}

int awaitReply(uint32_t seen, Clock::time_point deadline)
{
    SerialState& s = serial();
    const HANDLE port = s.port.load();
    for (;;) {
        // Also clears the line's error flags (framing, parity, overrun): the
        // bytes are taken as they are, and the CRC judges them.
        DWORD errors = 0;
        COMSTAT status{};
        const bool lineThere = ClearCommError(port, &errors, &status) != 0;
        const DWORD wait = millisecondsUntil(deadline);
        if (!lineThere) {
            // A line that has gone (an adapter pulled out, the far end of a
            // virtual line closed) is looked at until the deadline, as on Linux:
            // the transaction ends with -102, and the next request's write fails.
            if (wait == 0)
                return static_cast<int>(seen);
            Sleep(1);
            continue;
        }
        if (status.cbInQue == 0 && wait == 0)
            return static_cast<int>(seen);
        // What is waiting is read at once (given a moment even past the
        // deadline, since it is already here); otherwise one byte is awaited
        // until the deadline.
        const DWORD want = status.cbInQue > 0 ? status.cbInQue : 1;
        if (seen + want >= ReceiveArea::kSize)
            return MODBUS_ERR_OVERFLOW;
        DWORD got = 0;
        if (!transfer(port, s.readDone, false, s.area.tail(), want, status.cbInQue > 0 ? kWaitingReadMs : wait, got) &&
            got == 0) {
            if (millisecondsUntil(deadline) == 0)
                return static_cast<int>(seen);
            Sleep(1);   // a failed read: the line may have gone, see above
            continue;
        }
        if (got > 0) {
            s.area.advance(got);
            return static_cast<int>(seen + got);
        }
        if (wait == 0)
            return static_cast<int>(seen);
        Sleep(1);   // a read that came back empty at once (read time-outs another program left)
    }
}

const uint8_t* replyBytes() { return serial().area.bytes(); }

BYTE dataBitsFor(uint32_t index)
{
    switch (index) {
    case 0: return 5;
    case 1: return 6;
    case 2: return 7;
    default: return 8;
    }
}

BYTE parityFor(uint32_t index)
{
    switch (index) {
    case 1: return ODDPARITY;
    case 2: return EVENPARITY;
    default: return NOPARITY;
    }
}

// Windows has 1.5 stop bits (index 1); the driver accepts them only with 5 data bits.
BYTE stopBitsFor(uint32_t index)
{
    switch (index) {
    case 0: return ONESTOPBIT;
    case 1: return ONE5STOPBITS;
    default: return TWOSTOPBITS;
    }
}

void configureLine(DCB& dcb, uint32_t baudIndex, uint32_t dataBitsIndex, uint32_t parityIndex, uint32_t stopBitsIndex)
{
    dcb.BaudRate = baudIndex == 1 ? CBR_19200 : CBR_9600;
    dcb.ByteSize = dataBitsFor(dataBitsIndex);
    dcb.Parity = parityFor(parityIndex);
    dcb.StopBits = stopBitsFor(stopBitsIndex);
    dcb.fBinary = TRUE;
    dcb.fParity = FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    dcb.fAbortOnError = FALSE;
    dcb.XonLim = 0;
    dcb.XoffLim = 0;
    // Unused with XON/XOFF off, but the standard serial driver refuses equal
    // XON and XOFF characters, so they keep their usual values.
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.ErrorChar = 0;
    dcb.EofChar = 0;
    dcb.EvtChar = 0;
}

}  // namespace

const Transport serialTransport{Framing::Rtu, isOpen, sendRequest, awaitReply, replyBytes};

int serialOpen(const char16_t* name)
{
    if (name == nullptr)
        return COM_ERR_OPEN;
    std::lock_guard lock(linkMutex());
    closeLocked();
    if (utf16Length(name) + 6 >= 256)
        return LINK_ERR_LENGTH;
    // The kernel RS-485 mode is Linux's; adapters on Windows switch direction by themselves.
    if (parsePortName(name).rs485)
        return COM_ERR_RS485;
    HANDLE port;
    DWORD reason;
    {
        // "\\.\" before every name: COM10 and above are reachable only that way.
        const std::u16string path = u"\\\\.\\" + std::u16string(name);
        // No sharing: another open of the port fails while this one holds it.
        // The handle is not inherited by the caller's child processes.
        port = CreateFileW(reinterpret_cast<const wchar_t*>(path.c_str()), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                           OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        reason = GetLastError();
    }
    if (port == INVALID_HANDLE_VALUE) {
        // Left for the caller: a missing port and a busy one differ only here.
        SetLastError(reason);
        return COM_ERR_OPEN;
    }
    SerialState& s = serial();
    s.readDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s.writeDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (s.readDone == nullptr || s.writeDone == nullptr) {
        CloseHandle(port);
        closeEvent(s.readDone);
        closeEvent(s.writeDone);
        return COM_ERR_OPEN;
    }
    s.port = port;
    activeTransport = &serialTransport;
    return LINK_OK;
}

int serialSetup(uint32_t baudIndex, uint32_t dataBitsIndex, uint32_t parityIndex, uint32_t stopBitsIndex)
{
    std::lock_guard lock(linkMutex());
    const HANDLE port = serial().port.load();
    if (port == nullptr)
        return COM_ERR_OPEN;

    // Break on while the line changes; a port without break is fine.
    SetCommBreak(port);
    PurgeComm(port, kPurgeAll);

    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(port, &dcb))
        return COM_ERR_SETUP;
    configureLine(dcb, baudIndex, dataBitsIndex, parityIndex, stopBitsIndex);
    if (!SetCommState(port, &dcb))
        return COM_ERR_SETUP;

    // Reads wait for the bytes they ask for (the transaction's deadline ends
    // them, see awaitReply); a write may take 1000 ms.
    COMMTIMEOUTS timeouts{};
    if (!GetCommTimeouts(port, &timeouts))
        return COM_ERR_SETUP;
    timeouts.ReadIntervalTimeout = 0;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    if (!SetCommTimeouts(port, &timeouts))
        return COM_ERR_SETUP;
    if (!SetupComm(port, kQueueSize, kQueueSize))
        return COM_ERR_SETUP;

    ClearCommBreak(port);
    PurgeComm(port, PURGE_TXCLEAR | PURGE_RXCLEAR);
    return LINK_OK;
}

void serialReleaseAtUnload()
{
    closeLocked();
}

int serialClose()
{
    std::lock_guard lock(linkMutex());
    closeLocked();
    return LINK_OK;
}

bool serialIsOpen() { return isOpen(); }

}  // namespace relvo7link
