#pragma once
// The sign-in texts' rules: which characters an ID keeps, which e-mail addresses pass.
#include <string>

// The text without any character of the refused set (the space and every printable
// ASCII punctuation character except "+", "-", ".", "@" and "_"), walked in the ANSI
// code page.
std::string CleanId(const std::string& text);

// The e-mail check of the sign-in (see the cases in its tests).
bool IsValidEmail(const std::string& text);
