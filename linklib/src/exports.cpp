// The library's exported C interface.
#include "relvo7link.h"

#include <mutex>

#include "link_state.h"
#include "serial_port.h"
#include "tcp_socket.h"
#include "transaction.h"
#include "transaction_queue.h"

using namespace relvo7link;

namespace {

// Waits for this call's turn, then runs it on the transport selected at that moment.
int queued(const Request& request)
{
    // Checked before queueing. With no transport there is nothing to run on, so the call returns
    // at once instead of waiting behind others.
    if (activeTransport.load() == nullptr)
        return MODBUS_ERR_IO;   // no ticket taken
    TransactionQueue& queue = transactionQueue();
    // The ticket fixes this call's place in arrival order. waitTurn blocks until the earlier
    // tickets are done.
    const int32_t ticket = queue.takeTicket();
    queue.waitTurn(ticket);
    int result = MODBUS_ERR_IO;
    {
        // The mutex is taken only after the turn comes. The transport is then read again under it,
        // because it may have been closed or replaced while this call waited.
        std::lock_guard lock(linkMutex());
        if (const Transport* transport = activeTransport.load())
            result = runTransaction(*transport, request, ioTimeoutMs.load());
    }
    // finish is reached on every path after a ticket, including the -100 one, so a later ticket is
    // never left waiting.
    queue.finish();
    return result;
}

// The caller's text (wchar_t on Windows, 16 bits there) as the char16_t the library reads.
const char16_t* utf16(const RELVO7LINK_CHAR* text)
{
    // The build fails unless the caller's character type is 16 bits wide, which the
    // reinterpret_cast relies on.
    static_assert(sizeof(RELVO7LINK_CHAR) == sizeof(char16_t));
    return reinterpret_cast<const char16_t*>(text);
}

}  // namespace

extern "C" {

int RELVO7LINK_CALL COM_Open(const RELVO7LINK_CHAR* portName) { return serialOpen(utf16(portName)); }

int RELVO7LINK_CALL COM_Setup(uint32_t baudIndex, uint32_t dataBitsIndex, uint32_t parityIndex, uint32_t stopBitsIndex)
{
    return serialSetup(baudIndex, dataBitsIndex, parityIndex, stopBitsIndex);
}

int RELVO7LINK_CALL COM_Close(void) { return serialClose(); }
int RELVO7LINK_CALL COM_IsOpen(void) { return serialIsOpen() ? 1 : 0; }

int RELVO7LINK_CALL TCP_Open(const RELVO7LINK_CHAR* address, uint32_t port) { return tcpOpen(utf16(address), port); }
int RELVO7LINK_CALL TCP_Close(void) { return tcpClose(); }
int RELVO7LINK_CALL TCP_IsOpen(void) { return tcpIsOpen() ? 1 : 0; }

int RELVO7LINK_CALL MODBUS_Read03(uint32_t deviceAddress, uint32_t firstRegister, uint32_t registerCount, uint8_t* buffer,
                  uint32_t bufferSize)
{
    // The values are truncated: the device address keeps its low 8 bits, and the register and
    // count keep their low 16, so firstRegister 65541 reads register 5. A null buffer gets size 0.
    const Request request{0x03, static_cast<uint8_t>(deviceAddress), static_cast<uint16_t>(firstRegister),
                          static_cast<uint16_t>(registerCount), buffer, buffer ? bufferSize : 0};
    return queued(request);
}

int RELVO7LINK_CALL MODBUS_Write06(uint32_t deviceAddress, uint32_t reg, const int32_t* value)
{
    if (value == nullptr)
        return MODBUS_ERR_IO;   // nothing to send
    // Only the low 16 bits of *value are sent: -1 goes out as 0xFFFF, and 0x12345 as 0x2345.
    const Request request{0x06, static_cast<uint8_t>(deviceAddress), static_cast<uint16_t>(reg),
                          static_cast<uint16_t>(*value & 0xFFFF), nullptr, 0};
    return queued(request);
}

uint32_t RELVO7LINK_CALL MODBUS_GetDeviceError(void) { return deviceError.load(); }

// A new time-out applies to each transaction that reads ioTimeoutMs afterwards, which queued does
// when its turn comes.
void RELVO7LINK_CALL DLL_SetIOTimeout(uint32_t milliseconds) { ioTimeoutMs = milliseconds; }
void RELVO7LINK_CALL DLL_SetUserFlag(uint32_t value) { userFlag = value; }
uint32_t RELVO7LINK_CALL DLL_GetUserFlag(void) { return userFlag.load(); }

}  // extern "C"
