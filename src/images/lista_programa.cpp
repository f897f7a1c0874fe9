// The listing forms bound to the program: its image folder and its labelling flag. Kept apart from
// lista.cpp so that code using only the explicit forms needs neither.

#include "app/constantes.h"
#include "app/programa.h"
#include "images/lista.h"

namespace zelvik {

ListaImagens listar_imagens(const std::filesystem::path& pasta, std::string_view modo_fundo) {
    return listar_imagens(pasta, modo_fundo, TEM_ROTULOS);
}

ListaCompacta listar_compactas(const std::filesystem::path& pasta, std::string_view modo_fundo) {
    return listar_compactas(pasta, modo_fundo, TEM_ROTULOS);
}

ListaImagens listar_imagens(std::string_view modo_fundo) {
    return listar_imagens(pasta_base() / PASTA_IMAGENS, modo_fundo);
}

} // namespace zelvik
