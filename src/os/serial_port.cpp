#include "os/serial_port.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <thread>
#include <tuple>

namespace {

using SteadyClock = std::chrono::steady_clock;

struct Speed {
    int rate;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},       {75, B75},         {110, B110},       {134, B134},       {150, B150},
    {200, B200},     {300, B300},       {600, B600},       {1200, B1200},     {1800, B1800},
    {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},   {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

// n of "<prefix><n>", or -1 for any other name.
int NumberAfter(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 4 ||
        name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::stoi(name.substr(prefix.size()));
}

std::vector<std::string> DirectoryNames(const std::string& path) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return names;
    while (dirent* entry = ::readdir(dir)) names.push_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

int PendingOutput(int fd) {
    int queued = 0;
    return ::ioctl(fd, TIOCOUTQ, &queued) == 0 ? queued : 0;
}

}  // namespace

bool MakeSerialTermios(const SerialSettings& settings, termios& t) {
    const Speed* speed = std::find_if(std::begin(kSpeeds), std::end(kSpeeds),
                                      [&](const Speed& s) { return s.rate == settings.baud_rate; });
    if (speed == std::end(kSpeeds)) return false;
    tcflag_t size;
    switch (settings.data_bits) {
        case 5:
            size = CS5;
            break;
        case 6:
            size = CS6;
            break;
        case 7:
            size = CS7;
            break;
        case 8:
            size = CS8;
            break;
        default:
            return false;
    }
    if (settings.stop_bits != 1 && settings.stop_bits != 2) return false;

    // Printer bytes go out untouched: no line-end translation, no echo, no signals.
    t.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= size | CREAD | CLOCAL;
    switch (settings.parity) {
        case SerialParity::None:
            break;
        case SerialParity::Odd:
            t.c_cflag |= PARENB | PARODD;
            break;
        case SerialParity::Even:
            t.c_cflag |= PARENB;
            break;
        case SerialParity::Mark:
            t.c_cflag |= PARENB | CMSPAR | PARODD;
            break;
        case SerialParity::Space:
            t.c_cflag |= PARENB | CMSPAR;
            break;
    }
    if (settings.stop_bits == 2) t.c_cflag |= CSTOPB;
    // DTR and RTS stay raised while the port is open. Hardware handshaking is RTS/CTS; the
    // DSR output flow and DTR handshaking of the Windows driver have no termios form.
    switch (settings.flow) {
        case SerialFlow::None:
            break;
        case SerialFlow::XonXoff:
            t.c_iflag |= IXON | IXOFF;
            t.c_cc[VSTART] = 0x11;
            t.c_cc[VSTOP] = 0x13;
            break;
        case SerialFlow::Hardware:
            t.c_cflag |= CRTSCTS;
            break;
    }
    // A read returns at once with what is there (nothing reads a printer port).
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed->code);
    cfsetospeed(&t, speed->code);
    return true;
}

int SerialPort::Open(const std::string& device) {
    Close();
    int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // One holder at a time, as a Windows COM port is: the lock keeps out every process
    // that asks (root included), TIOCEXCL every other open of the device.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
        return error;
    }
    ::ioctl(fd, TIOCEXCL);
    m_fd = fd;
    return 0;
}

int SerialPort::Configure(const SerialSettings& settings) {
    if (m_fd < 0) return EBADF;
    termios t{};
    if (::tcgetattr(m_fd, &t) != 0) return errno;
    if (!MakeSerialTermios(settings, t)) return EINVAL;
    if (::tcsetattr(m_fd, TCSANOW, &t) != 0) return errno;
    return 0;
}

void SerialPort::Purge() {
    if (m_fd < 0) return;
    ::tcflush(m_fd, TCIFLUSH);
    // Output is dropped only while the driver still holds some (a write that ran out of
    // time): after a finished write there is nothing left to drop, and on a pseudo-terminal
    // (a port forwarded by another program) an output flush would throw away what the other
    // end has not read yet.
    if (PendingOutput(m_fd) > 0) ::tcflush(m_fd, TCOFLUSH);
}

SerialWriteResult SerialPort::Write(const void* data, std::size_t length,
                                    std::chrono::milliseconds bound) {
    SerialWriteResult result;
    if (m_fd < 0) {
        result.error = EBADF;
        return result;
    }
    const auto deadline = SteadyClock::now() + bound;
    auto remainingMs = [&] {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
        return std::max<long long>(0, left.count());
    };
    const char* bytes = static_cast<const char*>(data);

    while (result.written < length) {
        ssize_t n = ::write(m_fd, bytes + result.written, length - result.written);
        if (n > 0) {
            result.written += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            result.error = errno;
            return result;
        }
        // The driver's queue is full (or output is held by flow control): wait for room.
        result.waited = true;
        long long left = remainingMs();
        if (left == 0) {
            result.status = SerialWriteStatus::TimedOut;
            return result;
        }
        pollfd p{m_fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            result.error = errno;
            return result;
        }
        if (ready > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) {
            result.error = EIO;
            return result;
        }
    }

    // The job is done only when the bytes have left: Close drops what is still queued.
    while (PendingOutput(m_fd) > 0) {
        result.waited = true;
        long long left = remainingMs();
        if (left == 0) {
            result.status = SerialWriteStatus::TimedOut;
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long long>(left, 2)));
    }
    result.status = SerialWriteStatus::Done;
    return result;
}

void SerialPort::Close() {
    if (m_fd < 0) return;
    // Purged first: a close would otherwise wait for held output as long as the driver's
    // closing wait.
    Purge();
    ::ioctl(m_fd, TIOCNXCL);
    ::close(m_fd);
    m_fd = -1;
}

std::vector<int> ListSerialUarts(const std::string& sysClassTty) {
    std::vector<int> numbers;
    for (const std::string& name : DirectoryNames(sysClassTty)) {
        const int n = NumberAfter(name, "ttyS");
        if (n < 0) continue;
        std::ifstream type(sysClassTty + "/" + name + "/type");
        int value = 0;
        if (type >> value && value != 0) numbers.push_back(n);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

std::vector<UsbSerialDevice> ListUsbSerialDevices(const std::string& dev) {
    struct Found {
        int kind;  // 0 ACM, 1 USB
        int number;
        std::string path;
    };
    std::vector<Found> found;
    for (const std::string& name : DirectoryNames(dev)) {
        if (const int n = NumberAfter(name, "ttyACM"); n >= 0)
            found.push_back({0, n, dev + "/" + name});
        if (const int n = NumberAfter(name, "ttyUSB"); n >= 0)
            found.push_back({1, n, dev + "/" + name});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::tie(a.kind, a.number) < std::tie(b.kind, b.number);
    });

    const std::string byIdFolder = dev + "/serial/by-id";
    const std::vector<std::string> byIdNames = DirectoryNames(byIdFolder);
    std::vector<UsbSerialDevice> devices;
    for (const Found& f : found) {
        UsbSerialDevice device{f.path, ""};
        for (const std::string& name : byIdNames) {
            if (name == "." || name == "..") continue;
            if (SameDevice(byIdFolder + "/" + name, f.path)) {
                device.by_id = byIdFolder + "/" + name;
                break;
            }
        }
        devices.push_back(std::move(device));
    }
    return devices;
}

bool SameDevice(const std::string& a, const std::string& b) {
    std::error_code error;
    const std::filesystem::path first = std::filesystem::canonical(a, error);
    if (error) return false;
    const std::filesystem::path second = std::filesystem::canonical(b, error);
    return !error && first == second;
}
