/*
 * Shows what the data folder holds and checks, backs up and restores it. Slow work goes through
 * runInBackground, which runs one job at a time on its own thread and then calls a second function
 * on the main thread to show the outcome. The two halves share results through shared pointers,
 * and progress passes through two atomic counters read by a timer. A restore goes through
 * verifying, a question to the user, unpacking, saving what the program holds, and only then
 * putting the files in place.
 */
#include "DBManagement.h"
#include "base/LocalDates.h"
#include "base/NivoPaths.h"
#include "core/NivoController.h"
#include "core/WeatherFetchCycle.h"
#include "datastore/DataBackup.h"
#include "datastore/DataFolderSurvey.h"
#include "datastore/NivoDataManager.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "ui_DBManagement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QTimer>

namespace {
QString when(const QDateTime &time)
{
    return time.isValid() ? LocalDates::dateTime(time) : QStringLiteral("—");
}

QString sizeText(qint64 bytes)
{
    // SI units count in thousands: 1,500,000 bytes read as 1.5 MB.
    return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}
}   // namespace

DBManagement::DBManagement(NivoController *owner, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::DBManagement>()), controller(owner),
      progressTimer(new QTimer(this)), progressDone(std::make_shared<std::atomic<qint64>>(0)),
      progressTotal(std::make_shared<std::atomic<qint64>>(0))
{
    ui->setupUi(this);
    ui->folderLabel->setText(tr("The data folder: %1").arg(NivoPaths::nivoDataDir()));
    ui->placesTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->placesTable->horizontalHeader()->setStretchLastSection(true);
    connect(ui->checkButton, &QPushButton::clicked, this, &DBManagement::checkFiles);
    connect(ui->backupButton, &QPushButton::clicked, this, &DBManagement::chooseBackupFile);
    connect(ui->restoreButton, &QPushButton::clicked, this, &DBManagement::chooseRestoreFile);
    // The worker only writes the two counters; this timer, on the main thread, carries them to the
    // bar ten times a second, so no widget is touched from the other thread.
    progressTimer->setInterval(100);
    connect(progressTimer, &QTimer::timeout, this, [this] {
        const qint64 total = *progressTotal;
        // Zero means that no total is known yet: the bar stays busy, and nothing is divided by
        // zero.
        if (total <= 0)
            return;
        // The bar counts in thousandths, because byte counts can be too large for its int range.
        // One place of three done gives 333.
        ui->progressBar->setMaximum(1000);
        ui->progressBar->setValue(int(double(*progressDone) * 1000.0 / double(total)));
    });
}

DBManagement::~DBManagement()
{
    // Work on the data folder is not left behind half-way. Nothing here asks the thread to stop,
    // so this can block for as long as the job still needs.
    if (worker)
        worker->wait();
}

QString DBManagement::resultsText() const
{
    return ui->resultsText->toPlainText();
}

void DBManagement::showWindow()
{
    show();
    raise();
    activateWindow();
    // Last, so the window is already up while the files are read. When a job is running, this call
    // has no effect and the table stays as it is.
    refresh();
}

// work runs on a new thread and must keep away from the widgets; done runs on the main thread
// after work has returned. When a job is already running, the call is dropped and neither function
// is called.
void DBManagement::runInBackground(const QString &status, std::function<void()> work,
                                   std::function<void()> done)
{
    if (worker)
        return;
    *progressDone = 0;
    *progressTotal = 0;
    ui->statusLabel->setText(status);
    ui->progressBar->setMaximum(0);   // busy until the first news of progress
    ui->progressBar->setVisible(true);
    for (QPushButton *button : {ui->checkButton, ui->backupButton, ui->restoreButton})
        button->setEnabled(false);
    worker = QThread::create(std::move(work));
    connect(worker, &QThread::finished, this, [this, finished = std::move(done)] {
        worker->deleteLater();
        // Cleared before finished is called, because that function may start the next job, as a
        // restore does with refresh; with worker still set, the guard at the top would drop it.
        // For the same reason workFinished can be emitted while a new job is already running.
        worker = nullptr;
        progressTimer->stop();
        ui->progressBar->setVisible(false);
        ui->statusLabel->clear();
        for (QPushButton *button : {ui->checkButton, ui->backupButton, ui->restoreButton})
            button->setEnabled(true);
        finished();
        Q_EMIT workFinished();
    });
    progressTimer->start();
    worker->start();
}

