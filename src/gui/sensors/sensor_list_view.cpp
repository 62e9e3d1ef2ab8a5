/*
 * Shows the station's sensor model as a read-only table with single-row selection. While the
 * station reports an error state, it paints the station's error panel instead of the rows. The
 * cell delegate takes colours and boldness from sensorCellStyle, per column and per missing flag.
 * errorStateChanged toggles errorShown_, and that flag switches painting, blocks double-click
 * property requests and turns a left click into a restart.
 */
#include "gui/sensors/sensor_list_view.h"

#include "runtime/sensor_station.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace ha {

namespace {

// Style colours are plain 24-bit RGB; OR-ing in 0xFF000000 makes them fully opaque, so 0x00FF00
// becomes opaque green.
QColor rgb(unsigned value)
{
    return QColor(QRgb(0xFF000000u | value));
}

class SensorCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The row's missing flag comes from the model and is passed with the column, so one column
        // can be styled two ways.
        const bool missing = index.data(SensorListModel::MissingRole).toBool();
        const SensorCellStyle style = sensorCellStyle(index.column(), missing);
        option->backgroundBrush = rgb(style.background);
        option->palette.setColor(QPalette::Text, rgb(style.foreground));
        option->font.setBold(style.bold);
        // Only bold cells switch to Arial; the others keep the view's font family.
        if (style.bold)
            option->font.setFamily(QStringLiteral("Arial"));
    }
};

} // namespace

SensorListView::SensorListView(SensorStation& station, QWidget* parent) : QTableView(parent), station_(station)
{
    setObjectName(QStringLiteral("lwSensors"));
    setModel(&station_.model());
    setItemDelegate(new SensorCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    setWordWrap(false); // one line per sensor
    horizontalHeader()->setStretchLastSection(true);
    // Columns with a width of zero or less keep Qt's default width.
    const std::vector<int> widths = SensorListModel::initialColumnWidths();
    for (int c = 0; c < static_cast<int>(widths.size()); ++c)
        if (widths[c] > 0)
            setColumnWidth(c, widths[c]);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        // Double clicks are ignored while the error panel covers the rows, because the index would
        // point at a hidden row.
        if (!errorShown_ && index.isValid())
            emit propertiesRequested(index.row());
    });
    connect(&station_, &SensorStation::errorStateChanged, this, &SensorListView::setErrorPanelShown);
}

void SensorListView::setErrorPanelShown(bool shown)
{
    errorShown_ = shown;
    // Only a repaint is needed to switch between the table and the panel; the model is untouched.
    viewport()->update();
}

void SensorListView::paintEvent(QPaintEvent* event)
{
    if (!errorShown_) {
        QTableView::paintEvent(event);
        return;
    }
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    p.setFont(QFont(QStringLiteral("Arial"), 8));
    for (const ErrorPanelLine& line : station_.errorMonitor().panelLines()) {
        p.setPen(line.red ? Qt::red : Qt::black);
        // Each panel line's y is its top edge; adding the font ascent moves it to the baseline
        // that drawText expects.
        p.drawText(QPoint(line.x, line.y + p.fontMetrics().ascent()), line.text);
    }
}

void SensorListView::mousePressEvent(QMouseEvent* event)
{
    // A left click anywhere on the panel is consumed, so it never selects a row; other buttons
    // fall through to the table.
    if (errorShown_ && event->button() == Qt::LeftButton) {
        // "CLICK HERE to restart.."
        station_.restartAfterError();
        setErrorPanelShown(false);
        return;
    }
    QTableView::mousePressEvent(event);
}

} // namespace ha
