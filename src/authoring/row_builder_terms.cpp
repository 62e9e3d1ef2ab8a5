// The terms of switch and thermostat conditions.
#include "authoring/condition_formats.h"
#include "authoring/row_builder.h"
#include "engine/condition_layout.h"

#include <QStringList>

namespace ha {

namespace {

QString joinerWord(Joiner j)
{
    switch (j) {
    case Joiner::And: return QStringLiteral("AND");
    case Joiner::Or: return QStringLiteral("OR");
    case Joiner::None: break;
    }
    return {};
}

// " AND " / " OR " inside a description, nothing without a choice.
QString joinerPhrase(Joiner j)
{
    const QString word = joinerWord(j);
    // For Or this gives " OR ", and for None an empty string.
    return word.isEmpty() ? QString() : u' ' + word + u' ';
}

// The description fragments of each term; the cells are in condition_layout.h.
struct SwitchTermFragments {
    int joiner, state, relay; // k = 0 has no joiner
};
// Each table maps a term index to its fragment indices, with -1 meaning none. Switch term 2, for
// example, writes its joiner to 4, its state to 5 and its relay to 6.
constexpr SwitchTermFragments kSwitchFragments[4] = {{-1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}};

struct NormalTermFragments {
    int joiner, high, low;
};
// Upper limits go to 2, 4 and 6 and lower limits to 8, 9 and 10. All ON-side text therefore
// precedes fragment 7, the second-line opening, and all OFF-side text follows it.
constexpr NormalTermFragments kNormalFragments[3] = {{-1, 2, 8}, {3, 4, 9}, {5, 6, 10}};

struct DifferentialTermFragments {
    int open, reference, termJoiner, negation;
};
// Terms use fragments 2..9, fragment 10 is the second-line opening, and the negations of terms
// 1..3 are 11..13.
constexpr DifferentialTermFragments kDifferentialFragments[3] = {{2, 3, 4, 11}, {5, 6, 7, 12}, {8, 9, -1, 13}};

} // namespace

void RowBuilder::buildSwitchTerm(const WizardState& s)
{
    const SwitchPageState& page = s.switchPage;
    // usedCount selects the one term slot this run writes. Values outside 0..3 write nothing
    // beyond buildCommon's cells.
    if (page.usedCount < 0 || page.usedCount > 3)
        return;
    const cells::SwitchTermCells& at = cells::kSwitchTerms[page.usedCount];
    const SwitchTermFragments& fr = kSwitchFragments[page.usedCount];
    const bool off = page.state == OnOff::Off;
    const QString joiner = joinerWord(page.joiner);

    QString state;
    if (off)
        state = QStringLiteral("is turned OFF ");
    else if (page.state == OnOff::On)
        state = QStringLiteral("is turned ON ");

    // Term 1's operator is "NOT" or empty. Later terms get the joiner plus " NOT", so Or with Off
    // gives "OR NOT".
    if (page.usedCount == 0)
        setCell(at.operatorCell, off ? QStringLiteral("NOT") : QString());
    else
        setCell(at.operatorCell, joiner + (off ? QStringLiteral(" NOT") : QString()));
    // build() calls this only when switchPage.selected is set, which is why it is dereferenced
    // here.
    setCell(at.relayCell, page.selected->componentName());
    if (fr.joiner >= 0)
        setFragment(fr.joiner, joiner + u' ');
    setFragment(fr.state, state);
    setFragment(fr.relay, page.selected->listText + u' ');
}

void RowBuilder::buildNormalThermostatTerm(const WizardState& s)
{
    const NormalThermostatPageState& page = s.normal;
    // Cell 29 and fragment 7 are written before the range check, so even an out-of-range count
    // marks the row as a normal thermostat.
    setCell(29, QStringLiteral("0"));
    setFragment(7, secondLineOpening(s));
    if (page.usedCount < 0 || page.usedCount > 2)
        return;
    const cells::NormalTermCells& at = cells::kNormalTerms[page.usedCount];
    const NormalTermFragments& fr = kNormalFragments[page.usedCount];
    // build() calls this only when normal.selected is set.
    const SensorRef& sensor = *page.selected;

    setCell(at.sensorCell, QStringLiteral("ID") + sensor.id);
    setCell(at.highCell, page.high);
    setCell(at.lowCell, page.low);
    const QString upper = sensor.name + QStringLiteral(" is > ") + page.high + s.unit;
    const QString lower = sensor.name + QStringLiteral(" is <= ") + page.low + s.unit;
    // The first term has no joiner cells (joinerCell < 0), so only its limits are written.
    if (at.joinerCell < 0) {
        setFragment(fr.high, upper);
        setFragment(fr.low, lower);
        return;
    }
    // Cells store the bare word while fragments get the spaced phrase. The off joiner is placed
    // before the lower text in the same fragment.
    setCell(at.joinerCell, joinerWord(page.sensorJoiner));
    setCell(at.offJoinerCell, joinerWord(page.offJoiner));
    setFragment(fr.joiner, joinerPhrase(page.sensorJoiner));
    setFragment(fr.high, upper);
    setFragment(fr.low, joinerPhrase(page.offJoiner) + lower);
}

void RowBuilder::buildDifferentialTerm(const WizardState& s)
{
    const DifferentialPageState& page = s.differential;
    setCell(29, QStringLiteral("1"));
    setFragment(10, secondLineOpening(s));
    // Terms are numbered 1..3 and map to table index 0..2; other values write only cell 29 and
    // fragment 10.
    if (page.term < 1 || page.term > 3)
        return;
    const cells::DifferentialTermCells& at = cells::kDifferentialTerms[page.term - 1];
    const DifferentialTermFragments& fr = kDifferentialFragments[page.term - 1];

    const bool sensorReference = page.reference == ReferenceKind::Sensor;
    const bool temperatureReference = page.reference == ReferenceKind::Temperature;
    const bool complete = temperatureReference || (sensorReference && page.t2);
    // A term joiner counts only for terms 1 and 2 with a complete reference. Otherwise the
    // off-joiner cell defaults to "OR" and the negation gets no joiner.
    const bool termJoinerChosen = page.term <= 2 && complete && page.termJoiner != Joiner::None;
    const QString offJoiner = termJoinerChosen ? joinerWord(page.offJoiner) : QStringLiteral("OR");
    const QString negationJoiner = termJoinerChosen ? joinerPhrase(page.offJoiner) : QString();

    QString comparison, comparisonPhrase;
    if (page.comparison == Comparison::Greater) {
        comparison = QStringLiteral(">");
        comparisonPhrase = QStringLiteral(" > ");
    } else if (page.comparison == Comparison::Less) {
        comparison = QStringLiteral("<");
        comparisonPhrase = QStringLiteral(" < ");
    }
    const QString temperature = degreesText(page.temperatureDegrees, page.temperatureDecimal);

    // The reference is rebuilt on every run: choosing "temperature" drops the sensor.
    setFragment(fr.reference, QString());
    setCell(at.referenceSensorCell, QString());

    setCell(at.sensorCell, QStringLiteral("ID") + page.t1->id);
    if (at.offJoinerCell >= 0)
        setCell(at.offJoinerCell, offJoiner);
    setCell(at.comparisonCell, comparison);
    // The reference-kind cell is "0" for a sensor and "1" for a temperature. It is left alone when
    // no kind is chosen.
    if (sensorReference || temperatureReference)
        setCell(at.referenceKindCell, sensorReference ? QStringLiteral("0") : QStringLiteral("1"));
    if (sensorReference && page.t2)
        setCell(at.referenceSensorCell, QStringLiteral("ID") + page.t2->id);
    if (temperatureReference)
        setCell(at.temperatureCell, temperature);
    setCell(at.hysteresisCell, degreesText(page.hysteresisDegrees, page.hysteresisDecimal));
    if (at.termJoinerCell >= 0)
        setCell(at.termJoinerCell, joinerWord(page.termJoiner));
    // The threshold is stored only from term 1 and shown only on term 1's sensor reference:
    // threshold -2 gives "<name> + Thld(-2))".
    if (page.term == 1)
        setCell(cells::kThreshold, QString::number(page.threshold));

    setFragment(fr.open, u'(' + page.t1->name + comparisonPhrase);
    if (sensorReference && page.t2) {
        QString reference = page.t2->name;
        if (page.term == 1 && page.threshold != 0)
            reference += QStringLiteral(" + Thld(") + QString::number(page.threshold) + u')';
        setFragment(fr.reference, reference + u')');
    } else if (temperatureReference) {
        setFragment(fr.reference, temperature + s.unit + u')');
    }
    if (fr.termJoiner >= 0)
        setFragment(fr.termJoiner, joinerPhrase(page.termJoiner));

    const QString negation = QStringLiteral("(NOT condition") + QString::number(page.term) + u')';
    // Each negation reads like "(NOT condition2)" plus the off joiner. Term 2 writes it only when
    // complete, otherwise it keeps its previous text. Term 3 never gets a joiner.
    if (page.term == 1)
        setFragment(fr.negation, negation + negationJoiner);
    else if (page.term == 2 && complete)
        setFragment(fr.negation, negation + negationJoiner);
    else if (page.term == 3)
        setFragment(fr.negation, negation);
}

void RowBuilder::buildAverage(const WizardState& s)
{
    const AveragePageState& page = s.average;
    QStringList names, ids;
    for (const AverageRow& row : page.rows) {
        if (row.checked) {
            names.append(row.name);
            ids.append(row.id);
        }
    }
    // The lower limit is temperature minus hysteresis: 22 and 1.5 give 20.5, formatted by
    // shortestDecimal. If either value is unparsable, the lower limit is left empty.
    const std::optional<double> temperature = readDecimal(page.temperature);
    const std::optional<double> hysteresis = readDecimal(page.hysteresis);
    const QString lowerLimit =
        temperature && hysteresis ? shortestDecimal(*temperature - *hysteresis) : QString();

    setCell(29, QStringLiteral("2"));
    setFragment(5, secondLineOpening(s));
    // The same name list opens both the ON half (3) and the OFF half (6), on either side of
    // opening fragment 5.
    setFragment(3, names.join(QStringLiteral(", ")));
    setFragment(6, names.join(QStringLiteral(", ")));
    setFragment(4, QStringLiteral(" AVERAGE Temperature is > ") + page.temperature + s.unit);
    setFragment(7, QStringLiteral(" AVERAGE Temperature is <= ") + lowerLimit + s.unit);
    // Cells 141..143 hold the upper limit, the lower limit, and the checked ids joined by ';'.
    setCell(141, page.temperature);
    setCell(142, lowerLimit);
    setCell(143, ids.join(u';'));
}

} // namespace ha
