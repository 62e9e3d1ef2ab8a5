// The statistics window's exports: the text and delimited files, the mail
// report, the chart picture, and the colours of the chart lines.

#include "gui/statistics/statistics_window.h"

#include "config/settings_store.h"
#include "notify/mail_service.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ha {

using namespace statistics;

namespace {
const QString kReportSubject = QStringLiteral("CV_HomeAutomation report");
} // namespace

// ---------------------------------------------------------------- exports

QString StatisticsWindow::exportFolder() const
{
    // Created on the first call and kept for the window's life; mutable lets this const method
    // make it. If creation fails, the invalid folder is kept and not retried, so every later call
    // returns empty.
    if (!exportDir_) {
        // A folder of this run's own (0700), so no other user can put a file
        // or a link where the exports are written.
        exportDir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/homeautomation-XXXXXX"));
    }
    // An empty string tells callers such as writeExport that there is no folder.
    return exportDir_->isValid() ? exportDir_->path() : QString();
}

bool StatisticsWindow::writeExport(const QString& fileName, const QString& text, QString* path)
{
    const QString folder = exportFolder();
    if (folder.isEmpty()) {
        showError(QStringLiteral("Cannot create a private folder in %1").arg(QDir::tempPath()));
        return false;
    }
    *path = folder + u'/' + fileName;
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves an earlier export of the same name intact.
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        showError(QStringLiteral("Cannot write %1: %2").arg(*path, file.errorString()));
        return false;
    }
    return true;
}

void StatisticsWindow::extfiletxt1Click(int tag)
{
    const bool csv = tag == 2;
    // Tag 2 selects the delimited separator and the .csv name; any other tag, 1 included, gives
    // the text form.
    const QString text = linesText(exportLines(period(), rows(), csv ? kCsvSeparator : kTextSeparator));
    // The clipboard is set before the file is written, so the text is there even when writing
    // fails.
    QApplication::clipboard()->setText(text);
    QString path;
    if (!writeExport(csv ? QStringLiteral("temperature.csv") : QStringLiteral("temperature.txt"), text, &path))
        return;
    openFile(path);
}

void StatisticsWindow::emailmessage1Click()
{
    const QString text = linesText(mailReportLines(period(), rows()));
    QString path;
    if (!writeExport(QStringLiteral("temperature.txt"), text, &path) || !QFileInfo::exists(path))
        return;
    // Mail set up in the program: sent by its own notifier. Else the user's
    // mail program gets a message to send, with the file attached.
    if (context_.mail && context_.mail->isActive()) {
        // Escaping keeps characters such as < and & literal, and pre keeps the column alignment of
        // the text lines.
        const QString html = QStringLiteral("<pre>") + text.toHtmlEscaped() + QStringLiteral("</pre>");
        const int started = context_.mail->SendMailReport(
            kReportSubject, html, {path}, [this](int result, const QStringList& status) {
                // Only result 1 counts as sent; any other value shows the notifier's status lines,
                // joined by CRLF.
                if (result == 1)
                    inform(QStringLiteral("The report has been sent."));
                else
                    showError(QStringLiteral("The report could not be sent.\r\n") + status.join(QStringLiteral("\r\n")));
            });
        // Only a start result of 1 counts; any other result, like an inactive notifier, falls
        // through to the xdg-email hand-over.
        if (started == 1) {
            setStatus(0, QStringLiteral("Sending the report..."));
            return;
        }
    }
    // launch does not wait, so false means only that the program could not start. The message
    // gives the file path, so the report can still be sent by hand.
    if (!launch(QStringLiteral("xdg-email"),
                {QStringLiteral("--subject"), kReportSubject, QStringLiteral("--body"), text, QStringLiteral("--attach"),
                 path}))
        showError(QStringLiteral("The mail program could not be started (xdg-email). The report is in %1").arg(path));
}

void StatisticsWindow::btnimageClick()
{
    const QString path = chooseImageFile();
    if (path.isEmpty())
        return;
    QString error;
    if (!chart_->saveImage(path, &error)) {
        showError(error);
        return;
    }
    openFile(path);
}

// ---------------------------------------------------------------- colours

void StatisticsWindow::accustomcolorsExecute()
{
    // Colours are read from the chart each time, so the dialog starts from what is drawn.
    const std::vector<Rgb> current = chart_->seriesColors();
    // colorArray_ is the working copy the dialog edits; preview redraws from it and save stores
    // it.
    colorArray_ = current;
    // colors_ is a QPointer, so once the dialog has been destroyed it reads null and a new one is
    // made; otherwise the same dialog and callbacks are reused.
    if (!colors_) {
        colors_ = new SensorColorsDialog(this);
        colors_->onPreview = [this] { chart_->setSeriesColors(colorArray_); };
        colors_->onSave = [this] {
            QList<QPair<QString, QString>> keys;
            // Keys are the series indices "0", "1", and so on, each paired with its colour string,
            // in chart series order.
            for (size_t i = 0; i < colorArray_.size(); ++i)
                keys.append({QString::number(i), ColorToString(colorArray_[i])});
            if (context_.store) {
                // When the store fails to save, the settings are left unchanged and no success
                // message appears. Without a store, only the in-memory settings are updated.
                if (IniStatus st = context_.store->saveSensorColors(keys); !st) {
                    showError(st.error);
                    return;
                }
            }
            context_.settings->update([&keys](Settings& s) { s.sensorColors = keys; });
            inform(QStringLiteral("New colors for sensors are saved!"));
        };
    }
    // Filled on every call, so a dialog that is already open is refreshed with the current titles
    // and colours.
    colors_->fill(chart_->seriesTitles(), current, colorArray_);
    if (!colors_->isVisible())
        colors_->open();
}

} // namespace ha
