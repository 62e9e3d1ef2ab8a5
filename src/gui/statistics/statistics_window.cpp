/*
 * Runs the statistics window: a period set with date and time edits, a table of sensors with the
 * average, minimum and maximum for that period, and a chart of the checked sensors. Each database
 * access goes through queries_.run, which takes a work function on a DbConnection and a callback
 * that receives its result. The callbacks restore the cursor, fill the table or chart, set the
 * status panels and emit answered(). "Filter all" and "Selected only" share summarise(), which may
 * go on to acdrawExecute(); both deletions run "Filter all" again afterwards. Message boxes, file
 * choice, file opening and program launching go through std::function members set in the
 * constructor.
 */
#include "gui/statistics/statistics_window.h"

#include "gui/statistics/sensor_colors_dialog.h"
#include "statistics/chart_series.h"
#include "storage/chart_decimation.h"
#include "storage/measurement_queries.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace ha {

using namespace statistics;

namespace {

// Shown in the first panel while a summary is pending; it stays when the database is not
// connected, as the only sign that the query never ran.
const QString kProcessing = QStringLiteral("Processing query...");

// Column order of the table; each row's check box is in ColId.
enum Column { ColId, ColName, ColAvg, ColMin, ColMax };

// The busy cursor while the database answers.
void busyCursor(bool on)
{
    // QApplication stacks override cursors, so each busyCursor(true) needs one busyCursor(false);
    // the check keeps a false without an active override from touching the stack.
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

} // namespace

StatisticsWindow::StatisticsWindow(StatisticsContext context, QWidget* parent)
    : QMainWindow(parent), context_(std::move(context)), queries_(context_.trace)
{
    setObjectName(QStringLiteral("Statistic"));
    setWindowTitle(QStringLiteral("Temperature Measurements Statistic"));
    resize(1000, 640);

    // Yes/Cancel with Cancel as the default, so Enter or Esc declines; `warning` only chooses the
    // warning box over the question box. The result is true only for Yes.
    ask = [this](const QString& text, bool warning) {
        return (warning ? QMessageBox::warning(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel,
                                               QMessageBox::Cancel)
                        : QMessageBox::question(this, windowTitle(), text, QMessageBox::Yes | QMessageBox::Cancel,
                                                QMessageBox::Cancel))
               == QMessageBox::Yes;
    };
    showError = [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); };
    inform = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
    openFile = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    launch = [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
    // Returns an empty string on cancel. A name typed without an extension gets one from the
    // chosen filter: "chart" with the Bitmaps filter becomes "chart.bmp", which saveImage then
    // writes as BMP.
    chooseImageFile = [this] {
        QFileDialog dialog(this, QStringLiteral("Save chart as image.."));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setNameFilters({QStringLiteral("Bitmaps (*.bmp)"), QStringLiteral("JPG(*.jpg)")});
        dialog.selectNameFilter(QStringLiteral("JPG(*.jpg)"));
        // Keeps Qt's overwrite question for an existing file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        QString path = dialog.selectedFiles().constFirst();
        if (QFileInfo(path).suffix().isEmpty())
            path += dialog.selectedNameFilter().startsWith(QLatin1StringView("Bitmaps")) ? QStringLiteral(".bmp")
                                                                                         : QStringLiteral(".jpg");
        return path;
    };

    chart_ = new StatisticsChart(this);
    lw_ = new QTreeWidget(this);
    lw_->setObjectName(QStringLiteral("lw"));
    lw_->setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("AVG"), QStringLiteral("MIN"),
                          QStringLiteral("MAX")});
    // Pixel widths in Column order.
    const int widths[] = {130, 93, 56, 56, 56};
    for (int i = 0; i < 5; ++i)
        lw_->setColumnWidth(i, widths[i]);
    lw_->setRootIsDecorated(false);
    lw_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lw_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The table's right-click menu lists the actions added to lw_ in buildMenus: the two MIN/MAX
    // deletions.
    lw_->setContextMenuPolicy(Qt::ActionsContextMenu);

    // buildMenus must come first: it creates acselectedonly_, acdraw_ and accustomcolors_, which
    // buildControls puts on its tool buttons.
    buildMenus();
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(buildControls());
    auto* split = new QSplitter(Qt::Horizontal, central);
    split->addWidget(lw_);
    split->addWidget(chart_);
    split->setStretchFactor(1, 1);
    split->setSizes({400, 600});
    layout->addWidget(split, 1);
    setCentralWidget(central);

    // Panel 0 carries progress and record counts, panel 1 the query errors; only panel 1
    // stretches.
    for (int i = 0; i < 2; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("panel%1").arg(i));
        panels_[i]->setMinimumWidth(i == 0 ? 300 : 50);
        statusBar()->addWidget(panels_[i], i == 0 ? 0 : 1);
    }
    // Selecting a row enables the deletions. The first updateEnabled call runs on an empty table,
    // so every action starts disabled.
    connect(lw_, &QTreeWidget::itemSelectionChanged, this, &StatisticsWindow::updateEnabled);
    updateEnabled();
}

