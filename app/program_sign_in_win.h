#pragma once
// The program's sign-in: settings from the registry, answers from the web service.
// Main thread only.

// Loads the stored e-mail address and ID and signs in.
void SignIn();
// Stores the e-mail address and ID just entered and signs in.
void SaveAndSignIn();
