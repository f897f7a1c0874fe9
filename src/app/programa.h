#pragma once

#include <filesystem>

namespace zelvik {

// The directory of the program's executable, absolute, computed afresh on every call.
// Falls back to the working directory only when the executable cannot be found.
std::filesystem::path pasta_base();

// Makes the process DPI-aware; before any window exists.
void ativar_dpi();

} // namespace zelvik
