#include "app/session_state.h"

SessionState g_session;
