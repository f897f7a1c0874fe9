#pragma once

#include <filesystem>
#include <string_view>

namespace zelvik {

namespace plataforma {
struct Janela;
}

// The directory of the program's executable, absolute, computed afresh on every call.
// Falls back to the working directory only when the executable cannot be found.
std::filesystem::path pasta_base();

// Makes the process DPI-aware; before any window exists.
void ativar_dpi();

// The program's window, tried again for a while when the system refuses it for a moment (Wine
// refuses windows while its desktop closes after the last program ended); null when it never
// came.
plataforma::Janela* criar_janela_principal(std::string_view titulo);

} // namespace zelvik
