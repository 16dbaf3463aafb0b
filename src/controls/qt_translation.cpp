#include "controls/qt_translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "core/log.h"

bool InstallQtKoreanTranslation(QTranslator& translator) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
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
