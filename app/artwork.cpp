/*
 * Paints the program's pictures in code with QPainter: a gradient tile first, then the gem over
 * it, with coordinates scaled from the requested size. The icon and the About picture share these
 * two painters and differ in inset, corner radius, facet edges and pixel format.
 */
#include "app/artwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tess::app {

namespace {

// The gem: a hexagon fanned around an off-centre apex, one flat shade per facet, as a lit
// low-poly mesh looks.
void paintGem(QPainter& painter, double size, bool edges) {
    const QPointF apex(0.47 * size, 0.44 * size);
    const QPointF rim[6] = {
        {0.50 * size, 0.12 * size}, {0.83 * size, 0.31 * size}, {0.83 * size, 0.67 * size},
        {0.50 * size, 0.88 * size}, {0.17 * size, 0.67 * size}, {0.17 * size, 0.31 * size},
    };
    const QColor shades[6] = {
        QColor(255, 214, 102), QColor(247, 166, 46), QColor(214, 112, 24),
        QColor(176, 78, 22),   QColor(226, 136, 38), QColor(255, 196, 76),
    };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        QPolygonF facet;
        // The modulo closes the fan: facet 5 joins rim[5] back to rim[0].
        facet << apex << rim[i] << rim[(i + 1) % 6];
        painter.setBrush(shades[i]);
        painter.drawPolygon(facet);
    }
    if (!edges) return;
    QPen pen(QColor(255, 244, 214, 200));
    // The line width follows the picture: 1 pixel at size 64, 2 pixels at 128.
    pen.setWidthF(size / 64.0);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        painter.drawLine(apex, rim[i]);
        painter.drawLine(rim[i], rim[(i + 1) % 6]);
    }
}

void paintTile(QPainter& painter, double size, double inset, double radius) {
    QLinearGradient gradient(0, 0, 0, size);
    gradient.setColorAt(0.0, QColor(38, 84, 112));
    gradient.setColorAt(1.0, QColor(14, 36, 54));
    QPainterPath tile;
    tile.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), radius, radius);
    painter.fillPath(tile, gradient);
}

}  // namespace

QImage drawAppIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    paintTile(painter, s, s / 32.0, s * 0.18);
    // Of the sizes in kIconSizes only 16 goes without edges; its lines would be a quarter of a
    // pixel wide.
    paintGem(painter, s, size >= 24);
    // Painting ends before the pixels are converted from the premultiplied form used for blending
    // to straight alpha.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QImage drawAboutBitmap() {
    const int size = kAboutBitmapSize;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor(14, 36, 54));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paintTile(painter, size, 0, 0);
    paintGem(painter, size, true);
    painter.end();
    return image.convertToFormat(QImage::Format_RGB888);
}

QIcon appIcon() {
    QIcon icon;
    for (int size : kIconSizes) icon.addPixmap(QPixmap::fromImage(drawAppIcon(size)));
    return icon;
}

}  // namespace tess::app
