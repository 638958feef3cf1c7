#pragma once
#include <QString>
#include <functional>

// The ways an alert reaches the person. The application implements them with its mail sender,
// its modem and the desktop.
class AlertChannels
{
public:
    virtual ~AlertChannels() = default;

    // True when the message was handed over for delivery, false when it cannot be sent at all;
    // once handed over, sent hears later whether it was accepted. Never waits for the server.
    virtual bool sendMail(const QString &body, const QString &subject, const QString &to,
                          std::function<void(bool accepted)> sent) = 0;
    // Starts the delivery of a text message; its outcome is never reported back.
    virtual void sendSMS(const QString &text) = 0;
    // Opens the item at path: a program is started, a document opened with its application.
    virtual void openItem(const QString &path) = 0;
};
