/*
 * Lets the user edit the FTP address and login and try them before they are stored. showDetails()
 * splits the stored address into server and folder, and typedURL() joins the two fields again for
 * both the test and OK. A test runs in FTPConnectionTest, whose signals drive the message, the bar
 * and testFinished(). OK checks the address and user name, then writes the settings and after them
 * the password. When the dialog is hidden, a running test is stopped and the password field is
 * emptied.
 */
#include "FTPDetailsController.h"
#include "FieldChecks.h"
#include "platform/SecretStore.h"
#include "presentation/ui/WindowFrames.h"
#include "settings/SettingsKeys.h"
#include "settings/SettingsStore.h"
#include "web/FTPConnectionTest.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {
SettingsStore *settings()
{
    return SettingsStore::sharedInstance();
}

// Lower case is enough for the comparison in showDetails(), because QUrl turns a scheme it parses
// into lower case.
const QStringList schemes = {QStringLiteral("ftp"), QStringLiteral("ftps"), QStringLiteral("sftp")};
}   // namespace

FTPDetailsController::FTPDetailsController(QWidget *parent)
    : QDialog(parent), test(std::make_unique<FTPConnectionTest>())
{
    setObjectName(QStringLiteral("FTPDetails"));
    setWindowTitle(tr("FTP Details"));
    setWindowModality(Qt::WindowModal);

    FTPServerText = new QLineEdit(this);
    FTPServerText->setObjectName(QStringLiteral("FTPServerText"));
    FTPServerText->setPlaceholderText(QStringLiteral("ftp://ftp.example.org"));
    FTPServerText->setToolTip(tr("The server: ftp://host, ftps://host (TLS) or sftp://host, with "
                                 ":port when it is not the usual one."));
    FTPFolderText = new QLineEdit(this);
    FTPFolderText->setObjectName(QStringLiteral("FTPFolderText"));
    FTPFolderText->setPlaceholderText(QStringLiteral("/www/weather"));
    FTPFolderText->setToolTip(tr("The folder on the server the pages are copied into. Empty: "
                                 "the folder you log in to."));
    FTPUserText = new QLineEdit(this);
    FTPUserText->setObjectName(QStringLiteral("FTPUserText"));
    FTPUserText->setToolTip(tr("Your login name at the server."));
    FTPPasswordText = new QLineEdit(this);
    FTPPasswordText->setObjectName(QStringLiteral("FTPPasswordText"));
    FTPPasswordText->setEchoMode(QLineEdit::Password);
    FTPPasswordText->setToolTip(tr("Your password at the server; kept in the desktop keyring, "
                                   "never in the settings file."));
    problemText = new QLabel(this);
    problemText->setObjectName(QStringLiteral("FTPURLMessage"));
    problemText->setStyleSheet(QStringLiteral("color: #b00020;"));
    problemText->setWordWrap(true);
    problemText->hide();

    auto *form = new QFormLayout;
    form->addRow(tr("&Server:"), FTPServerText);
    form->addRow(tr("&Folder:"), FTPFolderText);
    form->addRow(QString(), problemText);
    form->addRow(tr("&User name:"), FTPUserText);
    form->addRow(tr("&Password:"), FTPPasswordText);

    FTTestText = new QLabel(this);
    FTTestText->setObjectName(QStringLiteral("FTTestText"));
    FTTestText->setWordWrap(true);
    // Keeps room for two lines even while the text is empty, so a message of that length does not
    // push the buttons down.
    FTTestText->setMinimumHeight(FTTestText->fontMetrics().lineSpacing() * 2);
    FTTestText->setAccessibleName(tr("Test progress"));
    FTPTestProgress = new QProgressBar(this);
    FTPTestProgress->setObjectName(QStringLiteral("FTPTestProgress"));
    FTPTestProgress->setRange(0, 100);
    FTPTestProgress->setTextVisible(false);
    FTPTestProgress->setAccessibleName(tr("Test progress"));
    testButton = new QPushButton(tr("&Test"), this);
    testButton->setObjectName(QStringLiteral("FTPDetailsTestButton"));
    // Keeps this button from becoming the dialog's default, so Enter in a field does not start a
    // test.
    testButton->setAutoDefault(false);
    testButton->setToolTip(tr("Sends a small test page to the server with the values typed "
                              "here; nothing is stored."));
    createFolderButton = new QPushButton(tr("&Create the Folder"), this);
    createFolderButton->setObjectName(QStringLiteral("FTPCreateFolderButton"));
    createFolderButton->setAutoDefault(false);
    createFolderButton->setToolTip(tr("Tests again, making the folder on the server first."));
    createFolderButton->hide();
    auto *testRow = new QHBoxLayout;
    testRow->addWidget(FTPTestProgress, 1);
    testRow->addWidget(testButton);
    testRow->addWidget(createFolderButton);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FTPDetailsController::FTPDetailsOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(testRow);
    layout->addWidget(FTTestText);
    layout->addStretch();
    layout->addWidget(buttons);

    connect(testButton, &QPushButton::clicked, this, &FTPDetailsController::FTPDetailsTest);
    connect(createFolderButton, &QPushButton::clicked, this, [this] {
        // Set for the coming run only: testFinished() clears it again, so a later plain test does
        // not make folders.
        test->setCreateMissingFolder(true);
        FTPDetailsTest();
    });
    connect(test.get(), &FTPConnectionTest::textChanged, FTTestText, &QLabel::setText);
    // The bar has ten steps for each unit reported: 4.5 sets it to 45, and 10 fills it.
    connect(test.get(), &FTPConnectionTest::progressChanged, FTPTestProgress,
            [this](double value) { FTPTestProgress->setValue(int(value * 10)); });
    connect(test.get(), &FTPConnectionTest::finished, this,
            [this](bool passed) { testFinished(passed); });

    // The first size is 480 wide and as high as the contents ask for. A saved frame then replaces
    // it, but only its size is used, not its position.
    resize(480, sizeHint().height());
    if (const std::optional<QRect> saved = WindowFrames::load(QLatin1String(frameName)))
        resize(saved->size());
}

