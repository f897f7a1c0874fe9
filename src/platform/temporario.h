#pragma once

// The temporary file an atomic write goes through, "." + target name + "." + 16 hex digits +
// ".tmp" beside the target. One definition for the writers that make these names and the
// start-up clean-up that removes leftovers, so that nothing else is ever taken for one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvik::plataforma {

inline constexpr std::size_t DIGITOS_TEMPORARIO = 16;

inline std::string nome_temporario(std::string_view alvo, std::uint64_t aleatorio) {
    constexpr char HEX[] = "0123456789abcdef";
    std::string r;
    r.reserve(alvo.size() + DIGITOS_TEMPORARIO + 6);
    r += '.';
    r += alvo;
    r += '.';
    for (int k = static_cast<int>(DIGITOS_TEMPORARIO) - 1; k >= 0; --k)
        r += HEX[(aleatorio >> (4 * k)) & 0xF];
    r += ".tmp";
    return r;
}

inline bool e_nome_temporario(std::string_view nome, std::string_view alvo) {
    if (nome.size() != alvo.size() + DIGITOS_TEMPORARIO + 6) return false;
    if (nome[0] != '.' || nome.substr(1, alvo.size()) != alvo) return false;
    nome.remove_prefix(1 + alvo.size());
    if (nome[0] != '.' || nome.substr(1 + DIGITOS_TEMPORARIO) != ".tmp") return false;
    for (const char c : nome.substr(1, DIGITOS_TEMPORARIO))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// A well-mixed 64-bit value from a seed (splitmix64), for the hex part.
inline std::uint64_t misturar(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

} // namespace zelvik::plataforma
