// Renders an SVG into square PNGs at the build, without a display:
//   lintbrook-render-icon SVG OUTDIR SIZE...
// writes OUTDIR/SIZExSIZE.png for each SIZE. Exits non-zero when the SVG cannot be read or a PNG
// cannot be written, so a broken icon fails the build instead of installing empty images.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

int main(int argc, char** argv) {
    // Rendering into an image needs no window system; never ask for one (builds run headless).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fputs("usage: lintbrook-render-icon SVG OUTDIR SIZE...\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(args[0]);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "lintbrook-render-icon: cannot read %s\n", qPrintable(args[0]));
        return 1;
    }
    const QDir outDir(args[1]);
    if (!outDir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "lintbrook-render-icon: cannot create %s\n", qPrintable(args[1]));
        return 1;
    }
    for (const QString& sizeText : args.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0 || size > 4096) {
            std::fprintf(stderr, "lintbrook-render-icon: bad size %s\n", qPrintable(sizeText));
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        const QString file = outDir.filePath(QStringLiteral("%1x%1.png").arg(size));
        if (!image.convertToFormat(QImage::Format_ARGB32).save(file, "PNG")) {
            std::fprintf(stderr, "lintbrook-render-icon: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
