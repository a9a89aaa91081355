// The decode session in MIME mode.
#include "decode/mime_session.h"

#include "state/app_state.h"

void DecodeMimeSession() { app.sessionDone = 1; }
