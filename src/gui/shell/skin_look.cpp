/*
 * Turns a skin index into an application-wide Qt look. A fixed row of ten colours per skin becomes
 * a QPalette, and applySkinLook pairs that palette with the Fusion style. The first call records
 * the style name and palette then in force, so the plain look can be restored later. A second
 * function-local static records which look is active, for currentSkinLook.
 */
#include "gui/shell/skin_look.h"

#include "config/skins.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include <optional>

namespace ha {

namespace {

// There is one row per skin. Each value is 0xRRGGBB and goes straight into QColor, which makes it
// opaque.
struct SkinColours {
    QRgb window;
    QRgb windowText;
    QRgb base;
    QRgb alternateBase;
    QRgb text;
    QRgb button;
    QRgb buttonText;
    QRgb highlight;
    QRgb highlightedText;
    QRgb link;
};

// In the order of the skin table (config/skins.h).
const SkinColours kColours[kSkinCount] = {
    // AlterMetro: flat light grey, metro blue
    {0xF0F0F0, 0x1E1E1E, 0xFFFFFF, 0xF5F5F5, 0x1E1E1E, 0xE3E3E3, 0x1E1E1E, 0x1BA1E2, 0xFFFFFF, 0x1BA1E2},
    // Winter: frosty blue
    {0xDCE6F4, 0x0F2A4A, 0xFFFFFF, 0xEEF3FA, 0x0F2A4A, 0xC9D8ED, 0x0F2A4A, 0x3169C6, 0xFFFFFF, 0x3169C6},
    // BlueIce: icy pale blue
    {0xE8F1FA, 0x14324F, 0xFFFFFF, 0xF2F7FC, 0x14324F, 0xD4E6F7, 0x14324F, 0x5B9BD5, 0xFFFFFF, 0x2E75B6},
    // Neutral: plain grey
    {0xE4E4E4, 0x202020, 0xFFFFFF, 0xF0F0F0, 0x202020, 0xD6D6D6, 0x202020, 0x6F6F6F, 0xFFFFFF, 0x3C5A78},
    // Neutral4: warm grey
    {0xEDEAE3, 0x2B2620, 0xFFFDF8, 0xF5F2EC, 0x2B2620, 0xDDD8CC, 0x2B2620, 0x8C7B5A, 0xFFFFFF, 0x6B5A3A},
    // Office2007: light office blue
    {0xD6E4F5, 0x15305A, 0xFFFFFF, 0xEAF1FA, 0x15305A, 0xC2D9F2, 0x15305A, 0x3D6EB5, 0xFFFFFF, 0x1F4E9C},
    // Sapphire: deep blue
    {0x1F3B63, 0xEAF2FF, 0x173052, 0x22416B, 0xEAF2FF, 0x2F5A8F, 0xEAF2FF, 0x5FA8FF, 0x0B1A2E, 0x9CCBFF},
    // DarkGlass: dark
    {0x2B2B2B, 0xE0E0E0, 0x1E1E1E, 0x262626, 0xE0E0E0, 0x3A3A3A, 0xE0E0E0, 0x4A90D9, 0xFFFFFF, 0x7FB7F0},
    // Calcium: white and chalk
    {0xF7F7F7, 0x262626, 0xFFFFFF, 0xF9F9F9, 0x262626, 0xEBEBEB, 0x262626, 0x9DB6C8, 0x101010, 0x4C7A99},
    // Desert: sand
    {0xEADBC4, 0x3B2A14, 0xFBF5EA, 0xF4EADB, 0x3B2A14, 0xDCC7A5, 0x3B2A14, 0xB5803C, 0xFFFFFF, 0x8A5A1E},
    // Office2010: silver blue
    {0xCFDDEE, 0x1B2D45, 0xFFFFFF, 0xE8EFF7, 0x1B2D45, 0xDFE9F5, 0x1B2D45, 0x2A5D9F, 0xFFFFFF, 0x2A5D9F},
    // Office2013: white with a blue accent
    {0xFFFFFF, 0x262626, 0xFFFFFF, 0xF7F7F7, 0x262626, 0xF3F3F3, 0x262626, 0x2B579A, 0xFFFFFF, 0x2B579A},
    // Web: white page, link blue
    {0xFFFFFF, 0x222222, 0xFFFFFF, 0xF6F8FA, 0x222222, 0xF0F4F8, 0x222222, 0x0066CC, 0xFFFFFF, 0x0066CC},
    // Web2: light grey page, orange accent
    {0xF4F6F8, 0x2A2A2A, 0xFFFFFF, 0xF8F9FA, 0x2A2A2A, 0xE2E8EE, 0x2A2A2A, 0xE26A00, 0xFFFFFF, 0xC45500},
};

// The application's own look, taken before the first skin replaces it.
struct PlainLook {
    // Only the style's name is kept, and the style is recreated from it through QStyleFactory on
    // restore.
    QString style;
    QPalette palette;
};

// A function-local static, empty until applySkinLook first runs inside a QApplication.
std::optional<PlainLook>& plainLook()
{
    static std::optional<PlainLook> look;
    return look;
}

int& current()
{
    // -1 stands for the plain look, both before any skin is applied and after the plain look is
    // restored.
    static int index = -1;
    return index;
}

// Each channel is averaged with integer division. For example, red 255 and 0 give 127, and green
// 200 and 100 give 150.
QColor mix(QRgb a, QRgb b)
{
    const QColor x(a), y(b);
    return QColor((x.red() + y.red()) / 2, (x.green() + y.green()) / 2, (x.blue() + y.blue()) / 2);
}

} // namespace

QPalette skinPalette(int index)
{
    // An out-of-range index such as -1 or kSkinCount falls back to the kDefaultSkinIndex row
    // instead of reading outside the table.
    const SkinColours& c = kColours[index >= 0 && index < kSkinCount ? index : kDefaultSkinIndex];
    QPalette p;
    p.setColor(QPalette::Window, QColor(c.window));
    p.setColor(QPalette::WindowText, QColor(c.windowText));
    p.setColor(QPalette::Base, QColor(c.base));
    p.setColor(QPalette::AlternateBase, QColor(c.alternateBase));
    p.setColor(QPalette::Text, QColor(c.text));
    p.setColor(QPalette::Button, QColor(c.button));
    p.setColor(QPalette::ButtonText, QColor(c.buttonText));
    p.setColor(QPalette::Highlight, QColor(c.highlight));
    p.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
    p.setColor(QPalette::Link, QColor(c.link));
    // Tooltips reuse the skin's base and text colours.
    p.setColor(QPalette::ToolTipBase, QColor(c.base));
    p.setColor(QPalette::ToolTipText, QColor(c.text));
    // Placeholder text sits halfway between the text and base colours.
    p.setColor(QPalette::PlaceholderText, mix(c.text, c.base));
    // BrightText is the same red for every skin.
    p.setColor(QPalette::BrightText, Qt::red);
    // Disabled texts halfway to their background, so they read as disabled.
    p.setColor(QPalette::Disabled, QPalette::WindowText, mix(c.windowText, c.window));
    p.setColor(QPalette::Disabled, QPalette::Text, mix(c.text, c.base));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, mix(c.buttonText, c.button));
    // A disabled highlight and base move halfway towards the window colour.
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(c.highlight, c.window));
    p.setColor(QPalette::Disabled, QPalette::Base, mix(c.base, c.window));
    return p;
}

void applySkinLook(int index, bool plain)
{
    // Without a QApplication, for example in a core-only process, nothing changes, and current()
    // does not change either.
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The look is captured once, before any skin replaces it, so every later return to plain
    // restores the look from the first call.
    if (!plainLook())
        plainLook() = PlainLook{QApplication::style()->name(), QApplication::palette()};
    if (plain) {
        // If the style cannot be recreated by name, the style stays as it is, but the palette is
        // still restored.
        if (QStyle* style = QStyleFactory::create(plainLook()->style))
            QApplication::setStyle(style);
        QApplication::setPalette(plainLook()->palette);
        current() = -1;
        return;
    }
    // The style is replaced only when it is not already Fusion (the name is compared without
    // case), so repeated skin changes only swap the palette.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
    }
    // This is the same fallback as in skinPalette. current() stores the index actually used, so an
    // index of 20 is recorded as kDefaultSkinIndex.
    const int valid = index >= 0 && index < kSkinCount ? index : kDefaultSkinIndex;
    QApplication::setPalette(skinPalette(valid));
    current() = valid;
}

int currentSkinLook()
{
    // Returns -1 until a skin has been applied, and again after the plain look is restored.
    return current();
}

} // namespace ha
