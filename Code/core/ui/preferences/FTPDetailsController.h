#pragma once
#include <QDialog>
#include <memory>

class FTPConnectionTest;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The FTP details sheet: server, folder, user and password, tested with the typed values.
// OK stores the user and address in the settings and the password in the secret store;
// Cancel stores nothing.
class FTPDetailsController final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FTPDetailsController)
public:
    static constexpr const char *frameName = "FTP DetailsFrame";

    explicit FTPDetailsController(QWidget *parent);
    ~FTPDetailsController() override;

    // Fills the fields from the settings and the secret store and opens the sheet.
    void showDetails();
    // The server and folder as one address ("ftp://host:21/www").
    QString typedURL() const;
    // Why the address cannot be used, or nothing.
    QString urlProblem() const;

    void FTPDetailsTest();
    void FTPDetailsOK();
    FTPConnectionTest *connectionTest() const { return test.get(); }

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void testFinished(bool passed);

    QLineEdit *FTPServerText = nullptr;   // children
    QLineEdit *FTPFolderText = nullptr;
    QLineEdit *FTPUserText = nullptr;
    QLineEdit *FTPPasswordText = nullptr;
    QLabel *FTTestText = nullptr;
    QLabel *problemText = nullptr;
    QProgressBar *FTPTestProgress = nullptr;
    QPushButton *testButton = nullptr;
    QPushButton *createFolderButton = nullptr;
    std::unique_ptr<FTPConnectionTest> test;
};
