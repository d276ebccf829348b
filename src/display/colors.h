// The drawing colours and styles, by the names the pictures are described
// with.
#pragma once

#include <cstdint>

namespace psse {

struct color {
  std::uint8_t red;
  std::uint8_t green;
  std::uint8_t blue;
  friend bool operator==(const color&, const color&) = default;
};

inline constexpr color clBlack{0, 0, 0};
inline constexpr color clWhite{255, 255, 255};
inline constexpr color clGray{128, 128, 128};
inline constexpr color clRed{255, 0, 0};
inline constexpr color clGreen{0, 128, 0};
inline constexpr color clBlue{0, 0, 255};
inline constexpr color clPurple{128, 0, 128};

enum class pen_style { psSolid };
enum class brush_style { bsSolid };

inline constexpr pen_style psSolid = pen_style::psSolid;
inline constexpr brush_style bsSolid = brush_style::bsSolid;

}  // namespace psse
