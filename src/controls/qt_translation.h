#pragma once

class QTranslator;

// Qt's own texts in Korean: the standard buttons of message boxes and dialogs read "확인",
// "취소", "예(&Y)", "아니요(&N)". Loads "qtbase_ko.qm" from Qt's translations folder (Debian's
// qt6-translations-l10n) into `translator`, which must outlive the application's windows, and
// installs it. False, with a WARNING line naming the folder, when the file is not there: Qt's
// texts then stay English.
bool InstallQtKoreanTranslation(QTranslator& translator);

// Korean as Qt's default locale: the calendars and dates of Qt's own widgets read "12월", not
// "Dec". Called once the application is made.
void UseKoreanLocale();
