/*
 * Converts chart colours between the Rgb form (0xRRGGBB) and the texts settings keep. Names are
 * looked up in two tables, while numbers go through a stored form with red in the low byte, which
 * also carries the system-colour flag and the two special values. StringToColor tries named
 * colours, then system colour names, then clNone and clDefault, and only then parses a number,
 * which fromValue turns into a colour or nothing. ColorToString goes the other way using only the
 * first kWrittenNames names, and contrastColor stands apart from the rest.
 */
#include "statistics/color_text.h"

#include <array>

namespace ha::statistics {

namespace {

// Stored values are 0x00BBGGRR; system colours 0xFF0000nn (nn the system
// colour's index); "no colour" and "default" are the two special values.
using Stored = std::uint32_t;
// A stored value counts as a system colour when its whole top byte is set; only its low byte then
// picks the entry.
constexpr Stored kSystemFlag = 0xFF000000u;
constexpr Stored kNone = 0x1FFFFFFFu;
constexpr Stored kDefault = 0x20000000u;

struct Named {
    const char* name;
    Stored value;
};

// The named colours, in the order their names are preferred when written.
constexpr std::array kColors{
    Named{"clBlack", 0x000000},    Named{"clMaroon", 0x000080}, Named{"clGreen", 0x008000},
    Named{"clOlive", 0x008080},    Named{"clNavy", 0x800000},   Named{"clPurple", 0x800080},
    Named{"clTeal", 0x808000},     Named{"clGray", 0x808080},   Named{"clSilver", 0xC0C0C0},
    Named{"clRed", 0x0000FF},      Named{"clLime", 0x00FF00},   Named{"clYellow", 0x00FFFF},
    Named{"clBlue", 0xFF0000},     Named{"clFuchsia", 0xFF00FF}, Named{"clAqua", 0xFFFF00},
    Named{"clWhite", 0xFFFFFF},    Named{"clMoneyGreen", 0xC0DCC0}, Named{"clSkyBlue", 0xF0CAA6},
    Named{"clCream", 0xF0FBFF},    Named{"clMedGray", 0xA4A0A0},
    // Read only: other names of the same colours.
    Named{"clLtGray", 0xC0C0C0},   Named{"clDkGray", 0x808080},
};
// Writing searches only this many leading entries, so the aliases after them are read by
// StringToColor but never produced by ColorToString. It has to equal the number of entries before
// the aliases.
constexpr std::size_t kWrittenNames = 20;

// The system colours by index, with the look they usually have.
struct SystemColor {
    const char* name;
    int index;
    Rgb look;
};
// Entries are matched by their index field, not their position, so an index that is absent (there
// is no 25) reads as no colour.
constexpr std::array kSystemColors{
    SystemColor{"clScrollBar", 0, 0xC8C8C8},        SystemColor{"clBackground", 1, 0x000000},
    SystemColor{"clActiveCaption", 2, 0x99B4D1},    SystemColor{"clInactiveCaption", 3, 0xBFCDDB},
    SystemColor{"clMenu", 4, 0xF0F0F0},             SystemColor{"clWindow", 5, 0xFFFFFF},
    SystemColor{"clWindowFrame", 6, 0x646464},      SystemColor{"clMenuText", 7, 0x000000},
    SystemColor{"clWindowText", 8, 0x000000},       SystemColor{"clCaptionText", 9, 0x000000},
    SystemColor{"clActiveBorder", 10, 0xB4B4B4},    SystemColor{"clInactiveBorder", 11, 0xF4F7FC},
    SystemColor{"clAppWorkSpace", 12, 0xABABAB},    SystemColor{"clHighlight", 13, 0x0078D7},
    SystemColor{"clHighlightText", 14, 0xFFFFFF},   SystemColor{"clBtnFace", 15, 0xF0F0F0},
    SystemColor{"clBtnShadow", 16, 0xA0A0A0},       SystemColor{"clGrayText", 17, 0x6D6D6D},
    SystemColor{"clBtnText", 18, 0x000000},         SystemColor{"clInactiveCaptionText", 19, 0x000000},
    SystemColor{"clBtnHighlight", 20, 0xFFFFFF},    SystemColor{"cl3DDkShadow", 21, 0x696969},
    SystemColor{"cl3DLight", 22, 0xE3E3E3},         SystemColor{"clInfoText", 23, 0x000000},
    SystemColor{"clInfoBk", 24, 0xFFFFE1},          SystemColor{"clHotLight", 26, 0x0066CC},
    SystemColor{"clGradientActiveCaption", 27, 0xB9D1EA}, SystemColor{"clGradientInactiveCaption", 28, 0xD7E4F2},
    SystemColor{"clMenuHighlight", 29, 0x3399FF},   SystemColor{"clMenuBar", 30, 0xF0F0F0},
};

// Swaps the red and blue bytes between the two layouts: Rgb 0x123456 is stored as 0x563412, and
// toStored reverses it.
constexpr Rgb fromStored(Stored v)
{
    return rgb(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff));
}
constexpr Stored toStored(Rgb c)
{
    return Stored(red(c)) | (Stored(green(c)) << 8) | (Stored(blue(c)) << 16);
}

std::optional<Rgb> fromValue(Stored v)
{
    if (v == kNone || v == kDefault)
        return std::nullopt; // the chart keeps its own colour
    // Tested before the range check below, because every system value is above 0xFFFFFF.
    if ((v & kSystemFlag) == kSystemFlag) {
        for (const SystemColor& s : kSystemColors)
            if (Stored(s.index) == (v & 0xff))
                return s.look;
        return std::nullopt;
    }
    // Any other value with a non-zero top byte is not a colour.
    if (v > 0xFFFFFF)
        return std::nullopt;
    return fromStored(v);
}

} // namespace

