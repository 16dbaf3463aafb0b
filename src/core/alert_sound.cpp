/*
 * Keeps the process-wide alert sound in an atomic pointer that starts at, and on null returns to,
 * a do-nothing sound.
 */
#include "core/alert_sound.h"

#include <atomic>

namespace {

class SilentAlertSound : public AlertSound {
  public:
    void PlayLoop(const std::string&) override {}
    void Stop() override {}
};

SilentAlertSound g_silent;
std::atomic<AlertSound*> g_sound{&g_silent};

}  // namespace

AlertSound& GetAlertSound() {
    return *g_sound.load();
}

void SetAlertSound(AlertSound* sound) {
    g_sound.store(sound ? sound : &g_silent);
}
