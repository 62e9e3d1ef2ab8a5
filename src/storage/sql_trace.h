#pragma once

// The SQL trace: the last 1000 connection attempts, statements and errors of
// every connection, kept in memory and written whole to DB/log.txt after each
// failure. Passwords never reach it: connection texts are traced redacted, and
// any registered secret that still appears (a driver echoing its connection
// string in an error) is replaced by "***". Safe to use from any thread.

#include <QMutex>
#include <QString>
#include <QStringList>

#include <deque>

namespace ha {

class SqlTrace {
public:
    static constexpr int kCapacity = 1000;

    explicit SqlTrace(QString file = {});

    const QString& file() const { return file_; }

    // A value that must never be written (a password); empty ones are ignored.
    void addSecret(const QString& secret);

    // One entry: the time, `kind` ("connect", "execute", "error", ...) and text.
    void add(const QString& kind, const QString& text);

    QStringList entries() const;

    // Replaces the file with the entries (readable by the owner only).
    bool write(QString* error = nullptr) const;

    // `text` without secrets: "PWD=" / "Password=" values and registered secrets.
    QString redact(const QString& text) const;

private:
    QString redactLocked(const QString& text) const;

    // The time is kept as a number and written out only when the entries are
    // read: an entry is made for every statement, the text is rarely needed.
    struct Entry {
        qint64 msecs;
        QString text;
    };

    QString file_;
    mutable QMutex mutex_;
    mutable QMutex writeMutex_;
    std::deque<Entry> entries_;
    QStringList secrets_;
};

} // namespace ha
