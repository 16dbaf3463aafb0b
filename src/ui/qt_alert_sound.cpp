#include "ui/qt_alert_sound.h"

#include <QCoreApplication>
#include <QLibrary>

#include "core/log.h"
#include "os/folder_file.h"

namespace {

constexpr char kModuleFile[] = "zentoba-alert-sound.so";

void Warn(const std::string& line) {
    LogPrintW('w', line);
}

}  // namespace

QtAlertSound::QtAlertSound(std::string module) : m_module(std::move(module)) {}

QtAlertSound::~QtAlertSound() = default;

AlertPlayer* QtAlertSound::Player() {
    if (m_opened) return m_player.get();
    m_opened = true;
    const std::string file =
        !m_module.empty()
            ? m_module
            : QCoreApplication::applicationDirPath().toStdString() + "/" + kModuleFile;
    const auto failed = [&](const std::string& cause) {
        LogPrintW('e', "[QtAlertSound] " + file + " cannot be opened (" + cause +
                           "); new orders come without sound");
        m_failure = "알림음 모듈을 불러올 수 없습니다. 프로그램을 다시 설치해 주세요: " + file;
    };
    // Looked at first (os/folder_file.h): a FIFO or a device in the module's place is never
    // opened, which would hold the window at the first alert.
    if (const FolderFile look = LookAtFolderFile(file); look.kind == FolderFile::NotAFile) {
        failed(look.What());
        return nullptr;
    }
    // Stays loaded for the rest of the process: Qt Multimedia keeps its own state there.
    QLibrary module(QString::fromStdString(file));
    auto make = reinterpret_cast<MakeAlertPlayerFunction>(module.resolve(kMakeAlertPlayer));
    if (make) m_player.reset(make(&Warn));
    if (!m_player) failed(module.errorString().toStdString());
    return m_player.get();
}

void QtAlertSound::PlayLoop(const std::string& path) {
    if (AlertPlayer* player = Player()) player->PlayLoop(path);
}

void QtAlertSound::Stop() {
    // Nothing plays before the first alert opened the module.
    if (m_player) m_player->Stop();
}

std::string QtAlertSound::SilenceCause() const {
    return m_player ? m_player->SilenceCause() : m_failure;
}

const std::string& QtAlertSound::Source() const {
    static const std::string none;
    return m_player ? m_player->Source() : none;
}

bool QtAlertSound::IsLooping() const {
    return m_player && m_player->IsLooping();
}
