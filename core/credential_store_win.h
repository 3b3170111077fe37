#pragma once
// The ID is a credential: it is kept in the registry only encrypted for the current
// user (DPAPI), as the binary value "IDProtected" beside the e-mail address.
#include <string>

// The stored ID: the protected value, else a plain "ID" left by an older version, else
// empty text.
std::string LoadStoredId(const std::string& subkey);

// Stores the ID protected and removes any plain "ID". When it cannot be protected,
// nothing is stored: the ID then lives only until the program ends.
void SaveStoredId(const std::string& subkey, const std::string& id);
