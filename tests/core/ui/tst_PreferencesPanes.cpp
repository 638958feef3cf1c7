#include "ControllerStartUp.h"
#include "FakeSpeaker.h"
#include "FakeWorkspace.h"
#include "FtpTestServer.h"
#include "LoopbackHttpServer.h"
#include "ManualClock.h"
#include "SimulatedModem.h"
#include "SmtpTestServer.h"
#include "TestProfile.h"
#include "core/NivoController.h"
#include "core/ui/WidgetUiHost.h"
#include "core/ui/preferences/CheckedField.h"
#include "core/ui/preferences/FTPDetailsController.h"
#include "core/ui/preferences/ImageryPane.h"
#include "core/ui/preferences/MailPane.h"
#include "core/ui/preferences/PreferencesWindow.h"
#include "core/ui/preferences/WebPane.h"
#include "core/ui/preferences/webDirectoryDialog.h"
#include "datastore/NivoDataManager.h"
#include "notify/SpeechManager.h"
#include "notify/modem.h"
#include "platform/SecretStore.h"
#include "presentation/ui/GraphWindow.h"
#include "presentation/ui/PresentationWindows.h"
#include "settings/SettingsStore.h"
#include "web/FTPConnectionTest.h"
#include "web/NivoWebGen.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <memory>

// The panes of the preferences driven as a person does: what each control stores, which
// controls another one enables, what a typed value that cannot be used does, and the tests the
// panes run against real servers and the simulated modem.
class tst_PreferencesPanes final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void webMasterSwitchRulesTheWebControls();
    void eachNetworkFollowsItsOwnSwitch();
    void speakIfChangedNeedsASpeechSwitch_data();
    void speakIfChangedNeedsASpeechSwitch();
    void unusableValuesAreNotStored_data();
    void unusableValuesAreNotStored();
    void usableValuesAreStoredAtOnce();
    void colourAndMissingDataWell();
    void unitChangeReachesTheProgram();
    void testEmail_data();
    void testEmail();
    void testSMSRefusesBadNumbers_data();
    void testSMSRefusesBadNumbers();
    void testSMSReachesTheModem();
    void ftpDetailsStoreOnlyOnOK();
    void ftpDetailsTestMakesTheMissingFolder();
    void webDirectoryRefusesAShortAddress();
    void webPagesOpenThroughTheWorkspace();
    void imageryPreviewWithoutAPicture();

private:
    void openWindow();
    template <typename T> T *control(const char *pane, const QString &name) const
    {
        T *found = window->pane(QLatin1String(pane))->findChild<T *>(name);
        if (!found)
            qWarning("no control %s in %s", qPrintable(name), pane);
        return found;
    }
    // Types into the field and presses Return.
    void type(const char *pane, const QString &key, const QString &text);
    QStringList sheetTexts() const;
    void closeSheets();
    SettingsStore *settings() const { return SettingsStore::sharedInstance(); }

    std::unique_ptr<TestProfile> profile;
    std::unique_ptr<PreferencesWindow> window;
    QStringList spoken;
};

void tst_PreferencesPanes::init()
{
    qputenv("NIVO_SECRET_STORE", "file");
    profile = std::make_unique<TestProfile>();
    TestProfile::registerDefaults();
    spoken.clear();
    SpeechManager::sharedInstance()->setSpeaker(std::make_unique<FakeSpeaker>(&spoken));
}

void tst_PreferencesPanes::cleanup()
{
    closeSheets();
    window.reset();
    profile.reset();
}

