// Stop signals: what SIGINT, SIGTERM and SIGHUP do to the program. A signal
// that was ignored when the program started (nohup, a background job) stays
// ignored.
#ifndef PELKOR_PLATFORM_STOP_SIGNALS_H_
#define PELKOR_PLATFORM_STOP_SIGNALS_H_

#include <csignal>

// Batch mode: a stop signal removes the hidden file of the output being
// written (an unnamed one goes by itself), writes one line, "pelkor: stopped
// by SIGINT" (SIGTERM, SIGHUP), on standard error, and ends the program by
// that same signal, so that a shell reports 130, 143 or 129 and a script
// that ran it stops too. Files finished before stay.
void InstallBatchStopSignals();

// 1 while batch mode's progress line stands on standard error, unended:
// batch mode's handler clears it before it writes its own line.
extern volatile sig_atomic_t progressLineShown;

// The window program: a stop signal is noted and wakes the event loop
// (through StopSignalWakeDescriptor); the message queue then posts WM_CLOSE
// to every top-level window, as the close button does, and from then on no
// dialog or message box opens: each is answered at once as cancelled. A
// second stop signal ends the program at once, as in batch mode. Returns 1,
// or 0 when the wake-up pipe cannot be made (the signals then keep what they
// do by default).
int InstallWindowStopSignals();

// The stop signal the window program got, or 0; set by its handler only.
extern volatile sig_atomic_t stopSignalNumber;

// The stop signal the window program got, or 0. Inline: the message queue
// asks at every pump of a session.
inline int StopSignalArrived() { return stopSignalNumber; }

// The read end of the pipe a stop signal writes a byte to, for a backend to
// wake its event loop; -1 when there is none.
int StopSignalWakeDescriptor();
// Reads what waits in that pipe.
void DrainStopSignalWake();

// Gives the three signals back what they did before, closes the pipe and
// forgets a signal noted (the tests' fresh start).
void ResetStopSignals();

#endif  // PELKOR_PLATFORM_STOP_SIGNALS_H_
