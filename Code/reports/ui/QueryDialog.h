#pragma once
#include "reports/DataManagerLookup.h"

#include <QDateTime>
#include <QWidget>
#include <memory>
#include <optional>

namespace Ui {
class QueryDialog;
}

// The query window: the highest, lowest or average of a quantity, or the total precipitation,
// over a range of one place's history, answered in one sentence. The range is one of the last
// day, 7, 30 or 365 days, or two dates typed in words; a date that cannot be read is named and
// nothing is answered.
class QueryDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QueryDialog)
public:
    explicit QueryDialog(DataManagerLookup managers, QWidget *parent = nullptr);
    ~QueryDialog() override;

    void doQuery();   // shows the window
    // The Find button; returns the answer sentence (empty when a date was not understood).
    QString find();
    void dateMenuAction(int item);
    QString answer() const;
    QString dateProblem() const;

private:
    void fillLocationMenu();
    // The two ends of the range; none (and the problem named) when a text is not a date.
    bool rangeDates(QDateTime *from, QDateTime *to);

    std::unique_ptr<Ui::QueryDialog> ui;
    DataManagerLookup managers;
};
