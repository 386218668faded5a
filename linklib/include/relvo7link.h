/*
 * relvo7link.h - the device link library of the RELVO-7 motor-protection relay.
 *
 * The library owns one serial port and one Modbus TCP connection. The transport
 * opened last carries the two Modbus functions the relay understands: 03 (read
 * holding registers) and 06 (write single register). Calls from any number of
 * threads run one at a time, in the order they arrived. Every result is an int
 * code; nothing is thrown, shown or logged.
 *
 * Usable from C (C11) and C++. Strings are UTF-16: RELVO7LINK_CHAR is char16_t
 * on Linux and wchar_t on Windows (16 bits there, the same ABI), so a Windows
 * program passes L"COM5", an LPCWSTR or std::wstring::c_str() as it is; C++ on
 * Windows may also pass char16_t text (u"COM5"), and C on Windows either (both
 * are unsigned short there). Linux programs are unchanged.
 *
 * The relay's registers, which of them feed which row of dll_nMeasureInfo,
 * the computed rows, the values that mean "switched off" or "not counting",
 * the current-transformer factor and what each software version has:
 * man 7 relvo7-registers (package relvo7-doc).
 *
 * Linux: librelvo7link.so. Windows: relvo7link.dll for x64 and for x86
 * (scripts/build-windows.sh), from Windows Vista on, needing only KERNEL32,
 * msvcrt and WS2_32; import libraries relvo7link.dll.a (MinGW) and
 * relvo7link.lib (Visual C++), export list relvo7link.def.
 *
 * Calling convention: every function is RELVO7LINK_CALL, which is __stdcall on
 * Windows (what VB6's Declare and .NET's DllImport expect on x86; on x64 there
 * is only one convention) and the platform's C convention on Linux. The
 * exported names are undecorated on both Windows architectures ("COM_Open",
 * not "_COM_Open@4"), for GetProcAddress and Declare alike; a caller through
 * GetProcAddress declares its pointers RELVO7LINK_CALL too.
 *
 * Unloading on Windows: the DLL may be unloaded (FreeLibrary) at any time, even
 * with a TCP connection open. The connection's receiver thread holds its own
 * reference to the DLL and releases it as it ends (FreeLibraryAndExitThread),
 * so an open connection keeps the DLL in memory until TCP_Close (after loading
 * it again, which finds the same connection) or until the relay closes the
 * connection; the DLL then unloads by itself. Nothing else stays behind: an
 * unload releases the serial port and every handle the DLL made.
 */
#ifndef RELVO7LINK_H
#define RELVO7LINK_H

#include <stdint.h>

#ifndef __cplusplus
#  include <uchar.h>
#endif

#if defined(_WIN32)
#  include <stddef.h>
#  if defined(RELVO7LINK_BUILDING)
#    define RELVO7LINK_API __declspec(dllexport)
#  else
#    define RELVO7LINK_API __declspec(dllimport)
#  endif
#  define RELVO7LINK_CALL __stdcall
typedef wchar_t RELVO7LINK_CHAR;
#else
#  define RELVO7LINK_API __attribute__((visibility("default")))
#  define RELVO7LINK_CALL
typedef char16_t RELVO7LINK_CHAR;
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Result codes ---------------------------------------------------------- */
enum {
    LINK_OK = 0,               /* done */
    COM_ERR_OPEN = -1,         /* no port name; port cannot be opened; (COM_Setup) port not open */
    COM_ERR_SETUP = -2,        /* a step of the line configuration failed */
    TCP_ERR_SOCKET = -3,       /* no address given, or no socket can be created */
    TCP_ERR_CONNECT = -4,      /* no dotted IPv4 address, a socket option failed, or the connection was
                                  refused, failed or not made within the I/O time-out */
    LINK_ERR_LENGTH = -7,      /* COM_Open: name of 250+ characters; MODBUS_Read03: reply larger than the buffer */
    TCP_ERR_STARTUP = -8,      /* socket library or receiver thread could not be started */
    COM_ERR_RS485 = -9,        /* COM_Open: the port refuses the RS-485 mode asked for with ",rs485" */
    MODBUS_ERR_IO = -100,      /* no transport selected, or the serial write/read call failed */
    MODBUS_ERR_TIMEOUT = -102, /* no complete, matching reply before the deadline */
    MODBUS_ERR_EXCEPTION = -103, /* exception reply; its code is in MODBUS_GetDeviceError() */
    MODBUS_ERR_CRC = -104,     /* RTU reply with a wrong CRC */
    MODBUS_ERR_ANSWER = -105,  /* reply from another device address, or (RTU) an unexpected function */
    MODBUS_ERR_CLOSED = -106,  /* selected transport not open; or a TCP send failed (connection closed) */
    MODBUS_ERR_ECHO = -107,    /* MODBUS_Write06: the reply does not repeat register and value */
    MODBUS_ERR_OVERFLOW = -108 /* RTU: the waiting bytes would overflow the receive area */
};

