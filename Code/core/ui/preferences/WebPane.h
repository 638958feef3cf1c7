#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

#include <QList>

class CheckedField;
class FTPDetailsController;
class PathChooser;
class QCheckBox;
class QComboBox;
class QPushButton;
class webDirectoryDialog;

// The web pages: whether and where they are made, their look and notes, the upload by FTP and
// the web-cam picture.
class WebPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebPane)
public:
    explicit WebPane(const PreferencesContext &context);
    ~WebPane() override;

    void load() override;

    // The buttons' actions.
    void testWebPagesLocally();
    void viewWebPages();
    void handleWebAccount();
    void handleOsmerkWebDirectory();
    FTPDetailsController *ftpDetails() const { return details.get(); }
    webDirectoryDialog *webDirectory() const { return directory.get(); }

private:
    QWidget *pagesTab();
    QWidget *uploadTab();
    QWidget *webCamTab();
    QWidget *notesTab();
    // Enables the web controls per the master switch and their own switches.
    void handleWebOptions();
    bool openIndex();

    PaneBinder binder;
    QCheckBox *webPageMasterSwitch = nullptr;   // children
    QCheckBox *enableBGCheckbox = nullptr;
    QCheckBox *wpAddJournal = nullptr;
    QCheckBox *webCamEnabled = nullptr;
    QCheckBox *remoteWebCam = nullptr;
    PathChooser *bgPath = nullptr;
    QComboBox *wpJournalLocationMenu = nullptr;
    QComboBox *webCamLocationMenu = nullptr;
    QPushButton *webTestButton = nullptr;
    QMetaObject::Connection pagesShown;   // "Test Web Pages Locally" waiting for its pages
    QList<QWidget *> webControls;         // under the master switch
    QList<QWidget *> webCamControls;      // under the master switch and the web cam's
    QWidget *remoteWebCamURL = nullptr;
    std::unique_ptr<FTPDetailsController> details;   // made when first opened
    std::unique_ptr<webDirectoryDialog> directory;
};
