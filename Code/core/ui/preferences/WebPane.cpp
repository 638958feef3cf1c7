/*
 * Builds the web pane, a master switch above four tabs, and carries out its buttons' actions.
 * While the tabs are built, their controls are gathered in webControls and webCamControls;
 * handleWebOptions then goes through these lists to enable or grey out what the switches allow.
 * The binder ties the controls to their settings, and load() refreshes the place menus, fills the
 * controls and applies the switches. A local test asks NivoWebGen for the pages and waits for its
 * signal before openIndex shows them, while viewing goes to openIndex directly.
 */
#include "WebPane.h"
#include "CheckedField.h"
#include "FTPDetailsController.h"
#include "PaneForm.h"
#include "PaneMenus.h"
#include "PaneSheets.h"
#include "PathChooser.h"
#include "base/NivoPaths.h"
#include "platform/Workspace.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "settings/WebFolder.h"
#include "web/NivoWebGen.h"
#include "webDirectoryDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {
QPushButton *button(QWidget *parent, const QString &text, const QString &name, const QString &tip)
{
    auto *made = new QPushButton(text, parent);
    made->setObjectName(name);
    // Push buttons in a dialog are auto-default, so Return in a field could press one of them;
    // this turns that off.
    made->setAutoDefault(false);
    made->setToolTip(tip);
    return made;
}
}   // namespace

WebPane::WebPane(const PreferencesContext &paneContext) : PreferencesPane(paneContext)
{
    auto *layout = new QVBoxLayout(this);
    // The handler reads members that the tabs create further down and does not check them for
    // null, so the switch must not be toggled until all four tabs are built.
    webPageMasterSwitch = binder.check(new QCheckBox(tr("&Make web pages"), this),
                                       Keys::webPageMasterSwitch, [this] { handleWebOptions(); });
    webPageMasterSwitch->setToolTip(tr("Makes a small web site of the weather after every "
                                       "update, and uploads it when FTP upload is on."));
    layout->addWidget(webPageMasterSwitch);
    auto *tabs = new QTabWidget(this);
    tabs->addTab(pagesTab(), tr("&Pages"));
    tabs->addTab(uploadTab(), tr("&Upload"));
    tabs->addTab(webCamTab(), tr("Web &cam"));
    tabs->addTab(notesTab(), tr("&Notes"));
    layout->addWidget(tabs);
}

// Defined here and not in the header because the two unique_ptr members need the complete types of
// FTPDetailsController and webDirectoryDialog to delete them.
WebPane::~WebPane() = default;

QWidget *WebPane::pagesTab()
{
    auto *tab = new QWidget(this);
    auto *form = topForm(tab);
    auto *folder =
        new PathChooser(Keys::webPath, FieldChecks::folder, PathChooser::Kind::Folder, tab);
    folder->field()->lineEdit()->setToolTip(
        tr("The folder in which the pages are made, in a folder NivoWeb of their own."));
    folder->chooseButton()->setObjectName(QStringLiteral("webPagesPathButton"));
    folder->setChooserName(tr("Choose the folder for the web pages"));
    // A folder that can be made is made as it is stored.
    binder.field(folder->field(), [folder] {
        // The text is trimmed and a leading tilde expanded first, as QDir itself would take "~"
        // for an ordinary folder name.
        QDir().mkpath(NivoPaths::expandTilde(folder->field()->lineEdit()->text().trimmed()));
    });
    form->addRow(tr("&Folder:"), folder);
    webControls.append(folder);

    auto *title = binder.field(new CheckedField(Keys::wpTitleText, FieldChecks::oneLine, tab));
    title->lineEdit()->setToolTip(tr("The title shown on every page."));
    form->addRow(tr("&Title:"), title);
    webControls.append(title);

    enableBGCheckbox = binder.check(new QCheckBox(tr("&Background picture:"), tab),
                                    Keys::enableBGCheckbox, [this] { handleWebOptions(); });
    enableBGCheckbox->setToolTip(tr("Uses your own JPEG picture as the pages' background."));
    bgPath =
        new PathChooser(Keys::bgPathText,
                        FieldChecks::existingFile({QStringLiteral("jpg"), QStringLiteral("jpeg")}),
                        PathChooser::Kind::File, tab);
    bgPath->setFilter(tr("JPEG pictures (*.jpg *.jpeg)"));
    bgPath->field()->lineEdit()->setToolTip(tr("The JPEG picture behind the pages."));
    bgPath->chooseButton()->setObjectName(QStringLiteral("setBgButton"));
    bgPath->setChooserName(tr("Choose the background picture"));
    binder.field(bgPath->field());
    // The check box stands in the label's column, so the row's switch is also its label. bgPath is
    // kept out of webControls because it depends on this box as well as on the master switch.
    form->addRow(enableBGCheckbox, bgPath);
    webControls.append(enableBGCheckbox);

    wpAddJournal = binder.numberCheck(new QCheckBox(tr("Publish the &journal of:"), tab),
                                      Keys::wpAddJournal, [this] { handleWebOptions(); });
    wpAddJournal->setToolTip(tr("Adds a page with the journal entries of the chosen places."));
    wpJournalLocationMenu =
        binder.menu(PaneMenus::placeBits(tab, tr("The places whose journal is published.")),
                    Keys::wpJournalLocationMenu);
    // Built like the background row: the box joins webControls, and the menu is left to
    // handleWebOptions, since it needs both switches.
    form->addRow(wpAddJournal, wpJournalLocationMenu);
    webControls.append(wpAddJournal);

    webTestButton = button(tab, tr("Test Web Pages Locally"), QStringLiteral("webTestButton"),
                           tr("Makes the pages now, without uploading them, and opens them."));
    connect(webTestButton, &QPushButton::clicked, this, &WebPane::testWebPagesLocally);
    auto *view = button(tab, tr("View Web Pages"), QStringLiteral("saveButton"),
                        tr("Opens the pages made last in your web browser."));
    connect(view, &QPushButton::clicked, this, &WebPane::viewWebPages);
    auto *list =
        button(tab, tr("List in the Web Directory\u2026"), QStringLiteral("webDirectoryButton"),
               tr("Asks for your published pages to be listed in the directory of "
                  "Nivostat weather pages."));
    connect(list, &QPushButton::clicked, this, &WebPane::handleOsmerkWebDirectory);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(webTestButton);
    buttons->addWidget(view);
    buttons->addWidget(list);
    buttons->addStretch();
    form->addRow(buttons);
    webControls << webTestButton << view << list;
    return tab;
}

