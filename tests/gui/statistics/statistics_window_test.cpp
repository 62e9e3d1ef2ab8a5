// The statistics window on a real SQLite file with known rows: the summary,
// the chart's series and points, the deletions and their questions, the
// exports and the mail report (with a fake mail program), the colours.

#include "config/settings_store.h"
#include "gui/statistics/sensor_colors_dialog.h"
#include "gui/statistics/statistics_window.h"
#include "statistics/chart_series.h"
#include "storage/day_number.h"
#include "storage/measurement_queries.h"
#include "storage/schema.h"

#include "support/wait_for.h"

#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QDateTimeAxis>
#include <QValueAxis>
#include <QSqlQuery>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace ha;
using namespace ha::statistics;
using ha::testing::waitFor;

namespace {

// A fixed day keeps the stored timestamps and expected chart points independent of the current
// date.
const QDate kDay(2026, 3, 10);

// Converts a time on kDay to the day-number value the table stores and InsertRecord takes.
double at(int hour, int minute = 0)
{
    return toDayNumber(QDateTime(kDay, QTime(hour, minute)));
}

// Each test gets a fresh SQLite file in a temporary folder, with the table made from the default
// SQL folder and nine known rows. The window's context callbacks read fixture fields, so a test
// flips connected_, answer_ or launchWorks_ and then reads what the window asked, reported, opened
// or launched.
class StatisticsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        db_.backend = DatabaseBackend::Local;
        db_.sqliteFile = dir_.filePath(QStringLiteral("cvhomeautomation.s3db"));
        conn_ = std::make_unique<DbConnection>(db_);
        // The table can only be ensured on a connected session, so this must pass first.
        ASSERT_EQ(conn_->SessionConnect(), kConnected) << conn_->lastError().toStdString();
        QString error;
        ASSERT_TRUE(ensureLocalTable(*conn_, defaultSqlFolder(), &error)) << error.toStdString();
        // Kitchen: 20, 22, 24 °C and one reading in Fahrenheit; Hall: 10, 11 °C;
        // one row on the lower bound and one after the period are left out.
        insert("28A1", 20.0, at(8), "C");
        insert("28A1", 22.0, at(9), "C");
        // 80 °F is 26.7 °C once converted. The chart shows that value, while the Celsius summary
        // skips the row.
        insert("28A1", 80.0, at(9, 30), "F");
        insert("28A1", 24.0, at(10), "C");
        // Converted, this reading is -6.7 °C, so a deletion by value must also match the unit.
        insert("28A1", 20.0, at(11), "F"); // the same number as the minimum, in the other unit
        insert("10FF", 10.0, at(8, 15), "C");
        insert("10FF", 11.0, at(12), "C");
        insert("10FF", 99.0, at(6), "C");   // on the lower bound: outside
        insert("10FF", 98.0, at(23, 30), "C"); // after the period

        // With decimals 0 the summary still shows one digit, as "10.5". Pen width 3 and the legend
        // on the right are checked by the drawing test.
        settings_.update([](Settings& s) {
            s.decimals = 0;
            s.penWidth = 3;
            s.legendBottom = false;
        });
        // Writes settings.ini in the temporary folder, where the colour test later reads the saved
        // section.
        store_ = std::make_unique<SettingsStore>(dir_.filePath(QStringLiteral("settings.ini")), dir_.path());

