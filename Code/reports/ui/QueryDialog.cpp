/*
 * Runs the query window: a place, a date range and a kind of figure are picked, and find() turns
 * them into one sentence. Both the date menu and find() go through rangeDates(), which takes the
 * two ends either from a place's data manager or from the typed fields. When it finds no range the
 * query is not made and the old result is cleared. Menu and tab positions are passed on as place,
 * range and query numbers, so the order of their items matters.
 */
#include "QueryDialog.h"
#include "base/LocalDates.h"
#include "ui_QueryDialog.h"

#include "base/Localization.h"
#include "base/LogManager.h"
#include "base/NaturalDateParser.h"
#include "base/NivoFormat.h"
#include "datastore/NivoDataManager.h"
#include "reports/DateRangeQueries.h"
#include "reports/QueryDateRange.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QStandardItemModel>

namespace {
constexpr int customItem = 4;

QString shown(const QDateTime &date)
{
    return LocalDates::dateTime(date);
}
}   // namespace

QueryDialog::QueryDialog(DataManagerLookup lookup, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::QueryDialog>()),
      managers(std::move(lookup))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("QueryDialog"));
    ui->totalMenu->setEnabled(false);
    fillLocationMenu();
    connect(ui->dateMenu, &QComboBox::currentIndexChanged, this, &QueryDialog::dateMenuAction);
    connect(ui->findButton, &QPushButton::clicked, this, &QueryDialog::find);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->fromDate, &QLineEdit::returnPressed, this, &QueryDialog::find);
    connect(ui->toDate, &QLineEdit::returnPressed, this, &QueryDialog::find);
    ui->dateMenu->setCurrentIndex(0);
    // setCurrentIndex(0) sends no signal when the menu already stands at 0, so the action is
    // called directly. The place menu has to be filled by then, because a preset's dates come from
    // the chosen place.
    dateMenuAction(0);
}

// Defined here because unique_ptr needs the complete Ui::QueryDialog to delete it, and the header
// only declares that class.
QueryDialog::~QueryDialog() = default;

// A place not in use is greyed out rather than left out, because an item's position is later
// passed on as the place's index.
void QueryDialog::fillLocationMenu()
{
    SettingsStore *settings = SettingsStore::sharedInstance();
    // With a model of another type the cast gives null and no item is disabled.
    auto *model = qobject_cast<QStandardItemModel *>(ui->locationMenu->model());
    int first = -1;
    for (int location = 0; location < 3; ++location) {
        QString name = settings->stringForKey(Keys::Location.ofIndex(location));
        if (name.isEmpty())
            name = NivoFormat::format(L("Location %i"), {location + 1});
        const bool inUse = settings->boolForKey(Keys::LocationInUse.ofIndex(location));
        if (!inUse)
            name = NivoFormat::format(L("%@ (not in use)"), {name});
        ui->locationMenu->addItem(name);
        if (model && !inUse)
            model->item(location)->setEnabled(false);
        if (inUse && first < 0)
            first = location;
    }
    // If only index 1 is in use, first is 1 and the menu opens there; with none in use it opens on
    // item 0, though that item is disabled.
    ui->locationMenu->setCurrentIndex(first < 0 ? 0 : first);
}

void QueryDialog::doQuery()
{
    show();
    raise();
    activateWindow();
}

QString QueryDialog::answer() const
{
    return ui->resultsTextField->text();
}

QString QueryDialog::dateProblem() const
{
    return ui->dateError->text();
}

void QueryDialog::dateMenuAction(int item)
{
    // A combo box reports -1 when it has no current item.
    if (item < 0) {
        logError(QStringLiteral("Error in QueryDialog:dateMenuAction - hit default"));
        return;
    }
    // A negative start index marks the custom range; only then can the fields be typed in.
    const bool custom = QueryDateRange::menuStartIndex(item) < 0;
    ui->fromDate->setEnabled(custom);
    ui->toDate->setEnabled(custom);
    ui->dateError->clear();
    if (custom) {
        ui->fromDate->setFocus();
        return;
    }
    // A preset ends now; the fields show what it means and are a start for a custom range.
    QDateTime from;
    QDateTime to;
    if (rangeDates(&from, &to)) {
        ui->fromDate->setText(shown(from));
        ui->toDate->setText(shown(to));
    }
}

