/*
 * Loads and installs the catalogue that best matches the locale, and discards the translator if
 * either step fails.
 */
#include "app/translation.h"

#include <QCoreApplication>
#include <QTranslator>

namespace plr {

QTranslator* installTranslation(QCoreApplication& app, const QLocale& locale, const QString& dir) {
    auto* translator = new QTranslator(&app);
    if (!translator->load(locale, QStringLiteral("pelorin"), QStringLiteral("_"), dir) ||
        !QCoreApplication::installTranslator(translator)) {
        // Deleted at once instead of waiting for the application, its parent, to delete it.
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace plr