StatisticsWindow::~StatisticsWindow()
{
    // Clears the busy cursor in case the window goes away while a query is still pending.
    busyCursor(false);
}

void StatisticsWindow::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Close"), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Check all"), this, [this] {
        for (int i = 0; i < lw_->topLevelItemCount(); ++i)
            lw_->topLevelItem(i)->setCheckState(ColId, Qt::Checked);
    });
    edit->addAction(QStringLiteral("Uncheck all"), this, [this] {
        for (int i = 0; i < lw_->topLevelItemCount(); ++i)
            lw_->topLevelItem(i)->setCheckState(ColId, Qt::Unchecked);
    });
    edit->addAction(QStringLiteral("Reset dates"), this, &StatisticsWindow::ResetStartDatetime);
    edit->addSeparator();
    // Tag 2 picks the MAX column and tag 1 the MIN column in acdelminExecute.
    acdelmax_ = edit->addAction(QStringLiteral("Delete MAX value"), this, [this] { acdelminExecute(2); });
    acdelmin_ = edit->addAction(QStringLiteral("Delete MIN value"), this, [this] { acdelminExecute(1); });
    acdeltesensor_ = edit->addAction(QStringLiteral("Delete SENSOR DATA!"), this, &StatisticsWindow::acdeltesensorExecute);
    acdelmax_->setObjectName(QStringLiteral("acdelmax"));
    acdelmin_->setObjectName(QStringLiteral("acdelmin"));
    acdeltesensor_->setObjectName(QStringLiteral("acdeltesensor"));
    // Only the MIN/MAX deletions go on the table's context menu; deleting all of a sensor's data
    // is offered only from the Edit menu.
    lw_->addAction(acdelmax_);
    lw_->addAction(acdelmin_);

    QMenu* exports = menuBar()->addMenu(QStringLiteral("Export"));
    exports->addAction(QStringLiteral("Text file (.*txt)"), this, [this] { extfiletxt1Click(1); });
    exports->addAction(QStringLiteral("Delimited (.*csv)"), this, [this] { extfiletxt1Click(2); });
    exports->addAction(QStringLiteral("E-mail message"), this, &StatisticsWindow::emailmessage1Click);

    QAction* options = menuBar()->addAction(QStringLiteral("Options"));
    connect(options, &QAction::triggered, this, [this] {
        if (openOptions)
            openOptions();
    });

    // These three actions are in no menu; they appear as tool buttons in buildControls, and
    // updateEnabled switches them.
    acselectedonly_ = new QAction(QStringLiteral("Selected only"), this);
    acdraw_ = new QAction(QStringLiteral("Draw chart"), this);
    accustomcolors_ = new QAction(QStringLiteral("Colors"), this);
    accustomcolors_->setToolTip(QStringLiteral("Sensor lines custom colors"));
    connect(acselectedonly_, &QAction::triggered, this, &StatisticsWindow::acselectedonlyExecute);
    connect(acdraw_, &QAction::triggered, this, &StatisticsWindow::acdrawExecute);
    connect(accustomcolors_, &QAction::triggered, this, &StatisticsWindow::accustomcolorsExecute);
}

