#pragma once
// The development-version warning value ("Misc - DevVerWarning") that earlier installations
// switched on in the user's settings. A released Sorvane needs no warning, and the removal takes
// away what an installation wrote.

// Removes the value from the user's key store when it is there; run as the user.
void RemoveDevVersionWarning();
