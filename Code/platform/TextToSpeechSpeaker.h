#pragma once
#include "Speaker.h"

#include <QString>
#include <memory>

class QTextToSpeech;

// Speech through Qt's text-to-speech engines (speech-dispatcher, flite ...). The engine is made
// on the first text; a new text interrupts one still being spoken.
class TextToSpeechSpeaker final : public Speaker
{
public:
    // engine: a named engine, or empty for the default one.
    explicit TextToSpeechSpeaker(QString engine = {});
    ~TextToSpeechSpeaker() override;

    bool speak(const QString &text, QString *problem) override;

private:
    QString engineName;
    std::unique_ptr<QTextToSpeech> engine;
};
