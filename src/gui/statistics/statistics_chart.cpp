/*
 * Wraps a Qt Charts view for the statistics window: one date-time axis at the bottom and one value
 * axis at the left, shared by every line series that draw() creates. draw() empties the chart,
 * adds a series per plan entry, wires the legend clicks and fits both axes to the data, so callers
 * only pass plans and point lists. The colour, title and mark helpers all walk lineSeries() in
 * chart order, which lets an index in a colour vector name a series.
 */
#include "gui/statistics/statistics_chart.h"

#include <QChart>
#include <QDateTimeAxis>
#include <QFileInfo>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QValueAxis>

#include <algorithm>
#include <limits>

namespace ha {

namespace {

QColor toQColor(statistics::Rgb c)
{
    return QColor(statistics::red(c), statistics::green(c), statistics::blue(c));
}

// A hidden series' marker stays, drawn at half strength.
void greyMarker(QLegendMarker* marker, bool visible)
{
    // Label, brush and pen all get the same alpha so the swatch and its text fade together; 1.0
    // restores them when the series is shown again.
    const qreal alpha = visible ? 1.0 : 0.5;
    QBrush label = marker->labelBrush();
    QColor c = label.color();
    c.setAlphaF(alpha);
    label.setColor(c);
    marker->setLabelBrush(label);
    QBrush brush = marker->brush();
    c = brush.color();
    c.setAlphaF(alpha);
    brush.setColor(c);
    marker->setBrush(brush);
    QPen pen = marker->pen();
    c = pen.color();
    c.setAlphaF(alpha);
    pen.setColor(c);
    marker->setPen(pen);
}

} // namespace

StatisticsChart::StatisticsChart(QWidget* parent) : QChartView(new QChart, parent)
{
    setObjectName(QStringLiteral("chart"));
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::RectangleRubberBand); // drag to zoom into a part
    chart()->legend()->setAlignment(Qt::AlignBottom);

    // The date above the time in each label: upright and narrow.
    timeAxis_ = new QDateTimeAxis(chart());
    // The locale's short date, then a literal <br>, then HH:mm, so each tick label is two lines:
    // the date above the time.
    timeAxis_->setFormat(QLocale::system().dateFormat(QLocale::ShortFormat) + QStringLiteral("'<br>'HH:mm"));
    timeAxis_->setTitleText(statistics::bottomAxisTitle());
    QFont bottomFont(QStringLiteral("Arial"), 8);
    bottomFont.setBold(true);
    timeAxis_->setTitleFont(bottomFont);
    timeAxis_->setGridLineVisible(true);
    // Both axes are made once and reused by every draw(); clearSeries removes only series, so the
    // axes, fonts and titles survive each redraw.
    chart()->addAxis(timeAxis_, Qt::AlignBottom);

    valueAxis_ = new QValueAxis(chart());
    QFont leftFont(QStringLiteral("Arial"), 10);
    leftFont.setBold(true);
    valueAxis_->setTitleFont(leftFont);
    valueAxis_->setLinePenColor(Qt::lightGray); // the left wall, silver
    chart()->addAxis(valueAxis_, Qt::AlignLeft);
}

void StatisticsChart::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first so plotArea() already has the new size. For example, a 650-pixel
    // plot gives 650/130 = 5, plus 1 = 6 ticks; 200 pixels gives 2, raised to the minimum of 3;
    // anything from 1300 pixels up is capped at 11.
    QChartView::resizeEvent(event);
    // A label (and grid line) every 130 pixels or so: room for a date.
    timeAxis_->setTickCount(std::clamp(int(chart()->plotArea().width() / 130) + 1, 3, 11));
}

void StatisticsChart::clearSeries()
{
    chart()->removeAllSeries();
}

QList<QLineSeries*> StatisticsChart::lineSeries() const
{
    QList<QLineSeries*> out;
    // Only line series are counted, so indexes into this list, and into the colour and title
    // vectors built from it, skip any other kind of series.
    for (QAbstractSeries* s : chart()->series())
        if (auto* line = qobject_cast<QLineSeries*>(s))
            out.append(line);
    return out;
}

void StatisticsChart::draw(const std::vector<statistics::SeriesPlan>& plan, const std::vector<QList<QPointF>>& points,
                           const QString& title, const QString& unit, const ChartLook& look)
{
    clearSeries();
    chart()->setTitle(title);
    valueAxis_->setTitleText(statistics::leftAxisTitle(unit));
    // The legend side is set again on each draw, so a settings change shows at the next draw.
    chart()->legend()->setAlignment(look.legendBottom ? Qt::AlignBottom : Qt::AlignRight);
    for (size_t i = 0; i < plan.size(); ++i) {
        auto* series = new QLineSeries(chart());
        series->setName(plan[i].title);
        series->setPointsVisible(look.points);
        series->setPointLabelsVisible(look.values);
        // Each point label shows the point's y value.
        series->setPointLabelsFormat(QStringLiteral("@yPoint"));
        // One call per series: the chart redraws once, not once per point.
        if (i < points.size())
            series->replace(points[i]);
        // The series joins the chart before attachAxis, because Qt attaches a series to an axis
        // only when both belong to the chart.
        chart()->addSeries(series);
        series->attachAxis(timeAxis_);
        series->attachAxis(valueAxis_);
        QPen pen = series->pen();
        // A plan entry without a colour keeps the pen the series has after addSeries; only sensors
        // with a colour of their own override it.
        if (plan[i].color)
            pen.setColor(toQColor(*plan[i].color));
        pen.setWidth(look.penWidth);
        series->setPen(pen);
    }
    // Legend markers exist only once the series are added, so clicks are wired after the loop,
    // once for the new markers of each draw.
    attachLegendMarkers();
    fitAxes();
}

