#pragma once
// The size rule shared by every text setting of the program: a registry text of this
// many bytes or more, up to its first zero byte and without it, is not taken (149 fit).
#include <cstddef>

inline constexpr std::size_t kRegistryTextLimit = 150;
