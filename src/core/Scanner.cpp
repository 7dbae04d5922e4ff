#include "core/Scanner.h"

#include "core/SafeList.h"

#include <QCoreApplication>
#include <QEvent>
#include <QRunnable>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <mutex>

namespace lintbrook {

namespace detail {

namespace {

// Lives on the main thread; drains the task queue whenever a wake-up event arrives.
class MainThreadDispatcher : public QObject {
public:
    static MainThreadDispatcher& instance() {
        static MainThreadDispatcher* dispatcher = [] {
            auto* created = new MainThreadDispatcher; // lives to process end
            if (QCoreApplication* app = QCoreApplication::instance())
                created->moveToThread(app->thread());
            return created;
        }();
        return *dispatcher;
    }

    void post(std::function<void()> task) {
        bool wake = false;
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
            wake = !m_wakePending;
            m_wakePending = true;
        }
        if (wake)
            QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }

protected:
    bool event(QEvent* event) override {
        if (event->type() != kWakeEvent)
            return QObject::event(event);
        // One task at a time, taken from the front: should a task ever spin the event loop, a
        // nested drain goes on with the next task, so the order of posts is always kept.
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(m_mutex);
                if (m_tasks.empty()) {
                    m_wakePending = false;
                    return true;
                }
                task = std::move(m_tasks.front());
                m_tasks.pop_front();
            }
            task();
        }
    }

private:
    static constexpr QEvent::Type kWakeEvent = static_cast<QEvent::Type>(QEvent::User + 417);
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
    bool m_wakePending = false;
};

// A pool job whose hand-over from the starting thread is visible to ThreadSanitizer (Qt's own
// pool synchronises with futexes it cannot see).
class BackgroundJob final : public QRunnable {
public:
    explicit BackgroundJob(std::function<void()> job)
        : m_job(std::move(job)) {
        setAutoDelete(true);
        m_ready.store(true, std::memory_order_release);
    }

    void run() override {
        if (m_ready.load(std::memory_order_acquire))
            m_job();
    }

private:
    std::function<void()> m_job;
    std::atomic<bool> m_ready{false};
};

} // namespace

void postToMainThread(std::function<void()> task) {
    MainThreadDispatcher::instance().post(std::move(task));
}

void runInBackground(std::function<void()> job) {
    QThreadPool::globalInstance()->start(new BackgroundJob(std::move(job)));
}

} // namespace detail

Scanner::Scanner(Host host, std::shared_ptr<SafeList> safeList, QObject* parent)
    : QObject(parent)
    , m_host(std::move(host))
    , m_safeList(std::move(safeList)) {
    // Scanners are made on the main thread: create the dispatcher there before any job runs.
    (void)detail::MainThreadDispatcher::instance();
}

Scanner::~Scanner() {
    m_stop.request_stop();
}

bool Scanner::beginScan(const QString& firstStatus) {
    if (m_isScanning)
        return false;
    m_isScanning = true;
    m_progress = 0;
    m_statusText = firstStatus;
    Q_EMIT stateChanged();
    return true;
}

void Scanner::finishScan(const QString& summary, double progress) {
    m_isScanning = false;
    m_progress = progress;
    m_statusText = summary;
    Q_EMIT stateChanged();
}

std::shared_ptr<SafeList> Scanner::safeList() const {
    return m_safeList ? m_safeList : SafeList::shared();
}

bool Scanner::markPathsSafe(const QStringList& paths, QString* error) const {
    const std::shared_ptr<SafeList> list = safeList();
    if (m_safeListTab.isEmpty() ? list->markSafe(paths) : list->markSafe(paths, m_safeListTab))
        return true;
    if (error)
        *error = list->saveError();
    return false;
}

void Scanner::setProgress(double progress) {
    m_progress = progress;
    Q_EMIT stateChanged();
}

void Scanner::setStatusText(const QString& text) {
    m_statusText = text;
    Q_EMIT stateChanged();
}

void Scanner::setStatus(const QString& text, double progress) {
    m_statusText = text;
    m_progress = progress;
    Q_EMIT stateChanged();
}

} // namespace lintbrook