QWidget* StatisticsWindow::buildControls()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    const auto dateEdit = [box](const char* name) {
        auto* e = new QDateEdit(box);
        e->setObjectName(QLatin1StringView(name));
        e->setCalendarPopup(true);
        e->setMinimumDate(QDate(1899, 12, 30));
        return e;
    };
    const auto timeEdit = [box](const char* name) {
        auto* e = new QTimeEdit(box);
        e->setObjectName(QLatin1StringView(name));
        // Seconds are shown, so a period can start and end mid-minute.
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        return e;
    };
    datefrom_ = dateEdit("datefrom");
    timefrom_ = timeEdit("timefrom");
    dateto_ = dateEdit("dateto");
    timeto_ = timeEdit("timeto");
    grid->addWidget(new QLabel(QStringLiteral("From Date/Time"), box), 0, 0);
    grid->addWidget(datefrom_, 0, 1);
    grid->addWidget(timefrom_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("To Date/Time"), box), 1, 0);
    grid->addWidget(dateto_, 1, 1);
    grid->addWidget(timeto_, 1, 2);
    auto* today = new QToolButton(box);
    today->setText(QStringLiteral("Today"));
    today->setToolTip(QStringLiteral("The \"To\" date to today"));
    // "Today" and "Now" change only the "To" fields; the start of the period stays.
    connect(today, &QToolButton::clicked, this, [this] { dateto_->setDate(QDate::currentDate()); });
    auto* now = new QToolButton(box);
    now->setText(QStringLiteral("Now"));
    now->setToolTip(QStringLiteral("The \"To\" time to now"));
    connect(now, &QToolButton::clicked, this, [this] { timeto_->setTime(QTime::currentTime()); });
    grid->addWidget(today, 1, 3);
    grid->addWidget(now, 1, 4);

    auto* filter = new QPushButton(QStringLiteral("Filter all"), box);
    filter->setObjectName(QStringLiteral("btnfilter"));
    connect(filter, &QPushButton::clicked, this, &StatisticsWindow::btnfilterClick);
    const auto actionButton = [box](QAction* action, const char* name) {
        auto* b = new QToolButton(box);
        b->setObjectName(QLatin1StringView(name));
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        return b;
    };
    grid->addWidget(filter, 0, 5);
    grid->addWidget(actionButton(acselectedonly_, "btnselected"), 1, 5);
    grid->addWidget(actionButton(acdraw_, "btndraw"), 0, 6);
    grid->addWidget(actionButton(accustomcolors_, "btncolors"), 1, 6);

    cbpoint_ = new QCheckBox(QStringLiteral("Points"), box);
    cbvalues_ = new QCheckBox(QStringLiteral("Values"), box);
    auto* cb3d = new QCheckBox(QStringLiteral("3D"), box);
    // A disabled "3D" box is shown only with a tooltip saying the chart is flat.
    cb3d->setEnabled(false);
    cb3d->setToolTip(QStringLiteral("The chart is drawn flat"));
    // Toggling Points or Values changes the drawn series in place without a new query, and only
    // while "Draw chart" is enabled, that is, while the table has rows.
    const auto redraw = [this] {
        if (acdraw_->isEnabled())
            chart_->setMarks(cbpoint_->isChecked(), cbvalues_->isChecked());
    };
    connect(cbpoint_, &QCheckBox::toggled, this, redraw);
    connect(cbvalues_, &QCheckBox::toggled, this, redraw);
    grid->addWidget(cbpoint_, 0, 7);
    grid->addWidget(cbvalues_, 1, 7);
    grid->addWidget(cb3d, 0, 8);

    const auto tool = [box](const QString& text, const QString& tip) {
        auto* b = new QToolButton(box);
        b->setText(text);
        b->setToolTip(tip);
        return b;
    };
    QToolButton* zoomIn = tool(QStringLiteral("+"), QStringLiteral("Zoom in"));
    QToolButton* zoomOut = tool(QStringLiteral("-"), QStringLiteral("Zoom out"));
    QToolButton* zoom100 = tool(QStringLiteral("100%"), QStringLiteral("Undo zoom"));
    QToolButton* print = tool(QStringLiteral("Print"), QStringLiteral("Print chart"));
    QToolButton* image = tool(QStringLiteral("Image"), QStringLiteral("Export chart as bitmap image"));
    connect(zoomIn, &QToolButton::clicked, chart_, &StatisticsChart::zoomIn);
    connect(zoomOut, &QToolButton::clicked, chart_, &StatisticsChart::zoomOut);
    connect(zoom100, &QToolButton::clicked, chart_, &StatisticsChart::zoomReset);
    connect(print, &QToolButton::clicked, this, [this] {
        QPrinter printer;
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() == QDialog::Accepted)
            chart_->print(printer);
    });
    connect(image, &QToolButton::clicked, this, &StatisticsWindow::btnimageClick);
    auto* tools = new QHBoxLayout;
    // Laid out in this order in one row under the chart controls.
    for (QToolButton* b : {zoomIn, zoomOut, zoom100, print, image})
        tools->addWidget(b);
    grid->addLayout(tools, 1, 8, 1, 2);
    grid->setColumnStretch(9, 1);
    return box;
}

