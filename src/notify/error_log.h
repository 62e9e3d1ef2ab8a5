#pragma once

// The error log, Log/errorlog.log: one dated line per entry, oldest first.
// Each entry is appended as one line; the file is cut only by the start-up
// rotation, which moves a log of more than 50000 bytes to a copy named after
// the day ("ddmmyyyy.log") and starts an empty one.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace ha {

class ErrorLog {
public:
    static constexpr qint64 kRotateAbove = 50000; // bytes; a log of exactly this size is kept

    explicit ErrorLog(QString path);

    const QString& path() const { return path_; }

    struct Opened {
        bool rotated = false;
        QString datedCopy; // where a rotated log went
        QString error;     // the log could not be read or moved
    };
    // Start-up: loads the log into lines(); one of more than kRotateAbove bytes
    // is moved to the day's copy (a copy made earlier that day is kept, the new
    // one gets a "_2", "_3", ... suffix) and the log starts empty.
    Opened openAtStartup(const QDate& today);

    // Appends `line` (already carrying its date and time) to the file and to lines().
    bool append(const QString& line, QString* error = nullptr);
    // DateTimeToStr(when) + text, appended.
    bool appendEntry(const QDateTime& when, const QString& text, QString* error = nullptr);

    // The whole log: what was loaded at start-up and every line appended since.
    const QStringList& lines() const { return lines_; }

    // "ddmmyyyy.log" of `day`.
    static QString datedCopyName(const QDate& day);

private:
    QString path_;
    QStringList lines_;
};

// Entry texts of this subsystem (the other entries are written where they happen).
namespace log_entries {
QString mailError(const QString& message); // ": Mail error..(" + message + ")"
// The message shown when "Errors" finds no log (the two apostrophes are the text's own).
QString logMissingMessage();
} // namespace log_entries

} // namespace ha
