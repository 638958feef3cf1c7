/*
 * Interns the pair of conditions text and validation code of a sample as a small number. labelOf()
 * tries the last label first, then finds or adds the text through textOf() and looks up the pair.
 */
#include "SampleLabels.h"

#include <cstring>

SampleLabels::SampleLabels()
{
    clear();
}

void SampleLabels::clear()
{
    // The index goes before the texts because its keys are views into them.
    textIndex.clear();
    texts.clear();
    labelIndex.clear();
    labels.clear();
    texts.emplace_back();
    textIndex.emplace(std::string_view(), 0);
    labels.push_back(Label{});
    labelIndex.emplace(0, 0);
    lastLabel = 0;
}

quint32 SampleLabels::textOf(const WeatherSample &sample)
{
    // Capped at 127 bytes, so a stored text keeps its closing NUL.
    const std::string_view text(sample.conditions,
                                strnlen(sample.conditions, WeatherSample::conditionsSize - 1));
    if (const auto found = textIndex.find(text); found != textIndex.end())
        return found->second;
    Text &stored = texts.emplace_back();
    std::memcpy(stored.data(), text.data(), text.size());
    const auto id = quint32(texts.size() - 1);
    textIndex.emplace(std::string_view(stored.data(), text.size()), id);
    return id;
}

quint32 SampleLabels::labelOf(const WeatherSample &sample)
{
    // Compares all 128 bytes; a sample with other bytes after its NUL takes the lookup below and
    // still gets the same label.
    const Label &last = labels[lastLabel];
    if (last.validation == sample.validation &&
        std::memcmp(texts[last.text].data(), sample.conditions, WeatherSample::conditionsSize) == 0)
        return lastLabel;

    const quint32 text = textOf(sample);
    const quint64 key = quint64(text) << 32 | quint32(sample.validation);
    auto found = labelIndex.find(key);
    if (found == labelIndex.end()) {
        labels.push_back(Label{text, sample.validation});
        found = labelIndex.emplace(key, quint32(labels.size() - 1)).first;
    }
    lastLabel = found->second;
    return lastLabel;
}
