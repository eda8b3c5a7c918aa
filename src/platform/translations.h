#pragma once
// The program speaks Chinese whatever the system's locale says. Its own texts are Chinese
// already; Qt's (message box buttons, edit menus, file dialogs) and the browser engine's
// (the page's context menu, its error pages) come from Qt's Chinese catalogues, which
// Debian ships in qt6-translations-l10n and the engine's data package.
//
// The engine takes its language once, from the default QLocale, when its first browser
// starts; so Install() runs before any browser is made.

#include <QLocale>

namespace Translations {

// The language of every text the program shows: Chinese as written in mainland China.
QLocale Locale();

// Makes Locale() the default locale and installs Qt's and the engine's catalogues in the
// application, once. Needs the application object. False when a catalogue could not be
// loaded; the texts it holds then stay in English and the program goes on.
bool Install();

} // namespace Translations
