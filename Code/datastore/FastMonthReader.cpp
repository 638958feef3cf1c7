/*
 * Reads a whole month file in one pass. FastMonthReader::read passes readRoot a callback that
 * fills samples[i] from the cursor, while readRoot checks the frame around the samples and fills
 * the header. skipValue steps over values whose keys are not used. A false from the callback ends
 * the whole read.
 */
#include "FastMonthReader.h"

#include "FastMonthScan.h"

using namespace FastScan;

namespace FastScan {

// Skips the value of a key this reader does not use; only simple elements are accepted.
bool skipValue(Cursor *cursor)
{
    // An empty element outside this list, such as "<integer/>", matches nothing here and gives
    // false.
    static constexpr string_view emptyElements[] = {"<string/>", "<data/>", "<true/>", "<false/>"};
    for (string_view element : emptyElements) {
        if (cursor->literal(element))
            return true;
    }
    static constexpr std::pair<string_view, string_view> elements[] = {
        {"<string>", "</string>"}, {"<data>", "</data>"}, {"<integer>", "</integer>"},
        {"<real>", "</real>"},     {"<date>", "</date>"},
    };
    // The text must run straight to its closing tag: longTextUntil refuses a nested tag or a '&'.
    for (const auto &[open, close] : elements) {
        if (cursor->literal(open))
            return cursor->longTextUntil(close);
    }
    return false;
}

}   // namespace FastScan

// The header is written only when the whole file was accepted, but samples are filled along the
// way, so after false they may be partly overwritten.
bool FastMonthReader::read(const char *begin, const char *end, MonthHeader *header,
                           WeatherSample *samples,
                           const std::function<void(const char *)> &consumed)
{
    unsigned seen = 0;
    return readRoot(begin, end, true, header, &seen,
                    [&samples, &consumed](Cursor *cursor, int i, int) {
                        // moveToDict matches only "<dict>", so the empty form has to be caught
                        // first.
                        if (cursor->literal("<dict/>")) {
                            samples[i] = MonthDictionary::defaultSample();
                            return true;
                        }
                        const char *position = cursor->p;
                        const bool ok = moveToDict(&position, cursor->end) &&
                                        extractSampleFromFile(&samples[i], &position, cursor->end);
                        cursor->p = position;
                        // Now and then only: giving pages back interrupts every core the
                        // process runs on.
                        if (consumed && i % 512 == 511)
                            consumed(cursor->p);
                        return ok;
                    });
}
