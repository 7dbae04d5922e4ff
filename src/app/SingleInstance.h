#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

namespace lintbrook {

// Keeps one Lintbrook per desktop session: a second window would run a second scanner over the
// same safe list. The first instance owns the application id on the session bus and answers
// Activate of the desktop's usual org.freedesktop.Application interface; a later start asks it to come to the
// front and then exits.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    enum class Role {
        Primary,   // this process owns the id; activateRequested() fires when another start asks
        Secondary, // a running instance was asked to show itself; this process should exit
        Alone,     // no usable session bus (or the owner did not answer): start normally
    };

    // `appId` is the reverse-DNS application id, used as the bus name; its object path is the id
    // with dots turned into slashes.
    explicit SingleInstance(QString appId, QDBusConnection bus = QDBusConnection::sessionBus(),
                            QObject* parent = nullptr);

    // Claims the id or hands over to the instance that holds it. Never fails: every bus problem
    // yields Role::Alone. `callTimeoutMs` bounds the wait for a running instance's answer.
    [[nodiscard]] Role start(int callTimeoutMs = 10000);

    [[nodiscard]] static QString objectPath(const QString& appId);

public Q_SLOTS:
    // org.freedesktop.Application, called over the bus by a later start (or the desktop).
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

Q_SIGNALS:
    // `platformData` carries the caller's Wayland "activation-token" when it had one.
    void activateRequested(const QVariantMap& platformData);

private:
    QString m_appId;
    QDBusConnection m_bus;
};

} // namespace lintbrook