/* Row counts of the two device tables. */
enum { RELVO7_ERR_INFO_COUNT = 32, RELVO7_MEASURE_INFO_COUNT = 49 };

/* ---- Device tables ---------------------------------------------------------- */

/* One alarm or event the relay can signal; row i is bit i of the alarm word. */
typedef struct _tagSTRUCT_ERR_INFO {
    uint32_t nValueAdr;        /* register holding the value at the trip; 0 = no value */
    int32_t nDivider;          /* 0: integer value; 10: value / 10 with one decimal */
    const RELVO7LINK_CHAR* pszUnit;
    const RELVO7LINK_CHAR* pszCode;   /* as the relay's display shows it */
    const RELVO7LINK_CHAR* pszText;   /* Polish description */
} _tagSTRUCT_ERR_INFO;

/* One measured quantity; row r is value r of every measurement block and sample. */
typedef struct _tagSTRUCT_MEASURE_INFO {
    int32_t nDivider;          /* displayed value = raw / nDivider */
    const RELVO7LINK_CHAR* pszCode;
    const RELVO7LINK_CHAR* pszUnit;
    const RELVO7LINK_CHAR* pszText;
} _tagSTRUCT_MEASURE_INFO;

RELVO7LINK_API extern const uint32_t dll_nVerDll;    /* 31: data version, stamped into database files */
RELVO7LINK_API extern const uint32_t dll_nVerDevAdr; /* 217: register holding the relay's software version */
RELVO7LINK_API extern const uint32_t dll_nVerMinor;  /* 10: smallest accepted relay software version */
RELVO7LINK_API extern const uint32_t dll_nVerMajor;  /* 55: largest accepted relay software version */

RELVO7LINK_API extern const _tagSTRUCT_ERR_INFO dll_nErrInfo[32];
RELVO7LINK_API extern const _tagSTRUCT_MEASURE_INFO dll_nMeasureInfo[49];

/* ---- Serial port -------------------------------------------------------------
 * COM_Open: the port is opened for this library alone (another open fails
 * while it is held). Returns 0, -1, -7 (name of 250 characters or more) or -9.
 *   Linux: a name starting with '/' is used as the device path as it stands;
 *   any other name is opened as "/dev/" + name ("ttyUSB0"). Where the driver
 *   offers it, the port is put into low-latency mode (a USB adapter hands over
 *   received bytes at once instead of after its latency timer); where it does
 *   not (a pseudo-terminal, many native UARTs) the open goes on as usual.
 *   Windows: the name of the COM port ("COM3", "COM10"), opened as "\\.\" + name.
 *   A name ending in ",rs485" ("ttyS1,rs485") opens the port before the comma
 *   in the kernel's RS-485 mode, RTS on while sending, for a native RS-485
 *   port; a port that refuses it is closed again and -9 is returned (always
 *   on Windows, whose adapters switch direction by themselves). COM_Close
 *   gives the port back the RS-485 setting it had.
 *   A port that does not exist and one that another program holds both give
 *   -1; what the system said tells them apart, read at once after COM_Open
 *   returns: on Windows GetLastError() is ERROR_FILE_NOT_FOUND (2) for a
 *   missing port and ERROR_ACCESS_DENIED (5; ERROR_SHARING_VIOLATION, 32, from
 *   some drivers) for a busy one; on Linux errno is ENOENT for a missing device
 *   and EBUSY or EWOULDBLOCK for one another program holds.
 * COM_Close waits for a transaction running in another thread to end (at most
 *   its reply time-out, see DLL_SetIOTimeout), so the port is never closed under
 *   it; that transaction returns its own result, and every later call -100.
 * COM_Setup(baud, dataBits, parity, stopBits) takes indexes:
 *   baud     0: 9600, 1: 19200, other: 9600
 *   dataBits 0: 5, 1: 6, 2: 7, 3 and other: 8
 *   parity   0: none, 1: odd, 2: even, other: none
 *   stopBits 0: 1, 1: 1.5 on Windows, 2 on Linux (termios has no 1.5 stop bits),
 *            2 and other: 2. Windows drivers take 1.5 stop bits only with 5 data
 *            bits, and 2 stop bits not with 5: such a line gives -2.
 * Returns 0, -1 (port not open) or -2. */
