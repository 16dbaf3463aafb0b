#pragma once
#include <chrono>
#include <string>

#include "os/serial_port.h"
#include "printing/serial_ports.h"

// The ESC/POS printer on a COM port. Every user opens the port for one job and closes it at
// the end of that job; order printing and the printer page's sample print share
// g_serialPrinter, the hand-off to an agency's own program uses an instance of its own.
class CSerialPrinter {
  public:
    CSerialPrinter() = default;
    CSerialPrinter(const CSerialPrinter&) = delete;
    CSerialPrinter& operator=(const CSerialPrinter&) = delete;

    // Opens path ("\\.\COM3", or "COM3") and sets it up: speed, data bits, flow control "NO",
    // "XON/XOFF" or "HARDWARE", parity by the length of its text ("NO", "ODD", "EVEN"),
    // stop bits 1 or 2. On failure errorText is "장치를 찾을수 없습니다." for a port that does
    // not exist, else "장치에 연결할 수 없습니다.\r\n프린트 설정을 확인해 주세요.[errno]".
    bool Open(const std::string& path, int baudRate, int dataBits, const std::string& flow,
              const std::string& parity, int stopBits, std::string& errorText);
    // The byte count when all was sent; 0 when the write failed at once; -1 (logged "Serial
    // print write time out.") when it failed or ran out of time after waiting. A write may take
    // as long as the line needs for its bytes at the port's speed, plus the fixed 5 s.
    int Write(const char* data, int length);
    void Close();

    int IsConnected() const { return m_bConnected; }

    // The fixed part of a write's time limit; 5 s, as the printers were always given.
    void SetWriteTimeout(std::chrono::milliseconds timeout) { m_writeTimeout = timeout; }
    // The whole limit of one write of `length` bytes on the open port: the time the line needs
    // for them (start bit, data bits, parity bit and stop bits each) plus the fixed part.
    std::chrono::milliseconds WriteBound(long long length) const;

  private:
    SerialPort m_port;
    int m_bConnected = 0;
    std::chrono::milliseconds m_writeTimeout{5000};
    int m_baudRate = 9600;
    int m_bitsPerCharacter = 10;  // 8N1: start, 8 data bits, stop
};

extern CSerialPrinter g_serialPrinter;
