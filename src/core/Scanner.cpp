#include "core/Scanner.h"

namespace lintbrook {

Scanner::Scanner(QObject* parent)
    : QObject(parent)
{
}

Scanner::~Scanner()
{
    m_alive->store(false, std::memory_order_release);
}

void Scanner::setScanning(bool scanning)
{
    m_isScanning = scanning;
    Q_EMIT stateChanged();
}

void Scanner::setProgress(double progress)
{
    m_progress = progress;
    Q_EMIT stateChanged();
}

void Scanner::setStatusText(const QString& text)
{
    m_statusText = text;
    Q_EMIT stateChanged();
}

void Scanner::setStatus(const QString& text, double progress)
{
    m_statusText = text;
    m_progress = progress;
    Q_EMIT stateChanged();
}

} // namespace lintbrook