QWidget *WebPane::uploadTab()
{
    auto *tab = new QWidget(this);
    auto *form = topForm(tab);
    auto *enabled =
        binder.check(new QCheckBox(tr("&Upload the pages by FTP"), tab), Keys::FTPEnabled);
    enabled->setToolTip(tr("Copies the pages to your web server after they are made."));
    form->addRow(QString(), enabled);
    // The entries follow the same order as the counts in the tool tip. An update comes every 15
    // minutes, so the fourth entry is 16 updates: 16 * 15 = 240 minutes, or 4 hours.
    auto *rate = PaneMenus::menu(tab,
                                 {tr("After every update (15 minutes)"), tr("Every hour"),
                                  tr("Every 2 hours"), tr("Every 4 hours"), tr("Every 6 hours"),
                                  tr("Every 12 hours"), tr("Once a day")},
                                 tr("How often the pages are uploaded: every 1, 4, 8, 16, 24, 48 "
                                    "or 96 updates."));
    form->addRow(tr("Upload &rate:"), binder.menu(rate, Keys::FTPUploadRateMenu));
    auto *detailsButton = button(tab, tr("FTP &Details\u2026"), QStringLiteral("FTPDetailsButton"),
                                 tr("The server, folder, user name and password of the upload, "
                                    "and a test of them."));
    connect(detailsButton, &QPushButton::clicked, this, &WebPane::handleWebAccount);
    form->addRow(tr("Server:"), detailsButton);
    auto *log = binder.check(new QCheckBox(tr("&Log FTP traffic"), tab), Keys::FTPLog);
    log->setToolTip(tr("Writes each file's upload to the log window."));
    form->addRow(QString(), log);
    // The whole tab hangs on the master switch alone; turning off the upload box does not grey out
    // the rate, the details or the log.
    webControls << enabled << rate << detailsButton << log;
    return tab;
}

QWidget *WebPane::webCamTab()
{
    auto *tab = new QWidget(this);
    auto *form = topForm(tab);
    webCamEnabled = binder.check(new QCheckBox(tr("Include a &web-cam picture"), tab),
                                 Keys::webCamEnabled, [this] { handleWebOptions(); });
    webCamEnabled->setToolTip(tr("Puts a picture from the camera on one place's page."));
    form->addRow(QString(), webCamEnabled);
    // Only the camera's own switch goes under the master switch. The controls it governs go into
    // webCamControls below, which needs both to be on.
    webControls.append(webCamEnabled);
    webCamLocationMenu =
        binder.menu(PaneMenus::places(tab, tr("The place whose page carries the picture.")),
                    Keys::webCamLocationMenu);
    form->addRow(tr("On the page of:"), webCamLocationMenu);
    auto *size =
        PaneMenus::menu(tab, {tr("Normal"), tr("Large")}, tr("The size of the live video window."));
    form->addRow(tr("Video window &size:"), binder.menu(size, Keys::webCamSizeMenu));
    remoteWebCam = binder.check(new QCheckBox(tr("Take the picture from an &address:"), tab),
                                Keys::remoteWebCam);
    remoteWebCam->setToolTip(tr("Links a picture from another web address instead of this "
                                "computer's camera."));
    auto *url = binder.field(
        new CheckedField(Keys::remoteWebCamURL,
                         FieldChecks::url({QStringLiteral("http"), QStringLiteral("https")}), tab));
    url->lineEdit()->setToolTip(tr("The picture's address, http:// or https://."));
    form->addRow(remoteWebCam, url);
    remoteWebCamURL = url;
    webCamControls << webCamLocationMenu << size << remoteWebCam << url;
    return tab;
}