// Writes from and to only when it returns true. For a preset the fields are not read: the dates
// are looked up again on each call.
bool QueryDialog::rangeDates(QDateTime *from, QDateTime *to)
{
    const int item = ui->dateMenu->currentIndex();
    const int start = QueryDateRange::menuStartIndex(item);
    if (start >= 0) {
        NivoDataManager *manager = managers ? managers(ui->locationMenu->currentIndex()) : nullptr;
        // A place without a manager borrows the dates of place 0.
        if (!manager)
            manager = managers ? managers(0) : nullptr;
        if (!manager)
            return false;
        *from = manager->getDateFromIndex(start);
        *to = manager->getDateFromIndex(0);
        return true;
    }
    const QString fromText = ui->fromDate->text().trimmed();
    const QString toText = ui->toDate->text().trimmed();
    // Both texts are parsed before either is judged, so two bad dates are named in one message.
    const std::optional<QDateTime> older =
        NaturalDateParser::dateWithNaturalLanguageString(fromText);
    const std::optional<QDateTime> newer = NaturalDateParser::dateWithNaturalLanguageString(toText);
    QStringList problems;
    const auto problem = [](const QString &which, const QString &text) {
        return text.isEmpty()
                   ? NivoFormat::format(L("Type the %@ date."), {which})
                   : NivoFormat::format(L("The %@ date \u201c%@\u201d is not a date Nivostat can "
                                          "read."),
                                        {which, text});
    };
    if (!older)
        problems << problem(L("start"), fromText);
    if (!newer)
        problems << problem(L("end"), toText);
    if (!problems.isEmpty()) {
        problems << L("Try 12-Mar-2026, 14:30, 2026-03-12, yesterday, last Monday or 3 days ago.");
        ui->dateError->setText(problems.join(u' '));
        return false;
    }
    // Equal dates pass; only a start later than the end is refused.
    if (*older > *newer) {
        ui->dateError->setText(NivoFormat::format(L("The range starts (%@) after it ends (%@)."),
                                                  {shown(*older), shown(*newer)}));
        return false;
    }
    *from = *older;
    *to = *newer;
    return true;
}

QString QueryDialog::find()
{
    ui->dateError->clear();
    QDateTime from;
    QDateTime to;
    if (!rangeDates(&from, &to)) {
        ui->resultsTextField->clear();
        return {};
    }
    const int location = ui->locationMenu->currentIndex();
    // Tabs count from 0 and query types from 1, so the tabs must stay in the order of StatsQuery's
    // values.
    const int type = ui->tabs->currentIndex() + 1;
    // Highest, lowest and average each read their own menu; otherwise precipitation stands, so
    // totalMenu is not read.
    int selector = SelectorPrecipitation;
    if (type == StatsQuery::Highest)
        selector = DateRangeQueries::selectorOfMenuItem(ui->maximumMenu->currentIndex());
    else if (type == StatsQuery::Lowest)
        selector = DateRangeQueries::selectorOfMenuItem(ui->minimumMenu->currentIndex());
    else if (type == StatsQuery::Average)
        selector = DateRangeQueries::selectorOfMenuItem(ui->averageMenu->currentIndex());
    DateRangeQueries queries(managers);
    const QString sentence =
        queries.answer(queries.queryForDates(type, selector, location, from, to));
    const QString text =
        NivoFormat::format(L("From %@ to %@:"), {shown(from), shown(to)}) + u'\n' + sentence;
    ui->resultsTextField->setText(text);
    return sentence;
}
