#pragma once

// A running controller on simulated boards and sensors with its main window,
// for driving the authoring windows offscreen.

#include "gui/conditions/condition_commands.h"
#include "gui/mainwindow/main_window.h"
#include "gui/workspace/workspace_view.h"
#include "runtime/program_binding.h"
#include "runtime/runtime.h"
#include "runtime/sensor_station.h"
#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ha::testing {

class AuthoringRig : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<MainWindow> window;
    QStringList messages;
    QStringList questions;

    void startRig(ApplicationMode mode = ApplicationMode::Both)
    {
        ASSERT_TRUE(dir.isValid());
        RuntimeOptions options;
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        options.mode = mode;
        runtime = std::make_unique<Runtime>(options);
        window = std::make_unique<MainWindow>(runtime->engine(), &runtime->sensors(), &runtime->program());
        // The stored layout names the demo's sensors, as in the program.
        window->workspace()->attachLayout(&runtime->layout(), runtime->paths().images());
        window->workspace()->createTabsFromLayout();
        commands().message = [this](MessageKind, const QString& t) { messages << t; };
    }

    void SetUp() override { startRig(); }

    void TearDown() override
    {
        window.reset();
        runtime.reset();
    }

    AutomationEngine& engine() { return runtime->engine(); }
    ConditionCommands& commands() { return *window->conditionCommands(); }
    ProgramSession& session() { return runtime->program().session(); }

    // Start, and wait until the sensors have finished a pass.
    void startAndWaitForSensors()
    {
        engine().acStartExecute();
        ASSERT_TRUE(engine().isRunning());
        ASSERT_TRUE(waitFor([this] { return runtime->sensors().completedRounds() > 0; }, 20000))
            << "the simulated 1-Wire net finished no pass";
    }

    // The program file as it is on disk now.
    IniFile fileOnDisk()
    {
        IniFile ini;
        ini.parse(readBytes(session().path()));
        return ini;
    }

    QString fileCell(int section, int cell)
    {
        return fileOnDisk().readString(QString::number(section), QString::number(cell), QStringLiteral("<none>"));
    }

    template <typename T = QWidget>
    static T* child(QObject* parent, const QString& name)
    {
        T* w = parent->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    static void click(QObject* parent, const QString& name)
    {
        auto* b = child<QAbstractButton>(parent, name);
        ASSERT_NE(b, nullptr);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString() << " is disabled";
        // Near the left edge: a radio button or check box stretched by its layout
        // takes clicks on its indicator and text only.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(std::min(8, b->width() / 2), b->height() / 2));
    }

    std::uint8_t pins(const char* serial) { return *runtime->simulated()->pins(serial); }
};

} // namespace ha::testing
