#pragma once

// The program's version: log header, service requests, update check, options dialog.
inline constexpr char ApplicationVersion[] = "1.21.0";
