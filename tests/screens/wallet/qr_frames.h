#pragma once

#include "ui/qr_code.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <random>

namespace plr::testing {

// Camera-sized frames holding QR codes, made with the app's own encoder and drawn the way a
// camera sees paper: on a grey desk, turned, speckled or inverted.
inline QImage deskFrame(int width = 1280, int height = 720) {
    QImage frame(width, height, QImage::Format_RGB32);
    frame.fill(QColor(150, 150, 150));
    return frame;
}

// Draws the code of `text` centred at `centre`, `pixelsPerModule` large, turned by `degrees`.
inline void drawCode(QImage& frame, const QString& text, QPointF centre, int pixelsPerModule = 6,
                     double degrees = 0) {
    const QImage code = qrCodeImage(text, pixelsPerModule);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, degrees != 0);
    painter.translate(centre);
    painter.rotate(degrees);
    painter.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
}

inline QImage frameWithCode(const QString& text, double degrees = 0) {
    QImage frame = deskFrame();
    drawCode(frame, text, QPointF(frame.width() / 2.0, frame.height() / 2.0), 6, degrees);
    return frame;
}

// Sensor noise: every channel moved by up to `amplitude`, the same way on every run.
inline QImage withNoise(QImage frame, int amplitude) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> offset(-amplitude, amplitude);
    for (int y = 0; y < frame.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const int v = std::clamp(qGray(line[x]) + offset(random), 0, 255);
            line[x] = qRgb(v, v, v);
        }
    }
    return frame;
}

inline QImage inverted(QImage frame) {
    frame.invertPixels();
    return frame;
}

} // namespace plr::testing
