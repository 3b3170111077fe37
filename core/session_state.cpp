#include "core/session_state.h"

SessionState g_session;
