#pragma once
// The size rule shared by every text setting of the program: a registry text of this
// many bytes or more (its terminating zero included, so 149 characters fit) is not taken.
#include <cstddef>

inline constexpr std::size_t kRegistryTextLimit = 150;
