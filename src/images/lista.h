#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "images/imagem.h"

struct ListaImagens {
    std::vector<Imagem> originais;
    std::vector<std::string> nomes;
};

// Thrown when the image folder exists but cannot be listed.
struct ErroListagem : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Display name: the file name without its last four characters (".png" in any case); names made
// only of dots before the ending are shown whole.
std::string nome_exibicao(const std::filesystem::path& arquivo);

// The picture list of `pasta` (never empty: the built-in pictures when nothing is usable).
// Throws ErroListagem when the folder exists but cannot be listed.
ListaImagens listar_imagens(const std::filesystem::path& pasta, std::string_view modo_fundo);
// The same for the program's own image folder.
ListaImagens listar_imagens(std::string_view modo_fundo);
// The two built-in pictures, decoded afresh.
ListaImagens imagens_embutidas();