RELVO7LINK_API int RELVO7LINK_CALL COM_Open(const RELVO7LINK_CHAR* portName);
RELVO7LINK_API int RELVO7LINK_CALL COM_Setup(uint32_t baudIndex, uint32_t dataBitsIndex, uint32_t parityIndex,
                             uint32_t stopBitsIndex);
RELVO7LINK_API int RELVO7LINK_CALL COM_Close(void);
RELVO7LINK_API int RELVO7LINK_CALL COM_IsOpen(void);

/* ---- Modbus TCP --------------------------------------------------------------
 * TCP_Open: a dotted IPv4 address ("192.168.1.20") and a port. No name is looked
 *   up: "localhost", a host name or an IPv6 address returns -4, like any text
 *   that is no address. Returns 0, -3, -4, -8 (Windows: also when Winsock 2.2
 *   cannot be started; it is started once and stays started for the process).
 *   The connect waits at most the I/O time-out (DLL_SetIOTimeout) on both
 *   platforms: a relay that is switched off or an address nobody answers gives
 *   -4 after that time, never after the system's own connect time-out.
 * TCP_Close waits like COM_Close for a transaction running in another thread
 *   (at most its reply time-out), so the socket is never closed under it; it
 *   also ends the connection's receiver thread before it returns. */
RELVO7LINK_API int RELVO7LINK_CALL TCP_Open(const RELVO7LINK_CHAR* address, uint32_t port);
RELVO7LINK_API int RELVO7LINK_CALL TCP_Close(void);
RELVO7LINK_API int RELVO7LINK_CALL TCP_IsOpen(void);

/* ---- Modbus transactions -----------------------------------------------------
 * MODBUS_Read03: number of data bytes copied into buffer (> 0) or a code.
 *   Register i of the reply is buffer[2i] * 256 + buffer[2i+1]. Over RTU a
 *   buffer of exactly the byte count is refused (-7); over TCP it is accepted.
 *   Only bytes of the matching reply frame are ever copied: a TCP frame too
 *   short for the data it announces is skipped like a stale one (-102 when
 *   nothing else comes).
 * MODBUS_Write06: 1 when the relay echoed the request, else a code.
 *   Bits 8..15 of *value are the high byte, bits 0..7 the low byte. A null
 *   value pointer returns -100 without sending.
 * Calls from all threads run one at a time in arrival order. A call still
 * waiting when a transport is opened or closed keeps its place and runs on the
 * transport selected when its turn comes (-100 when none is). */
RELVO7LINK_API int RELVO7LINK_CALL MODBUS_Read03(uint32_t deviceAddress, uint32_t firstRegister,
                                 uint32_t registerCount, uint8_t* buffer, uint32_t bufferSize);
RELVO7LINK_API int RELVO7LINK_CALL MODBUS_Write06(uint32_t deviceAddress, uint32_t reg, const int32_t* value);
/* Exception code of the most recent exception reply (0 when the last transaction had none). */
RELVO7LINK_API uint32_t RELVO7LINK_CALL MODBUS_GetDeviceError(void);

/* ---- Settings ---------------------------------------------------------------- */
/* Reply time-out of every transaction (ms, 100 at load); also the send and receive
 * time-out given to the next TCP socket. */
RELVO7LINK_API void RELVO7LINK_CALL DLL_SetIOTimeout(uint32_t milliseconds);
/* A value kept for the caller; the library does not use it. */
RELVO7LINK_API void RELVO7LINK_CALL DLL_SetUserFlag(uint32_t value);
RELVO7LINK_API uint32_t RELVO7LINK_CALL DLL_GetUserFlag(void);

#ifdef __cplusplus
}
#endif

#if defined(_WIN32) && defined(__cplusplus)
/* C++ on Windows: char16_t text as well (u"COM5"), the same 16-bit units. */
inline int COM_Open(const char16_t* portName) { return COM_Open(reinterpret_cast<const wchar_t*>(portName)); }
inline int TCP_Open(const char16_t* address, uint32_t port)
{
    return TCP_Open(reinterpret_cast<const wchar_t*>(address), port);
}
#endif

#endif /* RELVO7LINK_H */