// Defined here and not in the header, where FTPConnectionTest is only declared: the unique_ptr
// needs the complete type to delete it.
FTPDetailsController::~FTPDetailsController() = default;

void FTPDetailsController::showDetails()
{
    // The same dialog can be opened again, so the last test's message, progress and folder button
    // are cleared first.
    FTTestText->clear();
    FTPTestProgress->setValue(0);
    problemText->hide();
    createFolderButton->hide();
    const QString stored = settings()->stringForKey(Keys::FTPURL);
    const QUrl address(stored);
    if (schemes.contains(address.scheme()) && !address.host().isEmpty()) {
        QUrl server = address;
        server.setPath(QString());
        FTPServerText->setText(server.toString());
        FTPFolderText->setText(address.path());
    } else {
        FTPServerText->clear();
        FTPFolderText->clear();
    }
    const QString user = settings()->stringForKey(Keys::FTPUser);
    // "Not Set" marks a missing user name in the settings and must not appear as if it were a
    // login.
    FTPUserText->setText(user == QLatin1String("Not Set") ? QString() : user);
    QString password, error;
    // A failed read just leaves the field empty, and the error text is not shown. FTPDetailsOK()
    // does not write an empty password, so pressing OK afterwards leaves the stored one alone.
    FTPPasswordText->setText(
        SecretStore::readPassword(QLatin1String(SecretStore::ftpAccount), &password, &error)
            ? password
            : QString());
    // open() returns at once; the rest happens in the button and test slots.
    open();
}

QString FTPDetailsController::typedURL() const
{
    QString server = FTPServerText->text().trimmed();
    while (server.endsWith(u'/'))
        server.chop(1);
    QString folder = FTPFolderText->text().trimmed();
    while (folder.endsWith(u'/'))
        folder.chop(1);
    if (!folder.isEmpty() && !folder.startsWith(u'/'))
        folder.prepend(u'/');
    return server + folder;
}

QString FTPDetailsController::urlProblem() const
{
    const QString folder = FTPFolderText->text().trimmed();
    // The fields are looked at one by one before the joined address, so that the message can name
    // the field to correct.
    if (folder.contains(QLatin1String("..")) || folder.contains(u'\n') || folder.contains(u'\r'))
        return tr("The folder cannot hold \"..\" or line breaks.");
    const QString server = FTPServerText->text().trimmed();
    if (!server.isEmpty() && QUrl(server).path().size() > 1)
        return tr("Put the folder in the Folder field, not after the server.");
    // The false makes an empty address a problem too, so OK needs a server.
    return FieldChecks::url(schemes, false)(typedURL());
}

void FTPDetailsController::FTPDetailsTest()
{
    createFolderButton->hide();
    // User name and address are trimmed but the password is not, as blanks at its ends may belong
    // to it.
    test->FTPDetailsTest(FTPUserText->text().trimmed(), FTPPasswordText->text(), typedURL());
}

void FTPDetailsController::testFinished(bool)
{
    test->setCreateMissingFolder(false);
    // A missing folder is the one cause that the extra button can remedy, so it appears for no
    // other result.
    createFolderButton->setVisible(test->cause() == FTPConnectionTest::Cause::FolderMissing);
}

void FTPDetailsController::FTPDetailsOK()
{
    const QString problem = urlProblem();
    const QString user = FTPUserText->text().trimmed();
    QString shown = problem;
    if (shown.isEmpty() && (user.contains(u'\n') || user.contains(u'\r')))
        shown = tr("The user name must be on one line.");
    if (!shown.isEmpty()) {
        problemText->setText(shown);
        problemText->show();
        return;
    }
    // setFTPPrefs: the user and address in the settings, the password in the secret store.
    settings()->setObject(user, Keys::FTPUser);
    settings()->setObject(typedURL(), Keys::FTPURL);
    settings()->synchronize();
    // An empty field means "leave the stored password", not "erase it".
    if (!FTPPasswordText->text().isEmpty()) {
        QString error;
        // On failure the dialog stays open with the reason and the typed password, so OK can be
        // pressed again.
        if (!SecretStore::writePassword(QLatin1String(SecretStore::ftpAccount),
                                        FTPPasswordText->text(), &error)) {
            problemText->setText(tr("The password could not be stored: %1").arg(error));
            problemText->show();
            return;
        }
    }
    accept();
}

void FTPDetailsController::hideEvent(QHideEvent *event)
{
    // Reached through OK and Cancel alike. FTPDetailsOK() has finished with the password by the
    // time accept() hides the dialog, so the field can be emptied here; showDetails() fills it
    // again.
    if (test->isRunning())
        test->stopTest();
    FTPPasswordText->clear();
    WindowFrames::save(QLatin1String(frameName), geometry());
    QDialog::hideEvent(event);
}
