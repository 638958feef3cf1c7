/*
 * Runs the window that turns chosen quantities, places and dates into a text, for a preview or a
 * file. Changes in the controls go into the DataExportText member or the settings, and then
 * updateSummary renews the summary, the date messages and the state of the buttons. An export
 * starts in previewAction or exportTo, goes through startWork to a thread that works on copies,
 * and comes back in workDone on the window's thread. The enabled Export button doubles as the
 * answer of canExport, so updateSummary and startWork both have to keep it right.
 */
#include "DataExport.h"
#include "ui_DataExport.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QThread>
#include <QVBoxLayout>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Below this the export is quick enough to need no progress bar.
constexpr int momentMs = 300;
}   // namespace

DataExport::DataExport(DataManagerLookup managers, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::DataExport>()), text(std::move(managers))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DataExport"));
    logEntry(L("Loading Data Export Control"));
    ui->summarytextFieldOutlet->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The check boxes' titles make the summary's list of items.
    const QList<QCheckBox *> boxes = findChildren<QCheckBox *>();
    QStringList titles;
    // The order of the boxes here must match the array in dataAction, because titles and items are
    // paired by position.
    for (QCheckBox *box :
         {ui->dateCheckboxOutlet, ui->conditionsCheckboxOutlet, ui->temperatureCheckboxOutlet,
          ui->dewpointCheckboxOutlet, ui->windspeedCheckboxOutlet, ui->winddirectionCheckboxOutlet,
          ui->pressureCheckboxOutlet, ui->precipitationCheckboxOutlet}) {
        // The ampersand marks the keyboard shortcut in a button's text and has no place in the
        // summary.
        titles << box->text().remove(u'&');
        connect(box, &QCheckBox::toggled, this, &DataExport::dataAction);
    }
    text.setTitles(titles);
    fillLocationMenu();
    {
        const QSignalBlocker location(ui->showLocationCheckBoxOutlet);
        const QSignalBlocker header(ui->showHeaderCheckBoxOutlet);
        ui->showLocationCheckBoxOutlet->setChecked(
            settings()->boolForKey(Keys::exportShowLocationCheckBox));
        ui->showHeaderCheckBoxOutlet->setChecked(
            settings()->boolForKey(Keys::exportShowHeaderCheckBox));
    }
    // optionsAction is connected after the menu and the boxes are filled from the settings, so
    // that loading them does not write half-loaded values back.
    connect(ui->exportLocationMenuOutlet, &QComboBox::currentIndexChanged, this,
            &DataExport::optionsAction);
    connect(ui->showLocationCheckBoxOutlet, &QCheckBox::toggled, this, &DataExport::optionsAction);
    connect(ui->showHeaderCheckBoxOutlet, &QCheckBox::toggled, this, &DataExport::optionsAction);
    // editingFinished comes with Return or when the field loses the focus, so a date is not read,
    // and called wrong, at every key.
    connect(ui->fromDateTextFieldOutlet, &QLineEdit::editingFinished, this,
            &DataExport::setFromDate);
    connect(ui->toDateTextFieldOutlet, &QLineEdit::editingFinished, this, &DataExport::setToDate);
    connect(ui->previewButton, &QPushButton::clicked, this, &DataExport::previewAction);
    connect(ui->exportButton, &QPushButton::clicked, this, &DataExport::exportAction);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    progressTimer.setInterval(100);
    connect(&progressTimer, &QTimer::timeout, this, &DataExport::showProgress);

    ui->fromDateTextFieldOutlet->setText(L("yesterday"));
    ui->toDateTextFieldOutlet->setText(L("present"));
    // setText does not emit editingFinished, so the two starting dates are handed over by hand.
    setFromDate();
    setToDate();
}

DataExport::~DataExport()
{
    // Closing down waits for a running export, so a file being written is finished first. This can
    // hold up the caller for as long as the work takes.
    if (worker)
        worker->wait();
}

