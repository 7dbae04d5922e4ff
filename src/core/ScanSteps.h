#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <type_traits>

namespace lintbrook {

// One step of a scan: the status text and progress shown before it runs, and the work, which is
// handed what the scan gives every step (`Args`: the host, the scan's limits, notes to fill) and
// returns its part of the result (or nothing, for a step that fills what it is handed).
template <class Result, class... Args> struct ScanStep {
    QString statusText;
    double progress = 0;
    std::function<Result(Args...)> run;
};

// The one step loop of every scan: runs `steps` in order, each after posting its status text and
// progress through `link`, and appends what each returns to `found`. Returns false, before the
// next step, once the scan is abandoned (nothing the job posts would be shown).
template <class Link, class Result, class... Args>
[[nodiscard]] bool runSteps(const Link& link, const QList<ScanStep<Result, Args...>>& steps, Result& found,
                            std::type_identity_t<Args>... args) {
    for (const ScanStep<Result, Args...>& step : steps) {
        if (link.abandoned())
            return false;
        link.status(step.statusText, step.progress);
        found.append(step.run(args...));
    }
    return true;
}

// The same for steps that return nothing.
template <class Link, class... Args>
[[nodiscard]] bool runSteps(const Link& link, const QList<ScanStep<void, Args...>>& steps,
                            std::type_identity_t<Args>... args) {
    for (const ScanStep<void, Args...>& step : steps) {
        if (link.abandoned())
            return false;
        link.status(step.statusText, step.progress);
        step.run(args...);
    }
    return true;
}

} // namespace lintbrook
