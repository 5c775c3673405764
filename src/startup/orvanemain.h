#pragma once

// The program's main routine, apart from main() itself so that tests can run it in-process
// (with AppCore::setEventLoopHook to drive the windows it opens).
//
// With exactly the two arguments "--minidump" and a dump path it only shows the crash
// report dialog for that dump; every other command line starts the program.
int orvaneMain(int argc, char *argv[]);
// The same with the broker type chosen by the caller (4 crypto, 0 broker) instead of the one
// the build was configured with; the broker program next to the main one passes 0.
int orvaneMain(int argc, char *argv[], int brokerType);
