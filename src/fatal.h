// Fatal faults: a fault the tool cannot recover from (memory exhausted for
// its own allocations, a crash inside the database engine) writes a short
// diagnostic and a stack trace to standard error and ends the process with
// status 2.
#ifndef QUILLOTRAX_SRC_FATAL_H_
#define QUILLOTRAX_SRC_FATAL_H_

namespace quillotrax {

// Routes std::terminate (an allocation that throws, for one) and the crash
// signals SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT to the fatal-fault
// report. Call once, at start.
void InstallFatalFaultHandlers();

// Writes `message` and a stack trace to standard error and ends the process
// with status 2. Safe to call inside a signal handler.
[[noreturn]] void DieOfFatalFault(const char* message);

}  // namespace quillotrax

#endif  // QUILLOTRAX_SRC_FATAL_H_
