#pragma once
#include <string>

// The single-instance "event" of a program, named after its executable: an flock lock file
// in the presence folder. The lock dies with its holder, so a crashed instance never blocks
// the next start.
class SingleInstanceLock {
  public:
    explicit SingleInstanceLock(const std::string& name);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // False when another process holds it ("already exists"), or when the lock cannot be had
    // at all: then `failure` (when given) names the folder or file and the system's reason,
    // and is left empty for a lock that another process holds.
    bool Acquire(std::string* failure = nullptr);
    bool Held() const { return m_fd >= 0; }

    // The probe: true when some process holds the lock now; leaves nothing behind.
    static bool IsHeldElsewhere(const std::string& name);

  private:
    std::string m_name;
    int m_fd = -1;
};
