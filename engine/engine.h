// Public entry of the quodex dump engine.
#pragma once

namespace quodex {

// Runs the engine over an argument vector shaped like a command line and
// returns the run's error count. Not re-entrant: one run at a time.
long engine_main(int argc, const char *const *argv);

// Writes the usage text to standard output.
void print_usage();

}  // namespace quodex
