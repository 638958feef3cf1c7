/*
 * Filters characters one at a time into a bounded buffer; afterInputBlank survives between calls,
 * so a run of blanks split over two chunks still shrinks to one.
 */
#include "DecoderOutputNormaliser.h"

DecoderOutputNormaliser::DecoderOutputNormaliser(qsizetype maximum) : capacity(maximum) {}

void DecoderOutputNormaliser::append(QStringView chunk)
{
    for (const QChar c : chunk) {
        if (normalised.size() >= capacity) {
            dropped = true;
            return;
        }
        const char16_t u = c.unicode();
        // "a", two blanks, "b", CR, LF, blank, "c" becomes "a", one blank, "b", three blanks, "c".
        if (u == u'\r' || u == u'\n' || u == 0x85) {
            // A space made from a line end does not start a run of blanks.
            normalised.append(u' ');
            afterInputBlank = false;
        } else if (u == u' ' || u == u'\t') {
            if (!afterInputBlank)
                normalised.append(c);
            afterInputBlank = true;
        } else {
            normalised.append(c);
            afterInputBlank = false;
        }
    }
}

void DecoderOutputNormaliser::clear()
{
    normalised.clear();
    afterInputBlank = false;
    dropped = false;
}
