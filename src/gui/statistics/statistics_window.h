#pragma once

// "Temperature Measurements Statistic" (TStatistic): the average, minimum and
// maximum of every sensor over a period, the readings of the checked sensors
// as line charts, deletion of single extreme values or of a sensor's data,
// and the summary exported as a text file, a delimited file or a mail report.
// The database work runs on the window's own query thread; the window stays
// responsive and the automation tick never waits for it.

#include "config/settings_model.h"
#include "gui/statistics/sensor_colors_dialog.h"
#include "gui/statistics/statistics_chart.h"
#include "statistics/statistics_period.h"
#include "statistics/statistics_queries.h"
#include "statistics/statistics_report.h"
#include "storage/connection_settings.h"

#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTimeEdit;
class QTreeWidget;

namespace ha {

class MailService;
class SettingsStore;

// What the window works with, from the rest of the program.
struct StatisticsContext {
    SettingsModel* settings = nullptr;
    SettingsStore* store = nullptr;                         // "Save" of the colour dialog
    std::function<bool()> connected;                        // the program's database is connected
    std::function<ConnectionSettings()> connection;         // the connection as the settings stand
    std::function<QString(const QString& sensor)> sensorName; // the sensor list's name, empty when none
    std::shared_ptr<SqlTrace> trace;                        // the program's SQL trace
    MailService* mail = nullptr;                            // the program's own mail notifier
};

class StatisticsWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit StatisticsWindow(StatisticsContext context, QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // The period in the date and time fields.
    statistics::Period period() const;
    void setPeriod(const statistics::Period& period);

    // Reset dates, by "Statistic start date".
    void ResetStartDatetime();
    // "Filter all", "Selected only", "Draw chart".
    void btnfilterClick();
    void acselectedonlyExecute();
    void acdrawExecute();
    // "Delete MIN value" (tag 1), "Delete MAX value" (tag 2), "Delete SENSOR DATA!".
    void acdelminExecute(int tag);
    void acdeltesensorExecute();
    // Export: tag 1 text file, tag 2 delimited; the mail report.
    void extfiletxt1Click(int tag);
    void emailmessage1Click();
    // "Export chart as bitmap image".
    void btnimageClick();
    // The chart colours button.
    void accustomcolorsExecute();

    // The summary list as data (in list order, with the check boxes).
    std::vector<statistics::SummaryRow> rows() const;
    QTreeWidget* list() const { return lw_; }
    StatisticsChart* chart() const { return chart_; }
    QString statusText(int panel) const;
    SensorColorsDialog* colorsDialog() const { return colors_; }
    const std::vector<statistics::Rgb>& colorArray() const { return colorArray_; }
    // The folder of this run's exports (private to the user).
    QString exportFolder() const;
    // Jobs given to the database and not answered yet.
    bool busy() const { return queries_.pending() > 0; }
    statistics::StatisticsQueries& queries() { return queries_; }

    // Questions and messages; tests replace them.
    std::function<bool(const QString& text, bool warning)> ask; // Yes / Cancel
    std::function<void(const QString& text)> showError;
    std::function<void(const QString& text)> inform;
    std::function<void(const QString& path)> openFile;        // with the desktop's program
    // Starts a program without waiting for it (the mail client hand-over).
    std::function<bool(const QString& program, const QStringList& arguments)> launch;
    // The save dialog of the chart picture: the chosen file, empty when cancelled.
    std::function<QString()> chooseImageFile;
    // "Options": the settings window on its "Statistic" page.
    std::function<void()> openOptions;

signals:
    // A filter, draw or deletion has been answered and shown.
    void answered();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildMenus();
    QWidget* buildControls();
    void setRows(const std::vector<statistics::SummaryRow>& rows);
    void summarise(std::function<void(const std::vector<SensorSummary>&)> apply);
    void updateEnabled();
    void setStatus(int panel, const QString& text);
    QString unit() const;
    int decimals() const;
    ConnectionSettings connection() const;
    int selectedRow() const;
    void deleteAndRefilter(const QString& sensor, std::function<QString(DbConnection&)> deletion);
    bool writeExport(const QString& fileName, const QString& text, QString* path);

    StatisticsContext context_;
    statistics::StatisticsQueries queries_;
    double FMinDate = 0; // the first date in the database, as last read
    std::vector<statistics::Rgb> colorArray_;
    mutable std::unique_ptr<QTemporaryDir> exportDir_; // made at the first export

    QDateEdit* datefrom_ = nullptr;
    QTimeEdit* timefrom_ = nullptr;
    QDateEdit* dateto_ = nullptr;
    QTimeEdit* timeto_ = nullptr;
    QTreeWidget* lw_ = nullptr;
    StatisticsChart* chart_ = nullptr;
    QCheckBox* cbpoint_ = nullptr;
    QCheckBox* cbvalues_ = nullptr;
    QAction* acselectedonly_ = nullptr;
    QAction* acdraw_ = nullptr;
    QAction* accustomcolors_ = nullptr;
    QAction* acdelmin_ = nullptr;
    QAction* acdelmax_ = nullptr;
    QAction* acdeltesensor_ = nullptr;
    QLabel* panels_[2] = {nullptr, nullptr};
    QPointer<SensorColorsDialog> colors_;
};

} // namespace ha
