/*
 * Reads the relay condition rows out of an INI program file and writes one row back as a section.
 * readProgramFile loads the file and hands it to readProgramRows. readProgramRows refuses binary
 * data, logs the lines, sections and keys it ignores, and collects one ProgramRow per relay
 * section in file order. putProgramRow writes all 151 cells under the relay's number, with the
 * description flattened to one line.
 */
#include "engine/program_file.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ha {

namespace {

// Whole number without sign or leading zero, as the system writes relay and cell numbers.
int plainNumber(const QString& text, int max)
{
    // One to three digits without a leading zero, or a lone "0": "007", "+7" and " 7" fail, while
    // "151" passes the pattern but is over a cell maximum of 150.
    static const QRegularExpression pattern(QStringLiteral("^[1-9][0-9]{0,2}$|^0$"));
    if (!pattern.match(text).hasMatch())
        return -1;
    const int n = text.toInt();
    return n <= max ? n : -1;
}

} // namespace

QString storedDescription(const QString& description)
{
    QString text = description;
    // The pair is replaced before the single characters, so a Windows line break becomes one ", "
    // and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(", "));
    text.replace(u'\r', QStringLiteral(", "));
    text.replace(u'\n', QStringLiteral(", "));
    return text;
}

int relayOfSection(const QString& sectionName)
{
    const int n = plainNumber(sectionName, kMaxRelays);
    // "0" passes plainNumber but is no relay, so it also gives 0.
    return isRelayNumber(n) ? n : 0;
}

ProgramReadResult readProgramRows(const IniFile& ini)
{
    ProgramReadResult result;
    const IniParseReport& report = ini.parseReport();
    // A file with NUL bytes is refused at once, with no rows and an empty log.
    if (report.containsNul) {
        result.error = QStringLiteral("The file is not a program file: it holds binary data.");
        return result;
    }
    // Lines that are no section and no key are ignored, as Windows ignores
    // them; the log says where, so a damaged file does not pass unnoticed.
    if (report.malformedLines > 0 || report.keyLinesOutsideSections > 0)
        result.log.append(QStringLiteral("Program file: %1 line(s) are neither a section nor a key of one, "
                                         "the first is line %2; ignored.")
                              .arg(report.malformedLines + report.keyLinesOutsideSections)
                              .arg(report.firstProblemLine));
    if (report.duplicateSections > 0)
        result.log.append(QStringLiteral("Program file: %1 section(s) appear again later in the file; "
                                         "only the first of each is read.")
                              .arg(report.duplicateSections));

    for (const QString& section : ini.readSections()) {
        const IniKeyValues values = ini.readSectionValues(section);
        const int relay = relayOfSection(section);
        if (relay == 0) {
            result.log.append(QStringLiteral("Program file: section [%1] is not a relay number 1 to 96; skipped.")
                                  .arg(section));
            continue;
        }
        if (values.isEmpty())
            continue; // an erased condition can leave its bare name behind

        ProgramRow row{relay, {}};
        // Marks the cell numbers already read, so a repeated key cannot overwrite the first value
        // or be counted twice toward the 151.
        std::array<bool, kConditionCells> seen{};
        int cellsSeen = 0;
        for (const auto& [key, value] : values) {
            const int cell = plainNumber(key, kConditionCells - 1);
            if (cell < 0) {
                result.log.append(
                    QStringLiteral("Program file: key \"%1\" of condition %2 is not a cell number; skipped.")
                        .arg(key)
                        .arg(relay));
                continue;
            }
            if (seen[cell])
                continue; // the first of two equal keys counts, as on reading
            seen[cell] = true;
            ++cellsSeen;
            // Cells without a key keep the empty text the row started with.
            row.cells[cell] = value;
        }
        // A missing key reads as empty, as it does for every reader of the file.
        if (cellsSeen < kConditionCells)
            result.log.append(QStringLiteral("Program file: condition %1 has %2 of %3 cells; the missing ones "
                                             "read as empty.")
                                  .arg(relay)
                                  .arg(cellsSeen)
                                  .arg(kConditionCells));
        result.rows.append(row);
    }
    return result;
}

ProgramReadResult readProgramFile(const QString& path, IniFile* loaded)
{
    ProgramReadResult result;
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("The program file %1 does not exist.").arg(path);
        return result;
    }
    IniFile ini(QFileInfo(path).absoluteFilePath()); // the full name is what the settings record
    if (IniStatus st = ini.load(); !st) {
        result.error = st.error;
        return result;
    }
    // The whole result, log included, is replaced by what readProgramRows returns. On failure the
    // path is put in front of the message; otherwise the file is moved into loaded, which may be
    // null.
    result = readProgramRows(ini);
    if (!result.ok())
        result.error = QStringLiteral("%1\r\n%2").arg(path, result.error);
    else if (loaded)
        *loaded = std::move(ini);
    return result;
}

IniStatus putProgramRow(IniFile& ini, int relay, const ConditionRow& row)
{
    if (!isRelayNumber(relay))
        return IniStatus::failure(QStringLiteral("Relay number %1 is not 1 to 96.").arg(relay));
    IniKeyValues values;
    values.reserve(kConditionCells);
    // Every cell is checked before writeSection runs, so a row with a line break outside the
    // description leaves the file unwritten.
    for (int cell = 0; cell < kConditionCells; ++cell) {
        const QString& text = row[cell];
        if (cell != kCellDescription && (text.contains(u'\r') || text.contains(u'\n')))
            return IniStatus::failure(
                QStringLiteral("Cell %1 of condition %2 holds a line break.").arg(cell).arg(relay));
        values.append({QString::number(cell), cell == kCellDescription ? storedDescription(text) : text});
    }
    // The section name is the plain relay number, the form that relayOfSection accepts when the
    // file is read.
    return ini.writeSection(QString::number(relay), values);
}

} // namespace ha