// ---------------------------------------------------------------- state

Period StatisticsWindow::period() const
{
    // Read from the four editors each time it is called; the queries copy it at their start, so
    // edits made while a query runs do not affect that query.
    return {datefrom_->date(), timefrom_->time(), dateto_->date(), timeto_->time()};
}

void StatisticsWindow::setPeriod(const Period& p)
{
    datefrom_->setDate(p.fromDate);
    timefrom_->setTime(p.fromTime);
    dateto_->setDate(p.toDate);
    timeto_->setTime(p.toTime);
}

QString StatisticsWindow::unit() const
{
    // "C" unless the settings say Fahrenheit; the same letter is passed to the summary, chart and
    // deletion queries.
    return context_.settings->current().tempUnit == TempUnitSetting::Fahrenheit ? QStringLiteral("F")
                                                                                  : QStringLiteral("C");
}

int StatisticsWindow::decimals() const
{
    return context_.settings->current().decimalCount();
}

ConnectionSettings StatisticsWindow::connection() const
{
    // With no connection provider set, an empty ConnectionSettings is used.
    return context_.connection ? context_.connection() : ConnectionSettings{};
}

QString StatisticsWindow::statusText(int panel) const
{
    return panels_[panel]->text();
}

void StatisticsWindow::setStatus(int panel, const QString& text)
{
    panels_[panel]->setText(text);
    // repaint() paints the label at once instead of waiting for the event loop, so the text
    // appears before a long query starts.
    panels_[panel]->repaint();
}

std::vector<SummaryRow> StatisticsWindow::rows() const
{
    std::vector<SummaryRow> out;
    for (int i = 0; i < lw_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lw_->topLevelItem(i);
        out.push_back({item->text(ColId), item->text(ColName), item->text(ColAvg), item->text(ColMin),
                       item->text(ColMax), item->checkState(ColId) == Qt::Checked});
    }
    return out;
}

void StatisticsWindow::setRows(const std::vector<SummaryRow>& rows)
{
    // Remembers the current sensor by its ID, so the same sensor stays current after the rebuild
    // even if its row moved.
    const QString selected = lw_->currentItem() ? lw_->currentItem()->text(ColId) : QString();
    lw_->clear();
    for (const SummaryRow& row : rows) {
        auto* item = new QTreeWidgetItem(lw_, {row.sensor, row.name, row.average, row.minimum, row.maximum});
        // Rows can be checked but not edited; the check box sits in the ID column.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(ColId, row.checked ? Qt::Checked : Qt::Unchecked);
        if (row.sensor == selected)
            lw_->setCurrentItem(item);
    }
    // The table may have gone from empty to filled or back, so the actions are switched again.
    updateEnabled();
}

int StatisticsWindow::selectedRow() const
{
    const QList<QTreeWidgetItem*> items = lw_->selectedItems();
    // -1 when nothing is selected; otherwise the index of the first selected row.
    return items.isEmpty() ? -1 : lw_->indexOfTopLevelItem(items.constFirst());
}

void StatisticsWindow::updateEnabled()
{
    const bool hasRows = lw_->topLevelItemCount() > 0;
    acselectedonly_->setEnabled(hasRows);
    acdraw_->setEnabled(hasRows);
    // "Colors" needs drawn series as well as rows, since the colour dialog works on the chart's
    // series.
    accustomcolors_->setEnabled(hasRows && !chart_->lineSeries().isEmpty());
    const bool selected = selectedRow() >= 0;
    acdelmin_->setEnabled(selected);
    acdelmax_->setEnabled(selected);
    acdeltesensor_->setEnabled(selected);
}

void StatisticsWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Only a show made by the program, not one sent by the window system, resets the dates.
    if (!event->spontaneous())
        ResetStartDatetime();
}

// ---------------------------------------------------------------- period

