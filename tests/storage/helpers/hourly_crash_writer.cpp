// Writes readings the way the program does, for tests that kill it with
// SIGKILL part-way:
//
//   hourly_crash_writer <sqlite file | mariadb dir> between
//       inserts one reading inside a transaction, prints "between" before its
//       hour is updated, and waits there to be killed;
//   hourly_crash_writer <sqlite file | mariadb dir> loop
//       records readings one after the other without end, printing the count.
//
// A folder argument is the test MariaDB server's (port and password files).

#include "storage/storage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <thread>

using namespace ha;

namespace {

QByteArray readFile(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

ConnectionSettings settingsFor(const QString& target)
{
    ConnectionSettings s;
    if (QFileInfo(target).isDir()) {
        s.backend = DatabaseBackend::MySQL;
        s.host = QStringLiteral("127.0.0.1");
        s.port = QString::fromUtf8(readFile(target + QStringLiteral("/port"))).trimmed().toInt();
        s.user = QStringLiteral("ha_test");
        s.password = QString::fromUtf8(readFile(target + QStringLiteral("/password")));
    } else {
        s.backend = DatabaseBackend::Local;
        s.sqliteFile = target;
    }
    s.timeoutSeconds = 5;
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    DbConnection conn(settingsFor(QString::fromLocal8Bit(argv[1])));
    if (conn.SessionConnect() != kConnected || !hourlyTablesPresent(conn)) {
        std::fprintf(stderr, "cannot connect or no hourly tables: %s\n", qPrintable(conn.lastError()));
        return 1;
    }
    const QString mode = QString::fromLocal8Bit(argv[2]);
    const double start = 46100.0;
    if (mode == QLatin1String("between")) {
        if (!conn.begin() || !conn.run(Statement::Insert, {{QStringLiteral("idsensors"), QStringLiteral("CRASH")},
                                                             {QStringLiteral("datetimes"), start + 0.5},
                                                             {QStringLiteral("temperature"), 99.5},
                                                             {QStringLiteral("unit"), QStringLiteral("C")}}))
            return 1;
        std::printf("between\n");
        std::fflush(stdout);
        std::getchar(); // killed here
        return 0;
    }
    for (qint64 i = 0;; ++i) {
        const InsertResult r = InsertRecord(conn, QStringLiteral("LOOP%1").arg(i % 3), QStringLiteral("C"),
                                            15.0 + double(i % 97) / 10.0, start + double(i) / 2000.0);
        if (!r.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(r.status));
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(i + 1));
        std::fflush(stdout);
    }
}
