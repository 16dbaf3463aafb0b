/*
 * Holds the master end of a pseudo-terminal and the name of its other end, which the writer opens
 * as the printer's port. A second handle on that end, from OpenFlowControl, stops and restarts its
 * output with tcflow, and Received drains the master.
 */
#include "support/printer_pty.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

PrinterPty::PrinterPty() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return;
    }
    m_device = ::ptsname(m_master);
}

PrinterPty::~PrinterPty() {
    if (m_flow >= 0) ::close(m_flow);
    if (m_master >= 0) ::close(m_master);
}

void PrinterPty::OpenFlowControl() {
    m_flow = ::open(m_device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(m_flow, 0);
}

void PrinterPty::HoldOutput() {
    EXPECT_EQ(::tcflow(m_flow, TCOOFF), 0);
}

void PrinterPty::ReleaseOutput() {
    EXPECT_EQ(::tcflow(m_flow, TCOON), 0);
}

std::string PrinterPty::Received() {
    std::string bytes;
    char buffer[4096];
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // Reading ends after 200 ms with no bytes, so bytes still on their way get that long to
        // arrive.
        if (::poll(&p, 1, 200) <= 0 || !(p.revents & POLLIN)) break;
        ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return bytes;
}
