#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Desktop presence between the two programs, in place of finding top-level windows by title
// and sending them messages. A window that the other program looks for announces its title
// by listening on a Unix-domain socket named after it, in a 0700 folder of the user's runtime
// directory, or of the user's cache folder where there is none (ZENTOBA_RUNTIME_DIR overrides
// both, for tests). Finding the window is a connect;
// a message is one small record, answered with the handler's result. Both ends check that
// the other runs under the same user.

constexpr unsigned WM_CLOSE = 0x0010;

struct PresenceMessage {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::int64_t lParam = 0;
};

// The handler runs on the listener's own thread; a GUI marshals it to its thread itself.
using PresenceHandler = std::function<std::int64_t(const PresenceMessage&)>;

class PresenceServer {
  public:
    // Starts listening under `title`. Listening() is false when another live window holds the
    // title already or the socket could not be made.
    PresenceServer(const std::string& title, PresenceHandler handler);
    ~PresenceServer();
    PresenceServer(const PresenceServer&) = delete;
    PresenceServer& operator=(const PresenceServer&) = delete;

    bool Listening() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The folder that holds the sockets and locks: $ZENTOBA_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/zentoba, else $HOME/.cache/zentoba (never a shared folder such as /tmp,
// where another user could take the name first). Made 0700 when missing and tightened to 0700;
// "" when it cannot be made, is a link or is not ours, and then `reason` (when given) names the
// folder and what is wrong ("<folder>: Permission denied"). The single-instance lock lives
// there too. A socket path longer than an address holds is reached through a descriptor of it.
std::string GetPresenceFolder(std::string* reason = nullptr);

// True when a window with the title is listening.
bool FindPresenceWindow(const std::string& title);

// Sends and waits up to timeoutMs for the answer. False when no such window answered.
bool SendPresenceMessage(const std::string& title, const PresenceMessage& message,
                         std::int64_t* result, int timeoutMs = 5000);
// Delivers without waiting for the handler's answer. False when no such window listens.
bool PostPresenceMessage(const std::string& title, const PresenceMessage& message);
