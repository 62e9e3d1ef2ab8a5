// The four timer conditions.
#include "authoring/condition_formats.h"
#include "authoring/row_builder.h"
#include "engine/condition_layout.h"

#include <QStringList>

namespace ha {

namespace {

QString relayText(const WizardState& s)
{
    return s.relay ? s.relay->listText : QString();
}

} // namespace

void RowBuilder::buildPulse(const WizardState& s)
{
    const PulsePageState& page = s.pulse;
    // Fragments 0 and 1 from buildCommon are replaced by "Pulse " and the relay name alone.
    setFragment(0, QStringLiteral("Pulse "));
    setFragment(1, relayText(s) + u' ');
    setCell(cells::kPulseIntervals[0].onCell, QString::number(page.on[0]));
    setCell(cells::kPulseIntervals[0].offCell, QString::number(page.off[0]));
    setFragment(2, QStringLiteral("ON ") + pulseDurationLabel(page.on[0], page.refreshMs) + u' ');
    setFragment(3, QStringLiteral("OFF ") + pulseDurationLabel(page.off[0], page.refreshMs) + QStringLiteral(", "));
    // m is the 1-based interval number and i its index. Interval m writes fragments 2m and 2m+1,
    // so interval 3 uses 6 and 7. Unused intervals have their cells and fragments cleared, so a
    // removed interval does not linger.
    for (int m = 2; m <= 4; ++m) {
        const int i = m - 1;
        const cells::PulseIntervalCells& at = cells::kPulseIntervals[i];
        if (page.used[i]) {
            setCell(at.andCell, QStringLiteral("AND"));
            setCell(at.onCell, QString::number(page.on[i]));
            setCell(at.offCell, QString::number(page.off[i]));
            setFragment(2 * m, QStringLiteral("ON ") + pulseDurationLabel(page.on[i], page.refreshMs) + u' ');
            setFragment(2 * m + 1,
                        QStringLiteral("OFF ") + pulseDurationLabel(page.off[i], page.refreshMs) + QStringLiteral(", "));
        } else {
            clearCells(at.andCell, at.offCell);
            clearFragments(2 * m, 2 * m + 1);
        }
    }
    // Cell 12 holds the refresh in hundreds of milliseconds, using integer division: 250 ms gives
    // "2".
    setCell(12, QString::number(page.refreshMs / 100));
    // Cell 52 "1" marks a timer. Cell 53 gives its kind: "0" pulse, "1" weekly, "2" delay, "3"
    // single pulse.
    setCell(52, QStringLiteral("1"));
    setCell(53, QStringLiteral("0"));
}

void RowBuilder::buildWeekly(const WizardState& s)
{
    // All fragments are cleared, so buildCommon's action and relay text do not appear in a weekly
    // description.
    clearFragments(0, kFragmentCount - 1);
    setFragment(1, QStringLiteral("Weekly timer: "));
    QString days;
    for (int d = 0; d < 7; ++d) {
        const cells::WeekDayCells& day = cells::kWeekDays[d];
        const WeeklyDayState& state = s.weekly.days[d];
        const int c = day.firstCell;
        // An unchecked day has every cell from its first cell through kSecondOff cleared.
        if (!state.checked) {
            clearCells(c, c + cells::kSecondOff);
            continue;
        }
        days += weekDayListText(d);
        // An interval is stored only if both its times are valid. The second also needs its
        // checkbox. Otherwise the day's on-flag is "0" and the times are empty.
        const bool first = isValidTimeText(state.firstOn) && isValidTimeText(state.firstOff);
        const bool second =
            state.secondChecked && isValidTimeText(state.secondOn) && isValidTimeText(state.secondOff);
        setCell(c + cells::kDayNumber, QLatin1String(day.number));
        setCell(c + cells::kDayOn, first ? QStringLiteral("1") : QStringLiteral("0"));
        setCell(c + cells::kFirstOn, first ? state.firstOn : QString());
        setCell(c + cells::kFirstOff, first ? state.firstOff : QString());
        setCell(c + cells::kSecondAnd, second ? QStringLiteral("AND") : QString());
        setCell(c + cells::kSecondOn, second ? state.secondOn : QString());
        setCell(c + cells::kSecondOff, second ? state.secondOff : QString());
    }
    setFragment(2, days);
    setCell(52, QStringLiteral("1"));
    setCell(53, QStringLiteral("1"));
}

void RowBuilder::buildDelay(const WizardState& s)
{
    const DelayPageState& page = s.delay;
    clearFragments(0, kFragmentCount - 1);
    // The fragments were just cleared, so fragment 0 and cell 2 come from the delay page's own
    // type, not the wizard's relay type.
    if (page.type == OnOff::Off) {
        setFragment(0, QStringLiteral("Turn OFF "));
        setCell(2, QStringLiteral("0"));
    } else if (page.type == OnOff::On) {
        setFragment(0, QStringLiteral("Turn ON "));
        setCell(2, QStringLiteral("1"));
    }
    QString text = relayText(s) + QStringLiteral(" after ") + delayMinutesSeconds(page.seconds)
                   + QStringLiteral(" min/sec");
    setCell(30, QString::number(page.seconds));
    if (page.resetRelay) {
        // Cell 32 gets the first space-separated word of the reset relay's list text, so "5 Lamp"
        // stores "5".
        setCell(32, page.resetRelay->listText.section(u' ', 0, 0));
        text += QStringLiteral("\r\n") + QStringLiteral("Reset timer with ") + page.resetRelay->listText;
    } else {
        setCell(32, QString());
    }
    setFragment(1, text);
    setCell(52, QStringLiteral("1"));
    setCell(53, QStringLiteral("2"));
}

void RowBuilder::buildSinglePulse(const WizardState& s)
{
    // All fragments are cleared. Only cell 31 (the pulse length in ms) and cell 53 are written
    // here.
    clearFragments(0, kFragmentCount - 1);
    const QString ms = QString::number(s.singlePulse.milliseconds);
    setFragment(1, QStringLiteral("Single pulse relay - ON time is ") + ms + QStringLiteral("msec."));
    setCell(31, ms);
    setCell(53, QStringLiteral("3"));
}

} // namespace ha