void DataExport::fillLocationMenu()
{
    // Item i exports the places of the bit set i + 1 (bit 0 = location 1).
    QStringList names;
    for (int location = 0; location < 3; ++location) {
        QString name = settings()->stringForKey(Keys::Location.ofIndex(location));
        if (name.isEmpty())
            name = NivoFormat::format(L("Location %i"), {location + 1});
        if (!settings()->boolForKey(Keys::LocationInUse.ofIndex(location)))
            name = NivoFormat::format(L("%@ (not in use)"), {name});
        names << name;
    }
    const QSignalBlocker blocker(ui->exportLocationMenuOutlet);
    // Set 5 is binary 101, the first and third places, and becomes item 4, "A and C"; set 7 is
    // item 6, "A, B and C". The items must stay in this order, since startWork gets the set back
    // from the index.
    for (int set = 1; set <= 7; ++set) {
        QStringList chosen;
        for (int location = 0; location < 3; ++location) {
            if (set & (1 << location))
                chosen << names.at(location);
        }
        QString item = chosen.first();
        if (chosen.size() == 2)
            item = chosen.at(0) + L(" and ") + chosen.at(1);
        else if (chosen.size() == 3)
            item = chosen.at(0) + QStringLiteral(", ") + chosen.at(1) + L(" and ") + chosen.at(2);
        ui->exportLocationMenuOutlet->addItem(item);
    }
    const int menu = int(settings()->integerForKey(Keys::exportLocationMenu));
    // A stored index outside 0 to 6 falls back to item 6, all three places.
    ui->exportLocationMenuOutlet->setCurrentIndex(menu >= 0 && menu < 7 ? menu : 6);
}

void DataExport::showExport()
{
    show();
    raise();
    activateWindow();
}

QString DataExport::summary() const
{
    return ui->summarytextFieldOutlet->toPlainText();
}

QString DataExport::dateProblem() const
{
    return ui->dateError->text();
}

bool DataExport::canExport() const
{
    // The button's state already combines the dates, the text's own check and a running worker.
    return ui->exportButton->isEnabled();
}

QString DataExport::previewText() const
{
    // The field is made with the first preview; until then there is no text to give.
    return previewTextField ? previewTextField->toPlainText() : QString();
}

void DataExport::setFromDate()
{
    text.setFromDate(ui->fromDateTextFieldOutlet->text());
    updateSummary();
}

void DataExport::setToDate()
{
    text.setToDate(ui->toDateTextFieldOutlet->text());
    updateSummary();
}

void DataExport::dataAction()
{
    // The loop reads one box for each item, so the array needs ItemCount boxes in the order of the
    // items. A new item needs its box here and its title in the constructor.
    DataExportText::Items items{};
    const QCheckBox *boxes[] = {ui->dateCheckboxOutlet,        ui->conditionsCheckboxOutlet,
                                ui->temperatureCheckboxOutlet, ui->dewpointCheckboxOutlet,
                                ui->windspeedCheckboxOutlet,   ui->winddirectionCheckboxOutlet,
                                ui->pressureCheckboxOutlet,    ui->precipitationCheckboxOutlet};
    for (int item = 0; item < DataExportText::ItemCount; ++item)
        items[size_t(item)] = boxes[item]->isChecked();
    text.setItems(items);
    updateSummary();
}

void DataExport::optionsAction()
{
    // All three options are stored whichever of them changed. What is kept for the menu is the
    // index, not the bit set.
    settings()->setInteger(ui->exportLocationMenuOutlet->currentIndex(), Keys::exportLocationMenu);
    settings()->setBool(ui->showLocationCheckBoxOutlet->isChecked(),
                        Keys::exportShowLocationCheckBox);
    settings()->setBool(ui->showHeaderCheckBoxOutlet->isChecked(), Keys::exportShowHeaderCheckBox);
    updateSummary();
}

