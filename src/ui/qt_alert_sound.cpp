#include "ui/qt_alert_sound.h"

#include <QCoreApplication>
#include <QLibrary>

#include "core/folder_file_text.h"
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
        m_failure = {AlertSilence::In::Program,
                     "알림음 모듈을 불러올 수 없습니다. 프로그램을 다시 설치해 주세요: " + file};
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

void QtAlertSound::FileSilent(const std::string& warning, const std::string& cause) {
    if (m_warned.insert(warning).second) Warn("[QtAlertSound] " + warning);
    m_fileSilence = {AlertSilence::In::SoundFile, cause};
}

QtAlertSound::Handed QtAlertSound::HandedOf(const std::string& path, const FolderFile& file) {
    return {path, file.device, file.inode, file.size, file.ctimeNs};
}

void QtAlertSound::PlayLoop(const std::string& path) {
    Stop();
    m_fileSilence = {};
    // The same file as the player holds: nothing is read, decoded or copied again. A look only,
    // so nothing at the path is opened for it.
    if (const FolderFile look = LookAtFolderFile(path, Links::Followed);
        m_player && m_handed && look.kind == FolderFile::Read &&
        HandedOf(path, look) == *m_handed) {
        m_player->PlayAgain();
        return;
    }
    // The one opener: nothing at the path is waited for, and no more than the bound is read. A
    // file that cannot be read plays nothing, not even a beep, and the player is handed nothing.
    const FolderFile file = ReadFolderFile(path, kSoundFileBound, Links::Followed);
    if (file.kind == FolderFile::Missing) {
        FileSilent(path + ": no such file; new orders come without sound",
                   "알림음 파일이 없습니다: " + path);
        return;
    }
    if (file.kind != FolderFile::Read) {
        FileSilent(path + ": cannot be read (" + file.What() + "); new orders come without sound",
                   "알림음 파일을 읽을 수 없습니다: " + path + " (" + StandsText(file) + ")");
        return;
    }
    if (AlertPlayer* player = Player()) {
        // Known by the file that was read (the open's own look), whatever the path leads to
        // next.
        player->PlayLoop(path, file.text);
        m_handed = HandedOf(path, file);
    }
}

void QtAlertSound::Stop() {
    // Nothing plays before the first alert opened the module.
    if (m_player) m_player->Stop();
}

AlertSilence QtAlertSound::Silence() const {
    if (m_fileSilence.in != AlertSilence::In::Nothing) return m_fileSilence;
    return m_player ? m_player->Silence() : m_failure;
}

const std::string& QtAlertSound::Source() const {
    static const std::string none;
    return m_player ? m_player->Source() : none;
}

bool QtAlertSound::IsLooping() const {
    return m_player && m_player->IsLooping();
}

std::string QtAlertSound::Form() const {
    return m_player ? m_player->Form() : std::string();
}

QIODevice* QtAlertSound::Feed() const {
    return m_player ? m_player->Feed() : nullptr;
}
