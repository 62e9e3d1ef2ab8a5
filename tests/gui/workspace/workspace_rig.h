#pragma once

// The whole program on the demo installation with its windows (offscreen),
// for driving the workspace: drops are handed to it as the drop canvases hand
// them, since QDrag::exec blocks.

#include "gui/mainwindow/main_window.h"
#include "gui/shell/app_shell.h"
#include "gui/workspace/relay_widget.h"
#include "gui/workspace/sensor_widget.h"
#include "gui/workspace/workspace_view.h"
#include "runtime/runtime.h"
#include "support/file_bytes.h"
#include "support/wait_for.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ha::testing {

inline const QString kLiving = QStringLiteral("A6A2B3C4D5E6F728");
inline const QString kOutdoor = QStringLiteral("6F11223344556628");

class WorkspaceRig : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<AppShell> shell;
    QStringList informed, errors, asked;
    bool answer = true;

    void start()
    {
        RuntimeOptions options;
        options.hardware = HardwareChoice::Simulated;
        options.root = dir.path();
        options.mode = ApplicationMode::Both;
        runtime = std::make_unique<Runtime>(options);
        shell = std::make_unique<AppShell>(*runtime);
        shell->openSettingsModal = [](SettingsWindow::Page) {};
        WorkspaceView* w = ws();
        w->inform = [this](const QString& t) { informed << t; };
        w->showError = [this](const QString& t) { errors << t; };
        w->askYesNo = [this](const QString& q) { asked << q; return answer; };
        w->askWarning = w->askYesNo;
        shell->show();
        QCoreApplication::processEvents();
    }
    // Start: relays made and placed, every demo sensor listed (and placed
    // as the layout says).
    void run(bool outdoorPlaced = true)
    {
        runtime->engine().acStartExecute();
        ASSERT_TRUE(waitFor([&] { return window().relayWidget(12) != nullptr; }, 5000));
        ASSERT_TRUE(waitFor([&] { return runtime->sensors().model().rowCount() == 3; }, 10000));
        if (outdoorPlaced) {
            ASSERT_TRUE(waitFor([&] { return ws()->sensorWidget(kOutdoor) != nullptr; }, 3000));
        }
    }
    void close()
    {
        window().close();
        shell.reset();
        runtime.reset();
    }
    MainWindow& window() { return shell->window(); }
    WorkspaceView* ws() { return window().workspace(); }
    RelayWidget* relay(int n) { return window().relayWidget(n); }
    void drop(int tab, DragKind kind, const QString& name, QPoint at, QPoint grab = {})
    {
        DropCanvas* target = tab < 0 ? static_cast<DropCanvas*>(window().relayArea()) : ws()->canvas(tab);
        ASSERT_NE(target, nullptr);
        ws()->handleDrop(*target, {kind, name, grab, nullptr}, at);
    }
    QString layoutText() const { return QString::fromUtf8(readBytes(dir.path() + "/Data/clayoututf8.kmp")); }
};

} // namespace ha::testing
