#pragma once
#include "WeatherSample.h"

#include <QtGlobal>
#include <array>
#include <deque>
#include <string_view>
#include <unordered_map>
#include <vector>

// The conditions texts and validation codes of the cached samples, each distinct pair kept once
// and named by a label: a location sees a few hundred texts, so the 128 bytes of text a sample
// carries cost four bytes in the cache. Each distinct text is stored once, whatever codes it
// comes with. Label 0 is the empty text with validation 0, the record of a slot never written.
class SampleLabels final
{
    Q_DISABLE_COPY_MOVE(SampleLabels)
public:
    using Text = std::array<char, WeatherSample::conditionsSize>;

    SampleLabels();

    // Forgets every label but label 0.
    void clear();
    // The label of a sample's conditions text (up to its first NUL) and validation code.
    quint32 labelOf(const WeatherSample &sample);
    // The text, NUL-padded to the full 128 bytes, and the code of a label.
    const Text &conditionsOf(quint32 label) const { return texts[labels[label].text]; }
    int validationOf(quint32 label) const { return labels[label].validation; }

    int textCount() const { return int(texts.size()); }
    int labelCount() const { return int(labels.size()); }

private:
    struct Label
    {
        quint32 text = 0;
        int validation = 0;
    };
    quint32 textOf(const WeatherSample &sample);

    std::deque<Text> texts;   // a deque, so the views the index keeps stay valid
    std::unordered_map<std::string_view, quint32> textIndex;
    std::vector<Label> labels;
    std::unordered_map<quint64, quint32> labelIndex;   // text << 32 | validation
    quint32 lastLabel = 0;   // neighbouring slots mostly share their text and code
};