        StatisticsContext context;
        context.settings = &settings_;
        context.store = store_.get();
        context.connected = [this] { return connected_; };
        context.connection = [this] { return db_; };
        // Only 28A1 has a name. The other sensors show "[Not available]" in the list and their id
        // as series title.
        context.sensorName = [](const QString& id) {
            return id == QLatin1StringView("28A1") ? QStringLiteral("Küche") : QString();
        };
        window_ = std::make_unique<StatisticsWindow>(std::move(context));
        // Records the question text and its warning flag, and returns answer_, so a test chooses
        // Cancel by setting it false.
        window_->ask = [this](const QString& text, bool warning) {
            questions_ << text;
            warnings_ << warning;
            return answer_;
        };
        window_->showError = [this](const QString& text) { errors_ << text; };
        window_->inform = [this](const QString& text) { notices_ << text; };
        window_->openFile = [this](const QString& path) { opened_ << path; };
        window_->launch = [this](const QString& program, const QStringList& args) {
            launched_ << (QStringList{program} + args);
            return launchWorks_;
        };
        // Set after the callbacks so the window starts on 06:00–23:00 of kDay. The 06:00 row sits
        // exactly on the lower bound.
        window_->setPeriod({kDay, QTime(6, 0), kDay, QTime(23, 0)});
    }

    // An ASSERT failure ends only this helper but still fails the test.
    void insert(const char* id, double t, double when, const char* unit)
    {
        ASSERT_TRUE(InsertRecord(*conn_, QString::fromLatin1(id), QString::fromLatin1(unit), t, when).ok);
    }

    // Runs an action and waits until every answer of the database is shown.
    template <typename F>
    void runAndWait(F action)
    {
        action();
        ASSERT_TRUE(waitFor([this] { return !window_->busy(); }, 10000));
        // One more pass handles events queued as the last answer finished, before the test
        // inspects the window.
        QCoreApplication::processEvents();
    }

    // Counts rows straight from the table, bypassing the window. A failed query or one with no row
    // gives -1, so a dropped table never reads as 0.
    int count(const QString& where)
    {
        QSqlQuery* q = conn_->runText(QStringLiteral("SELECT COUNT(*) FROM temp_sensors WHERE ") + where, {});
        if (!q || !q->next())
            return -1;
        const int n = q->value(0).toInt();
        q->finish();
        return n;
    }

    // Matches the sensor id in column 0. With no match the current item is left unchanged.
    void select(const QString& sensor)
    {
        QTreeWidget* lw = window_->list();
        for (int i = 0; i < lw->topLevelItemCount(); ++i)
            if (lw->topLevelItem(i)->text(0) == sensor)
                lw->setCurrentItem(lw->topLevelItem(i));
    }

    QTemporaryDir dir_;
    ConnectionSettings db_;
    std::unique_ptr<DbConnection> conn_;
    SettingsModel settings_;
    std::unique_ptr<SettingsStore> store_;
    std::unique_ptr<StatisticsWindow> window_;
    bool connected_ = true;
    bool answer_ = true;
    bool launchWorks_ = true;
    QStringList questions_, errors_, notices_, opened_;
    QList<bool> warnings_;
    QList<QStringList> launched_;
};

TEST_F(StatisticsWindowTest, FilterAllSummarisesTheCurrentUnitInsideThePeriod)
{
    runAndWait([&] { window_->btnfilterClick(); });
    const std::vector<SummaryRow> rows = window_->rows();
    ASSERT_EQ(rows.size(), 2u);
    // Hall: 10 and 11 average 10.5. The 06:00 and 23:30 rows are left out. Kitchen: the Celsius
    // rows 20, 22 and 24 average 22.
    EXPECT_EQ(rows[0], (SummaryRow{QStringLiteral("10FF"), QStringLiteral("[Not available]"), QStringLiteral("10.5"),
                                   QStringLiteral("10.0"), QStringLiteral("11.0"), true}));
    EXPECT_EQ(rows[1], (SummaryRow{QStringLiteral("28A1"), QStringLiteral("Küche"), QStringLiteral("22.0"),
                                   QStringLiteral("20.0"), QStringLiteral("24.0"), true}));
    EXPECT_EQ(window_->statusText(0), QString());
    EXPECT_TRUE(window_->chart()->lineSeries().isEmpty()); // "Draw chart on Filter All" is off

    // Three decimals, in Fahrenheit: only the Fahrenheit rows count.
    settings_.update([](Settings& s) {
        // Decimals 2 shows three digits, as 0 showed one. Only the two Fahrenheit rows remain, 80
        // and 20: average 50, minimum 20.
        s.decimals = 2;
        s.tempUnit = TempUnitSetting::Fahrenheit;
    });
    runAndWait([&] { window_->btnfilterClick(); });
    ASSERT_EQ(window_->rows().size(), 1u);
    EXPECT_EQ(window_->rows()[0].average, QStringLiteral("50.000"));
    EXPECT_EQ(window_->rows()[0].minimum, QStringLiteral("20.000"));
}

TEST_F(StatisticsWindowTest, WithoutAConnectionTheListStaysEmpty)
{
    // The query is never run: the status keeps its processing text and the window is not left
    // busy.
    connected_ = false;
    window_->btnfilterClick();
    EXPECT_EQ(window_->list()->topLevelItemCount(), 0);
    EXPECT_EQ(window_->statusText(0), QStringLiteral("Processing query..."));
    EXPECT_FALSE(window_->busy());
}

