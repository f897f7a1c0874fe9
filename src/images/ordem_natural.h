#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik {

// Natural-order key: text, number, text, ..., text (2k + 1 elements for k digit runs).
// Text runs hold the lower-cased code points; numbers hold their decimal digits without
// leading zeros ("" for zero), so runs of any length compare by value.
struct ChaveNatural {
    std::vector<std::u32string> textos; // k + 1 text runs
    std::vector<std::string> numeros;   // k numbers

    std::strong_ordering operator<=>(const ChaveNatural& o) const;
    bool operator==(const ChaveNatural& o) const = default;
};

// `nome`: a UTF-8 file name or path; only the last component counts.
ChaveNatural ordem_natural(std::string_view nome);

} // namespace zelvik
