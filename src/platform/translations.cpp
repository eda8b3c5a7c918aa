/*
 * Switches Qt to Chinese: Install() makes Locale() the default locale, then loads Qt's catalogues
 * for it, and keeps the outcome in two static flags that later calls read instead of loading
 * again.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace Translations {

QLocale Locale()
{
    return QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
}

bool Install()
{
    static bool installed = false;
    static bool complete = false;
    if (installed)
        return complete;
    if (!QCoreApplication::instance())
        return false;
    // Set only after the application check, so a call made too early returns false and leaves a
    // later one free to try.
    installed = true;

    QLocale::setDefault(Locale());
    complete = true;
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // qtbase holds the widgets' and dialogs' texts; qtwebengine the page's context menu.
    for (const char* catalogue : {"qtbase", "qtwebengine"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(Locale(), QString::fromLatin1(catalogue), QStringLiteral("_"), dir) &&
            QCoreApplication::installTranslator(translator))
            continue;
        delete translator;
        complete = false;
    }
    return complete;
}

} // namespace Translations
