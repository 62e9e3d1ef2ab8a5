#pragma once

// A runtime on the simulated boards, running, with every relay on, that a
// SIGTERM then closes: the termination tests with and without windows.

#include "platform/termination_signals.h"
#include "runtime/runtime.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace ha::testing {

class RunningCycle : public ::testing::Test {
protected:
    void SetUp() override
    {
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        options.mode = ApplicationMode::RelaysOnly;
        runtime = std::make_unique<Runtime>(options);
    }

    void startWithRelaysOn()
    {
        AutomationEngine& engine = runtime->engine();
        engine.acStartExecute();
        ASSERT_TRUE(waitFor([&] { return engine.isRunning(); }, 5000));
        engine.SverelejiON1Click();
        ASSERT_TRUE(waitFor([&] { return runtime->simulated()->pins("HA000001").value_or(0) != 0; }, 5000));
    }

    // SIGTERM arrives while the event loop runs; the loop must end by itself.
    // `wire` connects the signal to the closing order under test.
    void terminateAndRunTheLoop(const std::function<void(TerminationSignals&, QTextStream&)>& wire)
    {
        TerminationSignals termination;
        QTextStream out(&printed);
        wire(termination, out);
        QTimer::singleShot(100, [] { std::raise(SIGTERM); });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(10000);
        EXPECT_EQ(QCoreApplication::exec(), 0);
        runtime->close();
    }

    void expectClosingState()
    {
        EXPECT_FALSE(runtime->engine().isRunning());
        for (const char* serial : {"HA000001", "HA000002"}) {
            EXPECT_EQ(runtime->simulated()->pins(serial).value_or(0xFF), 0) << serial << ": relays off";
            EXPECT_FALSE(runtime->simulated()->isOpen(serial)) << serial << ": board closed";
        }
        EXPECT_TRUE(printed.contains(QStringLiteral("SIGTERM received: closing"))) << printed.toStdString();
    }

    QTemporaryDir dir;
    RuntimeOptions options;
    std::unique_ptr<Runtime> runtime;
    QString printed;
};

} // namespace ha::testing
