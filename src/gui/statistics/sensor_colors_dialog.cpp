/*
 * Builds the "Old colors" / "New colors" dialog and keeps the new list in step with a colour
 * vector that the caller owns. fill() stores the titles and a pointer to that vector, then paints
 * both lists. A double-click on a new row goes to editColor(), which asks pickColor for a
 * replacement, writes it into the vector and repaints the new list through refreshNewColors().
 * Preview and Save only forward to the caller's callbacks, and Close accepts the dialog; the
 * dialog itself saves nothing.
 */
#include "gui/statistics/sensor_colors_dialog.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace ha {

namespace {
// Splits the packed Rgb with the statistics helpers, so the Qt colour follows whatever channel
// layout those helpers define.
QColor toQColor(statistics::Rgb c)
{
    return QColor(statistics::red(c), statistics::green(c), statistics::blue(c));
}
} // namespace

SensorColorsDialog::SensorColorsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Formcolors"));
    setWindowTitle(QStringLiteral("Sensor lines custom colors"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Old colors"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("New colors - double click"), this), 0, 1);
    old_ = new QListWidget(this);
    old_->setObjectName(QStringLiteral("lbold"));
    new_ = new QListWidget(this);
    new_->setObjectName(QStringLiteral("lbnew"));
    grid->addWidget(old_, 1, 0);
    grid->addWidget(new_, 1, 1);
    auto* preview = new QPushButton(QStringLiteral("Preview"), this);
    preview->setObjectName(QStringLiteral("btnpreview"));
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("btnsave"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnclose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(preview);
    buttons->addWidget(save);
    buttons->addWidget(close);
    grid->addLayout(buttons, 2, 0, 1, 2);

    // The default picker is Qt's colour dialog, opened on the row's current colour. A cancelled
    // dialog returns an invalid QColor, which becomes nullopt, so editColor leaves the vector
    // untouched.
    pickColor = [this](statistics::Rgb initial) -> std::optional<statistics::Rgb> {
        const QColor c = QColorDialog::getColor(toQColor(initial), this, windowTitle());
        if (!c.isValid())
            return std::nullopt;
        return statistics::rgb(c.red(), c.green(), c.blue());
    };
    // Turns the clicked item back into a row index. Rows of the new list match titles_ and
    // *colors_ one to one because refreshNewColors builds them in that order.
    connect(new_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { editColor(new_->row(item)); });
    // The callbacks may be empty; an empty one makes its button do nothing.
    connect(preview, &QPushButton::clicked, this, [this] {
        if (onPreview)
            onPreview();
    });
    connect(save, &QPushButton::clicked, this, [this] {
        if (onSave)
            onSave();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

void SensorColorsDialog::paint(QListWidgetItem* item, statistics::Rgb color)
{
    // The title in a colour that stands out from the fill.
    item->setBackground(toQColor(color));
    item->setForeground(toQColor(statistics::contrastColor(color)));
    QFont font(QStringLiteral("Arial"), 10);
    font.setBold(true);
    item->setFont(font);
}

void SensorColorsDialog::fill(const QStringList& titles, const std::vector<statistics::Rgb>& current,
                              std::vector<statistics::Rgb>& colors)
{
    titles_ = titles;
    // Only the address is kept: double-clicks write straight into the caller's vector, which is
    // why it must outlive the dialog's use.
    colors_ = &colors;
    old_->clear();
    for (qsizetype i = 0; i < titles.size(); ++i) {
        auto* item = new QListWidgetItem(titles[i], old_);
        // A title with no entry in `current` (current shorter than titles) is painted 0xFFFFFF
        // rather than read past the end.
        paint(item, size_t(i) < current.size() ? current[size_t(i)] : 0xFFFFFF);
    }
    refreshNewColors();
}

void SensorColorsDialog::refreshNewColors()
{
    new_->clear();
    for (qsizetype i = 0; i < titles_.size(); ++i) {
        auto* item = new QListWidgetItem(titles_[i], new_);
        // Same guard for the new list, plus a null check for a refresh that comes before fill()
        // has supplied a vector.
        paint(item, colors_ && size_t(i) < colors_->size() ? (*colors_)[size_t(i)] : 0xFFFFFF);
    }
}

void SensorColorsDialog::editColor(int row)
{
    // A row outside the vector (for example -1, or a title beyond the last colour) is ignored, and
    // nothing happens when no picker is set.
    if (!colors_ || row < 0 || size_t(row) >= colors_->size() || !pickColor)
        return;
    if (const std::optional<statistics::Rgb> c = pickColor((*colors_)[size_t(row)])) {
        (*colors_)[size_t(row)] = *c;
        // Rebuilds every row of the new list from the vector, not just the edited item.
        refreshNewColors();
    }
}

} // namespace ha
