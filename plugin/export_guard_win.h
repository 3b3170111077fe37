#pragma once

namespace corvanta {

// The installer cannot handle a C++ exception: whatever goes wrong ends the call quietly.
template <class Body>
void RunGuarded(Body&& body) noexcept {
  try {
    body();
  } catch (...) {
  }
}

}  // namespace corvanta