void StatisticsWindow::ResetStartDatetime()
{
    // The setting is clamped into 0..3 before the cast; a stored 7, for instance, becomes 3. The
    // synchronous reset uses the FMinDate already known.
    const auto start = StartDate(std::clamp(context_.settings->current().startDate, 0, 3));
    setPeriod(statistics::ResetStartDatetime(start, QDateTime::currentDateTime(), FMinDate));
    // Only "first in database" needs a query; the other choices are complete after the line above.
    // Without a connection the period stays as just set.
    if (start != StartDate::FirstInDatabase || !context_.connected || !context_.connected())
        return;
    queries_.run<DateRange>(connection(), [](DbConnection& c) { return MinMaxDate(c); },
                            [this](DateRange range) {
                                // An error is shown only when it has a status text; a failed range
                                // without one leaves the period unchanged.
                                if (!range.ok && !range.status.isEmpty()) {
                                    showError(range.status + QStringLiteral("\r\n")
                                              + QStringLiteral("Missing table or(and) empty database!"));
                                    return;
                                }
                                // The earliest date is kept for later resets. Only the "From"
                                // fields are then updated, so "To" values changed while the query
                                // ran survive.
                                if (range.FMinDate)
                                    FMinDate = *range.FMinDate;
                                const Period p = statistics::ResetStartDatetime(StartDate::FirstInDatabase,
                                                                                QDateTime::currentDateTime(), FMinDate);
                                datefrom_->setDate(p.fromDate);
                                timefrom_->setTime(p.fromTime);
                            });
}

// ---------------------------------------------------------------- filter

void StatisticsWindow::btnfilterClick()
{
    // The old rows go first and the actions are disabled, so figures from the previous period are
    // never shown next to the new one.
    lw_->clear();
    updateEnabled();
    setStatus(0, QString());
    // Builds the table afresh from the summary, naming each sensor through context_.sensorName.
    summarise([this](const std::vector<SensorSummary>& summary) {
        setRows(summaryRows(summary, context_.sensorName, decimals()));
    });
}

void StatisticsWindow::acselectedonlyExecute()
{
    setStatus(0, QString());
    // Takes the table as it is now; with the deleteUnchecked setting, unchecked rows are dropped
    // before the query.
    std::vector<SummaryRow> current = rows();
    if (context_.settings->current().deleteUnchecked) {
        removeUncheckedRows(current);
        setRows(current);
    }
    // The callback reads rows() again rather than the copy above, so checks changed while the
    // query ran are honoured.
    summarise([this](const std::vector<SensorSummary>& summary) {
        std::vector<SummaryRow> updated = rows();
        updateCheckedRows(updated, summary, decimals());
        setRows(updated);
    });
}

// Average, minimum and maximum of the period for `apply`; then the chart when
// "Draw chart on Filter All" is set. An error goes to the second panel.
void StatisticsWindow::summarise(std::function<void(const std::vector<SensorSummary>&)> apply)
{
    // Status first, so the user sees that a query is under way even if nothing else happens.
    setStatus(0, kProcessing); // stays when the database is not connected
    if (!context_.connected || !context_.connected())
        return;
    busyCursor(true);
    // Period and unit are copied by value into the worker lambda.
    const Period p = period();
    const QString u = unit();
    queries_.run<SummaryResult>(
        connection(), [p, u](DbConnection& c) { return MinMAxAVg(c, p.from(), p.to(), u); },
        [this, apply = std::move(apply)](SummaryResult result) {
            busyCursor(false);
            // A failure goes to panel 1 and still emits answered(), so anything waiting on it gets
            // a reply; panel 0 keeps "Processing query...".
            if (!result.ok) {
                setStatus(1, result.status);
                emit answered();
                return;
            }
            apply(result.rows);
            setStatus(0, QString());
            // When the chart is drawn, acdrawExecute emits answered() itself, so one summary leads
            // to exactly one answered() either way.
            if (context_.settings->current().drawChart)
                acdrawExecute();
            else
                emit answered();
        });
}

// ---------------------------------------------------------------- chart

