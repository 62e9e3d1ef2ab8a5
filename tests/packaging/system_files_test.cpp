// What the installation hands to udev and systemd: the udev rules parsed
// key by key (and checked by udevadm verify where the system has it), the
// unit's dependencies and device rules, and the install manifest of an
// installation into a staging folder (DESTDIR).

#include "process_run.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#ifndef HA_SOURCE_DIR
#error HA_SOURCE_DIR, HA_BUILD_DIR and HA_CMAKE_COMMAND must be given
#endif

namespace ha {
namespace {

using test::runProcess;

// Reads the whole file as UTF-8; a file that cannot be opened reads as an empty string.
QString readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The rules are checked as written in the source tree, not as installed.
const QString kRules = QStringLiteral(HA_SOURCE_DIR "/resources/linux/70-home-automation.rules");

// One key-operator-value item of a rule line. op is one of ==, !=, +=, -=, := or =, and value is
// the text between the quotes with any backslash escapes left as written.
struct UdevPair {
    QString key;       // "ATTRS{idVendor}" as written
    QString name;      // "ATTRS"
    QString op;
    QString value;
};

// A value's $ and % substitutions as udev knows them; the first unknown one, if any.
std::optional<QString> unknownSubstitution(const QString& value)
{
    // Variable names allowed after "$", and single characters allowed after "%"; "%%" passes
    // because "%" is in the list.
    static const QStringList dollar{QStringLiteral("devnode"), QStringLiteral("tempnode"), QStringLiteral("attr"),
                                    QStringLiteral("sysfs"),  QStringLiteral("env"),      QStringLiteral("kernel"),
                                    QStringLiteral("number"), QStringLiteral("driver"),   QStringLiteral("devpath"),
                                    QStringLiteral("id"),     QStringLiteral("major"),    QStringLiteral("minor"),
                                    QStringLiteral("result"), QStringLiteral("parent"),   QStringLiteral("name"),
                                    QStringLiteral("links"),  QStringLiteral("root"),     QStringLiteral("sys")};
    static const QString percent = QStringLiteral("kndbpMmcPNrSsE%");
    // "$$" stands for a literal dollar and is skipped whole. For example, "[ -e $$f ]" passes, but
    // in "[ -e $f ]" the word is "f", which is not listed, so "$f ]" (the "$" and the next three
    // characters) is returned.
    for (int i = 0; i < value.size(); ++i) {
        if (value[i] == u'$') {
            if (i + 1 < value.size() && value[i + 1] == u'$') {
                ++i;
                continue;
            }
            // The word is the run of lowercase letters after "$". It is empty for "${" or "$1",
            // and an empty word is never listed, so those are reported.
            const auto word = QRegularExpression(QStringLiteral("^[a-z]+")).match(value.mid(i + 1)).captured();
            if (!dollar.contains(word))
                return value.mid(i, 4);
            // Skips past the word so its letters are not scanned again. Any "{...}" after it, as
            // in "$attr{x}", is scanned as plain text.
            i += static_cast<int>(word.size());
        } else if (value[i] == u'%') {
            // A "%" at the very end, or one followed by a character not in the list (e.g. "%q"),
            // is returned with that next character.
            if (i + 1 >= value.size() || !percent.contains(value[i + 1]))
                return value.mid(i, 2);
            ++i;
        }
    }
    return std::nullopt;
}

// One rule line as udev reads it; an empty list with `error` set when it is not one.
QList<UdevPair> parseUdevLine(const QString& line, QString* error)
{
    // Matches one item at the start of the text: an uppercase key, an optional {attribute}, an
    // operator, a quoted value allowing backslash escapes, then a comma or the line's end. "==" is
    // tried before "=" so that a comparison is not read as an assignment. Because a comma or the
    // end is required, two items without a comma between them fail.
    static const QRegularExpression pair(
        QStringLiteral("^\\s*([A-Z]+)(\\{[^}]+\\})?\\s*(==|!=|\\+=|-=|:=|=)\\s*\"((?:[^\"\\\\]|\\\\.)*)\"\\s*(,|$)"));
    // Keys fall into three sets: those only compared, those only assigned, and those allowed
    // either way. A key in none of them is refused.
    static const QStringList matchOnly{QStringLiteral("ACTION"),     QStringLiteral("DEVPATH"), QStringLiteral("KERNEL"),
                                       QStringLiteral("KERNELS"),    QStringLiteral("SUBSYSTEM"),
                                       QStringLiteral("SUBSYSTEMS"), QStringLiteral("DRIVER"),  QStringLiteral("DRIVERS"),
                                       QStringLiteral("ATTRS"),      QStringLiteral("TAGS"),    QStringLiteral("TEST"),
                                       QStringLiteral("PROGRAM"),    QStringLiteral("RESULT"),  QStringLiteral("CONST")};
    static const QStringList assignOnly{QStringLiteral("OWNER"), QStringLiteral("GROUP"), QStringLiteral("MODE"),
                                        QStringLiteral("RUN"),   QStringLiteral("LABEL"), QStringLiteral("GOTO"),
                                        QStringLiteral("OPTIONS"), QStringLiteral("IMPORT"), QStringLiteral("SECLABEL")};
    static const QStringList either{QStringLiteral("NAME"), QStringLiteral("SYMLINK"), QStringLiteral("TAG"),
                                    QStringLiteral("ATTR"), QStringLiteral("ENV"),     QStringLiteral("SYSCTL")};
    QList<UdevPair> pairs;
    QString rest = line;
    // Consumes the line one item at a time from its start. A trailing comma with nothing after it
    // leaves only blanks, which ends the loop.
    while (!rest.trimmed().isEmpty()) {
        const auto m = pair.match(rest);
        if (!m.hasMatch()) {
            *error = QStringLiteral("not a key-operator-value pair: ") + rest.trimmed();
            return {};
        }
        UdevPair p{m.captured(1) + m.captured(2), m.captured(1), m.captured(3), m.captured(4)};
        // Only == and != compare; the other four operators assign.
        const bool isMatch = p.op == QStringLiteral("==") || p.op == QStringLiteral("!=");
        if (!matchOnly.contains(p.name) && !assignOnly.contains(p.name) && !either.contains(p.name)) {
            *error = QStringLiteral("unknown key ") + p.key;
            return {};
        }
        // Refuses a comparison on an assign-only key, e.g. GROUP=="dialout", and an assignment to
        // a match-only key, e.g. SUBSYSTEM="tty".
        if ((isMatch && assignOnly.contains(p.name)) || (!isMatch && matchOnly.contains(p.name))) {
            *error = QStringLiteral("operator %1 does not go with %2").arg(p.op, p.key);
            return {};
        }
        // Only assigned values are checked for substitutions; compared values are taken as
        // written.
        if (!isMatch)
            if (const auto unknown = unknownSubstitution(p.value)) {
                *error = QStringLiteral("unknown substitution %1 in %2").arg(*unknown, p.key);
                return {};
            }
        pairs << p;
        rest = rest.mid(m.capturedLength());
    }
    return pairs;
}

// Blank and "#" lines are skipped. Each other line becomes one rule or one error message, so the
// returned list holds only the lines that parsed.
QList<QList<UdevPair>> parseRules(const QString& text, QStringList* errors)
{
    QList<QList<UdevPair>> rules;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        QString error;
        const auto pairs = parseUdevLine(line, &error);
        if (pairs.isEmpty())
            errors->append(error + QStringLiteral(" in: ") + line);
        else
            rules << pairs;
    }
    return rules;
}

// Returns the value of the first item whose full key, braces included, matches. A missing key and
// an empty value both give an empty string.
QString valueOf(const QList<UdevPair>& rule, const QString& key)
{
    for (const auto& p : rule)
        if (p.key == key)
            return p.value;
    return {};
}

TEST(UdevRules, TheCheckerCatchesWhatUdevRefuses)
{
    const struct {
        const char* line;
        bool good;
    } cases[] = {
        {R"(ACTION=="add", RUN+="/bin/sh -c 'f=/sys%p/x; [ -e $$f ] && chmod g+w $$f'")", true},
        {R"(ACTION=="add", RUN+="/bin/sh -c 'f=/sys%p/x; [ -e $f ] && chmod g+w $f'")", false},  // $f is no substitution
        {R"(SUBSYSTEM=="tty", GROUP="dialout", MODE="0660")", true},
        {R"(SUBSYSTEM=="tty", RUN+="/bin/echo %q")", false},
        {R"(SUBSYSTEM="tty")", false},        // a match key assigned
        {R"(GROUP=="dialout")", false},       // an assignment compared
        {R"(SUBSYSTEM=="tty" GROUP="x")", false},  // no comma
        {R"(SUBSYSTEMZ=="tty")", false},
    };
    for (const auto& c : cases) {
        QString error;
        // A line counts as good exactly when parsing it yields at least one item.
        EXPECT_EQ(!parseUdevLine(QString::fromLatin1(c.line), &error).isEmpty(), c.good) << c.line << ": " << error.toStdString();
    }
}

TEST(UdevRules, ParseAndGiveAccessWithoutTakingItFromOthers)
{
    QStringList errors;
    const auto rules = parseRules(readText(kRules), &errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
    // The file must hold exactly three rule lines, all of which must parse.
    ASSERT_EQ(rules.size(), 3);
    bool boards = false, latency = false, bulk = false;
    for (const auto& rule : rules) {
        // Serial ports stay in dialout: no rule hands a tty to another group.
        if (valueOf(rule, QStringLiteral("SUBSYSTEM")) == QStringLiteral("tty"))
            EXPECT_TRUE(valueOf(rule, QStringLiteral("GROUP")).isEmpty());
        // The rule for USB vendor 0403 must give its usb_device nodes to the home-automation group
        // with mode 0664.
        if (valueOf(rule, QStringLiteral("ATTRS{idVendor}")) == QStringLiteral("0403")) {
            boards = true;
            EXPECT_EQ(valueOf(rule, QStringLiteral("ENV{DEVTYPE}")), QStringLiteral("usb_device"));
            EXPECT_EQ(valueOf(rule, QStringLiteral("GROUP")), QStringLiteral("home-automation"));
            EXPECT_EQ(valueOf(rule, QStringLiteral("MODE")), QStringLiteral("0664")) << "others keep reading the device";
        }
        // Only the first RUN item of a rule is seen here, since valueOf stops at the first match.
        const QString run = valueOf(rule, QStringLiteral("RUN"));
        if (run.contains(QStringLiteral("latency_timer"))) {
            latency = true;
            EXPECT_EQ(valueOf(rule, QStringLiteral("SUBSYSTEM")), QStringLiteral("usb-serial"));
            EXPECT_EQ(valueOf(rule, QStringLiteral("DRIVERS")), QStringLiteral("ftdi_sio"));
            EXPECT_TRUE(run.contains(QStringLiteral("chgrp dialout"))) << run.toStdString();
        }
        if (run.contains(QStringLiteral("therm_bulk_read")))
            bulk = true;
        if (!run.isEmpty())
            EXPECT_TRUE(run.startsWith(u'/')) << "udev runs programs by absolute path";
    }
    // Each of the three kinds of rule must be found.
    EXPECT_TRUE(boards);
    EXPECT_TRUE(latency);
    EXPECT_TRUE(bulk);

    // systemd 254 and later can check rules themselves.
    const QString udevadm = QStandardPaths::findExecutable(QStringLiteral("udevadm"));
    // udevadm verify runs only when udevadm exists and "verify --help" succeeds. Otherwise the
    // test rests on the parser alone and still passes.
    if (!udevadm.isEmpty() && runProcess(udevadm, {QStringLiteral("verify"), QStringLiteral("--help")}).exitCode == 0) {
        const auto verified = runProcess(udevadm, {QStringLiteral("verify"), kRules});
        EXPECT_EQ(verified.exitCode, 0) << verified.out.toStdString() << verified.err.toStdString();
    }
}

TEST(ServiceUnit, WaitsForTheSerialDriversNotForUdevSettle)
{
    // The unit template is read from the source tree before configuration fills it in.
    const QString unit = readText(QStringLiteral(HA_SOURCE_DIR "/resources/linux/home-automation.service.in"));
    EXPECT_FALSE(unit.contains(QStringLiteral("systemd-udev-settle")));
    // Each line must stand alone as a whole line: it is escaped for the regular expression and
    // anchored by ^ and $ in multiline mode.
    for (const char* line : {"Wants=modprobe@usbserial.service modprobe@cdc_acm.service",
                             "After=modprobe@usbserial.service modprobe@cdc_acm.service", "DeviceAllow=char-ttyUSB rw",
                             "DeviceAllow=char-ttyACM rw", "DeviceAllow=char-usb_device rw", "SupplementaryGroups=dialout"})
        EXPECT_TRUE(unit.contains(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(QLatin1String(line)) + u'$',
                                                     QRegularExpression::MultilineOption)))
            << line;
    EXPECT_FALSE(unit.contains(QStringLiteral("WantedBy=multi-user.target\n[")));
}

// An installation into a staging folder records the installed paths, as
// they will be on the target, for every file the unit included.
TEST(InstallManifest, NamesFilesWithoutTheStagingFolder)
{
    QTemporaryDir stage;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), stage.path());
    // A component of its own, so that the manifest does not meet another installation's.
    const auto installed = runProcess(QStringLiteral(HA_CMAKE_COMMAND),
                                      {QStringLiteral("--install"), QStringLiteral(HA_BUILD_DIR), QStringLiteral("--prefix"),
                                       QStringLiteral("/usr"), QStringLiteral("--component"), QStringLiteral("Unspecified")},
                                      120000, env);
    // DESTDIR makes cmake place every file under the stage folder, while --prefix /usr sets the
    // paths as they will be on the target.
    ASSERT_EQ(installed.exitCode, 0) << installed.out.toStdString() << installed.err.toStdString();
    // cmake writes the manifest for the component as install_manifest_Unspecified.txt in the build
    // tree, with one installed path per line.
    const QStringList manifest =
        readText(QStringLiteral(HA_BUILD_DIR "/install_manifest_Unspecified.txt")).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(manifest.contains(QStringLiteral("/usr/lib/systemd/system/home-automation.service")));
    EXPECT_TRUE(manifest.contains(QStringLiteral("/usr/bin/homeautomation")));
    EXPECT_TRUE(manifest.contains(QStringLiteral("/usr/share/doc/home-automation/README.md")));
    // Every entry must be a /usr/ path without the stage prefix, and that file must really exist
    // under the stage folder.
    for (const QString& file : manifest) {
        EXPECT_TRUE(file.startsWith(QStringLiteral("/usr/"))) << file.toStdString();
        EXPECT_TRUE(QFile::exists(stage.path() + file)) << file.toStdString();
    }
    // The installed unit's ExecStart must use the program's /usr/bin path, which comes from the
    // prefix given to the installation.
    EXPECT_TRUE(readText(stage.path() + QStringLiteral("/usr/lib/systemd/system/home-automation.service"))
                    .contains(QStringLiteral("ExecStart=/usr/bin/homeautomation ")));
}

} // namespace
} // namespace ha
