#pragma once

#include "config/ini_file.h"
#include "engine/condition_table.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ha {

// The program file (*.prg): one INI section per relay that has a condition,
// named after the relay number "1".."96", with keys "0".."150" holding the cells
// of that relay's condition row. Nothing else belongs in the file.

inline constexpr int kCellConditionType = 3;
inline constexpr int kCellTimerStep = 12;
inline constexpr int kCellThermostatKind = 29;
inline constexpr int kCellSinglePulseMs = 31;
inline constexpr int kCellConditionName = 39;
inline constexpr int kCellDescription = 40;
inline constexpr int kCellTimerKind = 53;

// Cell 40 as stored: every line break of the description becomes ", ".
QString storedDescription(const QString& description);

// The relay number a section name stands for, or 0 when the name is not one of
// "1".."96" written plainly in decimal.
int relayOfSection(const QString& sectionName);

struct ProgramRow {
    int relay = 0;
    ConditionRow cells;
};

// What reading a program file gave. `error` set means the file was not taken at
// all; `log` lists what was worked around (each line ready for the error log).
struct ProgramReadResult {
    QString error;
    QStringList log;
    QList<ProgramRow> rows; // in file order

    bool ok() const { return error.isEmpty(); }
};

// Gives the rows of the INI held in memory, read as every reader of these
// files reads them: a missing key reads as empty, lines without "=" are
// ignored, of a repeated section the first counts. Only binary data is
// refused. Sections that are not relay numbers, keys that are not cell
// numbers, ignored lines and rows with missing keys are logged. A section
// without keys is no condition.
ProgramReadResult readProgramRows(const IniFile& ini);

// Loads a file from disk and checks it as above. A missing file is an error here:
// a program to open must exist.
ProgramReadResult readProgramFile(const QString& path, IniFile* loaded = nullptr);

// Puts one relay's whole row into the INI (memory only), all 151 keys in order,
// cell 40 stored with ", " for its line breaks. A line break in any other cell is
// refused, since it cannot be stored in one line.
IniStatus putProgramRow(IniFile& ini, int relay, const ConditionRow& row);

} // namespace ha
