#pragma once

// "Sensor lines custom colors" (TFormcolors): the chart series' colours as
// they are ("Old colors") and as they will be ("New colors - double click"),
// a preview on the chart and "Save" into settings.ini's Sensor_colors.

#include "statistics/color_text.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

class QListWidget;
class QListWidgetItem;

namespace ha {

class SensorColorsDialog : public QDialog {
    Q_OBJECT
public:
    explicit SensorColorsDialog(QWidget* parent = nullptr);

    // Both lists from the series' titles; "Old colors" from `current`,
    // "New colors" from `colors` (the colour array).
    // `colors` is changed by double-clicks and must outlive the dialog's use.
    void fill(const QStringList& titles, const std::vector<statistics::Rgb>& current,
              std::vector<statistics::Rgb>& colors);

    // Double-click on a new colour: pick another for that series.
    void editColor(int row);
    void refreshNewColors();

    QListWidget* oldList() const { return old_; }
    QListWidget* newList() const { return new_; }

    // The colour dialog (full, any colour); tests replace it.
    std::function<std::optional<statistics::Rgb>(statistics::Rgb initial)> pickColor;
    // "Preview" and "Save".
    std::function<void()> onPreview;
    std::function<void()> onSave;

private:
    static void paint(QListWidgetItem* item, statistics::Rgb color);

    QListWidget* old_ = nullptr;
    QListWidget* new_ = nullptr;
    QStringList titles_;
    std::vector<statistics::Rgb>* colors_ = nullptr;
};

} // namespace ha
