/*
 * Sets Qt's texts and locales to Korean and the C library's character type to UTF-8 at start-up,
 * each step writing a log line when it cannot do its part; the functions are independent and run
 * at the start-up times their declarations give.
 */
#include "controls/qt_translation.h"

#include <langinfo.h>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/log.h"

bool InstallQtKoreanTranslation(QTranslator& translator) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // load tries the base name with Qt's ".qm" suffix in folder, so a missing file returns false
    // and nothing is installed.
    if (!translator.load(QStringLiteral("qtbase_ko"), folder)) {
        LogPrintW('w', "[Qt] qtbase_ko.qm not found in " + folder.toStdString() +
                           ": the standard buttons stay English (package qt6-translations-l10n)");
        return false;
    }
    return QCoreApplication::installTranslator(&translator);
}

void UseKoreanLocale() {
    QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
}

void UseKoreanSystemLocale() {
    const char* set = std::getenv("LC_ALL");
    // Copied before setenv, which may invalidate the pointer getenv gave.
    const std::optional<std::string> before = set ? std::optional<std::string>(set) : std::nullopt;
    setenv("LC_ALL", "ko_KR.UTF-8", 1);
    // The result is discarded; the call is what makes Qt take LC_ALL as it stands at this moment.
    QLocale::system();
    if (before)
        setenv("LC_ALL", before->c_str(), 1);
    else
        unsetenv("LC_ALL");
}

void UseUtf8CharacterType() {
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    // A copy: the next setlocale call may overwrite what it points to.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string before = current ? current : "C";
    // The codeset and modifier are cut off: "ko_KR.EUC-KR" gives "ko_KR", "en_US@euro" gives
    // "en_US", and "C" stays "C".
    const std::string language = before.substr(0, before.find_first_of(".@"));
    for (const std::string& name : {language + ".UTF-8", std::string("C.UTF-8")})
        if (std::setlocale(LC_CTYPE, name.c_str())) {
            LogPrintW('i', "[Qt] character type " + name + " in place of " + before +
                               ": window titles reach the window system in Korean");
            return;
        }
    LogPrintW('w', "[Qt] no UTF-8 character type beside " + before +
                       ": a window manager that reads the old title form may show Korean "
                       "titles garbled (install a UTF-8 locale)");
}