void StatisticsChart::setMarks(bool points, bool values)
{
    for (QLineSeries* s : lineSeries()) {
        s->setPointsVisible(points);
        s->setPointLabelsVisible(values);
    }
}

void StatisticsChart::attachLegendMarkers()
{
    for (QLegendMarker* marker : chart()->legend()->markers()) {
        // The click flips the series' visibility; the marker is then forced visible and greyed or
        // restored to match.
        connect(marker, &QLegendMarker::clicked, this, [marker] {
            QAbstractSeries* series = marker->series();
            series->setVisible(!series->isVisible());
            marker->setVisible(true); // hiding a series hides its marker too
            greyMarker(marker, series->isVisible());
        });
    }
}

void StatisticsChart::fitAxes()
{
    // The minimum starts at the largest double and the maximum at the lowest, so the first point
    // replaces both; with no points at all minX stays above maxX, which the next test catches.
    double minX = std::numeric_limits<double>::max(), maxX = std::numeric_limits<double>::lowest();
    double minY = minX, maxY = maxX;
    for (QLineSeries* s : lineSeries()) {
        // The points arrive in time order: the ends give the time range.
        const QList<QPointF> pts = s->points();
        if (pts.isEmpty())
            continue;
        minX = std::min(minX, pts.front().x());
        maxX = std::max(maxX, pts.back().x());
        for (const QPointF& p : pts) {
            minY = std::min(minY, p.y());
            maxY = std::max(maxY, p.y());
        }
    }
    if (minX > maxX) {
        // No points: the axes show the last hour up to now and 0..1, instead of an empty or
        // inverted range.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(now - 3600000), QDateTime::fromMSecsSinceEpoch(now));
        valueAxis_->setRange(0, 1);
        return;
    }
    // A single reading at time t gives maxX == minX; it is widened to t + 60000 ms, so the axis
    // spans one minute rather than zero width.
    if (maxX - minX < 60000)
        maxX = minX + 60000;
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(qint64(minX)), QDateTime::fromMSecsSinceEpoch(qint64(maxX)));
    // Values 20..60 give a 2.0 margin, so the axis runs 18..62; values 20..22 give 0.1, raised to
    // 0.5, so a nearly flat line stays off the frame.
    const double margin = std::max(0.5, (maxY - minY) * 0.05);
    valueAxis_->setRange(minY - margin, maxY + margin);
    // Once its series were replaced, this Qt leaves the time axis out of the
    // layout (no labels, title or grid) until the axis is shown anew.
    timeAxis_->setVisible(false);
    timeAxis_->setVisible(true);
}

void StatisticsChart::zoomIn()
{
    // A factor above 1 zooms in; zoomIn followed by zoomOut does not cancel out, since 1.15 × 0.85
    // = 0.9775.
    chart()->zoom(1.15);
}

void StatisticsChart::zoomOut()
{
    chart()->zoom(0.85);
}

void StatisticsChart::zoomReset()
{
    chart()->zoomReset();
}

std::vector<statistics::Rgb> StatisticsChart::seriesColors() const
{
    std::vector<statistics::Rgb> out;
    for (QLineSeries* s : lineSeries()) {
        // Reads each series' pen, so the colours come back as drawn, whether they came from the
        // plan or were the pen's own.
        const QColor c = s->pen().color();
        out.push_back(statistics::rgb(c.red(), c.green(), c.blue()));
    }
    return out;
}

void StatisticsChart::setSeriesColors(const std::vector<statistics::Rgb>& colors)
{
    const QList<QLineSeries*> series = lineSeries();
    // Stops at the shorter list: extra colours are ignored, and series beyond the vector keep
    // their pens.
    for (qsizetype i = 0; i < series.size() && size_t(i) < colors.size(); ++i) {
        QPen pen = series[i]->pen();
        pen.setColor(toQColor(colors[size_t(i)]));
        series[i]->setPen(pen);
    }
}

QStringList StatisticsChart::seriesTitles() const
{
    QStringList out;
    for (QLineSeries* s : lineSeries())
        out << s->name();
    return out;
}

bool StatisticsChart::saveImage(const QString& path, QString* error)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    // Any extension other than bmp, in any case, is saved as JPEG, including no extension at all.
    const char* format = suffix == QLatin1StringView("bmp") ? "BMP" : "JPG";
    const QPixmap picture = grab();
    // grab() captures the view as it is on screen; JPEG is written at quality 90, and -1 leaves
    // BMP to Qt's default.
    if (picture.isNull() || !picture.save(path, format, format[0] == 'J' ? 90 : -1)) {
        if (error)
            *error = QStringLiteral("Cannot write the picture %1").arg(path);
        return false;
    }
    return true;
}

void StatisticsChart::print(QPrinter& printer)
{
    QPainter painter(&printer);
    // Draws the whole view into the printer page's viewport, scaled to fit while keeping its
    // proportions.
    render(&painter, painter.viewport(), rect(), Qt::KeepAspectRatio);
}

} // namespace ha
