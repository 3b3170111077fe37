#pragma once
// Unguessable identifiers. Item requests carry only the item id, so knowing an item id
// is what grants access to the item: ids must not be derivable from anything else.
#include <string>

namespace refsvc {

// 32 lower-case hexadecimal digits from 128 bits of the kernel's random source.
// Throws std::runtime_error when the random source fails.
std::string NewRandomToken();

}  // namespace refsvc