TEST_F(StatisticsWindowTest, DrawMakesOneSeriesPerCheckedRowWithConvertedPoints)
{
    settings_.update([](Settings& s) {
        // Colours are keyed by row position "0", "1", not by sensor: lime is (0,255,0), red is
        // (255,0,0).
        s.sensorColors = {{QStringLiteral("0"), QStringLiteral("clLime")}, {QStringLiteral("1"), QStringLiteral("clRed")}};
    });
    runAndWait([&] { window_->btnfilterClick(); });
    window_->list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked); // Hall
    runAndWait([&] { window_->acdrawExecute(); });

    const QList<QLineSeries*> series = window_->chart()->lineSeries();
    ASSERT_EQ(series.size(), 1);
    QLineSeries* kitchen = series[0];
    EXPECT_EQ(kitchen->name(), QStringLiteral("Küche"));
    // The first checked row takes the first colour, whatever sensor it is.
    EXPECT_EQ(kitchen->pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(kitchen->pen().width(), 3);
    // Every reading of the sensor in the period, Fahrenheit ones converted.
    DayNumberClock clock;
    // x is milliseconds since the epoch for each stored day number; y is Celsius, rounded to one
    // decimal after conversion.
    const QList<QPointF> expected{{double(clock.msSinceEpoch(at(8))), 20.0},
                                  {double(clock.msSinceEpoch(at(9))), 22.0},
                                  {double(clock.msSinceEpoch(at(9, 30))), 26.7},
                                  {double(clock.msSinceEpoch(at(10))), 24.0},
                                  {double(clock.msSinceEpoch(at(11))), -6.7}};
    EXPECT_EQ(kitchen->points(), expected);
    // Eight rows of both sensors in the period (its bounds included).
    EXPECT_EQ(window_->statusText(0), QStringLiteral("Filtered records: 8"));
    QChart* chart = window_->chart()->chart();
    EXPECT_EQ(chart->title(), window_->period().title());
    EXPECT_TRUE(chart->title().contains(QStringLiteral(" (06:00:00) - ")));
    EXPECT_EQ(window_->chart()->valueAxis()->titleText(), QStringLiteral("Temperature°C"));
    EXPECT_EQ(window_->chart()->timeAxis()->titleText(), QStringLiteral("Date/Time"));
    EXPECT_EQ(chart->legend()->alignment(), Qt::AlignRight);

    // Both rows checked: the second series takes the second colour; a name
    // that is not available gives the sensor id as title.
    window_->list()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    runAndWait([&] { window_->acdrawExecute(); });
    ASSERT_EQ(window_->chart()->lineSeries().size(), 2);
    EXPECT_EQ(window_->chart()->lineSeries()[0]->name(), QStringLiteral("10FF"));
    EXPECT_EQ(window_->chart()->lineSeries()[0]->pen().color(), QColor(0, 255, 0));
    EXPECT_EQ(window_->chart()->lineSeries()[1]->pen().color(), QColor(255, 0, 0));
    EXPECT_EQ(window_->chart()->lineSeries()[0]->count(), 3); // 6:00 is on the bound: drawn, not summarised
}

