#pragma once

// Asks the person what to do about an empty month file found while the history is read.
class CorruptDataPrompt final
{
public:
    CorruptDataPrompt() = delete;

    enum class Answer
    {
        Quit,
        Replace,
    };

    // locationNumber is 1-3. With nobody to ask (no controller, or a headless run) the problem
    // is logged and the answer is Replace; the bad file itself is left as it is.
    static Answer ask(int locationNumber, int month, int year);
    // What the Quit answer does: ends the process at once so the data can be restored.
    static void quitNow();
};
