#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "images/compacta.h"
#include "images/imagem.h"

namespace zelvik {

struct ListaImagens {
    std::vector<Imagem> originais;
    std::vector<std::string> nomes;
};

// The picture list as the mascot keeps it: every picture compact.
struct ListaCompacta {
    std::vector<ImagemCompacta> originais;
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
// The same with the labelling flag given and at most `trabalhadores` threads (0: one per core).
// The two-argument form passes TEM_ROTULOS.
ListaImagens listar_imagens(const std::filesystem::path& pasta, std::string_view modo_fundo,
                            bool tem_rotulos, int trabalhadores = 0);
// One folder entry prepared as the list does it: decoded, background removed, cropped to its
// visible pixels. nullopt when it is no regular file, cannot be decoded, or has no pixel that a
// sprite would draw (alpha 128 or more); never throws.
std::optional<Imagem> preparar_imagem(const std::filesystem::path& arquivo,
                                      std::string_view modo_fundo, bool tem_rotulos);
// The same for the program's own image folder.
ListaImagens listar_imagens(std::string_view modo_fundo);
// The two built-in pictures, decoded afresh.
ListaImagens imagens_embutidas();

// listar_imagens with each picture compacted on its worker as soon as it is prepared: loading
// holds little more than the list it ends with.
ListaCompacta listar_compactas(const std::filesystem::path& pasta, std::string_view modo_fundo,
                               bool tem_rotulos, int trabalhadores = 0);
// The same for a folder with the program's labelling flag (TEM_ROTULOS).
ListaCompacta listar_compactas(const std::filesystem::path& pasta, std::string_view modo_fundo);
ListaCompacta compactas_embutidas();

} // namespace zelvik
