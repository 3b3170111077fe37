#pragma once

#include "quillory_version.h"

// The program's version: log header, service requests, update check, options dialog.
inline constexpr char ApplicationVersion[] = QUILLORY_VERSION_TEXT;