void DataExport::updateSummary()
{
    // A date that is not understood is named, and nothing is exported until it is mended.
    QStringList problems;
    // An empty field gets a request to type the date; anything else is quoted back, trimmed, as
    // not readable.
    const auto named = [](const QString &which, const QString &typed) {
        return typed.trimmed().isEmpty()
                   ? NivoFormat::format(L("Type the %@ date."), {which})
                   : NivoFormat::format(L("The %@ date \u201c%@\u201d is not a date Nivostat can "
                                          "read."),
                                        {which, typed.trimmed()});
    };
    if (!text.fromUnderstood)
        problems << named(L("start"), ui->fromDateTextFieldOutlet->text());
    if (!text.toUnderstood)
        problems << named(L("end"), ui->toDateTextFieldOutlet->text());
    // The examples follow once, after the messages for one or both dates.
    if (!problems.isEmpty())
        problems << L("Try 12-Mar-2026, 14:30, 2026-03-12, yesterday, last Monday or 3 days ago.");
    ui->dateError->setText(problems.join(u' '));
    ui->dateError->setVisible(!problems.isEmpty());
    if (problems.isEmpty()) {
        ui->summarytextFieldOutlet->setPlainText(text.updateSummary());
    } else {
        ui->summarytextFieldOutlet->setPlainText(
            L("Can't export yet, date range is not sensible."));
    }
    // The fields stay usable during an export and call this method too; without the test of
    // worker, an edit would enable the buttons again and allow a second thread.
    const bool ready = problems.isEmpty() && text.canExport() && !worker;
    ui->exportButton->setEnabled(ready);
    ui->previewButton->setEnabled(ready);
}

void DataExport::previewAction()
{
    if (!canExport())
        return;
    // The mode is set before startWork, which copies text for the thread; a later change would not
    // reach that copy.
    text.setForFile(false);
    updateSummary();
    startWork(false, QString());
}

