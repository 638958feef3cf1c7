#pragma once
#include "reports/DataExportText.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <memory>

namespace Ui {
class DataExport;
}
class QPlainTextEdit;

// The export window: which quantities, which places and which range go into a text file, a
// summary of what that will be, a preview, and the export itself into a file the person
// chooses. The text is made and written on a thread of its own from a copy of the samples, so
// the window stays responsive; a long export shows its progress.
class DataExport final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DataExport)
public:
    explicit DataExport(DataManagerLookup managers, QWidget *parent = nullptr);
    ~DataExport() override;

    void showExport();
    QString summary() const;
    QString dateProblem() const;
    bool canExport() const;
    // The preview, made on the export thread; its window is shown when it is ready.
    void previewAction();
    // Asks for the file in a sheet, then exports into it.
    void exportAction();
    // Exports into a file chosen already.
    void exportTo(const QString &path);
    bool isExporting() const { return worker != nullptr; }
    QWidget *previewWindow() const { return preview.get(); }
    QString previewText() const;

Q_SIGNALS:
    // An export ended: written or not, and why not.
    void exportFinished(bool written, const QString &path, const QString &error);
    void previewReady();

private:
    void setFromDate();
    void setToDate();
    void dataAction();
    void optionsAction();
    void updateSummary();
    void fillLocationMenu();
    // Runs the text of the snapshot (and the write, when path is given) on the export thread.
    void startWork(bool forFile, const QString &path);
    void workDone(bool forFile, const QString &path, const QString &text, bool written,
                  const QString &error);
    void showProgress();

    std::unique_ptr<Ui::DataExport> ui;
    DataExportText text;
    QPointer<QThread> worker;
    std::shared_ptr<std::atomic<qint64>> done;
    qint64 total = 0;
    QElapsedTimer running;
    QTimer progressTimer;
    std::unique_ptr<QWidget> preview;
    QPlainTextEdit *previewTextField = nullptr;   // in preview
};
