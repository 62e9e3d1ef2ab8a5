#pragma once

// The state behind one relay object on screen (TFTRele). Widgets observe it;
// the engine decides from its fields, never from colours.

#include <QString>

#include <cstdint>

namespace ha {

enum class TtipRelea { rtSwitch, rtThermostat, rtTimer };

// Colours are VCL colour values: 0x00BBGGRR.
namespace colors {
inline constexpr std::uint32_t navy = 0x800000;      // RGB 0,0,128
inline constexpr std::uint32_t green = 0x008000;     // RGB 0,128,0
inline constexpr std::uint32_t relayBlue = 12482359; // RGB 55,119,190
inline constexpr std::uint32_t lightGrey = 14671839; // RGB 223,223,223
inline constexpr std::uint32_t grey = 0x808080;      // RGB 128,128,128
inline constexpr std::uint32_t white = 0xFFFFFF;
inline constexpr std::uint32_t black = 0x000000;
inline constexpr std::uint32_t yellow = 0x00FFFF;    // RGB 255,255,0
inline constexpr std::uint32_t red = 0x0000FF;       // RGB 255,0,0
inline constexpr std::uint32_t blue = 0xFF0000;      // RGB 0,0,255

// VCL colour value to 0xRRGGBB.
inline constexpr std::uint32_t toRgb(std::uint32_t bgr)
{
    return ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
}
} // namespace colors

// The four state pictures, in image-list order.
enum class RelayPicture { Open = 0, Close = 1, OnTimer = 2, OfTimer = 3 };

// How the panel is painted apart from its status.
enum class RelayPanelMode {
    Created,  // navy, as constructed
    NoBoard,  // light grey: the relay has no running board
    Live,     // painted from the status and the function
    Stopped,  // grey with a black font, after Stop
};

struct RelayLook {
    RelayPicture picture = RelayPicture::Open;
    std::uint32_t panelColor = colors::navy;
    std::uint32_t fontColor = colors::white;       // the panel's own font
    std::uint32_t nameLabelColor = colors::white;  // the name label has its own font: always white
    std::uint32_t timerLabelColor = colors::white;
};

class RelayObject {
public:
    explicit RelayObject(int number);

    int tag() const { return tag_; }
    const QString& name() const { return name_; } // "Relay" + number

    const QString& ftNaziv() const { return ftNaziv_; }
    void SetftNaziv(const QString& value); // empty keeps the old name
    QString ftID;
    bool Status() const { return status_; }
    void SetStatus(bool value); // also makes the panel live
    TtipRelea TipRelea() const { return tip_; }
    void SetTipRelea(TtipRelea value) { tip_ = value; }
    const QString& TajmerTekst() const { return tajmerTekst_; }
    void SetTajmerTekst(const QString& text) { tajmerTekst_ = text; }
    std::int32_t Interval = 10;

    RelayPanelMode panelMode() const { return panelMode_; }
    void setPanelMode(RelayPanelMode mode) { panelMode_ = mode; }
    // The relay's board is not running (its panel is light grey).
    bool hasNoRunningBoard() const { return panelMode_ == RelayPanelMode::NoBoard; }

    RelayLook look() const;

    // A cheap fingerprint of everything a widget shows, to notify on change only.
    bool sameLookAs(const RelayObject& other) const;

private:
    int tag_;
    QString name_;
    QString ftNaziv_;
    bool status_ = false;
    TtipRelea tip_ = TtipRelea::rtSwitch;
    QString tajmerTekst_;
    RelayPanelMode panelMode_ = RelayPanelMode::Created;
};

// The relay list text: "Relay" + number + " (" + display name + ")".
QString relayListText(const RelayObject& relay);

} // namespace ha
