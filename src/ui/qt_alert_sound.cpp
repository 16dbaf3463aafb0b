#include "ui/qt_alert_sound.h"

#include <QFileInfo>
#include <QUrl>

QtAlertSound::QtAlertSound() = default;

QtAlertSound::~QtAlertSound() = default;

void QtAlertSound::PlayLoop(const std::string& path) {
    Stop();
    const QString file = QString::fromStdString(path);
    // A file that is not there plays nothing, not even a beep.
    if (!QFileInfo(file).isFile()) return;
    if (!m_effect) m_effect = std::make_unique<QSoundEffect>();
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
