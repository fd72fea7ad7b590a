/*
 * Renders an SVG file into a transparent pixmap at the screen's pixel density and wraps it as an
 * icon, giving a null icon when there is nothing valid to draw.
 */
#include "ui/symbol_icon.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace orvane {

QIcon symbol_icon(const QString &path, const QSize &size)
{
    if (!QFileInfo::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return {};
    const qreal dpr = qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    // An SVG without a usable default size takes the whole requested size; otherwise a 100x50
    // drawing asked for at 32x32 becomes 32x16, placed 8 below the top.
    QSizeF drawn = renderer.defaultSize().isEmpty() ? QSizeF(size) : QSizeF(renderer.defaultSize());
    drawn.scale(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - drawn.width()) / 2.0,
                        (size.height() - drawn.height()) / 2.0,
                        drawn.width(),
                        drawn.height());
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, target);
    painter.end();
    return QIcon(pixmap);
}

} // namespace orvane
