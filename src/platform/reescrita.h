#pragma once

// What an in-place rewrite puts over an existing file. Writing the new text and then cutting
// the file to its length leaves, for a moment, the old file's tail behind the new text; killed
// then, the next start would read that tail as settings. So the new text is first padded to the
// old length with comment lines, and only then cut: at any moment the file reads as the new text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelvik::plataforma {

inline constexpr std::size_t LINHA_ACOLCHOAMENTO = 80; // ";", blanks, CR LF

// `dados`, then comment lines (";" and blanks) up to `antigo` bytes when the old file was
// longer; `dados` alone otherwise.
inline std::string acolchoar(std::string_view dados, std::uintmax_t antigo) {
    std::string r(dados);
    if (antigo <= r.size()) return r;
    const std::size_t alvo = static_cast<std::size_t>(antigo);
    r.reserve(alvo);
    // The padding starts on a line of its own.
    if (!r.empty() && r.back() != '\n' && r.back() != '\r') r += '\n';
    while (r.size() < alvo) {
        const std::size_t falta = alvo - r.size();
        if (falta >= LINHA_ACOLCHOAMENTO) {
            r += ';';
            r.append(LINHA_ACOLCHOAMENTO - 3, ' ');
            r += "\r\n";
        } else {
            r += ';';
            r.append(falta - 1, ' ');
        }
    }
    return r;
}

} // namespace zelvik::plataforma
