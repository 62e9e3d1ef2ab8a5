/*
 * Backs the weekly timer's time fields: clampTimeText forces each typed digit into range, and
 * checkLeftTimeField uses notBefore to compare a field with the one before it when the field is
 * left.
 */
#include "authoring/time_fields.h"

#include "authoring/condition_formats.h"

#include <QTime>

#include <algorithm>

namespace ha {

namespace {

int secondsOf(const QString& text)
{
    // Seconds since midnight: "01:02:03" gives 3723.
    return QTime::fromString(text, QStringLiteral("HH:mm:ss")).msecsSinceStartOfDay() / 1000;
}

// `field` against the valid time `reference` that must not come after it.
TimeFieldCheck notBefore(const QString& reference, const QString& field, const QString& message)
{
    if (!isValidTimeText(reference))
        return {};
    if (!isValidTimeText(field))
        return {false, {}};
    // The test is strictly greater, so equal ON and OFF times pass.
    if (secondsOf(reference) > secondsOf(field))
        return {false, message};
    return {};
}

} // namespace

QString clampTimeText(const QString& text)
{
    // The six digit positions of "hh:mm:ss".
    constexpr int kPositions[6] = {0, 1, 3, 4, 6, 7};
    bool anyDigit = false;
    for (const QChar c : text)
        anyDigit = anyDigit || c.isDigit();
    if (!anyDigit)
        return {};
    // The text is padded with spaces, or cut, to eight characters so every digit position exists.
    QString padded = text.leftJustified(8, u' ', true);
    int d[6];
    for (int i = 0; i < 6; ++i) {
        const QChar c = padded[kPositions[i]];
        d[i] = c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
    }
    d[0] = std::min(d[0], 2);
    // The second hour digit is limited only after a 2: "29:75:10" becomes "23:55:10", while "19"
    // stays as it is.
    if (d[0] == 2)
        d[1] = std::min(d[1], 3);
    d[2] = std::min(d[2], 5);
    d[4] = std::min(d[4], 5);
    return QStringLiteral("%1%2:%3%4:%5%6").arg(d[0]).arg(d[1]).arg(d[2]).arg(d[3]).arg(d[4]).arg(d[5]);
}

TimeFieldCheck checkLeftTimeField(const WeeklyDayState& day, TimeField field)
{
    switch (field) {
    // A day's first ON field has no earlier field to compare with.
    case TimeField::FirstOn: return {};
    case TimeField::FirstOff: return notBefore(day.firstOn, day.firstOff, kOffBeforeOnMessage);
    case TimeField::SecondOn: return notBefore(day.firstOff, day.secondOn, kOnBeforePreviousOffMessage);
    case TimeField::SecondOff: return notBefore(day.secondOn, day.secondOff, kOffBeforeOnMessage);
    }
    return {};
}

} // namespace ha
