#pragma once

// Temperature spinners count in whole tenths, so a hundred steps of 0.1 give
// exactly 10.0 and the shown text never drifts.

#include <QString>

#include <optional>

namespace ha {

// Tenths as the pattern "0.0" writes them: 205 -> "20.5", -5 -> "-0.5".
QString tenthsText(int tenths);

// A stored temperature in tenths, rounded half away from zero; a comma as the
// decimal separator is read too ("24,5" -> 245). Empty or not a number: nullopt.
std::optional<int> tenthsOf(const QString& text);

// The high and low limit of a normal thermostat line (the wizard's page and the
// editor share the rules). There are no absolute bounds, but low always stays
// below high after a step that could reach it.
struct LimitPair {
    int high = 200; // tenths
    int low = 190;

    void highUp() { high += 1; }
    void highDown()
    {
        high -= 1;
        if (low >= high)
            low = high - 1;
    }
    void lowUp()
    {
        low += 1;
        if (low >= high)
            low = high - 1;
    }
    void lowDown() { low -= 1; }
};

// A value with the "Decimals" setting's number of decimals (1, 2 or 3; other
// values are clamped), as the average displays show it.
QString decimalsText(double value, int decimals);

} // namespace ha
