/*
 * Builds three tabs for mail addresses and reports, the mail server and text messages, and runs
 * the tests of mail and SMS. Most controls are tied to a settings key through the binder, which
 * load() refills in one call. The mail transport menu and the password field stand outside it, so
 * they have their own handling here and in load(). The transport chosen decides whether the server
 * fields can be used. Both tests check the typed values before anything is sent: testEmail() takes
 * the address from its field, while testSMS() commits its fields first and then reads the
 * settings.
 */
#include "MailPane.h"
#include "CheckedField.h"
#include "PaneForm.h"
#include "PaneMenus.h"
#include "PaneSheets.h"
#include "PasswordField.h"
#include "notify/MailManager.h"
#include "notify/TapProtocol.h"
#include "notify/modem.h"
#include "platform/SecretStore.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Auto-default is off so that Return in a field of a dialog does not click a test button and send
// a message.
QPushButton *button(QWidget *parent, const QString &text, const QString &name)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    made->setAutoDefault(false);
    return made;
}
}   // namespace

MailPane::MailPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *tabs = new QTabWidget(this);
    tabs->addTab(mailTab(), tr("&E-mail"));
    tabs->addTab(serverTab(), tr("Mail &server"));
    tabs->addTab(smsTab(), tr("S&MS"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tabs);

    // The modem object is shared and can outlive the pane; giving this as context ends the
    // connection with the pane. The signal changes only the button's text, and the button stays
    // clickable during a test, so testSMS() checks for a running one itself.
    modem *smsModem = modem::sharedInstance();
    connect(smsModem, &modem::canDoSMSTestChanged, this, [this](bool canTest) {
        testSMSButton->setText(canTest ? tr("Test Now") : tr("Testing"));
    });
}

QWidget *MailPane::mailTab()
{
    auto *tab = new QWidget(this);
    auto *form = topForm(tab);

    auto *tests = new QHBoxLayout;
    // Makes the row of one address and its test button, and stores the field in the member that
    // testEmail() reads later. The number which counts from 1 and appears in the label, the Alt
    // shortcut and the button's object name: 2 gives "testEmail2Button". The click handler copies
    // it, since the parameter is gone by the time of a click.
    const auto addressRow = [&](CheckedField **field, StringKey key, int which) {
        *field = binder.field(new CheckedField(key, FieldChecks::emailAddress, tab));
        (*field)->lineEdit()->setToolTip(
            tr("Alerts, the daily mails and administrative warnings go to this address. Leave "
               "it empty to send nothing to it."));
        form->addRow(tr("E-mail address &%1:").arg(which), *field);
        auto *test = button(tab, tr("Test E-mail %1").arg(which),
                            QStringLiteral("testEmail%1Button").arg(which));
        test->setToolTip(tr("Sends a test message to address %1 now.").arg(which));
        connect(test, &QPushButton::clicked, this, [this, which] { testEmail(which); });
        tests->addWidget(test);
    };
    addressRow(&emailText, Keys::Email1, 1);
    addressRow(&emailText2, Keys::Email2, 2);
    tests->addStretch();
    // The test buttons were collected while the address rows were made and share one row beneath
    // them.
    form->addRow(QString(), tests);

    auto *userText = new QPlainTextEdit(tab);
    userText->setObjectName(QStringLiteral("userTextOutlet"));
    userText->setToolTip(tr("Your own words, placed in every e-mail the program sends."));
    // Four lines of text plus 12 pixels: a line spacing of 16 gives a maximum height of 76.
    userText->setMaximumHeight(userText->fontMetrics().lineSpacing() * 4 + 12);
    form->addRow(tr("&Your text in each mail:"), binder.text(userText, Keys::UserText));

    auto *daily =
        binder.check(new QCheckBox(tr("Send a daily &test e-mail"), tab), Keys::DailyTestEmail);
    daily->setToolTip(tr("Once a day, a short mail that shows alerts can reach you."));
    form->addRow(QString(), daily);

    emailDataMenu = binder.menu(
        PaneMenus::placeBits(tab, tr("The places whose last 24 hours are mailed once a day.")),
        Keys::emailDataMenu);
    form->addRow(tr("Daily &data e-mail for:"), emailDataMenu);
    auto *quantities = new QGridLayout;
    // QT_TR_NOOP only marks the words for the translation tools; tr() in the loop does the
    // translating. The keys are plain settings names, and the position in the table is also the
    // column of the check box.
    const struct
    {
        const char *key;
        const char *text;
    } items[] = {{"emailTemperature", QT_TR_NOOP("Temperature")},
                 {"emailDewpoint", QT_TR_NOOP("Dew point")},
                 {"emailPressure", QT_TR_NOOP("Pressure")},
                 {"emailWindspeed", QT_TR_NOOP("Wind speed")}};
    int n = 0;
    for (const auto &item : items) {
        auto *box = binder.check(new QCheckBox(tr(item.text), tab), QLatin1String(item.key));
        box->setToolTip(tr("Includes this value in the daily data e-mail."));
        quantities->addWidget(box, 0, n++);
    }
    form->addRow(tr("With:"), quantities);

    auto *admin =
        binder.check(new QCheckBox(tr("Send &administrative e-mails"), tab), Keys::sendAdminEmail);
    admin->setToolTip(tr("Mails the first address when a decoder hangs, an upload does not "
                         "finish or the watchdog restarts the program."));
    form->addRow(QString(), admin);
    auto *records = binder.check(new QCheckBox(tr("Send an e-mail for each new &record"), tab),
                                 Keys::sendRecordEmail);
    records->setToolTip(tr("Mails when a reading beats a stored weather record."));
    form->addRow(QString(), records);
    return tab;
}

