/*
 * Tries an alert rule against weather values typed in by hand. testRule supplies the rule and
 * opens the window. Each test then asks the rule source for the editor's present version, reads
 * the fields into a CurrentData, and either evaluates the rule or hands both to the message
 * service. Nothing here changes the stored rules; the window works on its own copy.
 */
#include "TestRuleWindow.h"
#include "alerts/AlertRule.h"
#include "alerts/OstrelRulesController.h"
#include "base/Localization.h"
#include "base/NivoFormat.h"
#include "ui_test_rule.h"

#include <QLineEdit>

TestRuleWindow::TestRuleWindow(RuleWindowServices windowServices, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::test_rule>()),
      services(std::move(windowServices))
{
    ui->setupUi(this);
    connect(ui->testButton, &QPushButton::clicked, this, &TestRuleWindow::testButton);
    connect(ui->testEmailButton, &QPushButton::clicked, this, &TestRuleWindow::testEmail);
    // Return in any field tests, as the default button would in a dialog.
    for (QLineEdit *field : findChildren<QLineEdit *>())
        connect(field, &QLineEdit::returnPressed, this, &TestRuleWindow::testButton);
}

TestRuleWindow::~TestRuleWindow() = default;

void TestRuleWindow::setRuleSource(std::function<std::optional<QVariantMap>()> source)
{
    ruleSource = std::move(source);
}

void TestRuleWindow::testRule(const QVariantMap &record)
{
    // This copy is what the tests use when the rule source is absent or has nothing to offer.
    rule = record;
    setWindowTitle(
        NivoFormat::format(L("Test Custom Alert '%@'"), {AlertRule::fromRecord(record).ruleName}));
    setUnits();
    show();
    raise();
    activateWindow();
}

void TestRuleWindow::setUnits()
{
    // Changes have their own unit function, separate from the one for current values. Either may
    // be unset, and the label is then blank.
    const auto units = [this](DataSelector selector, bool change) {
        const auto &source = change ? services.unitsDeltaString : services.unitsString;
        return source ? source(selector) : QString();
    };
    ui->tempUnits->setText(units(SelectorTemperature, false));
    ui->dewUnits->setText(units(SelectorDewpoint, false));
    ui->windUnits->setText(units(SelectorWindspeed, false));
    ui->pressUnits->setText(units(SelectorPressure, false));
    ui->tempdUnits->setText(units(SelectorTemperature, true));
    ui->dewdUnits->setText(units(SelectorDewpoint, true));
    ui->winddUnits->setText(units(SelectorWindspeed, true));
    ui->pressdUnits->setText(units(SelectorPressure, true));
}

void TestRuleWindow::takeRuleFromEditor()
{
    if (!ruleSource)
        return;
    // An empty answer means the editor shows no rule; the last rule and the title stay, so testing
    // can go on after the editor is closed.
    if (const std::optional<QVariantMap> shown = ruleSource()) {
        rule = *shown;
        setWindowTitle(NivoFormat::format(L("Test Custom Alert '%@'"),
                                          {AlertRule::fromRecord(rule).ruleName}));
    }
}

float TestRuleWindow::readField(QLineEdit *field)
{
    const float value = OstrelRulesController::scanOperand(field->text());
    // Writing the number back shows how the text was understood. Seven digits suit a float: 29.92
    // appears as 29.92 and not as 29.92000008.
    field->setText(QString::number(double(value), 'g', 7));
    return value;
}

CurrentData TestRuleWindow::currentData()
{
    CurrentData values;
    values.currentConditionsStr = ui->currentConditionsEditBox->text();
    values.currentTemperature = readField(ui->currentTemperatureEditBox);
    values.currentDewpoint = readField(ui->currentDewpointEditBox);
    values.currentPressure = readField(ui->currentPressureEditBox);
    values.currentWindspeed = readField(ui->currentWindspeedEditBox);
    values.deltaTemperature = readField(ui->temperatureChangeEditBox);
    values.deltaDewpoint = readField(ui->dewpointChangeEditBox);
    values.deltaPressure = readField(ui->pressureChangeEditBox);
    values.deltaWindspeed = readField(ui->windspeedChangeEditBox);
    // The window reads no wind direction, so tests run with 0.
    values.currentWinddirection = 0;
    return values;
}

void TestRuleWindow::testButton()
{
    takeRuleFromEditor();
    const CurrentData values = currentData();
    // The rule's places and the wait between alerts play no part here.
    ui->resultTextField->setText(OstrelRulesController::testRuleWithDict(rule, values)
                                     ? L("Result: Alert Triggered")
                                     : L("Result: Alert Not Triggered"));
}

void TestRuleWindow::testEmail()
{
    takeRuleFromEditor();
    const CurrentData values = currentData();
    // Without a sender the result text stays as it was, so it does not report a hand-over that
    // never happened.
    if (!services.sendTestMessages)
        return;
    services.sendTestMessages(rule, values);
    ui->resultTextField->setText(
        L("The test e-mail and the test SMS were handed over; the log says how they went."));
}

QString TestRuleWindow::resultText() const
{
    return ui->resultTextField->text();
}