std::optional<Rgb> StringToColor(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    for (const Named& n : kColors)
        if (text.compare(QLatin1StringView(n.name), Qt::CaseInsensitive) == 0)
            return fromStored(n.value);
    for (const SystemColor& s : kSystemColors)
        if (text.compare(QLatin1StringView(s.name), Qt::CaseInsensitive) == 0)
            return s.look;
    if (text.compare(QLatin1StringView("clNone"), Qt::CaseInsensitive) == 0
        || text.compare(QLatin1StringView("clDefault"), Qt::CaseInsensitive) == 0)
        return std::nullopt;

    bool ok = false;
    qlonglong value = 0;
    // Read as 64-bit so that every 32-bit hex text fits. A negative decimal such as -16777201
    // wraps below to 0xFF00000F, system index 15.
    if (text.startsWith(u'$'))
        value = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1StringView("0x"), Qt::CaseInsensitive))
        value = text.mid(2).toLongLong(&ok, 16);
    else
        value = text.toLongLong(&ok, 10); // system colours are stored as negative numbers
    // The range admits both the signed and the unsigned 32-bit reading of the same bits; anything
    // outside it gives no colour.
    if (!ok || value < -0x80000000LL || value > 0xFFFFFFFFLL)
        return std::nullopt;
    return fromValue(Stored(std::uint32_t(value)));
}

QString ColorToString(Rgb color)
{
    // Drops any bits above the low 24, so an out-of-range Rgb still maps to a name or to six
    // significant digits.
    color &= 0xFFFFFF;
    const Stored value = toStored(color);
    for (std::size_t i = 0; i < kWrittenNames; ++i)
        if (kColors[i].value == value)
            return QLatin1StringView(kColors[i].name);
    // Padded to eight hex digits, so Rgb 0x123456 is written as "$00563412".
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

Rgb contrastColor(Rgb fill)
{
    // Each channel is thresholded on its own: a fill of 0x80FF10 gives 0x0000FF.
    const auto flip = [](int channel) { return channel >= 128 ? 0 : 255; };
    return rgb(flip(red(fill)), flip(green(fill)), flip(blue(fill)));
}

} // namespace ha::statistics
