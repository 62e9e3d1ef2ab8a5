#pragma once

// The "hh:mm:ss" fields of the weekly timer (wizard page and editor): the digit
// clamp applied on every change, and the order checks made when a field is left.

#include "authoring/wizard_state.h"

#include <QString>

namespace ha {

// Input mask of a time field: an optional first hour digit and five required
// ones (Qt's mask letters are the reverse of the older "!90:00:00").
inline const QString kTimeInputMask = QStringLiteral("09:99:99");

inline const QString kOffBeforeOnMessage = QStringLiteral("OFF time is lesser then ON time!");
inline const QString kOnBeforePreviousOffMessage = QStringLiteral("ON time is lesser then previous OFF time");

// Limits each digit of a field being typed: the first hour digit to 2, the
// second to 3 when the first is 2, the first minute and second digits to 5; a
// position without a digit becomes 0. A text without any digit is an empty
// field and stays empty, so "Clear" can empty a field.
QString clampTimeText(const QString& text);

enum class TimeField { FirstOn, FirstOff, SecondOn, SecondOff };

// What leaving a field gives: keep it, or empty it and give it the focus again,
// after `message` when there is one.
struct TimeFieldCheck {
    bool keep = true;
    QString message;
};

// The order checks on leaving `field` of `day` (a day's first ON field is not
// checked; equal times pass):
// - first OFF while first ON holds a valid time, second OFF while second ON holds
//   one: ON later than OFF gives "OFF time is lesser then ON time!";
// - second ON while first OFF holds a valid time: that OFF later than this ON gives
//   "ON time is lesser then previous OFF time";
// in those same cases a field that holds no valid time is emptied without a message.
TimeFieldCheck checkLeftTimeField(const WeeklyDayState& day, TimeField field);

} // namespace ha