void DBManagement::fillTable(const QList<DataFolderSurvey::Place> &places)
{
    const QLocale locale;
    for (const DataFolderSurvey::Place &place : places) {
        const QString name = SettingsStore::sharedInstance()->stringForKey(
            Keys::Location.ofIndex(place.locationIndex));
        // With 720 of 1,440 slots filled the cell reads 720 of 1,440 (50.0%). A place without
        // slots gets a dash, which also avoids dividing by zero.
        const QString filled =
            place.slotCount > 0
                ? tr("%1 of %2 (%3%)")
                      .arg(locale.toString(place.slotsFilled), locale.toString(place.slotCount))
                      .arg(double(place.slotsFilled) * 100.0 / double(place.slotCount), 0, 'f', 1)
                : QStringLiteral("—");
        const QStringList cells = {tr("%1 %2").arg(place.locationIndex + 1).arg(name),
                                   locale.toString(place.months),
                                   when(place.oldestReading),
                                   when(place.newestReading),
                                   filled,
                                   locale.toString(place.readings),
                                   sizeText(place.bytes)};
        for (int column = 0; column < cells.size(); ++column) {
            auto *item = new QTableWidgetItem(cells.at(column));
            if (column > 0)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The row is the place's own index, not its position in the list. The table owns the
            // item and deletes the one it replaces.
            ui->placesTable->setItem(place.locationIndex, column, item);
        }
    }
    ui->placesTable->resizeColumnsToContents();
    // Three rows, no room left below them.
    QTableWidget *table = ui->placesTable;
    // The frame counts twice, for the top and the bottom edge.
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int row = 0; row < table->rowCount(); ++row)
        height += table->rowHeight(row);
    table->setFixedHeight(height);
}

void DBManagement::refresh()
{
    // The worker fills this list and the main thread reads it only after the thread has ended, so
    // it needs no lock. The shared pointer keeps it alive for both halves.
    auto places = std::make_shared<QList<DataFolderSurvey::Place>>();
    runInBackground(
        tr("Reading the month files…"),
        [places, done = progressDone, total = progressTotal] {
            *total = 3;
            for (int place = 0; place < 3; ++place) {
                places->append(DataFolderSurvey::survey(place));
                *done = place + 1;
            }
        },
        [this, places] { fillTable(*places); });
}

void DBManagement::checkFiles()
{
    auto places = std::make_shared<QList<DataFolderSurvey::Place>>();
    runInBackground(
        tr("Checking every month file…"),
        [places, done = progressDone, total = progressTotal] {
            *total = 3;
            for (int place = 0; place < 3; ++place) {
                places->append(DataFolderSurvey::survey(place));
                *done = place + 1;
            }
        },
        [this, places] {
            // The table comes from the same survey as the report, so the two agree.
            fillTable(*places);
            int months = 0;
            QStringList problems;
            for (const DataFolderSurvey::Place &place : *places) {
                months += place.months;
                problems += place.problems;
            }
            QString text =
                problems.isEmpty()
                    ? tr("Checked %1 month files: no problems.").arg(months)
                    : tr("Checked %1 month files: %2 problems.").arg(months).arg(problems.size());
            for (const QString &problem : problems)
                text += QStringLiteral("\n  ") + problem;
            showResults(text);
        });
}

void DBManagement::showResults(const QString &text)
{
    // Set as plain text, so a file name with a "<" in it is not taken for markup.
    ui->resultsText->setPlainText(text);
}

