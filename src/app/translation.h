#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

namespace plr {

// Installs the catalogue "pelorin_<language>.qm" from `dir` that best fits `locale`, if any.
// The texts' source language is English, so a missing catalogue leaves them as they are.
// Returns the installed translator (owned by `app`), or nullptr.
QTranslator* installTranslation(QCoreApplication& app, const QLocale& locale,
                                const QString& dir = QStringLiteral(":/i18n"));

} // namespace plr