QWidget *WebPane::notesTab()
{
    auto *tab = new QWidget(this);
    auto *form = topForm(tab);
    // Numbers run from 1 to 3, and the same number picks the setting and the label. For 2 the
    // label is "Location &2 notes:", which makes the digit its mnemonic.
    for (int i = 1; i <= 3; ++i) {
        auto *notes = new QPlainTextEdit(tab);
        notes->setToolTip(tr("The notes block of location %1's page. HTML tags and macro tokens "
                             "may be used.")
                              .arg(i));
        binder.text(notes, Keys::wpLocNotes.ofNumber(i));
        form->addRow(tr("Location &%1 notes:").arg(i), notes);
        webControls.append(notes);
    }
    return tab;
}

// The switches are applied last, because handleWebOptions reads the check boxes that binder.load()
// has just filled.
void WebPane::load()
{
    PaneMenus::renamePlaceSets(wpJournalLocationMenu, 1);
    PaneMenus::renamePlaces(webCamLocationMenu);
    binder.load();
    handleWebOptions();
}

// Works out each state afresh from the check boxes, so it can be run at any time and in any order
// of changes. With the master switch on and the camera off, the camera's box can be used but its
// controls are grey; with the master switch off, both lists are grey. Ticks are not touched, so
// they are still there when the master switch comes back on.
void WebPane::handleWebOptions()
{
    // The master switch is in neither list; otherwise turning it off would grey it out and it
    // could not be turned on again.
    const bool on = webPageMasterSwitch->isChecked();
    for (QWidget *control : std::as_const(webControls))
        control->setEnabled(on);
    bgPath->setEnabled(on && enableBGCheckbox->isChecked());
    wpJournalLocationMenu->setEnabled(on && wpAddJournal->isChecked());
    const bool camera = on && webCamEnabled->isChecked();
    for (QWidget *control : std::as_const(webCamControls))
        control->setEnabled(camera);
}

// Returns true once the index page has been handed over. A missing page and a failed opening each
// show their own sheet on the preferences window and return false, so callers need not report
// anything.
bool WebPane::openIndex()
{
    const QString index = webFolder() + QStringLiteral("/index.html");
    if (!QFileInfo(index).isFile()) {
        PaneSheets::show(context.window, tr("No Web Pages"),
                         tr("No pages have been made in %1 yet. Press \"Test Web Pages "
                            "Locally\" to make them.")
                             .arg(webFolder()));
        return false;
    }
    const Workspace::Outcome outcome = Workspace::sharedWorkspace()->openFile(index);
    // Started counts as success too, so no sheet appears in that case.
    if (outcome == Workspace::Outcome::Opened || outcome == Workspace::Outcome::Started)
        return true;
    PaneSheets::show(context.window, tr("Web Pages Not Opened"),
                     tr("No web browser opened %1.").arg(index));
    return false;
}

// The button stays greyed out with its waiting text until the pages are written; the handler below
// restores both.
void WebPane::testWebPagesLocally()
{
    webTestButton->setText(tr("Creating..."));
    webTestButton->setEnabled(false);
    QDir().mkpath(webFolder());
    NivoWebGen *web = NivoWebGen::sharedInstance();
    // The files are written away from the main thread: the pages open once they are there,
    // after the generation asked for here (one that was running first is followed by it).
    disconnect(pagesShown);
    // Connected before the generation is asked for, so that its signal cannot be missed.
    pagesShown = connect(web, &NivoWebGen::pagesWritten, this, [this, web] {
        if (web->isGenerating())
            return;
        // The wait serves one test only; left connected, it would open the browser after each
        // later update that writes pages.
        disconnect(pagesShown);
        webTestButton->setText(tr("Test Web Pages Locally"));
        webTestButton->setEnabled(true);
        openIndex();
    });
    web->checkForWebUpload(false);
}

void WebPane::viewWebPages()
{
    openIndex();
}

// Made at the first click and then kept, so later clicks show the same object again.
void WebPane::handleWebAccount()
{
    if (!details)
        details = std::make_unique<FTPDetailsController>(context.window);
    details->showDetails();
}

// The same dialog is used each time, so an address and notes typed earlier are still in it when it
// opens again.
void WebPane::handleOsmerkWebDirectory()
{
    if (!directory)
        directory = std::make_unique<webDirectoryDialog>(context.window);
    directory->showForm();
}
