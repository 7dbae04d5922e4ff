#include "app/LintbrookApp.h"

#include "app/ContentView.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace lintbrook {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_content(new ContentView(this)) {
    setWindowTitle(QStringLiteral("Lintbrook"));
    setCentralWidget(m_content);
    resize(1000, 750);
}

void LintbrookApp::applyLook() {
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QPalette palette = QApplication::style()->standardPalette();
    palette.setColor(QPalette::Window, QColor(0xEC, 0xEC, 0xEC));
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x00, 0x7A, 0xFF));       // the accent colour
    palette.setColor(QPalette::PlaceholderText, QColor(0x8A, 0x8A, 0x8E)); // secondary text
    QApplication::setPalette(palette);
    QFont font = QApplication::font();
    font.setPixelSize(13);
    QApplication::setFont(font);
}

int LintbrookApp::run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lintbrook"));
    QApplication::setDesktopFileName(QStringLiteral("lintbrook"));
    applyLook();
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace lintbrook
