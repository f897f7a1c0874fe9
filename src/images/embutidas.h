#pragma once

#include <cstdint>
#include <span>

namespace zelvik {

// PNG files embedded at build time from assets/.
extern const std::span<const std::uint8_t> BRASAO_1;   // 368 x 420 RGBA, "Zelvik 1"
extern const std::span<const std::uint8_t> BRASAO_2;   // 368 x 420 RGBA, "Zelvik 2"
extern const std::span<const std::uint8_t> ICONE_TRAY; // 64 x 64 RGBA

} // namespace zelvik
