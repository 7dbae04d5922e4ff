// Marks argv[2] safe in the list stored in argv[1], and dies (exit status 3) after the new file
// is written but before it replaces the old one.
#include "core/AtomicFile.h"
#include "core/SafeList.h"

#include <QCoreApplication>
#include <unistd.h>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    lintbrook::testing::beforeAtomicRename = [] { ::_exit(3); };
    lintbrook::SafeList list(QString::fromLocal8Bit(argv[1]));
    list.markSafe(QString::fromLocal8Bit(argv[2]));
    return 0;
}
