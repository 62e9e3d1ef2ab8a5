#pragma once

#include <QByteArray>
#include <QHash>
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

// How save() encodes the text.
enum class IniWriteEncoding {
    // Windows-1252 (the 8-bit code page of the Windows installs these files
    // come from) when every character fits, UTF-8 only when one does not, so a
    // file goes back and forth between 8-bit and UTF-8 readers unchanged.
    Windows1252WhenPossible,
    // Always UTF-8, for files that are UTF-8 by design (the workspace layout).
    Utf8,
};

// What the parser met while reading, for callers that must judge a file's health
// (a program file, for instance, refuses binary data).
struct IniParseReport {
    IniEncoding encoding = IniEncoding::Utf8; // Windows1252 when any line was read as Windows-1252
    int windows1252Lines = 0;      // lines that were not valid UTF-8
    bool byteOrderMark = false;    // the file began with a UTF-8 byte order mark
    bool containsNul = false;      // binary data, not a text file
    int malformedLines = 0;        // neither section, key=value, comment nor blank; ignored
    int keyLinesOutsideSections = 0; // ignored too
    int duplicateSections = 0;     // headers of a section met before; their keys are not read
    int firstProblemLine = 0;      // 1-based line of the first malformed or outside line, 0 when none
    bool endsWithLineBreak = true; // false when the last line was cut off (or hand-written so)
    int lineCount = 0;
};

using IniKeyValues = QList<QPair<QString, QString>>;

// An INI file with Windows semantics, held in memory.
//
// Reading: section and key names compare case-insensitively; sections and keys
// keep their order; blanks around values and one pair of matching quotes
// around them are dropped, as Windows does (commas stay); a missing key reads
// as the given default. Lines end in CR LF, LF or CR. Each line is read as
// UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise, so a file that
// two programs wrote in turn reads whole. Lines without "=" and keys before
// the first section are ignored (and kept). When a section appears twice, the
// first is read; the later ones are kept as they are.
//
// Writing: a value that reading would change (blanks at either end, quotes
// around it) is written in quotes, so that it reads back as written here and
// under Windows. Writes change the memory copy and are remembered. save() reads the
// file again and applies just those changes to what it now holds, key by key
// or (writeSection, eraseSection) section by section, so what another program
// wrote meanwhile survives; saveWholeFile() writes the memory copy instead.
// Both write atomically (temporary file in the same folder, renamed over the
// old one, folder synced), with CR LF line ends, in the encoding chosen by
// setWriteEncoding(). A file that exists but could not be read is never
// written over. The write*Through() calls write and save at once and undo the
// memory change when saving fails, so memory and disk stay equal.
//
// Names that could not be read back as written are refused: section names with
// "[", "]" or control characters, key names with "=", ";" or control characters,
// names with blanks at either end, empty names, and values with line breaks or NUL.
class IniFile {
public:
    // Files larger than this are refused on reading: no settings, device,
    // layout or program file comes near it, and a larger one is not such a file.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    IniFile() = default;
    explicit IniFile(QString path);

    const QString& path() const { return path_; }
    void setPath(const QString& path)
    {
        path_ = path;
        loadError_.clear();
    }

    IniWriteEncoding writeEncoding() const { return writeEncoding_; }
    void setWriteEncoding(IniWriteEncoding encoding) { writeEncoding_ = encoding; }

    // Replaces the memory copy with the file's content and forgets unsaved
    // changes. A missing file reads as an empty INI (as Windows does); a file
    // that exists but cannot be read, or is larger than kMaxFileBytes, is an
    // error, and the object then refuses to write that file.
    IniStatus load();
    // Applies the changes made since the last load or save to the file as it
    // is on disk now, then holds what was written. Nothing to apply: no write.
    IniStatus save();
    // Writes the memory copy as the whole file, whatever the file holds now
    // (for "Save as" and for starting a file afresh).
    IniStatus saveWholeFile();
    bool hasUnsavedChanges() const { return !pending_.isEmpty(); }

    // Parsing and serialising without touching the disk. parse() replaces the
    // memory copy and forgets unsaved changes.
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
    IniStatus writeSectionThrough(const QString& section, const IniKeyValues& values);
    IniStatus eraseSectionThrough(const QString& section);

    // Section names in file order, each once.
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

    // Removes the section (every copy of it).
    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);

    static QString checkSectionName(const QString& section); // empty when acceptable
    static QString checkKeyName(const QString& key);
    static QString checkValue(const QString& value);

private:
    struct Line {
        QString key;   // empty for a line that is no key (comment or text without "=")
        QString value; // what a read gives: trimmed, quotes dropped
        QString text;  // the line as written to the file
    };
    struct Section {
        QString name;
        QList<Line> lines;
    };
    // One change since the last load or save, replayed onto the file on disk by save().
    struct Change {
        enum class Kind { SetKey, DeleteKey, ReplaceSection, EraseSection } kind;
        QString section;
        QString key;
        QString value;
        IniKeyValues values;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& sectionForWrite(const QString& name);
    void rebuildIndex();
    void apply(const Change& change);
    void record(Change change);
    IniStatus checkWrite(const QString& section, const QString& key, const QString& value) const;
    IniStatus readFile(QByteArray* bytes, bool* exists) const;
    IniStatus writeFile(const QByteArray& bytes) const;
    template <typename Write>
    IniStatus writeThrough(Write write);

    QString path_;
    IniWriteEncoding writeEncoding_ = IniWriteEncoding::Windows1252WhenPossible;
    QStringList preamble_; // lines before the first section, as written
    QList<Section> sections_;
    QHash<QString, qsizetype> index_; // case-folded name -> first section of that name
    QList<Change> pending_;
    IniParseReport report_;
    QString loadError_; // set when the file exists but could not be read
};

} // namespace ha
