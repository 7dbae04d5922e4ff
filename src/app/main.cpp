/*
 * Process entry: exits with run's result, 0 when a running instance answers instead.
 */
#include "app/LintbrookApp.h"

int main(int argc, char** argv) {
    return lintbrook::LintbrookApp::run(argc, argv);
}
