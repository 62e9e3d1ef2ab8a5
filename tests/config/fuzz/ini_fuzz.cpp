// Fuzzing what reads the files a user or another program can change: the INI
// class (parse, write back, re-read), the program-file loader, the settings
// reader and the device registry. Beyond crashes, leaks and undefined
// behaviour it checks that a file written back reads the same as before and
// that writing it again changes nothing.

#include "boards/ftdi_registry.h"
#include "config/ini_file.h"
#include "config/settings_io.h"
#include "engine/condition_table.h"
#include "engine/program_file.h"
#include "engine/program_file_loader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace ha;

namespace {

void fail(const char* what)
{
    std::fprintf(stderr, "ini_fuzz: %s\n", what);
    std::abort();
}

// Everything a reader can see of an INI: the sections in order with their keys and values.
bool sameContent(const IniFile& a, const IniFile& b)
{
    const QStringList sections = a.readSections();
    if (sections != b.readSections())
        return false;
    for (const QString& s : sections)
        if (a.readSectionValues(s) != b.readSectionValues(s))
            return false;
    return true;
}

void checkRoundTrip(const IniFile& ini, IniWriteEncoding encoding)
{
    IniFile copy = ini;
    copy.setWriteEncoding(encoding);
    const QByteArray written = copy.toBytes();
    IniFile back;
    back.setWriteEncoding(encoding);
    back.parse(written);
    if (!sameContent(ini, back))
        fail("a file written back reads differently");
    if (back.toBytes() != written)
        fail("writing a file a second time changes it");
}

void checkWrites(const IniFile& ini, const QByteArray& data)
{
    // A key and a section written through the public calls read back as written.
    IniFile changed = ini;
    const QString value = QString::fromUtf8(data.left(40)).remove(u'\r').remove(u'\n').remove(QChar(0));
    const QString section = ini.readSections().value(0, QStringLiteral("1"));
    if (IniFile::checkSectionName(section).isEmpty()) {
        if (!changed.writeString(section, QStringLiteral("40"), value))
            fail("a plain write was refused");
        if (changed.readString(section, QStringLiteral("40")) != value)
            fail("a written value does not read back");
        IniFile back;
        back.parse(changed.toBytes());
        if (back.readString(section, QStringLiteral("40")) != value)
            fail("a written value does not read back from the file");
    }
    changed.eraseSection(section);
    if (changed.sectionExists(section))
        fail("an erased section is still there");
}

void readAsProgram(const IniFile& ini)
{
    const ProgramReadResult read = readProgramRows(ini);
    if (!read.ok())
        return;
    ConditionTable table;
    const ProgramLoadResult load = loadProgramRows(table, read.rows);
    for (const ConditionListItem& item : load.conditions)
        if (!isRelayNumber(item.relay))
            fail("a listed condition names no relay");
}

void readAsDevices(const IniFile& ini)
{
    for (const QString& section : ini.readSections()) {
        TFTDIinterface device(section);
        (void)LoadDeviceInfo(device, ini, section);
        (void)deviceTypeText(device);
        (void)deviceContactsText(device);
    }
    (void)claimedRelayRanges(ini);
    (void)claimedSwitchRanges(ini);
    (void)largestLastRelay(ini);
    (void)relayRangeConflict(ini, 1, 8);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    IniFile ini;
    ini.parse(bytes);

    checkRoundTrip(ini, IniWriteEncoding::Windows1252WhenPossible);
    checkRoundTrip(ini, IniWriteEncoding::Utf8);
    checkWrites(ini, bytes);
    readAsProgram(ini);
    (void)readSettings(ini, QStringLiteral("/home/user/.local/share/Corvane/Home automation"));
    readAsDevices(ini);
    return 0;
}
