#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvik {

// The closed sets of values a setting may take. Each has its texts, in menu order, as stored in
// config.ini; the enum's value is the index of its text.
enum class ModoMovimento : std::uint8_t { horizontal, vertical, aleatorio, parado };
enum class Ordem : std::uint8_t { sequencial, aleatoria };
enum class ModoMonitor : std::uint8_t { todos, preso };
enum class Camada : std::uint8_t { frente, atras };
enum class ModoFundo : std::uint8_t { automatico, sim, nao };

inline constexpr std::array<std::string_view, 4> TEXTOS_MOVIMENTO{"horizontal", "vertical",
                                                                  "aleatorio", "parado"};
inline constexpr std::array<std::string_view, 2> TEXTOS_ORDEM{"sequencial", "aleatoria"};
inline constexpr std::array<std::string_view, 2> TEXTOS_MONITOR{"todos", "preso"};
inline constexpr std::array<std::string_view, 2> TEXTOS_CAMADA{"frente", "atras"};
inline constexpr std::array<std::string_view, 3> TEXTOS_FUNDO{"auto", "sim", "nao"};

constexpr const auto& textos_de(ModoMovimento) {
    return TEXTOS_MOVIMENTO;
}
constexpr const auto& textos_de(Ordem) {
    return TEXTOS_ORDEM;
}
constexpr const auto& textos_de(ModoMonitor) {
    return TEXTOS_MONITOR;
}
constexpr const auto& textos_de(Camada) {
    return TEXTOS_CAMADA;
}
constexpr const auto& textos_de(ModoFundo) {
    return TEXTOS_FUNDO;
}

// The text stored for a value.
template <class E> constexpr std::string_view texto_de(E v) {
    return textos_de(E{})[static_cast<std::size_t>(v)];
}

// The value whose text is exactly `t`; nullopt for any other text.
template <class E> constexpr std::optional<E> valor_de(std::string_view t) {
    const auto& ts = textos_de(E{});
    for (std::size_t k = 0; k < ts.size(); ++k)
        if (ts[k] == t) return static_cast<E>(k);
    return std::nullopt;
}

} // namespace zelvik
