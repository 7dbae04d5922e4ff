/*
 * Starts one private dbus-daemon, then checks which role SingleInstance::start() returns when the
 * id is free, held by a live instance, held by a connection that does not answer, or when there is
 * no bus. Connections to the daemon come from connect(), so each counts as a separate client
 * although all live in this process. The cases share the daemon and the id, so a case has to close
 * its connections before the next one can find the id free.
 */
#include "app/SingleInstance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

using namespace lintbrook;

namespace {
const QString kId = QStringLiteral("org.lintbrook.Test");
}

// Each case runs on a private session bus of its own, so nothing on the machine's bus (a
// Lintbrook the developer has open) takes part.
class SingleInstanceTest : public QObject {
    Q_OBJECT

private:
    QProcess m_daemon;
    QString m_address;
    // Numbers the connection names c1, c2 and so on. Qt hands back the existing connection for a
    // name in use, so a repeated name would make two clients one.
    int m_connections = 0;

    QDBusConnection connect() {
        return QDBusConnection::connectToBus(m_address, QStringLiteral("c%1").arg(++m_connections));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("no dbus-daemon on this machine");
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                QStringLiteral("--print-address=1")});
        QVERIFY(m_daemon.waitForStarted());
        // Output may arrive in pieces, so this waits for a whole line, up to 30 seconds for each
        // piece.
        while (!m_daemon.canReadLine())
            QVERIFY(m_daemon.waitForReadyRead(30000));
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QVERIFY(!m_address.isEmpty());
    }

    void cleanupTestCase() {
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void laterStartHandsOverToTheRunningOne() {
        QDBusConnection busB = connect();
        QString nameA;
        {
            QDBusConnection busA = connect();
            // Kept because the connection is closed by name after busA is out of scope; losing the
            // handle does not close it.
            nameA = busA.name();
            SingleInstance first(kId, busA);
            QSignalSpy raised(&first, &SingleInstance::activateRequested);
            QCOMPARE(first.start(), SingleInstance::Role::Primary);

            // The desktop's start-up token travels to the running instance, which needs it to
            // take the focus on Wayland.
            qputenv("XDG_ACTIVATION_TOKEN", "token-42");
            SingleInstance second(kId, busB);
            // The role is stored so that the variable is unset before QCOMPARE, which leaves the
            // function when it fails.
            const SingleInstance::Role role = second.start();
            qunsetenv("XDG_ACTIVATION_TOKEN");
            QCOMPARE(role, SingleInstance::Role::Secondary);
            QCOMPARE(raised.count(), 1);
            QCOMPARE(raised.first().first().toMap().value(QStringLiteral("activation-token")).toString(),
                     QStringLiteral("token-42"));
            QCOMPARE(busB.interface()->serviceOwner(kId).value(), busA.baseService());
        }

        // When the first one ends, the next start owns the id again.
        QDBusConnection::disconnectFromBus(nameA);
        // The daemon notices the disconnection in its own time, hence the polling.
        QTRY_VERIFY(!busB.interface()->isServiceRegistered(kId).value());
        SingleInstance third(kId, busB);
        QCOMPARE(third.start(), SingleInstance::Role::Primary);
        QDBusConnection::disconnectFromBus(busB.name());
    }

    // Something holds the id but does not answer as Lintbrook would: the user still gets a window.
    void ownerThatDoesNotAnswerLeavesThisStartAlone() {
        QDBusConnection squatter = connect(), bus = connect();
        // Owns the name but registers no object, so there is nothing here to take a call.
        QVERIFY(squatter.registerService(kId));
        QCOMPARE(bus.interface()->serviceOwner(kId).value(), squatter.baseService());
        SingleInstance instance(kId, bus);
        QSignalSpy raised(&instance, &SingleInstance::activateRequested);
        QCOMPARE(instance.start(), SingleInstance::Role::Alone);
        QCOMPARE(raised.count(), 0);
        QDBusConnection::disconnectFromBus(squatter.name());
        QDBusConnection::disconnectFromBus(bus.name());
    }

    void noSessionBusStartsAlone() {
        QDBusConnection none = QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"),
                                                             QStringLiteral("none"));
        QVERIFY(!none.isConnected());
        SingleInstance instance(kId, none);
        QCOMPARE(instance.start(), SingleInstance::Role::Alone);
        QDBusConnection::disconnectFromBus(none.name());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "tst_singleinstance.moc"
