#pragma once

#include <string_view>

#include "versao.h"

namespace zelvik {

inline constexpr std::string_view APP = "Zelvik";
inline constexpr std::string_view VERSAO = ZELVIK_VERSAO;
inline constexpr std::string_view PASTA_IMAGENS = "image";
inline constexpr std::string_view ARQ_CONFIG = "config.ini";
inline constexpr std::string_view ARQ_ICONE = "zelvik.ico";
inline constexpr std::string_view ENDERECO_PROJETO = "https://zelvik.example/";

// Capability flags, settled once before main runs (see main.cpp).
extern bool TEM_ROTULOS;
extern bool TEM_TRAY;

} // namespace zelvik
