#pragma once

// Chart colours as settings.ini stores them (section Sensor_colors): a colour
// name such as "clRed", or "$00BBGGRR", the colour value in hexadecimal with
// blue in the high byte. Files written by earlier versions of the program use
// the same texts, so both forms are read and written.

#include <QString>

#include <cstdint>
#include <optional>

namespace ha::statistics {

// A colour as 0xRRGGBB (the order Qt and the screen use).
using Rgb = std::uint32_t;

inline constexpr Rgb rgb(int r, int g, int b)
{
    return (Rgb(r & 0xff) << 16) | (Rgb(g & 0xff) << 8) | Rgb(b & 0xff);
}
inline constexpr int red(Rgb c) { return int((c >> 16) & 0xff); }
inline constexpr int green(Rgb c) { return int((c >> 8) & 0xff); }
inline constexpr int blue(Rgb c) { return int(c & 0xff); }

// The colour of a text: a name ("clRed", any letter case; the system colours
// such as "clBtnFace" read as their usual look), "$00BBGGRR", "0x00BBGGRR" or
// a decimal number of the same value. Empty when the text is none of these.
std::optional<Rgb> StringToColor(const QString& text);

// The text a colour is stored as: its name when it has one ("clRed"), else
// "$00BBGGRR" with upper-case digits.
QString ColorToString(Rgb color);

// The colour the title of a colour swatch is written in: each channel 0 where
// the fill's channel is 128 or more, else 255.
Rgb contrastColor(Rgb fill);

} // namespace ha::statistics
