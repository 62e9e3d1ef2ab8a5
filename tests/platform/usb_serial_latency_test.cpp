// The FTDI latency timer in a sysfs tree of the test's own: lowered to 1 ms
// where it can be written, left alone where it is low already, and a note
// for the status window where the write is refused.

#include "platform/usb_serial_latency.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ha {
namespace {

struct Tree {
    QTemporaryDir dir;
    QString device(const QString& tty) const { return dir.path() + QStringLiteral("/dev/") + tty; }
    QString timer(const QString& tty) const
    {
        return dir.path() + QStringLiteral("/sys/bus/usb-serial/devices/") + tty + QStringLiteral("/latency_timer");
    }
    // A device node stand-in, reached through a by-id link as udev makes them.
    QString addPort(const QString& tty, const QByteArray& latency)
    {
        QDir().mkpath(dir.path() + QStringLiteral("/dev/serial/by-id"));
        QDir().mkpath(QFileInfo(timer(tty)).path());
        QFile node(device(tty));
        node.open(QIODevice::WriteOnly);
        QFile file(timer(tty));
        if (!latency.isEmpty() && file.open(QIODevice::WriteOnly))
            file.write(latency);
        const QString link = dir.path() + QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_") + tty;
        QFile::link(device(tty), link);
        return link;
    }
    QByteArray read(const QString& tty) const
    {
        QFile f(timer(tty));
        return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
    }
    QString sys() const { return dir.path() + QStringLiteral("/sys"); }
};

TEST(LatencyTimer, LoweredToOneMillisecondThroughTheByIdLink)
{
    Tree tree;
    const QString link = tree.addPort(QStringLiteral("ttyUSB3"), "16\n");
    const LatencyTimerSetting set = lowerLatencyTimer(link, 1, tree.sys());
    EXPECT_TRUE(set.present);
    EXPECT_EQ(set.before, 16);
    EXPECT_EQ(set.now, 1);
    EXPECT_EQ(tree.read(QStringLiteral("ttyUSB3")), "1");
    EXPECT_TRUE(set.note().isEmpty());
}

TEST(LatencyTimer, LowAlreadyOrNoTimerAtAllIsLeftAlone)
{
    Tree tree;
    const QString low = tree.addPort(QStringLiteral("ttyUSB0"), "1\n");
    QFile(tree.timer(QStringLiteral("ttyUSB0"))).setPermissions(QFileDevice::ReadOwner);
    const LatencyTimerSetting kept = lowerLatencyTimer(low, 1, tree.sys());
    EXPECT_TRUE(kept.present);
    EXPECT_EQ(kept.now, 1);
    EXPECT_TRUE(kept.problem.isEmpty());
    EXPECT_TRUE(kept.note().isEmpty());

    // A PL2303 or an ACM port has no latency timer.
    const LatencyTimerSetting none = lowerLatencyTimer(tree.addPort(QStringLiteral("ttyACM0"), {}), 1, tree.sys());
    EXPECT_FALSE(none.present);
    EXPECT_TRUE(none.note().isEmpty());
}

TEST(LatencyTimer, RefusedWriteLeavesANoteForTheStatusWindow)
{
    Tree tree;
    const QString link = tree.addPort(QStringLiteral("ttyUSB1"), {});
    // A read-only value that not even root may write stands for a timer
    // without the udev rule.
    QFile::remove(tree.timer(QStringLiteral("ttyUSB1")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/sys/kernel/ngroups_max"), tree.timer(QStringLiteral("ttyUSB1"))));
    const LatencyTimerSetting set = lowerLatencyTimer(link, 1, tree.sys());
    ASSERT_TRUE(set.present);
    EXPECT_GT(set.now, 1);
    EXPECT_FALSE(set.problem.isEmpty());
    const QString note = set.note();
    EXPECT_TRUE(note.startsWith(QStringLiteral("The USB-serial chip's latency timer is %1 ms (%2)")
                                    .arg(set.now)
                                    .arg(tree.timer(QStringLiteral("ttyUSB1")))))
        << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("could not be set to 1 ms: ") + set.problem)) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("udev rules"))) << note.toStdString();
}

} // namespace
} // namespace ha
