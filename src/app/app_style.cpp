/*
 * Sets the Qt Quick Controls style to Basic and installs one dark palette for the whole
 * application: black windows, near-black panels for inputs, buttons and tooltips, white text, and
 * a muted grey for placeholders and disabled text.
 */
#include "app/app_style.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QQuickStyle>

namespace plr {

void applyAppStyle() {
    // Basic draws the same on every desktop and takes the palette as given.
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    QPalette dark;
    const QColor black(0, 0, 0);
    const QColor panel(31, 31, 31);
    const QColor white(255, 255, 255);
    const QColor muted(142, 142, 147);
    dark.setColor(QPalette::Window, black);
    dark.setColor(QPalette::WindowText, white);
    dark.setColor(QPalette::Base, panel);
    dark.setColor(QPalette::AlternateBase, black);
    dark.setColor(QPalette::Text, white);
    dark.setColor(QPalette::PlaceholderText, muted);
    dark.setColor(QPalette::Button, panel);
    dark.setColor(QPalette::ButtonText, white);
    dark.setColor(QPalette::BrightText, white);
    dark.setColor(QPalette::Highlight, QColor(212, 212, 212));
    dark.setColor(QPalette::HighlightedText, black);
    dark.setColor(QPalette::ToolTipBase, panel);
    dark.setColor(QPalette::ToolTipText, white);
    dark.setColor(QPalette::Light, QColor(60, 60, 60));
    dark.setColor(QPalette::Midlight, QColor(45, 45, 45));
    dark.setColor(QPalette::Mid, QColor(38, 38, 38));
    dark.setColor(QPalette::Dark, QColor(20, 20, 20));
    dark.setColor(QPalette::Shadow, black);
    // The colours set above apply to every colour group; this loop then overrides only the
    // Disabled group of the three text roles, so greyed-out text differs from active text.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(QPalette::Disabled, role, muted);
    QGuiApplication::setPalette(dark);
}

} // namespace plr
