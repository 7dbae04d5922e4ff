#pragma once

#include "security/ThreatLevel.h"

#include <QString>
#include <QUuid>

namespace lintbrook {

// One thing the security audit found. `path` is what the safe list and the Trash key on; most
// checks put an absolute path there, some a pseudo-path that names no file ("crontab", a bundle
// identifier, "/proc/<pid>").
//
// Several fields are texts in a row, so findings are built with designated initialisers
// (SecurityFinding{.name = ..., .path = ..., ...}): a name swapped with a path does not compile.
struct SecurityFinding {
    QUuid id = QUuid::createUuid();
    QString name;     // short title: a file name, a label, a process name
    QString path;     // the object the finding is about
    QString category; // the check's group ("Known Malware")
    QString detail;   // one line of explanation
    ThreatLevel threat = ThreatLevel::clean;
    bool selected = false;
};

} // namespace lintbrook