void DataExport::exportAction()
{
    if (!canExport())
        return;
    text.setForFile(true);
    updateSummary();
    // The sheet is opened without blocking. A chosen file arrives later in exportTo, a cancelled
    // sheet emits no fileSelected and so starts nothing, and the sheet deletes itself on closing.
    auto *sheet = new QFileDialog(this, L("Export Data"));
    sheet->setObjectName(QStringLiteral("exportSaveSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setAcceptMode(QFileDialog::AcceptSave);
    sheet->setFileMode(QFileDialog::AnyFile);
    sheet->setNameFilter(L("Text files (*.txt)"));
    // A name typed without a suffix gets this one: "march" becomes "march.txt".
    sheet->setDefaultSuffix(QStringLiteral("txt"));
    sheet->setDirectory(QDir::homePath());
    sheet->selectFile(text.proposedFileName());
    sheet->setWindowModality(Qt::WindowModal);
    connect(sheet, &QFileDialog::fileSelected, this, &DataExport::exportTo);
    sheet->open();
}

void DataExport::exportTo(const QString &path)
{
    // Checked again, since the state can change while the sheet is open and callers can come here
    // without exportAction. For the same reason the mode is set again below.
    if (!canExport() || path.isEmpty())
        return;
    text.setForFile(true);
    startWork(true, path);
}

// Prepares what the thread needs, starts it and returns at once; the outcome arrives in workDone.
// The thread's function holds copies and shared pointers and no pointer to the window. Callers
// check canExport first, as worker is overwritten here.
void DataExport::startWork(bool forFile, const QString &path)
{
    logEntry(L("Processing data export"));
    // The samples are copied here, on the places' thread; the text is made from the copy.
    std::shared_ptr<DataExportText::Snapshot> snapshot =
        text.takeSnapshot(ui->exportLocationMenuOutlet->currentIndex() + 1);
    // At least 1, because showProgress divides by it and a snapshot may hold no samples.
    total = std::max<qint64>(1, snapshot->sampleCount());
    // Each run gets a new counter, shared by the thread, which receives it in createData, and by
    // showProgress, which reads it. It is atomic because the two run at the same time.
    done = std::make_shared<std::atomic<qint64>>(0);
    struct Result
    {
        QString text;
        bool written = false;
        QString error;
    };
    // The thread fills the result and the window reads it after finished, so the two do not touch
    // it at once and it needs no lock.
    auto result = std::make_shared<Result>();
    const DataExportText maker = text;
    std::shared_ptr<std::atomic<qint64>> counter = done;
    worker = QThread::create([maker, snapshot, counter, result, forFile, path] {
        result->text = maker.createData(*snapshot, counter.get());
        if (forFile)
            result->written = DataExportText::writeFile(path, result->text, &result->error);
    });
    worker->setObjectName(QStringLiteral("Data export"));
    // With this as the context, the function runs on the window's thread, and not at all once the
    // window is gone.
    connect(worker, &QThread::finished, this, [this, result, forFile, path] {
        worker->deleteLater();
        // Cleared before workDone, whose updateSummary would otherwise still see a worker and
        // leave the buttons disabled.
        worker = nullptr;
        workDone(forFile, path, result->text, result->written, result->error);
    });
    running.start();
    // canExport reads this button, so disabling it also turns away calls from code until the work
    // is done.
    ui->exportButton->setEnabled(false);
    ui->previewButton->setEnabled(false);
    progressTimer.start();
    worker->start();
}

void DataExport::showProgress()
{
    // The timer ticks from the start, but the bar stays hidden for the first 300 ms, so a quick
    // export does not make it flash.
    if (!worker || running.elapsed() < momentMs)
        return;
    ui->progress->setVisible(true);
    ui->progress->setRange(0, 1000);
    // In thousandths: 2500 of 10000 samples give 250. The product is taken in 64 bits, and the cap
    // keeps the value within the range if the counter passes total.
    ui->progress->setValue(int(std::min<qint64>(1000, done->load() * 1000 / total)));
}

void DataExport::workDone(bool forFile, const QString &path, const QString &made, bool written,
                          const QString &error)
{
    progressTimer.stop();
    ui->progress->setVisible(false);
    logEntry(L("Finished processing data export"));
    updateSummary();
    if (!forFile) {
        // The preview window is made once and filled anew each time. It has no parent, so the
        // unique_ptr owns it, and the layout and the text field belong to it.
        if (!preview) {
            preview = std::make_unique<QWidget>(nullptr, Qt::Window);
            preview->setObjectName(QStringLiteral("previewWindow"));
            preview->setWindowTitle(L("Export Preview"));
            preview->resize(720, 480);
            auto *layout = new QVBoxLayout(preview.get());
            previewTextField = new QPlainTextEdit(preview.get());
            previewTextField->setObjectName(QStringLiteral("previewTextField"));
            previewTextField->setAccessibleName(L("Preview of the export"));
            previewTextField->setReadOnly(true);
            previewTextField->setLineWrapMode(QPlainTextEdit::NoWrap);
            QFont font = previewTextField->font();
            font.setPointSize(10);
            previewTextField->setFont(font);
            layout->addWidget(previewTextField);
        }
        previewTextField->setPlainText(made);
        preview->show();
        preview->raise();
        Q_EMIT previewReady();
        return;
    }
    if (!written) {
        logError(L("***ERROR*** Couldn't export data to disk. Path was:"));
        logEntry(path);
    }
    auto *alert = new QMessageBox(
        written ? QMessageBox::Information : QMessageBox::Warning, L("Nivo Data Export"),
        written ? L("Data exported successfully.") : L("Data export failed."), QMessageBox::Ok,
        this);
    alert->setObjectName(QStringLiteral("exportAlert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setInformativeText(written ? path : NivoFormat::format(L("%@: %@"), {path, error}));
    alert->setWindowModality(Qt::WindowModal);
    // After a success the window closes when the message is dismissed; after a failure it stays
    // open, so that another file can be tried.
    if (written)
        connect(alert, &QMessageBox::finished, this, &QWidget::close);
    // open() returns at once, so exportFinished is emitted while the message is still showing.
    alert->open();
    Q_EMIT exportFinished(written, path, error);
}
