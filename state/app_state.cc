// The one instance of AppState.
#include "state/app_state.h"

#include <cstring>

AppState app;

void ResetAppState() { std::memset(&app, 0, sizeof app); }
