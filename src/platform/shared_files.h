#pragma once

// The files that ship with the program (the SQL statements of the database
// back-ends, the not-found page, the web page's own files). They live in
// share/home-automation beside the folder of the executable: installed,
// <prefix>/bin/homeautomation finds <prefix>/share/home-automation; in a
// build tree, build/src/app/homeautomation finds build/share/home-automation,
// which the build fills.

#include <QString>
#include <QStringList>

namespace ha {

inline constexpr const char* kSharedFolderName = "home-automation";

class SharedFiles {
public:
    // Looks beside the given executable folder.
    static SharedFiles besideExecutable(const QString& executableDir);
    // Beside this program (QCoreApplication::applicationDirPath()).
    static SharedFiles forThisProgram();

    bool found() const { return !root_.isEmpty(); }
    // The folder, empty when none was found.
    const QString& root() const { return root_; }
    // A file below the folder; empty when the folder was not found.
    QString path(const QString& relative) const;

    // "mysql", "mssql" or "sqlite".
    QString sqlStatement(const QString& backend) const;
    QString notFoundPage() const;
    QString webFolder() const;

    // The files every installation carries, relative to the folder.
    static QStringList requiredFiles();
    // Those of them that are not there (all of them without a folder).
    QStringList missing() const;

    // Where the folder was looked for, for a message when none was found.
    const QStringList& searched() const { return searched_; }

private:
    QString root_;
    QStringList searched_;
};

} // namespace ha
