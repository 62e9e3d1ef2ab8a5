/*
 * Turns the rows read from a program file into the ConditionTable's relay rows and into what the
 * window shows for them. loadProgramRows empties rows 1..96, copies each row into scratch row 0,
 * where mendScratchRow puts defaults into numeric cells that do not read, and then copies it to
 * its relay row. A second pass over the filled table builds the manager list and, through
 * appearanceOf, the relay appearances, which applyRelayAppearance carries onto relay objects.
 */
#include "engine/program_file_loader.h"

#include <QRegularExpression>

namespace ha {

namespace {

std::optional<int> wholeNumber(const QString& text)
{
    // The whole text must be an optional sign and 1 to 9 digits, so toInt cannot overflow: "+12"
    // gives 12, while "", " 5" and "1.5" give nullopt.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]{1,9}$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    return text.toInt();
}

QString defaultUsedText(int relay, int cell, const QString& value, const QString& replacement)
{
    return QStringLiteral("Program file: condition %1, cell %2 \"%3\" is not a whole number; \"%4\" used.")
        .arg(relay)
        .arg(cell)
        .arg(value, replacement);
}

// Gives the scratch row's numeric cells their default where they do not read.
void mendScratchRow(ConditionTable& table, int relay, QStringList& log)
{
    auto mend = [&](int cell, const QString& replacement) {
        const QString value = table.cell(0, cell);
        if (wholeNumber(value))
            return;
        log.append(defaultUsedText(relay, cell, value, replacement));
        table.setCell(0, cell, replacement);
    };

    // An empty cell 29 is filled without a log line; only text that is not a number is logged.
    if (table.cell(0, kCellThermostatKind).isEmpty())
        table.setCell(0, kCellThermostatKind, QStringLiteral("0"));
    mend(kCellThermostatKind, QStringLiteral("0"));
    // An empty cell 3 is left alone; a bad one becomes empty, so appearanceOf returns nullopt and
    // the relay gets no appearance.
    if (!table.cell(0, kCellConditionType).isEmpty())
        mend(kCellConditionType, QString());
    if (table.cell(0, kCellConditionType) == QLatin1String("2"))
        mend(kCellTimerStep, QStringLiteral("10"));
}

std::optional<RelayAppearance> appearanceOf(const ConditionTable& table, int relay)
{
    const std::optional<int> type = wholeNumber(table.cell(relay, kCellConditionType));
    if (!type)
        return std::nullopt;
    RelayAppearance a;
    a.relay = relay;
    switch (*type) {
    case 0:
        a.function = TtipRelea::rtSwitch;
        a.timerText = QStringLiteral("Switch");
        return a;
    case 1:
        a.function = TtipRelea::rtThermostat;
        a.timerText = QStringLiteral("Thermostat");
        return a;
    case 2:
        a.function = TtipRelea::rtTimer;
        a.timerText = QStringLiteral("00:00:00");
        // A timer's interval falls back to 10 when cell 12 does not read.
        a.interval = wholeNumber(table.cell(relay, kCellTimerStep)).value_or(10);
        if (table.cell(relay, kCellTimerKind) == QLatin1String("3"))
            a.timerText = table.cell(relay, kCellSinglePulseMs) + QStringLiteral("msec.");
        return a;
    default:
        return std::nullopt;
    }
}

} // namespace

void applyRelayAppearance(RelayObject& relay, const RelayAppearance& appearance)
{
    relay.SetTipRelea(appearance.function);
    relay.SetTajmerTekst(appearance.timerText);
    if (appearance.interval)
        relay.Interval = *appearance.interval;
}

void applyNoCondition(RelayObject& relay)
{
    relay.SetTipRelea(TtipRelea::rtSwitch);
    relay.SetTajmerTekst(QString());
}

ProgramLoadResult loadProgramRows(ConditionTable& table, const QList<ProgramRow>& rows)
{
    ProgramLoadResult result;
    for (int relay = 1; relay <= kMaxRelays; ++relay)
        table.clearRow(relay);

    for (const ProgramRow& row : rows) {
        if (!isRelayNumber(row.relay))
            continue;
        table.setRow(0, row.cells);
        mendScratchRow(table, row.relay, result.log);
        table.setRow(row.relay, table.row(0));
    }

    // Runs only after every row is in the table, so names and appearances come from mended cells;
    // scratch row 0 is left holding the last row.
    for (const ProgramRow& row : rows) {
        if (!isRelayNumber(row.relay))
            continue;
        const QString& name = table.cell(row.relay, kCellConditionName);
        const bool listed = std::any_of(result.conditions.cbegin(), result.conditions.cend(),
                                        [&](const ConditionListItem& item) { return item.name == name; });
        // A name already listed keeps its first relay; empty names are never listed.
        if (!name.isEmpty() && !listed)
            result.conditions.append({name, row.relay});
        if (std::optional<RelayAppearance> a = appearanceOf(table, row.relay))
            result.relays.append(*a);
    }
    return result;
}

} // namespace ha
