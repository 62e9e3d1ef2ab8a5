// Splitting the statement files into single statements (the SQLite driver
// runs one at a time), and the files that ship with the program.
#include "storage_test_support.h"

namespace ha {
namespace {

struct SplitCase {
    const char* name;
    const char* script;
    std::vector<const char*> statements;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class SplitScript : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitScript, OneStatementEach)
{
    QStringList expected;
    for (const char* s : GetParam().statements)
        expected << QString::fromUtf8(s);
    EXPECT_EQ(splitSqlScript(QString::fromUtf8(GetParam().script)), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitScript,
    ::testing::Values(
        SplitCase{"Two", "CREATE TABLE a(x);\nCREATE INDEX i ON a(x);\n", {"CREATE TABLE a(x)", "CREATE INDEX i ON a(x)"}},
        SplitCase{"NoFinalSemicolon", "SELECT 1;SELECT 2", {"SELECT 1", "SELECT 2"}},
        SplitCase{"SemicolonsInQuotes", "INSERT INTO t VALUES('a;b', \"c;d\", `e;f`, [g;h]);",
                  {"INSERT INTO t VALUES('a;b', \"c;d\", `e;f`, [g;h])"}},
        SplitCase{"DoubledAndEscapedQuotes", "SELECT 'it''s;', 'a\\';b';SELECT 2",
                  {"SELECT 'it''s;', 'a\\';b'", "SELECT 2"}},
        SplitCase{"Comments", "-- a; b\nSELECT 1; /* c; d */\n-- trailing;\n", {"-- a; b\nSELECT 1"}},
        SplitCase{"VersionHintCounts", "CREATE DATABASE x /*!40100 DEFAULT CHARACTER SET utf8mb4 */;",
                  {"CREATE DATABASE x /*!40100 DEFAULT CHARACTER SET utf8mb4 */"}},
        SplitCase{"OnlyBlanks", " ;\n;\t", {}}));

TEST(ShippedScripts, EachBackEndHasOneAndItSplits)
{
    for (DatabaseBackend b : {DatabaseBackend::MySQL, DatabaseBackend::MSSQL, DatabaseBackend::Local}) {
        QFile f(sqlScriptFile(b, testing::sqlFolder()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        const QStringList statements = splitSqlScript(QString::fromUtf8(f.readAll()));
        EXPECT_EQ(statements.size(), b == DatabaseBackend::Local ? 1 : 2) << f.fileName().toStdString();
        for (const QString& s : statements)
            EXPECT_TRUE(s.contains(QStringLiteral("temp_sensors")) || s.contains(QStringLiteral("CREATE DATABASE")));
    }
    EXPECT_TRUE(sqlScriptFile(DatabaseBackend::Local, QStringLiteral("/x")).endsWith(QStringLiteral("/x/sqlite_statement.sql")));
}


} // namespace
} // namespace ha
