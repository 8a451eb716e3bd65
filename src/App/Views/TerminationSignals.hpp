#pragma once

namespace fleet {

// SIGTERM, SIGINT and SIGHUP (a desktop session ending, Ctrl+C, a closed terminal) end the
// app as its window's close does: the event loop quits, so what is kept at the end (the
// window's geometry) is kept, whatever dialog is open. Call once, from the main thread, after the application exists.
void quitOnTerminationSignals();

} // namespace fleet
