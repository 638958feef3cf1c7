#pragma once
#include "PaneBinder.h"
#include "PreferencesPane.h"

class CheckedField;
class PasswordField;
class QComboBox;
class QPushButton;

// Where alerts and reports are mailed and texted, how mail leaves the machine, and the tests
// of both.
class MailPane final : public PreferencesPane
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailPane)
public:
    explicit MailPane(const PreferencesContext &context);

    void load() override;

    // The test buttons' actions.
    void testEmail(int which);
    void testSMS();

private:
    QWidget *mailTab();
    QWidget *serverTab();
    QWidget *smsTab();
    void checkServerEnabled();

    PaneBinder binder;
    CheckedField *emailText = nullptr;   // children
    CheckedField *emailText2 = nullptr;
    CheckedField *SMSCentreNumber = nullptr;
    CheckedField *SMSTelNumber = nullptr;
    QComboBox *emailDataMenu = nullptr;
    QComboBox *mailTransport = nullptr;
    QWidget *serverFields = nullptr;
    PasswordField *smtpPassword = nullptr;
    QPushButton *testSMSButton = nullptr;
};
