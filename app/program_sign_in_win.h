#pragma once
// The program's sign-in: settings from the registry, answers from the web service.
// Main thread only.
#include "app/sign_in.h"

// Loads the stored e-mail address and ID and signs in.
void SignIn();
// Stores the e-mail address and ID just entered and signs in.
void SaveAndSignIn();
// What the last sign-in left undone, and the lists it left, fetched now.
SignInLeft WhatSignInLeft();
void FetchListsLeft();
