// PumpMessages: how the codec loops keep the window alive.
#ifndef PELKOR_PLATFORM_PUMP_MESSAGES_H_
#define PELKOR_PLATFORM_PUMP_MESSAGES_H_

// Removes the next waiting message, if there is one (any window, any
// message), translates and dispatches it. At most one message a call; never
// waits. A WM_QUIT taken here is posted again, so the program still ends once
// the running session returns to the message loop. Cheap: no system call.
void PumpMessages();

#endif  // PELKOR_PLATFORM_PUMP_MESSAGES_H_