void StatisticsWindow::acdrawExecute()
{
    setStatus(0, QStringLiteral("Filter database... "));
    // Old series are removed before the query, and updateEnabled then disables "Colors" until new
    // ones are drawn.
    chart_->clearSeries();
    updateEnabled();
    const Period p = period();
    // Without a connection the status shows an empty count and answered() is still emitted.
    if (!context_.connected || !context_.connected()) {
        setStatus(0, QStringLiteral("Filtered records: "));
        emit answered();
        return;
    }
    busyCursor(true);
    // At most about 2000 points a sensor: every reading of a short period,
    // the lowest and highest of each part of a long one.
    queries_.run<DecimatedChart>(
        connection(), [p](DbConnection& c) { return decimatedChart(c, p.from(), p.to()); },
        [this, p](DecimatedChart result) {
            setStatus(0, QStringLiteral("Drawing chart(s)... "));
            const Settings& s = context_.settings->current();
            // The plan comes from the table as it is when the result arrives, with the colours
            // from settings.
            const std::vector<SeriesPlan> plan = planSeries(rows(), s.sensorColors);
            ChartLook look;
            look.penWidth = s.penWidth;
            look.legendBottom = s.legendBottom;
            look.points = cbpoint_->isChecked();
            look.values = cbvalues_->isChecked();
            std::vector<MeasurementRow> readings;
            readings.reserve(result.points.size());
            // Each ChartPoint becomes a MeasurementRow in the shape seriesPoints takes.
            for (const ChartPoint& point : result.points)
                readings.push_back({point.sensor, point.temperature, point.dateTime, point.unit});
            // seriesPoints returns one point list per plan entry, in plan order, which draw()
            // pairs with the plan by index.
            chart_->draw(plan, seriesPoints(readings, plan, unit(), decimals()), p.title(), unit(), look);
            // Drops any zoom left over from the previous chart so the new data is shown whole.
            chart_->zoomReset();
            setStatus(0, QStringLiteral("Filtered records: ") + result.status);
            busyCursor(false);
            // Series now exist, so "Colors" can be enabled.
            updateEnabled();
            emit answered();
        });
}

// ---------------------------------------------------------------- deletions

void StatisticsWindow::deleteAndRefilter(const QString& sensor, std::function<QString(DbConnection&)> deletion)
{
    // Unlike the queries, a deletion without a connection reports it in a message box.
    if (!context_.connected || !context_.connected()) {
        showError(QStringLiteral("NOT connected to database"));
        return;
    }
    busyCursor(true);
    // The deletion returns an empty string on success and the reason otherwise.
    queries_.run<QString>(connection(), std::move(deletion), [this](QString error) {
        busyCursor(false);
        // A failed deletion says why; nothing was deleted.
        if (!error.isEmpty())
            showError(error);
        // "Filter all" runs again in either case, so the table shows what the database now holds.
        btnfilterClick();
    });
}

void StatisticsWindow::acdelminExecute(int tag)
{
    const int row = selectedRow();
    if (row < 0)
        return;
    if (!ask(QStringLiteral("Delete record from database?"), false))
        return;
    const QTreeWidgetItem* item = lw_->topLevelItem(row);
    // Tag 1 reads the MIN column; any other tag reads MAX.
    const QString text = item->text(tag == 1 ? ColMin : ColMax);
    // The number shown in the table is parsed and passed as the value to delete; text that does
    // not parse stops here with a message.
    const std::optional<double> value = readNumber(text);
    if (!value) {
        showError(QStringLiteral("'%1' is not a valid floating point value").arg(text) + QStringLiteral("\r\n"));
        return;
    }
    const QString sensor = item->text(ColId);
    const QString u = unit();
    // Sensor, value and unit are copied into the lambda rather than the item pointer, because the
    // refilter afterwards clears the table.
    const double v = *value;
    deleteAndRefilter(sensor, [sensor, v, u](DbConnection& c) { return DeleteMinMaxValue(c, sensor, v, u); });
}

void StatisticsWindow::acdeltesensorExecute()
{
    const int row = selectedRow();
    if (row < 0)
        return;
    // This confirmation uses the warning box, with Cancel as the default.
    if (!ask(QStringLiteral("ALL DATA FOR SELECTED SENSOR WILL BE DELETED! CONTINUE?"), true))
        return;
    const QString sensor = lw_->topLevelItem(row)->text(ColId);
    deleteAndRefilter(sensor, [sensor](DbConnection& c) { return DeleteSensor(c, sensor); });
}

} // namespace ha
