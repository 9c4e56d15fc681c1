/*
 * Both methods go straight to the application-wide system clipboard, so a QGuiApplication must
 * already exist when QML calls them.
 */
#include "ui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace plr {

void Clipboard::setText(const QString& text) const {
    QGuiApplication::clipboard()->setText(text);
}

QString Clipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

} // namespace plr