QWidget *MailPane::serverTab()
{
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    auto *top = new QFormLayout;
    // The item data is what gets stored, but load() and checkServerEnabled() go by position: 0 is
    // the SMTP server and 1 is sendmail. Reordering the items means changing both.
    mailTransport = new QComboBox(tab);
    mailTransport->setObjectName(QStringLiteral("mailTransport"));
    mailTransport->addItem(tr("An SMTP server"), QStringLiteral("smtp"));
    mailTransport->addItem(tr("This computer's sendmail"), QStringLiteral("sendmail"));
    mailTransport->setToolTip(tr("How mail leaves this computer: through a mail server you "
                                 "have an account with, or the local sendmail program."));
    // Connected only after the items are added. The first item added to an empty menu moves the
    // index from -1 to 0, which would store "smtp" over the user's choice and reach serverFields
    // before it is made.
    connect(mailTransport, &QComboBox::currentIndexChanged, this, [this] {
        settings()->setObject(mailTransport->currentData(), Keys::mailTransport);
        checkServerEnabled();
    });
    top->addRow(tr("Send mail &through:"), mailTransport);
    // Placed outside serverFields, so the sender address can still be edited when mail goes
    // through sendmail.
    auto *from = binder.field(new CheckedField(Keys::SMTPFrom, FieldChecks::emailAddress, tab));
    from->lineEdit()->setToolTip(tr("The sender address of every mail. Empty: the first "
                                    "e-mail address."));
    top->addRow(tr("&From address:"), from);
    layout->addLayout(top);

    // One parent for all the server controls, so that checkServerEnabled() can switch them
    // together.
    serverFields = new QWidget(tab);
    auto *form = new QFormLayout(serverFields);
    form->setContentsMargins(0, 0, 0, 0);
    auto *server = binder.field(new CheckedField(
        Keys::SMTPServer, FieldChecks::url({QStringLiteral("smtp"), QStringLiteral("smtps")}),
        serverFields));
    server->lineEdit()->setPlaceholderText(QStringLiteral("smtp://mail.example.org:587"));
    server->lineEdit()->setToolTip(tr("The mail server: smtp://host:port (STARTTLS) or "
                                      "smtps://host:port (TLS from the start)."));
    form->addRow(tr("SMTP ser&ver:"), server);
    auto *user = binder.field(new CheckedField(Keys::SMTPUser, FieldChecks::oneLine, serverFields));
    user->lineEdit()->setToolTip(tr("The login name at the mail server. Empty: no login."));
    form->addRow(tr("&User name:"), user);
    // Made without the binder and given an account name of the secret store instead of a settings
    // key, so binder.load() does not reach it.
    smtpPassword = new PasswordField(QLatin1String(SecretStore::smtpAccount),
                                     QStringLiteral("SMTPPassword"), serverFields);
    smtpPassword->lineEdit()->setToolTip(tr("The password at the mail server. Kept in the "
                                            "desktop keyring, never in the settings file."));
    form->addRow(tr("&Password:"), smtpPassword);
    auto *plain = binder.check(new QCheckBox(tr("Allow a login without encryption"), serverFields),
                               Keys::SMTPAllowPlain);
    plain->setToolTip(tr("Only for a server on this computer or a trusted network: the "
                         "password then crosses the network readable."));
    form->addRow(QString(), plain);
    layout->addWidget(serverFields);
    layout->addStretch();
    return tab;
}

QWidget *MailPane::smsTab()
{
    auto *tab = new QWidget(this);
    auto *form = topForm(tab);
    // Both numbers are kept as members because testSMS() commits them and asks them for problems;
    // the device field below needs only the binder.
    SMSCentreNumber =
        binder.field(new CheckedField(Keys::SMSCentreNumber, FieldChecks::telephoneNumber, tab));
    SMSCentreNumber->lineEdit()->setToolTip(
        tr("The telephone number of your network's SMS message centre, dialled by the modem."));
    form->addRow(tr("Message &centre number:"), SMSCentreNumber);
    SMSTelNumber =
        binder.field(new CheckedField(Keys::SMSTelNumber, FieldChecks::telephoneNumber, tab));
    SMSTelNumber->lineEdit()->setToolTip(tr("The mobile telephone that receives the messages."));
    form->addRow(tr("&Mobile number:"), SMSTelNumber);
    auto *device =
        binder.field(new CheckedField(Keys::SMSModemDevice, FieldChecks::devicePath, tab));
    device->lineEdit()->setPlaceholderText(tr("the first USB modem found"));
    device->lineEdit()->setToolTip(tr("The modem's serial device, such as /dev/ttyACM0. Empty: "
                                      "the first one found."));
    form->addRow(tr("Modem &device:"), device);
    auto *log = binder.check(new QCheckBox(tr("&Log SMS traffic"), tab), Keys::SMSLog);
    log->setToolTip(tr("Writes each step of the modem's call to the log window."));
    form->addRow(QString(), log);
    testSMSButton = button(tab, tr("Test Now"), QStringLiteral("testSMSButton"));
    testSMSButton->setToolTip(tr("Sends a test message to the mobile number now."));
    connect(testSMSButton, &QPushButton::clicked, this, &MailPane::testSMS);
    form->addRow(tr("Test SMS:"), testSMSButton);
    return tab;
}

