#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <memory>
#include <set>
#include <type_traits>

#include "alert_sound/alert_player.h"

namespace {

// A RIFF file of the WAVE form; the header is all a sound file is judged by before it is given
// to the player.
bool IsWaveFile(const QString& file) {
    QFile wave(file);
    if (!wave.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = wave.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

// A file that is missing or no WAV file, one Qt cannot play, or no audio output leaves it
// silent; each such cause is logged once as a WARNING (the popup comes all the same).
class QtAlertPlayer : public AlertPlayer {
  public:
    explicit QtAlertPlayer(AlertPlayerWarn warn) : m_warn(warn) {}

    void PlayLoop(const std::string& path) override;
    void Stop() override;
    std::string SilenceCause() const override { return m_silence; }
    const std::string& Source() const override { return m_source; }
    bool IsLooping() const override { return m_looping; }

  private:
    // The log's warning (once per text) and the cause staff are given.
    void Silent(const std::string& warning, const std::string& cause);
    void WarnOnce(const std::string& text);

    AlertPlayerWarn m_warn;
    // Made on first use, when the application object exists.
    std::unique_ptr<QSoundEffect> m_effect;
    std::string m_source;
    bool m_looping = false;
    std::set<std::string> m_warned;
    std::string m_silence;
};

void QtAlertPlayer::WarnOnce(const std::string& text) {
    if (m_warned.insert(text).second) m_warn("[QtAlertSound] " + text);
}

void QtAlertPlayer::Silent(const std::string& warning, const std::string& cause) {
    WarnOnce(warning);
    m_silence = cause;
}

void QtAlertPlayer::PlayLoop(const std::string& path) {
    Stop();
    m_silence.clear();
    const QString file = QString::fromStdString(path);
    // A file that cannot be played plays nothing, not even a beep.
    if (!QFileInfo(file).isFile()) {
        Silent(path + ": no such file; new orders come without sound",
               "알림음 파일이 없습니다: " + path);
        return;
    }
    if (!IsWaveFile(file)) {
        Silent(path + ": not a WAV file; new orders come without sound",
               "알림음 파일이 WAV 파일이 아닙니다: " + path);
        return;
    }
    // Asked all the same: a device that is plugged in later plays the next alert.
    if (QMediaDevices::audioOutputs().isEmpty())
        Silent("no audio output device; new orders come without sound",
               "소리 출력 장치가 없습니다");
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
        QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this] {
            if (m_effect->status() != QSoundEffect::Error) return;
            const std::string source = m_effect->source().toLocalFile().toStdString();
            Silent(source + ": cannot be played; new orders come without sound",
                   "알림음 파일을 재생할 수 없습니다: " + source);
        });
    }
    const QUrl source = QUrl::fromLocalFile(file);
    if (m_effect->source() != source) m_effect->setSource(source);
    m_effect->setLoopCount(QSoundEffect::Infinite);
    m_effect->play();
    m_source = path;
    m_looping = true;
}

void QtAlertPlayer::Stop() {
    if (m_effect) m_effect->stop();
    m_source.clear();
    m_looping = false;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) AlertPlayer* ZentobaMakeAlertPlayer(
    AlertPlayerWarn warn) {
    return new QtAlertPlayer(warn);
}
static_assert(std::is_same_v<decltype(&ZentobaMakeAlertPlayer), MakeAlertPlayerFunction>);
