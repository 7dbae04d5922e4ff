#include "ui/Symbols.h"

#include "core/Host.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPalette>
#include <QPixmapCache>
#include <QSvgRenderer>

static void initSymbolResources() {
    // The resources live in a static library; without this the linker may drop them.
    Q_INIT_RESOURCE(symbols);
}

namespace lintbrook::ui {

namespace {

QString resourcePath(const QString& name) {
    static const bool initialised = (initSymbolResources(), true);
    (void)initialised;
    return QStringLiteral(":/symbols/") + name + QStringLiteral(".svg");
}

QImage renderMissing(int pixels, const QColor& ink) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(ink, std::max(1, pixels / 12)));
    painter.drawEllipse(QRectF(1, 1, pixels - 2, pixels - 2));
    QFont font;
    font.setPixelSize(std::max(6, pixels * 2 / 3));
    painter.setFont(font);
    painter.drawText(QRect(0, 0, pixels, pixels), Qt::AlignCenter, QStringLiteral("?"));
    return image;
}

} // namespace

bool hasSymbol(const QString& name) {
    return QFile::exists(resourcePath(name));
}

QStringList knownSymbols() {
    (void)resourcePath(QString());
    QStringList names;
    const QStringList files = QDir(QStringLiteral(":/symbols")).entryList(QDir::Files);
    for (const QString& file : files)
        names.append(file.chopped(4));
    return names;
}

QPixmap symbolPixmap(const QString& name, int size, const QColor& tint, qreal devicePixelRatio) {
    // List rows draw the same few symbols on every paint: render each variant once.
    // The pictures draw their lines in one dark grey (#232629, the icon theme's text colour); on
    // Linux that grey becomes the palette's text colour, so an untinted symbol stays visible on a
    // dark window while its coloured parts keep their colours.
    const QColor ink = kPlatformProfile == Profile::Linux
                           ? QApplication::palette().color(QPalette::WindowText)
                           : QColor(0x23, 0x26, 0x29);
    const QString key = QStringLiteral("lintbrook.symbol:%1:%2:%3:%4:%5")
                            .arg(name)
                            .arg(size)
                            .arg(tint.isValid() ? QString::number(tint.rgba(), 16) : QStringLiteral("none"))
                            .arg(devicePixelRatio)
                            .arg(ink.rgba(), 0, 16);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QByteArray svg;
    if (QFile file(resourcePath(name)); file.open(QIODevice::ReadOnly))
        svg = file.readAll();
    if (kPlatformProfile == Profile::Linux)
        svg.replace("#232629", ink.name().toLatin1());
    QSvgRenderer renderer(svg);
    if (renderer.isValid()) {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(0, 0, pixels, pixels));
    } else {
        image = renderMissing(pixels, ink);
    }
    if (tint.isValid()) {
        QPainter painter(&image);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

QIcon symbolIcon(const QString& name, const QColor& tint) {
    QIcon icon;
    for (int size : {16, 22, 32, 48})
        icon.addPixmap(symbolPixmap(name, size, tint));
    return icon;
}

} // namespace lintbrook::ui
