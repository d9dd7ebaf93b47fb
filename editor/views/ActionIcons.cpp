/*
 * Draws the tool bar's command icons with a QPainter instead of taking them from a theme.
 * ActionIcon fills a transparent pixmap at 16 and 24 pixels and scales the painter from a 16-unit
 * grid. Draw then traces the chosen shape in the palette's text colour. Arrow shapes are built
 * from one filled triangle helper; the other shapes are lines, rectangles, ellipses and an arc.
 */
#include "editor/views/ActionIcons.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace kl {
namespace {

// Draws on a 16 x 16 grid; the painter is scaled for larger sizes.
void Draw(QPainter& p, TIconShape shape) {
    // Builds a filled triangle with its tip at (x, 8) and its base 5 units away, running from y 3
    // to 13. With left true the base lies to the right, so it points left: triangle(5, true) has
    // its tip at (5, 8) and its base on x = 10.
    const auto triangle = [&p](qreal x, bool left) {
        QPainterPath path;
        path.moveTo(x, 8);
        path.lineTo(x + (left ? 5 : -5), 3);
        path.lineTo(x + (left ? 5 : -5), 13);
        path.closeSubpath();
        p.fillPath(path, p.pen().color());
    };
    switch (shape) {
        case TIconShape::isCopy:
            // The .5 coordinates centre 16-pixel outlines on pixel boundaries.
            p.drawRect(QRectF(2.5, 2.5, 7, 9));
            p.drawRect(QRectF(6.5, 5.5, 7, 9));
            break;
        case TIconShape::isCut:
            p.drawEllipse(QPointF(4.5, 12), 2.5, 2.5);
            p.drawEllipse(QPointF(11.5, 12), 2.5, 2.5);
            p.drawLine(QPointF(6, 10), QPointF(12, 1.5));
            p.drawLine(QPointF(10, 10), QPointF(4, 1.5));
            break;
        case TIconShape::isPaste:
            p.drawRect(QRectF(2.5, 3.5, 11, 11));
            // The clip is filled, so it stays visible at 16 pixels.
            p.fillRect(QRectF(5, 1.5, 6, 3), p.pen().color());
            p.drawLine(QPointF(5, 8.5), QPointF(11, 8.5));
            p.drawLine(QPointF(5, 11.5), QPointF(11, 11.5));
            break;
        case TIconShape::isFirst:
            p.drawLine(QPointF(3.5, 3), QPointF(3.5, 13));
            triangle(5, true);
            triangle(10, true);
            break;
        case TIconShape::isPrior:
            triangle(5, true);
            break;
        case TIconShape::isNext:
            triangle(11, false);
            break;
        case TIconShape::isLast:
            triangle(6, false);
            triangle(11, false);
            p.drawLine(QPointF(12.5, 3), QPointF(12.5, 13));
            break;
        case TIconShape::isInsert:
            p.drawLine(QPointF(8, 2), QPointF(8, 14));
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
            break;
        case TIconShape::isDelete:
            p.drawLine(QPointF(2, 8), QPointF(14, 8));
            break;
        case TIconShape::isEdit:
            p.drawLine(QPointF(3, 13), QPointF(12, 4));
            p.drawLine(QPointF(2.5, 14.5), QPointF(5.5, 14.5));
            break;
        case TIconShape::isPost:
            p.drawLine(QPointF(2.5, 8.5), QPointF(6.5, 12.5));
            p.drawLine(QPointF(6.5, 12.5), QPointF(13.5, 3.5));
            break;
        case TIconShape::isCancel:
            p.drawLine(QPointF(3, 3), QPointF(13, 13));
            p.drawLine(QPointF(13, 3), QPointF(3, 13));
            break;
        case TIconShape::isRefresh:
            // Arc angles are in sixteenths of a degree: the arc starts at 30° and spans 300°,
            // leaving a 60° gap on the right where the two arrowhead lines sit.
            p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
            p.drawLine(QPointF(12.5, 2.5), QPointF(12.5, 6.5));
            p.drawLine(QPointF(12.5, 6.5), QPointF(8.5, 6.5));
            break;
    }
}

}  // namespace

QIcon ActionIcon(TIconShape shape) {
    QIcon icon;
    const QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    // The pen width is scaled along with the painter, so at 24 pixels the factor is 1.5 and the
    // 1.5 pen draws 2.25 pixels wide.
    for (int size : {16, 24}) {
        QPixmap pixmap(size, size);
        // A new QPixmap has undefined contents, so it is cleared to transparent first.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        p.setPen(QPen(colour, 1.5));
        Draw(p, shape);
        // Painting is ended before the pixmap is added to the icon.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace kl
