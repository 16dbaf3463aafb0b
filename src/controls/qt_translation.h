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

// Korean as Qt's picture of the system's locale, which Qt's file dialog lists its dates and
// sizes in ("26. 11. 2. 오전 10:00", "4 바이트", not "2 Nov 2026 10:00:00", "4 bytes") whatever
// the session's language. Qt reads the environment for it once: it is read here with LC_ALL
// set to Korean, and the environment is put back at once, so the C library, which the
// application sets from the environment when it is made, and the programs started later keep
// the session's. Called before the application is made, while no other thread runs.
void UseKoreanSystemLocale();

// The C library's character type in UTF-8 when the environment set another (a session started
// without LANG runs in "C"): Qt hands the window system the legacy form of every window title
// (WM_NAME) through it, and in "C" a Korean title went there as its UTF-8 bytes labelled
// Latin-1, so a window manager that reads that form showed "전표/영수증 출력" as "/" among
// stray signs. The environment's language is kept ("ko_KR" becomes "ko_KR.UTF-8"), else the C
// library's "C.UTF-8" is taken; a WARNING line says so when neither exists. Called once the
// application is made (it sets the locale from the environment), before any window.
void UseUtf8CharacterType();