void tst_PreferencesPanes::openWindow()
{
    window = std::make_unique<PreferencesWindow>(nullptr);
    window->showPrefs();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_PreferencesPanes::type(const char *pane, const QString &key, const QString &text)
{
    window->showPane(QLatin1String(pane));
    auto *edit = control<QLineEdit>(pane, key);
    QVERIFY(edit);
    // The tab that holds the field comes to the front.
    for (QWidget *child = edit; child->parentWidget(); child = child->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(child->parentWidget()))
            stack->setCurrentWidget(child);
    }
    edit->setFocus();
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

QStringList tst_PreferencesPanes::sheetTexts() const
{
    QStringList texts;
    if (!window)
        return texts;
    for (QMessageBox *box : window->findChildren<QMessageBox *>(QStringLiteral("paneSheet")))
        texts.append(box->windowTitle() + QStringLiteral(": ") + box->informativeText());
    return texts;
}

void tst_PreferencesPanes::closeSheets()
{
    if (!window)
        return;
    for (QMessageBox *box : window->findChildren<QMessageBox *>(QStringLiteral("paneSheet"))) {
        box->setAttribute(Qt::WA_DeleteOnClose, false);
        delete box;
    }
}

void tst_PreferencesPanes::webMasterSwitchRulesTheWebControls()
{
    openWindow();
    PreferencesPane *web = window->pane(QStringLiteral("webPane"));
    auto *master = control<QCheckBox>("webPane", QStringLiteral("webPageMasterSwitch"));
    QVERIFY(master && !master->isChecked());
    const QStringList webControls = {
        "FTPEnabled",         "FTPUploadRateMenu",  "webPath",
        "webPagesPathButton", "FTPDetailsButton",   "enableBGCheckbox",
        "bgPathText",         "setBgButton",        "saveButton",
        "webTestButton",      "wpAddJournal",       "wpJournalLocationMenu",
        "webCamEnabled",      "webCamLocationMenu", "webCamSizeMenu",
        "remoteWebCam",       "remoteWebCamURL",    "FTPLog",
        "wpTitleText",        "webDirectoryButton", "wpLoc1Notes"};
    const QStringList webCamControls = {"webCamLocationMenu", "webCamSizeMenu", "remoteWebCam",
                                        "remoteWebCamURL"};
    // Off: every web control is disabled.
    for (const QString &name : webControls) {
        auto *widget = web->findChild<QWidget *>(name);
        QVERIFY2(widget, qPrintable(name));
        QVERIFY2(!widget->isEnabled(), qPrintable(name));
    }

    master->click();
    QVERIFY(settings()->boolForKey(QStringLiteral("webPageMasterSwitch")));
    // On without the web cam: the web-cam controls, the background and journal menus stay off.
    for (const QString &name : webControls) {
        const bool wanted = !webCamControls.contains(name) && name != QLatin1String("bgPathText") &&
                            name != QLatin1String("setBgButton") &&
                            name != QLatin1String("wpJournalLocationMenu");
        QVERIFY2(web->findChild<QWidget *>(name)->isEnabled() == wanted, qPrintable(name));
    }

    control<QCheckBox>("webPane", QStringLiteral("webCamEnabled"))->click();
    QVERIFY(settings()->boolForKey(QStringLiteral("webCamEnabled")));
    for (const QString &name : webCamControls)
        QVERIFY2(web->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    control<QCheckBox>("webPane", QStringLiteral("enableBGCheckbox"))->click();
    QVERIFY(control<QWidget>("webPane", QStringLiteral("bgPathText"))->isEnabled());
    control<QCheckBox>("webPane", QStringLiteral("wpAddJournal"))->click();
    QCOMPARE(settings()->integerForKey(QStringLiteral("wpAddJournal")), 1);
    QVERIFY(control<QWidget>("webPane", QStringLiteral("wpJournalLocationMenu"))->isEnabled());

    // Off again: everything under it goes off, whatever its own switch says.
    master->click();
    for (const QString &name : webControls)
        QVERIFY2(!web->findChild<QWidget *>(name)->isEnabled(), qPrintable(name));
    QVERIFY(master->isEnabled());
}

void tst_PreferencesPanes::eachNetworkFollowsItsOwnSwitch()
{
    openWindow();
    window->showPane(QStringLiteral("networksPane"));
    const QList<QPair<QString, QString>> networks{{"WUEnabled", "WUStationID"},
                                                  {"PWSweatherEnabled", "PWSweatherStationID"},
                                                  {"WOWEnabled", "WOWSiteID"},
                                                  {"WindyEnabled", "WindyURL"},
                                                  {"CWOPEnabled", "CWOPCallSign"}};
    for (const auto &[key, field] : networks)
        QVERIFY2(!control<QWidget>("networksPane", field)->isEnabled(), qPrintable(field));
    for (qsizetype on = 0; on < networks.size(); ++on) {
        control<QCheckBox>("networksPane", networks[on].first)->click();
        QVERIFY(settings()->boolForKey(networks[on].first));
        for (qsizetype row = 0; row < networks.size(); ++row)
            QVERIFY2(control<QWidget>("networksPane", networks[row].second)->isEnabled() ==
                         (row <= on),
                     qPrintable(networks[row].second));
    }
    type("networksPane", QStringLiteral("CWOPCallSign"), QStringLiteral("CW1234"));
    QCOMPARE(settings()->stringForKey(QStringLiteral("CWOPCallSign")), QStringLiteral("CW1234"));
    auto *place = control<QComboBox>("networksPane", QStringLiteral("CWOPLocation"));
    place->setCurrentIndex(2);
    QCOMPARE(settings()->integerForKey(QStringLiteral("CWOPLocation")), 2);
}

void tst_PreferencesPanes::speakIfChangedNeedsASpeechSwitch_data()
{
    QTest::addColumn<QString>("speechSwitch");
    QTest::newRow("weather") << "Speech";
    QTest::newRow("changes") << "SpeechDeltas";
    QTest::newRow("time") << "SpeechTime";
}

void tst_PreferencesPanes::speakIfChangedNeedsASpeechSwitch()
{
    QFETCH(QString, speechSwitch);
    openWindow();
    auto *onlyIfChanged = control<QCheckBox>("speechPane", QStringLiteral("SpeechIfChanged"));
    auto *box = control<QCheckBox>("speechPane", speechSwitch);
    QVERIFY(onlyIfChanged && box);
    QVERIFY(!onlyIfChanged->isEnabled());
    box->click();
    QVERIFY(settings()->boolForKey(speechSwitch));
    QVERIFY(onlyIfChanged->isEnabled());
    // The speech service says what is spoken from now on.
    QCOMPARE(spoken.size(), 1);
    onlyIfChanged->click();
    QVERIFY(settings()->boolForKey(QStringLiteral("SpeechIfChanged")));
    box->click();
    QVERIFY(!settings()->boolForKey(speechSwitch));
    QVERIFY(!onlyIfChanged->isEnabled());
    QCOMPARE(spoken.last(), QStringLiteral("Speech is off."));
}

void tst_PreferencesPanes::unusableValuesAreNotStored_data()
{
    QTest::addColumn<QString>("pane");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // a part of the message shown
    QTest::newRow("two addresses") << "mailPane"
                                   << "Email1"
                                   << "a@example.org, b@example.org"
                                   << "one e-mail address";
    QTest::newRow("no domain") << "mailPane"
                               << "Email2"
                               << "someone@"
                               << "not an e-mail address";
    QTest::newRow("sender without @") << "mailPane"
                                      << "SMTPFrom"
                                      << "station"
                                      << "e-mail";
    QTest::newRow("letters in a number") << "mailPane"
                                         << "SMSTelNumber"
                                         << "07700 CALLME"
                                         << "only digits";
    QTest::newRow("one digit") << "mailPane"
                               << "SMSCentreNumber"
                               << "7"
                               << "too short";
    QTest::newRow("network upload over ftp") << "networksPane"
                                             << "WOWURL"
                                             << "ftp://wow.example.org/automaticreading"
                                             << "http://";
    QTest::newRow("mail server over http") << "mailPane"
                                           << "SMTPServer"
                                           << "http://mail.example.org"
                                           << "smtp://";
    QTest::newRow("login in the address") << "mailPane"
                                          << "SMTPServer"
                                          << "smtp://me:secret@mail.example.org"
                                          << "user name";
    QTest::newRow("modem outside /dev") << "mailPane"
                                        << "SMSModemDevice"
                                        << "ttyUSB0"
                                        << "/dev/";
    QTest::newRow("picture over ftp") << "imageryPane"
                                      << "imageryURL1"
                                      << "ftp://example.org/sat.jpg"
                                      << "http://";
    QTest::newRow("picture without a host") << "imageryPane"
                                            << "imageryURL2"
                                            << "https://"
                                            << "https://";
    QTest::newRow("update over http") << "advancedPane"
                                      << "updateURL"
                                      << "http://example.org/update.xml"
                                      << "https://";
    QTest::newRow("two report addresses") << "advancedPane"
                                          << "problemReportAddress"
                                          << "help@example.org; me@example.org"
                                          << "one e-mail address";
    QTest::newRow("web cam over file") << "webPane"
                                       << "remoteWebCamURL"
                                       << "file:///etc/passwd"
                                       << "http://";
    QTest::newRow("relative folder") << "webPane"
                                     << "webPath"
                                     << "pages"
                                     << "whole path";
    QTest::newRow("folder under a file") << "webPane"
                                         << "webPath"
                                         << "/etc/hostname/www"
                                         << "cannot";
    QTest::newRow("background not a jpeg") << "webPane"
                                           << "bgPathText"
                                           << "/etc/hostname"
                                           << ".jpg";
    QTest::newRow("launch a missing item") << "alertsPane"
                                           << "iceAlertLaunchPath"
                                           << "/no/such/program"
                                           << "no file";
}

void tst_PreferencesPanes::unusableValuesAreNotStored()
{
    QFETCH(QString, pane);
    QFETCH(QString, key);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    // Every control reachable, so that the field can be typed into.
    settings()->setBool(true, QStringLiteral("webPageMasterSwitch"));
    settings()->setBool(true, QStringLiteral("webCamEnabled"));
    settings()->setBool(true, QStringLiteral("enableBGCheckbox"));
    settings()->setBool(true, QStringLiteral("iceAlertLaunch"));
    settings()->setBool(true, QStringLiteral("WOWEnabled"));
    openWindow();
    const QVariant before = settings()->objectForKey(key);
    type(qPrintable(pane), key, typed);
    auto *shown = window->pane(pane)->findChild<QLabel *>(key + QStringLiteral("Message"));
    QVERIFY(shown);
    QVERIFY(shown->isVisibleTo(window.get()));
    QVERIFY2(shown->text().contains(message, Qt::CaseInsensitive), qPrintable(shown->text()));
    QCOMPARE(settings()->objectForKey(key), before);
    QCOMPARE(control<QLineEdit>(qPrintable(pane), key)->accessibleDescription(), shown->text());

    // Mended, the message goes.
    type(qPrintable(pane), key, before.toString());
    QVERIFY(!shown->isVisibleTo(window.get()));
}

void tst_PreferencesPanes::usableValuesAreStoredAtOnce()
{
    openWindow();
    type("mailPane", QStringLiteral("Email1"), QStringLiteral("station@example.org"));
    QCOMPARE(settings()->stringForKey(QStringLiteral("Email1")),
             QStringLiteral("station@example.org"));
    type("mailPane", QStringLiteral("SMSTelNumber"), QStringLiteral("+44 7700 900123"));
    QCOMPARE(settings()->stringForKey(QStringLiteral("SMSTelNumber")),
             QStringLiteral("+44 7700 900123"));
    const QString folder = profile->filePath(QStringLiteral("site/new"));
    settings()->setBool(true, QStringLiteral("webPageMasterSwitch"));
    window->set_location_in_prefs_dialog();
    type("webPane", QStringLiteral("webPath"), folder);
    QCOMPARE(settings()->stringForKey(QStringLiteral("webPath")), folder);

    auto *rate = control<QComboBox>("webPane", QStringLiteral("FTPUploadRateMenu"));
    rate->setCurrentIndex(6);
    QCOMPARE(settings()->integerForKey(QStringLiteral("FTPUploadRateMenu")), 6);
    auto *notes = control<QPlainTextEdit>("webPane", QStringLiteral("wpLoc2Notes"));
    notes->setPlainText(QStringLiteral("<b>On the roof</b>"));
    QCOMPARE(settings()->stringForKey(QStringLiteral("wpLoc2Notes")),
             QStringLiteral("<b>On the roof</b>"));
    auto *period = control<QWidget>("dockPane", QStringLiteral("dockUpdateTimeField"));
    QVERIFY(period);
    window->showPane(QStringLiteral("dockPane"));
    period->setFocus();
    QTest::keyClick(period, Qt::Key_Up);
    QCOMPARE(settings()->floatForKey(QStringLiteral("dockUpdateTime")), 6.0f);
    auto *sets = control<QComboBox>("alertsPane", QStringLiteral("rainAlertLocationMenu"));
    sets->setCurrentIndex(4);
    QCOMPARE(settings()->integerForKey(QStringLiteral("rainAlertLocationMenu")), 4);
    QCOMPARE(sets->itemText(4),
             QStringLiteral("GLASGOW, United Kingdom and Sydney, New South Wales"));

    // The SMTP password goes to the secret store, not the settings.
    type("mailPane", QStringLiteral("SMTPPassword"), QStringLiteral("hunter2"));
    QString stored, error;
    QVERIFY(SecretStore::readPassword(QLatin1String(SecretStore::smtpAccount), &stored, &error));
    QCOMPARE(stored, QStringLiteral("hunter2"));
    QVERIFY(control<QLineEdit>("mailPane", QStringLiteral("SMTPPassword"))->text().isEmpty());
    settings()->synchronize();
    QFile file(settings()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("hunter2"));
}

void tst_PreferencesPanes::colourAndMissingDataWell()
{
    openWindow();
    auto *well = control<QWidget>("coloursPane", QStringLiteral("missingDataColour"));
    auto *useColour = control<QCheckBox>("coloursPane", QStringLiteral("useGraphColorCB"));
    QVERIFY(well && useColour);
    QVERIFY(!well->isEnabled());
    useColour->click();
    QVERIFY(well->isEnabled());
    QVERIFY(settings()->boolForKey(QStringLiteral("useGraphColorCB")));
    auto *alpha = control<QAbstractSlider>("coloursPane", QStringLiteral("backgroundAlpha"));
    QCOMPARE(alpha->value(), 80);
    alpha->setValue(25);
    QCOMPARE(settings()->floatForKey(QStringLiteral("backgroundAlpha")), 0.25f);
}

// Units changed in the pane: the data managers take them at once, as do the texts the graphs
// and views draw.
void tst_PreferencesPanes::unitChangeReachesTheProgram()
{
    auto ui = std::make_unique<WidgetUiHost>();
    auto controller = std::make_unique<NivoController>(ui.get());
    QVERIFY(runStartUp(controller.get()));
    QCOMPARE(controller->getUnitsString(SelectorTemperature), QStringLiteral("°C"));
    ui->showPrefs();
    PreferencesWindow *prefs = ui->preferencesWindow();
    auto *temperature = prefs->pane(QStringLiteral("unitsPane"))
                            ->findChild<QComboBox *>(QStringLiteral("temperatureUnitsMenu"));
    GraphWindow *graph = ui->presentationWindows()->graphWindow(SelectorTemperature);
    QVERIFY(graph->isVisible());
    QTRY_VERIFY(graph->paintCount() > 0);
    const int paintsBefore = graph->paintCount();
    temperature->setCurrentIndex(1);
    QTRY_VERIFY(graph->paintCount() > paintsBefore);   // drawn again, in the new unit
    QTRY_COMPARE(controller->get_Nivodatamanager(0)->get_units(SelectorTemperature), 1);
    QCOMPARE(controller->getUnitsString(SelectorTemperature), QStringLiteral("°F"));
    auto *wind = prefs->pane(QStringLiteral("unitsPane"))
                     ->findChild<QComboBox *>(QStringLiteral("windspeedUnitsMenu"));
    wind->setCurrentIndex(2);
    QTRY_COMPARE(controller->get_Nivodatamanager(1)->get_units(SelectorWindspeed), 2);
    prefs->close();
    controller.reset();
    ui.reset();
}

void tst_PreferencesPanes::testEmail_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("first, sent") << 1 << true << "Mail Test OK";
    QTest::newRow("second, sent") << 2 << true << "Mail Test OK";
    QTest::newRow("server down") << 1 << false << "Mail Test Failed";
}

void tst_PreferencesPanes::testEmail()
{
    QFETCH(int, which);
    QFETCH(bool, serverUp);
    QFETCH(QString, sheet);
    SmtpTestServer smtp;
    if (serverUp) {
        QVERIFY(smtp.start());
        settings()->setObject(smtp.url(), QStringLiteral("SMTPServer"));
    } else {
        settings()->setObject(
            QStringLiteral("smtp://127.0.0.1:%1").arg(SmtpTestServer::unusedPort()),
            QStringLiteral("SMTPServer"));
    }
    settings()->setBool(true, QStringLiteral("SMTPAllowPlain"));
    settings()->setObject(QStringLiteral("station@example.org"), QStringLiteral("SMTPFrom"));
    openWindow();
    window->showPane(QStringLiteral("mailPane"));
    const QString key = QStringLiteral("Email%1").arg(which);
    auto *field = control<QLineEdit>("mailPane", key);
    field->setText(QStringLiteral("alice@example.org"));   // typed, the field not yet left
    control<QPushButton>("mailPane", QStringLiteral("testEmail%1Button").arg(which))->click();
    const QStringList sheets = sheetTexts();
    QCOMPARE(sheets.size(), 1);
    QVERIFY2(sheets.first().startsWith(sheet), qPrintable(sheets.first()));
    if (serverUp) {
        QVERIFY(sheets.first().contains(QStringLiteral("alice@example.org")));
        QCOMPARE(smtp.messages().size(), 1);
        QCOMPARE(smtp.messages().first().value(QStringLiteral("subject")).toString(),
                 QStringLiteral("Nivo Test Email."));
    }
    // Stored only when the mail was accepted.
    QCOMPARE(settings()->stringForKey(key),
             serverUp ? QStringLiteral("alice@example.org") : QString());

    // A typed value that is no address sends nothing and says why.
    closeSheets();
    field->setText(QStringLiteral("alice"));
    control<QPushButton>("mailPane", QStringLiteral("testEmail%1Button").arg(which))->click();
    QVERIFY(sheetTexts().isEmpty());
    QVERIFY(window->pane(QStringLiteral("mailPane"))
                ->findChild<QLabel *>(key + QStringLiteral("Message"))
                ->isVisibleTo(window.get()));
    QCOMPARE(smtp.messages().size(), serverUp ? 1 : 0);
}

void tst_PreferencesPanes::testSMSRefusesBadNumbers_data()
{
    QTest::addColumn<QString>("centre");
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("empty centre")
        << ""
        << "07700900123"
        << "SMS Test - Error: Could not send a test SMS as the center telephone number is not "
           "valid.";
    QTest::newRow("one-digit centre")
        << "5"
        << "07700900123"
        << "SMS Test - Error: Could not send a test SMS as the center telephone number is not "
           "valid.";
    QTest::newRow("empty mobile")
        << "+447785016005"
        << ""
        << "SMS Test - Error: Could not send a test SMS as the mobile telephone number is not "
           "valid.";
}

void tst_PreferencesPanes::testSMSRefusesBadNumbers()
{
    QFETCH(QString, centre);
    QFETCH(QString, mobile);
    QFETCH(QString, sheet);
    openWindow();
    control<QLineEdit>("mailPane", QStringLiteral("SMSCentreNumber"))->setText(centre);
    control<QLineEdit>("mailPane", QStringLiteral("SMSTelNumber"))->setText(mobile);
    control<QPushButton>("mailPane", QStringLiteral("testSMSButton"))->click();
    QCOMPARE(sheetTexts(), QStringList{sheet});
    QVERIFY(!modem::sharedInstance()->isSMSInProgress());
}

void tst_PreferencesPanes::testSMSReachesTheModem()
{
    SimulatedModem line;
    QVERIFY(line.isOpen());
    settings()->setObject(line.devicePath(), QStringLiteral("SMSModemDevice"));
    openWindow();
    control<QLineEdit>("mailPane", QStringLiteral("SMSCentreNumber"))
        ->setText(QStringLiteral("+447785016005"));
    control<QLineEdit>("mailPane", QStringLiteral("SMSTelNumber"))
        ->setText(QStringLiteral("07700900123"));
    auto *test = control<QPushButton>("mailPane", QStringLiteral("testSMSButton"));
    test->click();
    QCOMPARE(sheetTexts(),
             QStringList{QStringLiteral("SMS Test.: Nivo is sending a test message. This can take "
                                        "some time, please check with Nivo's Log window for "
                                        "progress details.")});
    QCOMPARE(settings()->stringForKey(QStringLiteral("SMSCentreNumber")),
             QStringLiteral("+447785016005"));
    modem *smsModem = modem::sharedInstance();
    QVERIFY(smsModem->isSMSInProgress());
    QCOMPARE(test->text(), QStringLiteral("Testing"));

    // A second test while the first runs is refused.
    closeSheets();
    test->click();
    QVERIFY(sheetTexts().first().contains(QStringLiteral("a test is currently in progress")));

    const auto writes = [](int state) {
        return state == 0 || state == 2 || state == 4 || state == 9 || state == 12 || state == 13;
    };
    for (int ticks = 0; smsModem->isSMSInProgress() && ticks < 400; ++ticks) {
        const int state = smsModem->smsState();
        profile->clock()->advance(1);
        line.serve(writes(state) ? 5000 : 0);
    }
    QVERIFY(!smsModem->isSMSInProgress());
    QCOMPARE(line.dialled, QStringList{QStringLiteral("+447785016005")});
    QCOMPARE(line.blocks.size(), 1);
    QCOMPARE(line.blocks.first().pagerId, QByteArray("07700900123"));
    QCOMPARE(line.blocks.first().text, QByteArray("Test message from Nivostat"));
    QCOMPARE(test->text(), QStringLiteral("Test Now"));
}

void tst_PreferencesPanes::ftpDetailsStoreOnlyOnOK()
{
    settings()->setBool(true, QStringLiteral("webPageMasterSwitch"));
    openWindow();
    auto *web = qobject_cast<WebPane *>(window->pane(QStringLiteral("webPane")));
    web->handleWebAccount();
    FTPDetailsController *sheet = web->ftpDetails();
    QVERIFY(sheet && sheet->isVisible());
    const auto field = [sheet](const char *name) {
        return sheet->findChild<QLineEdit *>(QLatin1String(name));
    };
    field("FTPServerText")->setText(QStringLiteral("ftp://ftp.example.org:2121"));
    field("FTPFolderText")->setText(QStringLiteral("www/weather/"));
    field("FTPUserText")->setText(QStringLiteral("nivo"));
    field("FTPPasswordText")->setText(QStringLiteral("s3cret"));
    QCOMPARE(sheet->typedURL(), QStringLiteral("ftp://ftp.example.org:2121/www/weather"));
    sheet->reject();
    QCOMPARE(settings()->stringForKey(QStringLiteral("FTPURL")), QStringLiteral("Not Set"));
    QString password, error;
    QVERIFY(!SecretStore::readPassword(QLatin1String(SecretStore::ftpAccount), &password, &error));

    web->handleWebAccount();
    field("FTPServerText")->setText(QStringLiteral("http://ftp.example.org"));
    sheet->FTPDetailsOK();
    QVERIFY(sheet->isVisible());   // refused, with its message
    QVERIFY(sheet->findChild<QLabel *>(QStringLiteral("FTPURLMessage"))->isVisibleTo(sheet));
    QCOMPARE(settings()->stringForKey(QStringLiteral("FTPURL")), QStringLiteral("Not Set"));

    field("FTPServerText")->setText(QStringLiteral("ftp://ftp.example.org:2121"));
    field("FTPFolderText")->setText(QStringLiteral("www/weather/"));
    field("FTPUserText")->setText(QStringLiteral("nivo"));
    field("FTPPasswordText")->setText(QStringLiteral("s3cret"));
    sheet->FTPDetailsOK();
    QVERIFY(!sheet->isVisible());
    QCOMPARE(settings()->stringForKey(QStringLiteral("FTPURL")),
             QStringLiteral("ftp://ftp.example.org:2121/www/weather"));
    QCOMPARE(settings()->stringForKey(QStringLiteral("FTPUser")), QStringLiteral("nivo"));
    QVERIFY(SecretStore::readPassword(QLatin1String(SecretStore::ftpAccount), &password, &error));
    QCOMPARE(password, QStringLiteral("s3cret"));
    settings()->synchronize();
    QFile file(settings()->fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(!file.readAll().contains("s3cret"));

    // Opened again: the stored values, split into server and folder.
    web->handleWebAccount();
    QCOMPARE(field("FTPServerText")->text(), QStringLiteral("ftp://ftp.example.org:2121"));
    QCOMPARE(field("FTPFolderText")->text(), QStringLiteral("/www/weather"));
    QCOMPARE(field("FTPPasswordText")->text(), QStringLiteral("s3cret"));
    sheet->reject();
}

void tst_PreferencesPanes::ftpDetailsTestMakesTheMissingFolder()
{
    FtpTestServer server;
    QVERIFY(server.isRunning());
    settings()->setBool(true, QStringLiteral("webPageMasterSwitch"));
    openWindow();
    auto *web = qobject_cast<WebPane *>(window->pane(QStringLiteral("webPane")));
    web->handleWebAccount();
    FTPDetailsController *sheet = web->ftpDetails();
    sheet->findChild<QLineEdit *>(QStringLiteral("FTPServerText"))->setText(server.url());
    sheet->findChild<QLineEdit *>(QStringLiteral("FTPFolderText"))->setText(QStringLiteral("wx"));
    sheet->findChild<QLineEdit *>(QStringLiteral("FTPUserText"))->setText(FtpTestServer::user());
    sheet->findChild<QLineEdit *>(QStringLiteral("FTPPasswordText"))
        ->setText(FtpTestServer::password());
    QSignalSpy finished(sheet->connectionTest(), &FTPConnectionTest::finished);
    sheet->findChild<QPushButton *>(QStringLiteral("FTPDetailsTestButton"))->click();
    QVERIFY(waitForSignals(finished, 1, profile->clock()));
    auto *line = sheet->findChild<QLabel *>(QStringLiteral("FTTestText"));
    QVERIFY2(line->text().contains(QStringLiteral("'/wx' does not exist")),
             qPrintable(line->text()));
    auto *create = sheet->findChild<QPushButton *>(QStringLiteral("FTPCreateFolderButton"));
    QVERIFY(create->isVisibleTo(sheet));
    create->click();
    QVERIFY(waitForSignals(finished, 2, profile->clock()));
    QCOMPARE(line->text(), QStringLiteral("File 'Nivo_test.html' uploaded OK. Test Passed."));
    QVERIFY(QFileInfo(server.root() + QStringLiteral("/wx/Nivo_test.html")).isFile());
    QVERIFY(!create->isVisibleTo(sheet));
    // A test stores nothing.
    QCOMPARE(settings()->stringForKey(QStringLiteral("FTPURL")), QStringLiteral("Not Set"));
    sheet->reject();
}

void tst_PreferencesPanes::webDirectoryRefusesAShortAddress()
{
    settings()->setBool(true, QStringLiteral("webPageMasterSwitch"));
    openWindow();
    auto *web = qobject_cast<WebPane *>(window->pane(QStringLiteral("webPane")));
    control<QPushButton>("webPane", QStringLiteral("webDirectoryButton"))->click();
    webDirectoryDialog *dialog = web->webDirectory();
    QVERIFY(dialog && dialog->isVisible());
    dialog->url()->setText(QStringLiteral("http://"));
    dialog->webDirectoryOK();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(sheetTexts(), QStringList{QStringLiteral(
                               "Invalid URL: Please enter the URL to your Nivo web pages and try "
                               "again.")});
}

void tst_PreferencesPanes::webPagesOpenThroughTheWorkspace()
{
    FakeWorkspace *workspace = FakeWorkspace::install();
    settings()->setBool(true, QStringLiteral("webPageMasterSwitch"));
    settings()->setObject(profile->filePath(QStringLiteral("site")), QStringLiteral("webPath"));
    openWindow();
    auto *web = qobject_cast<WebPane *>(window->pane(QStringLiteral("webPane")));
    // Nothing made yet: "View" says so and opens nothing.
    control<QPushButton>("webPane", QStringLiteral("saveButton"))->click();
    QVERIFY(workspace->opened.isEmpty());
    QCOMPARE(sheetTexts().size(), 1);
    closeSheets();
    control<QPushButton>("webPane", QStringLiteral("webTestButton"))->click();
    NivoWebGen::sharedInstance()->waitUntilWritten();
    const QString index = profile->filePath(QStringLiteral("site/NivoWeb/index.html"));
    QVERIFY(QFileInfo(index).isFile());
    QCOMPARE(workspace->opened, QStringList{index});
    QCOMPARE(control<QPushButton>("webPane", QStringLiteral("webTestButton"))->text(),
             QStringLiteral("Test Web Pages Locally"));
    web->viewWebPages();
    QCOMPARE(workspace->opened.size(), 2);
    QVERIFY(sheetTexts().isEmpty());
}

void tst_PreferencesPanes::imageryPreviewWithoutAPicture()
{
    LoopbackHttpServer http;
    QVERIFY(http.isListening());
    http.answer(QStringLiteral("/sat.png"), 200, "image/png", [] {
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return bytes;
    }());
    openWindow();
    auto *imagery = qobject_cast<ImageryPane *>(window->pane(QStringLiteral("imageryPane")));
    QVERIFY(imagery->showsPlaceholder());
    QVERIFY(!imagery->preview()->pixmap().isNull());

    QSignalSpy shown(imagery, &ImageryPane::previewShown);
    control<QLineEdit>("imageryPane", QStringLiteral("imageryURL1"))
        ->setText(http.url(QStringLiteral("/sat.png")).toString());
    control<QPushButton>("imageryPane", QStringLiteral("imageryPreview1"))->click();
    QVERIFY(shown.wait(20000));
    QVERIFY(!imagery->showsPlaceholder());

    control<QLineEdit>("imageryPane", QStringLiteral("imageryURL1"))
        ->setText(http.url(QStringLiteral("/missing.jpg")).toString());
    control<QPushButton>("imageryPane", QStringLiteral("imageryPreview1"))->click();
    QVERIFY(shown.wait(20000));
    QVERIFY(imagery->showsPlaceholder());
    QVERIFY(!imagery->preview()->pixmap().isNull());
}

QTEST_MAIN(tst_PreferencesPanes)
#include "tst_PreferencesPanes.moc"
