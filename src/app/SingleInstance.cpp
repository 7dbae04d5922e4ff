#include "app/SingleInstance.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

namespace lintbrook {

SingleInstance::SingleInstance(QString appId, QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_appId(std::move(appId))
    , m_bus(std::move(bus)) {}

QString SingleInstance::objectPath(const QString& appId) {
    return QLatin1Char('/') + QString(appId).replace(QLatin1Char('.'), QLatin1Char('/'));
}

SingleInstance::Role SingleInstance::start(int callTimeoutMs) {
    if (!m_bus.isConnected() || !m_bus.interface())
        return Role::Alone;

    // Publish the object before the name: a second start that sees the name can call at once.
    const QString path = objectPath(m_appId);
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportScriptableSlots))
        return Role::Alone;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim =
        m_bus.interface()->registerService(m_appId, QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (claim.isValid() && claim.value() == QDBusConnectionInterface::ServiceRegistered)
        return Role::Primary;
    m_bus.unregisterObject(path);
    if (!claim.isValid())
        return Role::Alone;

    // Wayland gives the focus only to a window that shows the token the desktop handed to this
    // start; pass it on to the window that will take the focus.
    QVariantMap platformData;
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    if (!token.isEmpty())
        platformData.insert(QStringLiteral("activation-token"), token);
    QDBusMessage call = QDBusMessage::createMethodCall(
        m_appId, path, QStringLiteral("org.freedesktop.Application"), QStringLiteral("Activate"));
    call << platformData;
    // Keep the event loop turning while waiting, so an owner in this very process (tests) can answer.
    const QDBusMessage reply = m_bus.call(call, QDBus::BlockWithGui, callTimeoutMs);
    // An owner that does not answer is stuck or is not Lintbrook: the user still gets a window.
    return reply.type() == QDBusMessage::ReplyMessage ? Role::Secondary : Role::Alone;
}

void SingleInstance::Activate(const QVariantMap& platformData) {
    Q_EMIT activateRequested(platformData);
}

} // namespace lintbrook
