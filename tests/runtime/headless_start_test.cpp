// The run without windows as main begins it: this program links the runtime
// and Qt Core/Gui only, so the headless path is shown to need no widgets.

#include "runtime/headless_runner.h"
#include "runtime/runtime.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include "support/wait_for.h"

#include <gtest/gtest.h>

using namespace ha;
using ha::testing::waitFor;

namespace {

// Runs the relays-only demo on simulated hardware in a temporary profile and collects everything
// the runner prints in a string that the waits below search.
TEST(HeadlessStart, TheDemoRunsAndEveryStateChangeIsPrinted)
{
    // The application object must be a QGuiApplication, so nothing in this run depends on
    // QApplication or widgets.
    EXPECT_EQ(QCoreApplication::instance()->metaObject()->className(), QByteArray("QGuiApplication"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    RuntimeOptions options;
    options.hardware = HardwareChoice::Simulated;
    options.root = dir.path();
    options.mode = ApplicationMode::RelaysOnly;
    Runtime runtime(options);
    runtime.web().setPortOverride(0); // any free port
    // Binding to the loopback address keeps the test's web server off other interfaces.
    runtime.web().setBindAddress(QStringLiteral("127.0.0.1"));
    QString printed;
    QTextStream out(&printed);
    std::unique_ptr<HeadlessRunner> runner = HeadlessRunner::start(runtime, out);
    EXPECT_TRUE(printed.contains(QStringLiteral("Web server logins made for this profile"))) << "a fresh profile shows its logins once: "
                                                                   << printed.toStdString();
    // Each wait gives up after 5000 and prints what was collected so far, so a failure shows how
    // far the start got.
    ASSERT_TRUE(waitFor([&] { return runtime.engine().isRunning(); }, 5000)) << printed.toStdString();
    ASSERT_TRUE(waitFor([&] { return printed.contains(QStringLiteral("Relay12 (Doorbell): OFF")); }, 5000))
        << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("state: running"))) << printed.toStdString();
    ASSERT_TRUE(waitFor([&] { return runtime.web().acstopEnabled(); }, 5000)) << printed.toStdString();
    // Closing the runtime stops the engine and disables the web stop action before it returns, as
    // the checks right after show.
    runtime.close();
    EXPECT_FALSE(runtime.engine().isRunning());
    EXPECT_FALSE(runtime.web().acstopEnabled());
}

} // namespace
