#include "ui/qt_alert_sound.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QUrl>

#include "core/log.h"

namespace {

// A RIFF file of the WAVE form; the header is all a sound file is judged by before it is given
// to the player.
bool IsWaveFile(const QString& file) {
    QFile wave(file);
    if (!wave.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = wave.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

}  // namespace

QtAlertSound::QtAlertSound() = default;

QtAlertSound::~QtAlertSound() = default;

void QtAlertSound::WarnOnce(const std::string& text) {
    if (m_warned.insert(text).second) LogPrintW('w', "[QtAlertSound] " + text);
}

void QtAlertSound::Silent(const std::string& warning, const std::string& cause) {
    WarnOnce(warning);
    m_silence = cause;
}

void QtAlertSound::PlayLoop(const std::string& path) {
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

void QtAlertSound::Stop() {
    if (m_effect) m_effect->stop();
    m_source.clear();
    m_looping = false;
}