// The time axis is drawn: date and time labels under the plot, its title,
// and a vertical grid line for each label.
TEST_F(StatisticsWindowTest, ChartShowsItsTimeAxis)
{
    // As the user sees it: the window is up before the chart is drawn.
    window_->resize(1200, 800);
    window_->show();
    QCoreApplication::processEvents();
    window_->setPeriod({kDay, QTime(6, 0), kDay, QTime(23, 0)}); // showing reset it
    runAndWait([&] { window_->btnfilterClick(); });
    runAndWait([&] { window_->acdrawExecute(); });
    QCoreApplication::processEvents();
    StatisticsChart* view = window_->chart();
    QDateTimeAxis* axis = view->timeAxis();
    EXPECT_EQ(axis->titleText(), QStringLiteral("Date/Time"));
    EXPECT_TRUE(axis->isGridLineVisible());
    EXPECT_GE(axis->tickCount(), 4) << "a label every 130 pixels or so";
    // The axis starts at the period start, so its first label carries 06:00.
    const QString label = axis->min().toString(axis->format());
    EXPECT_TRUE(label.contains(QStringLiteral("06:00"))) << label.toStdString();

    // Painted: text below the plot area, and grid lines across it.
    const QImage image = view->grab().toImage();
    const QRectF plot = view->chart()->plotArea();
    // Counts pixels darker than mid grey inside r, clipped to the image so a rectangle past its
    // edge cannot read out of range.
    auto darkPixels = [&](const QRect& r) {
        int n = 0;
        for (int y = std::max(0, r.top()); y <= std::min(image.height() - 1, r.bottom()); ++y)
            for (int x = std::max(0, r.left()); x <= std::min(image.width() - 1, r.right()); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    // A 30-pixel strip starting 4 pixels below the plot must hold over 200 dark pixels of label
    // text.
    EXPECT_GT(darkPixels(QRect(int(plot.left()), int(plot.bottom()) + 4, int(plot.width()), 30)), 200)
        << "date and time labels under the plot";
    int gridColumns = 0;
    // Scans one row 5 pixels below the plot top, 3 pixels in from each side. It counts neutral
    // grey pixels (grey level between 150 and 245, red and blue within 10), which matches grid
    // lines but not the white background or the lime and red series.
    const int y = int(plot.top() + 5);
    for (int x = int(plot.left()) + 3; x < int(plot.right()) - 3; ++x) {
        const QRgb c = image.pixel(x, y);
        gridColumns += qGray(c) < 245 && qGray(c) > 150 && qAbs(qRed(c) - qBlue(c)) < 10;
    }
    EXPECT_GE(gridColumns, 3) << "vertical grid lines";
}

TEST_F(StatisticsWindowTest, LegendMarkerClickHidesAndShowsItsSeries)
{
    settings_.update([](Settings& s) { s.drawChart = true; });
    runAndWait([&] { window_->btnfilterClick(); }); // draws as well
    QChart* chart = window_->chart()->chart();
    ASSERT_EQ(chart->legend()->markers().size(), 2);
    // The second marker belongs to the second series. Each click toggles that series while the
    // marker stays visible, its label dimmed when hidden.
    QLegendMarker* marker = chart->legend()->markers()[1];
    emit marker->clicked();
    EXPECT_FALSE(marker->series()->isVisible());
    EXPECT_TRUE(marker->isVisible());
    EXPECT_LT(marker->labelBrush().color().alphaF(), 1.0); // greyed
    emit marker->clicked();
    EXPECT_TRUE(marker->series()->isVisible());
    EXPECT_EQ(marker->labelBrush().color().alphaF(), 1.0);
}

TEST_F(StatisticsWindowTest, SelectedOnlyRefreshesTheCheckedRows)
{
    // With this on, a refresh drops unchecked rows instead of keeping them unrefreshed.
    settings_.update([](Settings& s) { s.deleteUnchecked = true; });
    runAndWait([&] { window_->btnfilterClick(); });
    window_->list()->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    window_->setPeriod({kDay, QTime(8, 30), kDay, QTime(23, 0)});
    runAndWait([&] { window_->acselectedonlyExecute(); });
    const std::vector<SummaryRow> rows = window_->rows();
    ASSERT_EQ(rows.size(), 1u); // the unchecked row is gone
    EXPECT_EQ(rows[0].sensor, QStringLiteral("28A1"));
    // The new period starts at 08:30, so the kitchen minimum becomes the 09:00 reading of 22.
    EXPECT_EQ(rows[0].minimum, QStringLiteral("22.0")); // 8:00 is outside the new period
}

TEST_F(StatisticsWindowTest, DeleteMinimumAsksRemovesThatValueOfItsUnitAndRefilters)
{
    runAndWait([&] { window_->btnfilterClick(); });
    select(QStringLiteral("28A1"));

    answer_ = false; // "Cancel" changes nothing
    // 1 deletes the minimum and, further down, 2 the maximum of the selected row.
    window_->acdelminExecute(1);
    EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete record from database?")});
    EXPECT_FALSE(window_->busy());
    EXPECT_EQ(count(QStringLiteral("idsensors='28A1'")), 5);

    answer_ = true;
    runAndWait([&] { window_->acdelminExecute(1); });
    // Kitchen Celsius rows go from 3 to 2: only the value 20 in the row's own unit is removed.
    EXPECT_EQ(count(QStringLiteral("idsensors='28A1' AND unit='C'")), 2);
    EXPECT_EQ(count(QStringLiteral("idsensors='28A1' AND unit='F' AND temperature=20")), 1); // other unit kept
    ASSERT_EQ(window_->rows().size(), 2u);
    EXPECT_EQ(window_->rows()[1].minimum, QStringLiteral("22.0"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(u'\n').toStdString();

    // Maximum, then all data of the Hall sensor.
    select(QStringLiteral("28A1"));
    runAndWait([&] { window_->acdelminExecute(2); });
    EXPECT_EQ(count(QStringLiteral("idsensors='28A1' AND unit='C'")), 1);
    select(QStringLiteral("10FF"));
    // Deleting a whole sensor asks with the warning flag set, and the refilter leaves only the
    // kitchen row.
    runAndWait([&] { window_->acdeltesensorExecute(); });
    EXPECT_EQ(questions_.last(), QStringLiteral("ALL DATA FOR SELECTED SENSOR WILL BE DELETED! CONTINUE?"));
    EXPECT_TRUE(warnings_.last());
    EXPECT_EQ(count(QStringLiteral("idsensors='10FF'")), 0);
    ASSERT_EQ(window_->rows().size(), 1u);
}

TEST_F(StatisticsWindowTest, FailedOrImpossibleDeletionsSayWhy)
{
    runAndWait([&] { window_->btnfilterClick(); });
    select(QStringLiteral("28A1"));
    // A MIN text that is no number: nothing is deleted.
    window_->list()->currentItem()->setText(3, QStringLiteral("n/a"));
    window_->acdelminExecute(1);
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("n/a")));
    EXPECT_EQ(count(QStringLiteral("1=1")), 9);

    // The table is gone: the deletion's error is shown, not swallowed.
    ASSERT_TRUE(conn_->execText(QStringLiteral("DROP TABLE temp_sensors")));
    runAndWait([&] { window_->acdeltesensorExecute(); });
    ASSERT_GE(errors_.size(), 2);
    EXPECT_TRUE(errors_[1].contains(QStringLiteral("temp_sensors"))) << errors_[1].toStdString();
}

TEST_F(StatisticsWindowTest, TextAndDelimitedExportsGoToAPrivateFolderAndTheClipboard)
{
    runAndWait([&] { window_->btnfilterClick(); });
    // Tag 1 writes text with kTextSeparator to temperature.txt; tag 2 writes CSV to
    // temperature.csv. The file and the clipboard must both equal the same export text.
    for (int tag : {1, 2}) {
        SCOPED_TRACE(tag);
        window_->extfiletxt1Click(tag);
        const QString expected =
            linesText(exportLines(window_->period(), window_->rows(), tag == 1 ? kTextSeparator : kCsvSeparator));
        ASSERT_FALSE(opened_.isEmpty());
        const QString path = opened_.last();
        EXPECT_EQ(QFileInfo(path).fileName(), tag == 1 ? QStringLiteral("temperature.txt") : QStringLiteral("temperature.csv"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
        EXPECT_EQ(QApplication::clipboard()->text(), expected);
        // The folder is the user's own, not the shared temporary folder itself.
        const QFileInfo folder(QFileInfo(path).absolutePath());
        EXPECT_NE(folder.absoluteFilePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // No group or other read/write bit may be set on the folder holding the export.
        EXPECT_EQ(folder.permissions() & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup
                                          | QFileDevice::WriteGroup),
                  QFileDevice::Permissions());
    }
    EXPECT_TRUE(errors_.isEmpty());
}

TEST_F(StatisticsWindowTest, MailReportGoesToTheMailProgramWithTheFileAttached)
{
    runAndWait([&] { window_->btnfilterClick(); });
    window_->emailmessage1Click();
    ASSERT_EQ(launched_.size(), 1);
    const QStringList call = launched_[0];
    const QString text = linesText(mailReportLines(window_->period(), window_->rows()));
    // Program, subject flag and text, body flag and text, attach flag and file path make seven
    // arguments.
    ASSERT_EQ(call.size(), 7);
    EXPECT_EQ(call.mid(0, 5), (QStringList{QStringLiteral("xdg-email"), QStringLiteral("--subject"),
                                           QStringLiteral("CV_HomeAutomation report"), QStringLiteral("--body"), text}));
    EXPECT_EQ(call[5], QStringLiteral("--attach"));
    QFile file(call[6]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes, text.toUtf8()); // UTF-8: the name with its umlaut survives
    // The literal is split so the hex escape ends at \xBC; otherwise the following "c" would be
    // read as part of the escape.
    EXPECT_TRUE(bytes.contains("28A1|K\xC3\xBC" "che|22.0|20.0|24.0"));

    // A failed launch reports an error naming the mail program.
    launchWorks_ = false;
    window_->emailmessage1Click();
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_[0].contains(QStringLiteral("xdg-email")));
}

TEST_F(StatisticsWindowTest, ChartPictureAndPrint)
{
    settings_.update([](Settings& s) { s.drawChart = true; });
    window_->resize(900, 600);
    window_->show();
    runAndWait([&] { window_->btnfilterClick(); });
    for (const char* name : {"chart.bmp", "chart.jpg"}) {
        SCOPED_TRACE(name);
        const QString path = dir_.filePath(QString::fromLatin1(name));
        // The image format follows the chosen file's extension, and each saved picture is opened
        // afterwards.
        window_->chooseImageFile = [path] { return path; };
        window_->btnimageClick();
        QImage image;
        ASSERT_TRUE(image.load(path));
        EXPECT_GT(image.width(), 100);
        EXPECT_EQ(opened_.last(), path);
    }
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir_.filePath(QStringLiteral("chart.pdf"));
    printer.setOutputFileName(pdf);
    window_->chart()->print(printer);
    // Printing to a PDF file lets the output be checked by size, with no printer present.
    EXPECT_GT(QFileInfo(pdf).size(), 1000);
}

TEST_F(StatisticsWindowTest, ColourDialogPreviewsAndSavesTheColours)
{
    settings_.update([](Settings& s) { s.drawChart = true; });
    runAndWait([&] { window_->btnfilterClick(); });
    window_->accustomcolorsExecute();
    SensorColorsDialog* dialog = window_->colorsDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Sensor lines custom colors"));
    ASSERT_EQ(dialog->oldList()->count(), 2);
    ASSERT_EQ(dialog->newList()->count(), 2);
    EXPECT_EQ(dialog->oldList()->item(1)->text(), QStringLiteral("Küche"));

    // The colour picker is replaced so editing row 1 yields 0x12, 0x34, 0x56 without a dialog.
    dialog->pickColor = [](Rgb) { return std::optional<Rgb>(rgb(0x12, 0x34, 0x56)); };
    dialog->editColor(1);
    const QListWidgetItem* item = dialog->newList()->item(1);
    EXPECT_EQ(item->background().color(), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(item->foreground().color(), QColor(255, 255, 255)); // contrast on a dark fill
    // Editing only changes the dialog's list; the chart takes the colour on onPreview.
    EXPECT_NE(window_->chart()->lineSeries()[1]->pen().color(), QColor(0x12, 0x34, 0x56));
    dialog->onPreview();
    EXPECT_EQ(window_->chart()->lineSeries()[1]->pen().color(), QColor(0x12, 0x34, 0x56));

    dialog->onSave();
    EXPECT_EQ(notices_.last(), QStringLiteral("New colors for sensors are saved!"));
    ASSERT_EQ(settings_.current().sensorColors.size(), 2);
    // Saved as "$00563412": the bytes 12, 34, 56 are written in reverse order after "$00".
    EXPECT_EQ(settings_.current().sensorColors[1], (QPair<QString, QString>{QStringLiteral("1"), QStringLiteral("$00563412")}));
    QFile ini(store_->path());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // The ini file is written with CRLF line ends, the section header followed by the first key.
    EXPECT_TRUE(ini.readAll().contains("[Sensor_colors]\r\n0=")) ;
    // The next draw takes them.
    runAndWait([&] { window_->acdrawExecute(); });
    EXPECT_EQ(window_->chart()->lineSeries()[1]->pen().color(), QColor(0x12, 0x34, 0x56));
}

TEST_F(StatisticsWindowTest, ResetDatesFromTheFirstDateInTheDatabase)
{
    // With startDate 3 the start is read from the earliest reading, the 06:00 row on kDay, and the
    // end becomes today.
    settings_.update([](Settings& s) { s.startDate = 3; });
    runAndWait([&] { window_->ResetStartDatetime(); });
    EXPECT_EQ(window_->period().fromDate, kDay);
    EXPECT_EQ(window_->period().fromTime, QTime(6, 0));
    EXPECT_EQ(window_->period().toDate, QDate::currentDate());

    // An empty table keeps the date read before.
    ASSERT_TRUE(conn_->execText(QStringLiteral("DELETE FROM temp_sensors")));
    runAndWait([&] { window_->ResetStartDatetime(); });
    EXPECT_EQ(window_->period().fromTime, QTime(6, 0));

    settings_.update([](Settings& s) { s.startDate = 0; });
    // With startDate 0 no query is needed: the start is set at once to today at midnight, without
    // waiting.
    window_->ResetStartDatetime();
    EXPECT_EQ(window_->period().fromDate, QDate::currentDate());
    EXPECT_EQ(window_->period().fromTime, QTime(0, 0));
}

} // namespace
