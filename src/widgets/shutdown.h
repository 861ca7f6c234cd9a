#pragma once
// The program's end as a request. Asking for it sets a flag and returns at once; the event loop
// ends at its next turn. Until then every modal dialog or message box that is opened closes at
// once as cancelled, so a start-up sequence that goes on after the request waits for nobody.
//
// QCoreApplication::exit() before exec() is lost (exec() clears the request), so the end is
// scheduled only once the main loop runs: RunEventLoop() stands in for QApplication::exec().
namespace Shutdown {

// Sets the pending request; ends the main event loop at its next turn (or at its first turn when
// it has not started yet). Calling it again changes nothing.
void Request();

// Whether the end has been requested.
bool Pending();

// The program's main event loop; returns its exit code.
int RunEventLoop();

// Forgets a request, for tests that start several programs in one process.
void ResetForTests();

}  // namespace Shutdown