// Brings the controls in line with the settings. The transport menu, the password field and the
// enabled state follow separately, as the binder does not handle them.
void MailPane::load()
{
    PaneMenus::renamePlaceSets(emailDataMenu, 1);
    binder.load();
    {
        // Without the blocker, setting the index would run the menu's handler and write the
        // setting back, so merely showing the pane could store a value nobody chose.
        const QSignalBlocker quiet(mailTransport);
        // The comparison ignores case, so "SendMail" selects index 1. An empty or unknown value is
        // shown as the SMTP server.
        const bool sendmail = settings()
                                  ->stringForKey(Keys::mailTransport)
                                  .compare(QLatin1String("sendmail"), Qt::CaseInsensitive) == 0;
        mailTransport->setCurrentIndex(sendmail ? 1 : 0);
    }
    smtpPassword->clear();
    // Needed because the blocked signal did not run the handler that normally does this.
    checkServerEnabled();
}

// Disabling the parent widget disables every control in it, while their contents stay in place for
// a change back to SMTP.
void MailPane::checkServerEnabled()
{
    serverFields->setEnabled(mailTransport->currentIndex() == 0);
}

// Tests the address as typed, without surrounding blanks, even if it has not been stored yet. The
// value 1 means the first address, any other value the second.
void MailPane::testEmail(int which)
{
    CheckedField *field = which == 1 ? emailText : emailText2;
    const QString address = field->lineEdit()->text().trimmed();
    const QString problem = FieldChecks::emailAddress(address);
    if (!problem.isEmpty()) {
        field->commit();   // shows the message
        return;
    }
    WindowMailTestSheet sheet(context.window);
    // The test runs first, and the address is stored only if test_email() returns true. An empty
    // address is never stored, so a test cannot wipe the setting.
    if (MailManager::sharedInstance()->test_email(address, &sheet) && !address.isEmpty())
        settings()->setObject(address, which == 1 ? Keys::Email1 : Keys::Email2);
}

// Refuses in a fixed order: a test already running, then the centre number, then the mobile
// number. Each refusal shows one sheet and returns, so with two bad numbers only the centre is
// reported.
void MailPane::testSMS()
{
    // What is typed counts, as if each field had been left.
    SMSCentreNumber->commit();
    SMSTelNumber->commit();
    const QString title = tr("SMS Test - Error");
    modem *smsModem = modem::sharedInstance();
    if (smsModem->isSMSInProgress()) {
        PaneSheets::show(context.window, title,
                         tr("Could not send a test SMS as a test is currently in progress. "
                            "Please check Nivo's Log window for progress."));
        return;
    }
    // Read only after both commits above, so that numbers just typed can be taken into account.
    const QString centre = settings()->stringForKey(Keys::SMSCentreNumber);
    const QString number = settings()->stringForKey(Keys::SMSTelNumber);
    // A number of one character, such as "0", counts as missing. The field is asked as well,
    // because the stored number may be fine while the text now in the field is not.
    if (centre.size() <= 1 || !SMSCentreNumber->problem().isEmpty()) {
        PaneSheets::show(context.window, title,
                         tr("Could not send a test SMS as the center telephone number is not "
                            "valid."));
        return;
    }
    if (number.size() <= 1 || !SMSTelNumber->problem().isEmpty()) {
        PaneSheets::show(context.window, title,
                         tr("Could not send a test SMS as the mobile telephone number is not "
                            "valid."));
        return;
    }
    // The centre number is passed separately; the mobile number and the message text travel
    // together in the transaction fields.
    smsModem->startSMS(centre, TapProtocol::transactionFields(
                                   number, QStringLiteral("Test message from Nivostat")));
    // Reports only that sending has begun, not how it ended. The log is where progress shows, so
    // the wording depends on whether SMS logging is on.
    PaneSheets::show(
        context.window, tr("SMS Test."),
        settings()->boolForKey(Keys::SMSLog)
            ? tr("Nivo is sending a test message. This can take some time, please check with "
                 "Nivo's Log window for progress details.")
            : tr("Nivo is sending a test message. This can take some time. Please enable the "
                 "'SMS Log' check box below, then check with Nivo's Log window for progress "
                 "details."));
}
