#pragma once
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>

namespace Ui {
class DBManagement;
}
namespace DataFolderSurvey {
struct Place;
}
class NivoController;
class QMessageBox;
class QThread;
class QTimer;

// The data management window: what the data folder holds for each place, a check of every
// month file, and a backup of the whole folder into one file and its restore. The reading of
// files runs on a worker thread with a progress bar; the window stays responsive.
class DBManagement final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DBManagement)
public:
    explicit DBManagement(NivoController *controller, QWidget *parent = nullptr);
    ~DBManagement() override;

    // Shows the window and reads the places again.
    void showWindow();
    void refresh();
    void checkFiles();
    void backUp(const QString &path);
    // Checks the whole backup first, then asks; nothing changes before the person agrees.
    void restoreFrom(const QString &path);

    bool isBusy() const { return worker != nullptr; }
    // The question or notice last shown, while it is open.
    QMessageBox *message() const { return shown; }
    QString resultsText() const;

Q_SIGNALS:
    // A piece of work ended (the table, a check, a backup, a restore's steps).
    void workFinished();

private:
    void chooseBackupFile();
    void chooseRestoreFile();
    void askToRestore(const QString &path);
    void startRestore(const QString &path);
    // Why the running program would write over restored files now (a reading being recorded;
    // with unsavedToo, readings it could not save); empty when it would not.
    QString restoreRefusal(bool unsavedToo) const;
    void fillTable(const QList<DataFolderSurvey::Place> &places);
    void showResults(const QString &text);
    void notify(const QString &title, const QString &text, bool warning);
    // work runs on a worker thread; done on this one afterwards.
    void runInBackground(const QString &status, std::function<void()> work,
                         std::function<void()> done);

    std::unique_ptr<Ui::DBManagement> ui;
    NivoController *controller = nullptr;   // not owned
    QThread *worker = nullptr;              // while work runs
    QTimer *progressTimer = nullptr;        // child
    std::shared_ptr<std::atomic<qint64>> progressDone;
    std::shared_ptr<std::atomic<qint64>> progressTotal;
    QPointer<QMessageBox> shown;
};
