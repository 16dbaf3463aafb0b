#pragma once
#include <string>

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
