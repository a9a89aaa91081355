// The message queue's inside, shared by the portable platform's files.
#ifndef PELKOR_PLATFORM_MESSAGE_QUEUE_H_
#define PELKOR_PLATFORM_MESSAGE_QUEUE_H_

#include "platform/windows_api.h"

// Takes the next message without waiting: a posted one, else a WM_PAINT for
// an invalid window, else a pending WM_QUIT (which is then no longer
// pending). Returns false when there is none.
bool TakeNextMessage(MSG* msg);
// Drops every posted message for hwnd (it is being destroyed).
void DropMessagesFor(HWND hwnd);
// Counts windows that became invalid or valid, so that finding a paint to
// make costs nothing while no window is invalid.
void NoteInvalid(HWND hwnd);
void NoteValid(HWND hwnd);
// Empties the queue and clears the quit flag.
void ResetMessageQueue();

#endif  // PELKOR_PLATFORM_MESSAGE_QUEUE_H_
