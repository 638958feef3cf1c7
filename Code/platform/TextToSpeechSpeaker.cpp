/*
 * Speaks texts through a QTextToSpeech engine that the first call to speak creates and later calls
 * reuse. A failure returns false with its reason in *problem, which stays untouched on success.
 */
#include "TextToSpeechSpeaker.h"

#include <QTextToSpeech>
#include <utility>

TextToSpeechSpeaker::TextToSpeechSpeaker(QString name) : engineName(std::move(name)) {}

// Defined here, where QTextToSpeech is a complete type, because the unique_ptr must be able to
// delete it.
TextToSpeechSpeaker::~TextToSpeechSpeaker() = default;

bool TextToSpeechSpeaker::speak(const QString &text, QString *problem)
{
    if (!engine) {
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty() || (!engineName.isEmpty() && !engines.contains(engineName))) {
            *problem = engineName.isEmpty()
                           ? QStringLiteral("no text-to-speech engine is installed")
                           : QStringLiteral("the text-to-speech engine %1 is not installed")
                                 .arg(engineName);
            return false;
        }
        engine = engineName.isEmpty() ? std::make_unique<QTextToSpeech>()
                                      : std::make_unique<QTextToSpeech>(engineName);
    }
    // Tested on every call, since an engine that failed to start is kept.
    if (engine->state() == QTextToSpeech::Error) {
        *problem = engine->errorString().isEmpty()
                       ? QStringLiteral("the text-to-speech engine could not be started")
                       : engine->errorString();
        return false;
    }
    engine->say(text);
    return true;
}
