/*
 * Appends each text to the caller's list or, when unavailable, records nothing and returns false
 * with a problem text.
 */
#include "FakeSpeaker.h"

FakeSpeaker::FakeSpeaker(QStringList *spokenTexts, bool isAvailable)
    : spoken(spokenTexts), available(isAvailable)
{}

bool FakeSpeaker::speak(const QString &text, QString *problem)
{
    if (!available) {
        *problem = QStringLiteral("no engine in this test");
        return false;
    }
    spoken->append(text);
    return true;
}
