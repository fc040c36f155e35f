// Ending on SIGTERM, SIGHUP and SIGINT (the console's control events on
// Windows) the orderly way: every running load is stopped, so that it
// removes its private working directory, and the event loop quits.
#pragma once

// Installs the handlers; call once, after the application object exists.
void InstallQuitSignals();
