#include "app/LintbrookApp.h"

#include "app/ContentView.h"
#include "app/SingleInstance.h"
#include "core/Host.h"
#include "core/Trash.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

static void initAppResources() {
    // The resources live in a static library; without this the linker may drop them.
    Q_INIT_RESOURCE(app);
}

namespace lintbrook {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_content(new ContentView(this)) {
    setWindowTitle(QStringLiteral("Lintbrook"));
    setCentralWidget(m_content);
    resize(1000, 750);
}

void MainWindow::bringToFront(const QString& activationToken) {
    // Wayland lets a window take the focus only with a token the desktop gave to the start that
    // asks for it; recent Qt Wayland plugins take it from the environment when activating.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

const QString& LintbrookApp::appId() {
    static const QString id = QStringLiteral(LINTBROOK_APP_ID);
    return id;
}

QIcon LintbrookApp::icon() {
    static const bool initialised = (initAppResources(), true);
    (void)initialised;
    return QIcon(QStringLiteral(":/app/lintbrook.svg"));
}

void LintbrookApp::applyLook() {
    // On Linux the desktop's own style, palette (light or dark) and font apply: the platform theme
    // gives them, and every colour of the window is taken from that palette.
    if (kPlatformProfile == Profile::Linux)
        return;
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
    QApplication::setApplicationVersion(QStringLiteral(LINTBROOK_VERSION));
    // Lets the desktop match the window with its entry, its name and its icon.
    QApplication::setDesktopFileName(appId());
    QApplication::setWindowIcon(icon());
    applyLook();

    SingleInstance instance(appId());
    if (instance.start() == SingleInstance::Role::Secondary)
        return 0;
    MainWindow window;
    QObject::connect(&instance, &SingleInstance::activateRequested, &window,
                     [&window](const QVariantMap& data) {
                         window.bringToFront(data.value(QStringLiteral("activation-token")).toString());
                     });
    window.show();
    // A move to the Trash may be waiting for an administrator's password: quitting ends that
    // prompt (the items stay where they are) instead of waiting for an answer.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { trash::cancelPrompts(); });
    return QApplication::exec();
}

} // namespace lintbrook
