/*
 * Copies the settings record into a ConnectionSettings value field by field.
 * connectionSettingsFromProfile then adds the RS-485 flag, which is kept beside the record.
 */
#include "ConnectionSettingsFromRecord.h"

#include "SettingsStore.h"

namespace relvo7::panel {

ConnectionSettings connectionSettingsFrom(const SettingsRecord& r) {
    ConnectionSettings s;
    // Only the device address is read through SharedLoad; every other field is copied plainly.
    s.nDeviceAddress = SharedLoad(r.nDeviceAddress);
    // Only SettingsTextLength characters of the fixed text field are taken.
    s.szPortName.assign(r.szPortName, SettingsTextLength(r.szPortName));
    s.nIpAddress = r.nIpAddress;
    s.nTcpPort = r.nTcpPort;
    s.nBaudIndex = r.nBaudIndex;
    s.nDataBitsIndex = r.nDataBitsIndex;
    s.nParityIndex = r.nParityIndex;
    s.nStopBitsIndex = r.nStopBitsIndex;
    s.nTimeout = r.nTimeout;
    s.nRetries = r.nRetries;
    // Any nonzero record flag becomes true.
    s.bPassword = r.bPassword != 0;
    s.nPasswordScope = r.nPasswordScope;
    s.szPassword.assign(r.szPassword, SettingsTextLength(r.szPassword));
    s.bAnalogTemp1 = r.bAnalogTemp1 != 0;
    s.bAnalogTemp2 = r.bAnalogTemp2 != 0;
    s.bAnalogCurrent = r.bAnalogCurrent != 0;
    s.bAnalogVoltage = r.bAnalogVoltage != 0;
    return s;
}

ConnectionSettings connectionSettingsFromProfile(const SettingsRecord& record) {
    ConnectionSettings s = connectionSettingsFrom(record);
    s.rs485 = LoadSerialRs485();
    return s;
}

} // namespace relvo7::panel
