#pragma once
#include <string>

#include "core/order_record.h"
#include "core/printer_record.h"
#include "core/settings_records.h"
#include "os/cp949.h"

// Readable pieces of expected ESC/POS bytes: the commands spelled out, the texts in CP949.
namespace escpos {

inline std::string K(const std::string& utf8) {
    return Utf8ToCp949(utf8);
}
inline const std::string kInit = "\x1b@";
inline const std::string kCut = "\x1bi";
inline const std::string kCrLf = "\r\n";
inline std::string Align(int n) {
    return std::string(
               "\x1b"
               "a") +
           char(n);
}
inline std::string Mode(int n) {
    return std::string("\x1b!") + char(n);
}
inline const std::string kNormal = Mode(0);
inline std::string Spaces(int n) {
    return std::string(n, ' ');
}
inline std::string Rule(char c) {
    return std::string(42, c) + kCrLf;
}

}  // namespace escpos

// The master end of a pseudo-terminal standing in for a printer; the writer opens the other
// end through a COM name mapped to it.
class PrinterPty {
  public:
    PrinterPty();
    ~PrinterPty();
    PrinterPty(const PrinterPty&) = delete;
    PrinterPty& operator=(const PrinterPty&) = delete;

    const std::string& Device() const { return m_device; }
    // Stops and restarts the output of the port's end as a printer's flow control would.
    // Call OpenFlowControl before the writer opens the port (which then keeps others out).
    void OpenFlowControl();
    void HoldOutput();
    void ReleaseOutput();
    // Everything the printer received so far (waits briefly for bytes on their way).
    std::string Received();

  private:
    int m_master = -1;
    int m_flow = -1;
    std::string m_device;
};
