#include "demo_program.h"

#include "engine/program_file.h"
#include "engine/program_file_loader.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace ha;

namespace {

const QString kCommittedDemo = QStringLiteral(HA_SOURCE_DIR "/resources/demo/demo.prg");

TEST(DemoProgram, CommittedFileIsWhatTheBuilderMakes)
{
    QFile f(kCommittedDemo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "regenerate it with make_demo_program";
    EXPECT_EQ(f.readAll(), demoProgramBytes()) << "regenerate it with make_demo_program";
}

TEST(DemoProgram, LoadsEveryConditionKind)
{
    IniFile ini;
    ini.parse(demoProgramBytes());
    const ProgramReadResult read = readProgramRows(ini);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_TRUE(read.log.isEmpty());

    ConditionTable table;
    const ProgramLoadResult loaded = loadProgramRows(table, read.rows);
    EXPECT_TRUE(loaded.log.isEmpty());
    EXPECT_EQ(loaded.conditions.size(), 8);

    struct Kind {
        int relay;
        const char* type;      // cell 3
        const char* subKind;   // cell 29 for thermostats, cell 53 for timers
    };
    const Kind kinds[] = {{2, "0", ""}, {3, "1", "0"}, {4, "1", "1"}, {5, "1", "2"},
                          {9, "2", "0"}, {10, "2", "1"}, {11, "2", "2"}, {12, "2", "3"}};
    for (const Kind& k : kinds) {
        EXPECT_EQ(table.cell(k.relay, 1), QString::number(k.relay));
        EXPECT_EQ(table.cell(k.relay, 3), k.type) << k.relay;
        const int subCell = QString(k.type) == "2" ? 53 : 29;
        if (*k.subKind) {
            EXPECT_EQ(table.cell(k.relay, subCell), k.subKind) << k.relay;
        }
        EXPECT_FALSE(table.cell(k.relay, 40).contains('\n')) << k.relay;
    }
    EXPECT_EQ(table.cell(11, 32), "Relay12");
    EXPECT_EQ(table.cell(5, 143), "A6A2B3C4D5E6F728;6F11223344556628");
    EXPECT_EQ(table.cell(4, 123), "IDA6A2B3C4D5E6F728");
}

} // namespace
