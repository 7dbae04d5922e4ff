// The app as its own main() runs it, on the fake home and system named by the two arguments, so
// that a test can drive the real window over a system tree of its own (system autostart entries,
// a fake crontab tool) through the accessibility bus.
#include "app/LintbrookApp.h"
#include "core/Host.h"

#include <QString>
#include <cstdio>

using namespace lintbrook;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: security_app_helper HOME ROOT\n", stderr);
        return 2;
    }
    Host(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])).useAsDefault();
    return LintbrookApp::run(1, argv);
}
