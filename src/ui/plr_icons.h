#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <span>

namespace plr {

// The platform symbol names the screens use, drawn as Material Icons glyphs.
struct IconGlyph {
    const char* symbol;   // e.g. "house.fill"
    const char* material; // the glyph's Material name, e.g. "home"
    char32_t codepoint;
};

class PLRIcons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

public:
    explicit PLRIcons(QObject* parent = nullptr);

    static std::span<const IconGlyph> table();
    static QString fontPath();
    // Registers the icon font once per process; the family to draw glyphs with.
    static QString fontFamily();
    // The glyph for a symbol name; empty for a name the table lacks.
    Q_INVOKABLE static QString glyph(const QString& symbol);
};

} // namespace plr
