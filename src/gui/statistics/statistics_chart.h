#pragma once

// The statistics window's chart: one line series per checked sensor on a
// date-time axis. Qt Charts has no legend check boxes, so a click on a
// legend marker hides or shows its series; a hidden series keeps its marker,
// greyed.

#include "statistics/chart_series.h"

#include <QChartView>
#include <QList>
#include <QString>

#include <vector>

class QPrinter;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace ha {

struct ChartLook {
    int penWidth = 1;          // Statistic/sepenwidth
    bool legendBottom = true;  // Statistic/Legeng: at the bottom, else at the right
    bool points = false;       // "Points"
    bool values = false;       // "Values": the value of every point written beside it
};

class StatisticsChart : public QChartView {
    Q_OBJECT
public:
    explicit StatisticsChart(QWidget* parent = nullptr);

    // Removes every series.
    void clearSeries();
    // One series per plan entry with its title and colour (when it has one),
    // the chart title and the axis titles; then the points, each series
    // filled at once.
    void draw(const std::vector<statistics::SeriesPlan>& plan, const std::vector<QList<QPointF>>& points,
              const QString& title, const QString& unit, const ChartLook& look);
    // "Points" and "Values" on the drawn series.
    void setMarks(bool points, bool values);

    QList<QLineSeries*> lineSeries() const;
    QDateTimeAxis* timeAxis() const { return timeAxis_; }
    QValueAxis* valueAxis() const { return valueAxis_; }

    // Zoom to 115 % or 85 % of the current view, or back to the whole.
    void zoomIn();
    void zoomOut();
    void zoomReset();

    // The series' colours as drawn, and a colour for each ("Preview").
    std::vector<statistics::Rgb> seriesColors() const;
    void setSeriesColors(const std::vector<statistics::Rgb>& colors);
    QStringList seriesTitles() const;

    // The chart as a picture file: BMP or JPEG by the file's extension.
    bool saveImage(const QString& path, QString* error);
    // The chart on one page of `printer`.
    void print(QPrinter& printer);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void attachLegendMarkers();
    void fitAxes();

    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
};

} // namespace ha
