#pragma once
#include <QString>

// The user's passwords (SMTP, FTP, MQTT, the weather networks' keys): the desktop keyring under the
// service "Nivostat" where one answers, else a file in the config folder that only the user can
// read. Calls wait for the keyring with the event loop running, and never longer than the time
// limit.
class SecretStore final
{
public:
    enum class Location
    {
        Keyring,
        File
    };

    static constexpr int defaultKeyringTimeLimitMs = 10000;
    static const char *const serviceName;
    // The accounts of the program's passwords.
    static constexpr const char *smtpAccount = "Nivo SMTP Password";
    static constexpr const char *ftpAccount = "Nivo FTP Password";
    static constexpr const char *mqttAccount = "Nivo MQTT Password";
    static constexpr const char *wundergroundAccount = "Nivo Weather Underground Key";
    static constexpr const char *pwsweatherAccount = "Nivo PWSweather Key";
    static constexpr const char *wowAccount = "Nivo WOW Key";
    static constexpr const char *windyAccount = "Nivo Windy Key";

    // False with *error when no password is stored for the account or it cannot be read.
    static bool readPassword(const QString &account, QString *password, QString *error);
    // Stores in the keyring, or in the file when no keyring answers; *where says which.
    // A password file that cannot be read is not overwritten: it is renamed aside (its new
    // name in keptAside) and a new one made.
    static bool writePassword(const QString &account, const QString &password, QString *error,
                              Location *where = nullptr, QString *keptAside = nullptr);

    // Longer where a person may have to unlock the keyring first.
    static void setKeyringTimeLimit(int milliseconds);
    static int keyringTimeLimit();

    // $XDG_CONFIG_HOME/Nivostat/secrets.json, mode 0600.
    static QString filePath();
    // NIVO_SECRET_STORE=file skips the keyring (tests, servers without a session bus).
    static bool keyringSkipped();
};
