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

void QtAlertSound::PlayLoop(const std::string& path) {
    Stop();
    const QString file = QString::fromStdString(path);
    // A file that cannot be played plays nothing, not even a beep.
    if (!QFileInfo(file).isFile()) {
        WarnOnce(path + ": no such file; new orders come without sound");
        return;
    }
    if (!IsWaveFile(file)) {
        WarnOnce(path + ": not a WAV file; new orders come without sound");
        return;
    }
    // Asked all the same: a device that is plugged in later plays the next alert.
    if (QMediaDevices::audioOutputs().isEmpty())
        WarnOnce("no audio output device; new orders come without sound");
    if (!m_effect) {
        m_effect = std::make_unique<QSoundEffect>();
        QObject::connect(m_effect.get(), &QSoundEffect::statusChanged, m_effect.get(), [this] {
            if (m_effect->status() == QSoundEffect::Error)
                WarnOnce(m_effect->source().toLocalFile().toStdString() +
                         ": cannot be played; new orders come without sound");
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