void DBManagement::notify(const QString &title, const QString &text, bool warning)
{
    // One notice or question at a time: a new one takes the place of the last.
    if (shown)
        shown->close();
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title,
                                text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("dataNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    shown = box;
    // open returns at once, where exec would run an event loop of its own inside the function that
    // reports the end of a job.
    box->open();
}

void DBManagement::chooseBackupFile()
{
    auto *dialog = new QFileDialog(this, tr("Back Up the Data Folder"));
    dialog->setObjectName(QStringLiteral("backupFileSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilter(tr("Nivostat backups (*.tar.gz)"));
    // Added when the user types a name without a suffix.
    dialog->setDefaultSuffix(QStringLiteral("tar.gz"));
    dialog->setDirectory(QDir::homePath());
    dialog->selectFile(
        tr("Nivostat backup %1.tar.gz").arg(QDate::currentDate().toString(Qt::ISODate)));
    dialog->setWindowModality(Qt::WindowModal);
    // Comes only when a file is accepted; a cancelled dialog deletes itself and starts nothing.
    connect(dialog, &QFileDialog::fileSelected, this, &DBManagement::backUp);
    dialog->open();
}

void DBManagement::chooseRestoreFile()
{
    auto *dialog = new QFileDialog(this, tr("Restore the Data Folder"));
    dialog->setObjectName(QStringLiteral("restoreFileSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setNameFilter(tr("Nivostat backups (*.tar.gz);;All files (*)"));
    dialog->setDirectory(QDir::homePath());
    dialog->setWindowModality(Qt::WindowModal);
    // Choosing a file only starts the check of the backup; the data folder is written to after the
    // question in restoreFrom has been answered.
    connect(dialog, &QFileDialog::fileSelected, this, &DBManagement::restoreFrom);
    dialog->open();
}

void DBManagement::backUp(const QString &path)
{
    auto reason = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    runInBackground(
        tr("Backing up the data folder…"),
        [path, reason, ok, done = progressDone, total = progressTotal] {
            *ok = DataBackup::backup(NivoPaths::nivoDataDir(), path, reason.get(),
                                     [&done, &total](qint64 bytes, qint64 all) {
                                         *done = bytes;
                                         *total = all;
                                     });
        },
        [this, path, reason, ok] {
            // A failure is shown in a notice as well as in the results, a success in the results
            // alone.
            if (!*ok) {
                showResults(*reason);
                notify(tr("The backup failed"), *reason, true);
                return;
            }
            showResults(tr("Backed up the data folder to %1 (%2).")
                            .arg(path, sizeText(QFileInfo(path).size())));
        });
}

// The first half of a restore: it verifies the backup and works out what would change, then asks.
// The second half is startRestore, which runs only after a click on Restore.
void DBManagement::restoreFrom(const QString &path)
{
    auto reason = std::make_shared<QString>();
    auto ok = std::make_shared<bool>(false);
    auto manifest = std::make_shared<DataBackup::Manifest>();
    auto plan = std::make_shared<DataBackup::Plan>();
    runInBackground(
        tr("Checking the backup…"),
        [path, reason, ok, manifest, plan, done = progressDone, total = progressTotal] {
            *ok = DataBackup::verify(path, manifest.get(), reason.get(),
                                     [&done, &total](qint64 bytes, qint64 all) {
                                         *done = bytes;
                                         *total = all;
                                     });
            // The manifest is used only after the backup has passed the check.
            if (*ok)
                *plan = DataBackup::plan(*manifest, NivoPaths::nivoDataDir());
        },
        [this, path, reason, ok, manifest, plan] {
            if (!*ok) {
                const QString text = *reason + u' ' + tr("Nothing was changed.");
                showResults(text);
                notify(tr("The backup cannot be restored"), text, true);
                return;
            }
            QString text = tr("The backup made %1 holds %2 files: %3 not in the data folder now, "
                              "%4 replacing a file there, %5 the same. Files of the data folder "
                              "that the backup does not hold are kept.")
                               .arg(when(manifest->created.toLocalTime()))
                               .arg(manifest->files.size())
                               .arg(plan->added)
                               .arg(plan->replaced)
                               .arg(plan->unchanged);
            if (!plan->newerOnDisk.isEmpty())
                text += QStringLiteral("\n\n") +
                        tr("These files changed after the backup was made; what they hold now "
                           "will be lost:\n%1")
                            .arg(plan->newerOnDisk.join(u'\n'));
            if (shown)
                shown->close();
            auto *box = new QMessageBox(QMessageBox::Question, tr("Restore the Backup?"), text,
                                        QMessageBox::NoButton, this);
            box->setObjectName(QStringLiteral("restoreQuestion"));
            QPushButton *restore = box->addButton(tr("Restore"), QMessageBox::DestructiveRole);
            // Cancel is the default, so pressing Enter by habit overwrites nothing.
            box->setDefaultButton(box->addButton(QMessageBox::Cancel));
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->setWindowModality(Qt::WindowModal);
            connect(box, &QMessageBox::buttonClicked, this,
                    [this, restore, path](QAbstractButton *b) {
                        // Put off to the next turn of the event loop, so that the box has finished
                        // with the click first; startRestore may open a notice, which closes the
                        // box held in shown.
                        if (b == restore)
                            QTimer::singleShot(0, this, [this, path] { startRestore(path); });
                    });
            shown = box;
            box->open();
        });
}

// Gives the reason why a restore must wait, or an empty string when it may go on. Without a
// controller no readings are held that could overwrite the files, so nothing stands in the way.
// unsavedToo adds the test for unsaved readings, which makes sense only once saving has been
// tried.
QString DBManagement::restoreRefusal(bool unsavedToo) const
{
    if (!controller)
        return {};
    if (controller->fetchCycle() && controller->fetchCycle()->isFetching())
        return tr("Nivostat is recording a reading right now, and would write it over the "
                  "restored files. Restore again when the update has finished.");
    // With unsavedToo false the loop does not run at all. The first place that still holds
    // something ends the search, and index 0 is reported as location 1.
    for (int place = 0; unsavedToo && place < 3; ++place) {
        const NivoDataManager *manager = controller->get_Nivodatamanager(place);
        if (manager && (manager->hasUnsavedMonths() || manager->unsavedReadingCount() > 0))
            return tr("Nivostat holds readings of location %1 that it could not save yet; they "
                      "would be written over the restored files. Restore again once they are "
                      "saved (the log says why they are not).")
                .arg(place + 1);
    }
    return {};
}

void DBManagement::startRestore(const QString &path)
{
    // Asked before the long unpacking, to refuse early. Unsaved readings do not count yet, because
    // they are saved further down.
    if (const QString refusal = restoreRefusal(false); !refusal.isEmpty()) {
        showResults(refusal + u' ' + tr("Nothing was changed."));
        notify(tr("Not Now"), refusal, true);
        return;
    }
    auto reason = std::make_shared<QString>();
    // The outer shared pointer is needed because std::function takes only functions that can be
    // copied, and a captured unique_ptr cannot be.
    auto unpacked = std::make_shared<std::unique_ptr<DataBackup::Unpacked>>();
    runInBackground(
        tr("Unpacking the backup…"),
        [path, reason, unpacked, done = progressDone, total = progressTotal] {
            *unpacked = DataBackup::unpack(path, NivoPaths::nivoDataDir(), reason.get(),
                                           [&done, &total](qint64 bytes, qint64 all) {
                                               *done = bytes;
                                               *total = all;
                                           });
        },
        [this, reason, unpacked] {
            if (!*unpacked) {
                const QString text = *reason + u' ' + tr("Nothing was changed.");
                showResults(text);
                notify(tr("The backup cannot be restored"), text, true);
                return;
            }
            // What the program holds goes to disk first, so that nothing of it is written
            // over the restored files afterwards; then the writers' reports come in.
            for (int place = 0; controller && place < 3; ++place)
                if (NivoDataManager *manager = controller->get_Nivodatamanager(place))
                    manager->saveDataSet();
            // A second loop, so that all places have been told to save before the first wait
            // begins.
            for (int place = 0; controller && place < 3; ++place)
                if (NivoDataManager *manager = controller->get_Nivodatamanager(place))
                    manager->waitForSaves();
            // User input is held back, so no click can start something else between saving and
            // replacing the files.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            // An update may have begun while the backup was unpacked.
            if (const QString refusal = restoreRefusal(true); !refusal.isEmpty()) {
                showResults(refusal + u' ' + tr("Nothing was changed."));
                notify(tr("Not Now"), refusal, true);
                return;
            }
            // Nothing between the second refusal test and putInPlace returns to the event loop.
            // Keep it so: an event let in here could start an update and make the answer of the
            // test out of date.
            QString why;
            const bool placed = DataBackup::putInPlace(**unpacked, NivoPaths::nivoDataDir(), &why);
            // What the program holds in memory comes from the files again.
            for (int place = 0; controller && place < 3; ++place)
                if (NivoDataManager *manager = controller->get_Nivodatamanager(place))
                    manager->initLocation();
            // After the stores have been read again, so that the new picture shows the files'
            // values. Both steps also run when placing failed, since some files may have been
            // replaced by then.
            if (controller)
                controller->force_redraw();
            if (!placed) {
                showResults(why);
                notify(tr("The restore did not finish"), why, true);
                return;
            }
            const QString text = tr("Restored %1 files into the data folder.")
                                     .arg((*unpacked)->manifest.files.size());
            showResults(text);
            notify(tr("Restored"), text, false);
            // Works from here because runInBackground has already let go of the finished thread;
            // the table then shows the restored files.
            refresh();
        });
}
