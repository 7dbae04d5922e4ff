#pragma once

class QSocketNotifier;

namespace lintbrook::scantool {

// Ctrl-C (SIGINT) or SIGTERM ends a scan cleanly: the wait for the scanner returns, the runner
// drops its scanner (which stops the scan and kills every tool it started, with its process
// group), and main waits for the scan's threads before the program ends by that signal. A
// second signal ends the program at once.
//
// The handler only records the signal and writes one byte to a pipe; the event loop notices the
// pipe and does the rest, since almost nothing is safe inside a signal handler.
void catchInterrupts();

// The signal that arrived (SIGINT or SIGTERM), or 0 while none has.
[[nodiscard]] int interruptSignal();

// Fires (activated) in the event loop once the signal has arrived; nullptr before
// catchInterrupts or when the pipe could not be made.
[[nodiscard]] const QSocketNotifier* interruptNotifier();

} // namespace lintbrook::scantool
