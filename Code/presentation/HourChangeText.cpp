#include "HourChangeText.h"

#include "base/Localization.h"
#include "base/NivoFormat.h"

#include <cmath>

QString HourChangeText::of(float change, bool scrolled)
{
    // No reading an hour back (or a view of the past): no change to tell, rather than a code.
    if (scrolled || change > 1000000.0f || change < -1000000.0f)
        return {};
    QString figure = std::abs(change) < 0.05f
                         ? QStringLiteral("0.0")
                         : NivoFormat::format(QStringLiteral("%+.1f"), {double(change)});
    if (figure.startsWith(u'-'))
        figure.replace(0, 1, QChar(0x2212));
    return NivoFormat::format(L("(%@ in the last hour)"), {figure});
}
