#include "ui/app_style.h"

#include "ui/theme.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>

namespace plr {

void applyAppStyle() {
    // Basic draws the same on every desktop and takes the palette as given.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    // Controls the views do not dress themselves (menus, tool tips, text selection) still wear
    // the theme.
    const Theme theme;
    QPalette dark;
    dark.setColor(QPalette::Window, theme.background);
    dark.setColor(QPalette::WindowText, theme.text);
    dark.setColor(QPalette::Base, theme.surface);
    dark.setColor(QPalette::AlternateBase, theme.background);
    dark.setColor(QPalette::Text, theme.text);
    dark.setColor(QPalette::PlaceholderText, theme.textMuted);
    dark.setColor(QPalette::Button, theme.surface);
    dark.setColor(QPalette::ButtonText, theme.text);
    dark.setColor(QPalette::BrightText, theme.text);
    dark.setColor(QPalette::Highlight, theme.gold);
    dark.setColor(QPalette::HighlightedText, theme.onAccent);
    dark.setColor(QPalette::ToolTipBase, theme.surface);
    dark.setColor(QPalette::ToolTipText, theme.text);
    dark.setColor(QPalette::Light, theme.surface.lighter(190));
    dark.setColor(QPalette::Midlight, theme.surface.lighter(145));
    dark.setColor(QPalette::Mid, theme.surface.lighter(120));
    dark.setColor(QPalette::Dark, theme.bar);
    dark.setColor(QPalette::Shadow, theme.background);
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, theme.textMuted);
    QGuiApplication::setPalette(dark);
}

} // namespace plr
