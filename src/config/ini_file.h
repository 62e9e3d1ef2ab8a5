#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace ha {

// Result of an INI operation that can fail; `error` says why in plain words.
struct IniStatus {
    bool ok = true;
    QString error;

    explicit operator bool() const { return ok; }
    static IniStatus success() { return {}; }
    static IniStatus failure(QString why) { return {false, std::move(why)}; }
};

enum class IniEncoding { Utf8, Windows1252 };

// What the parser met while reading, for callers that must judge a file's health
// (a program file, for instance, refuses text that is not INI at all).
struct IniParseReport {
    IniEncoding encoding = IniEncoding::Utf8;
    bool containsNul = false;      // binary data, not a text file
    int malformedLines = 0;        // neither section, key=value, comment nor blank
    int keyLinesOutsideSections = 0;
    int firstProblemLine = 0;      // 1-based line of the first malformed or outside line, 0 when none
    bool endsWithLineBreak = true; // false when the last line was cut off (or hand-written so)
    int lineCount = 0;
};

using IniKeyValues = QList<QPair<QString, QString>>;

// An INI file with Windows semantics, held whole in memory.
//
// Section and key names compare case-insensitively; sections and keys keep their
// order; values are kept exactly as written (no trimming, commas included); a
// missing key reads as the given default. Files are read as UTF-8, or as
// Windows-1252 when they are not valid UTF-8 (files written by older Windows
// installs), and written as UTF-8 with CRLF line ends.
//
// Writes change the memory copy only; save() writes the whole file atomically
// (temporary file in the same folder, then rename), so a crash never leaves half
// a file. The write*Through() calls write and save at once and undo the memory
// change when saving fails, so memory and disk stay equal.
//
// Names that could not be read back as written are refused: section names with
// "[", "]" or control characters, key names with "=", ";" or control characters,
// names with blanks at either end, empty names, and values with line breaks or NUL.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    void setPath(const QString& path) { path_ = path; }

    // Replaces the memory copy with the file's content. A missing file reads as
    // an empty INI (as Windows does); a file that exists but cannot be read is an error.
    IniStatus load();
    // Writes the memory copy as the whole file, atomically.
    IniStatus save() const;

    // Parsing and serialising without touching the disk.
    void parse(const QByteArray& bytes);
    QByteArray toBytes() const;
    const IniParseReport& parseReport() const { return report_; }

    void clear();
    bool isEmpty() const { return sections_.isEmpty() && preamble_.isEmpty(); }

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;

    IniStatus writeString(const QString& section, const QString& key, const QString& value);
    IniStatus writeInteger(const QString& section, const QString& key, int value);
    IniStatus writeBool(const QString& section, const QString& key, bool value);

    IniStatus writeStringThrough(const QString& section, const QString& key, const QString& value);
    IniStatus writeIntegerThrough(const QString& section, const QString& key, int value);
    IniStatus writeBoolThrough(const QString& section, const QString& key, bool value);

    // Section names in file order.
    QStringList readSections() const;
    // Key names of one section in file order; empty when the section is missing.
    QStringList readSection(const QString& section) const;
    // Key and value pairs of one section in file order.
    IniKeyValues readSectionValues(const QString& section) const;

    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    // Replaces a section's keys with `values` (in that order) in one step; the
    // section keeps its place, or is appended when new. Nothing changes when any
    // name or value is refused.
    IniStatus writeSection(const QString& section, const IniKeyValues& values);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    static QString checkSectionName(const QString& section); // empty when acceptable
    static QString checkKeyName(const QString& key);
    static QString checkValue(const QString& value);

private:
    struct Line {
        QString key;     // empty for a raw line (comment or unreadable text kept as is)
        QString value;   // the value, or the whole raw line
        bool isRaw = false;
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    const Line* findKey(const Section& section, const QString& key) const;
    IniStatus checkWrite(const QString& section, const QString& key, const QString& value) const;
    template <typename Write>
    IniStatus writeThrough(Write write);

    QString path_;
    QStringList preamble_; // raw lines before the first section
    QList<Section> sections_;
    IniParseReport report_;
};

} // namespace ha
