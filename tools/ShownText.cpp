// SPDX-License-Identifier: MIT
#include "ShownText.h"

#include <QRegularExpression>

namespace dmm::logtool {

QString shownText(QStringView text)
{
    const bool cut = text.size() > kShownTextLength;
    QStringView kept = cut ? text.left(kShownTextStart) : text;
    if (cut && kept.back().isHighSurrogate())
        kept.chop(1); // not half a character

    QString shown;
    shown.reserve(kept.size());
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const QChar c = kept[i];
        // A pair of surrogates is one printable character.
        if (c.isHighSurrogate() && i + 1 < kept.size() && kept[i + 1].isLowSurrogate() &&
            QChar::isPrint(QChar::surrogateToUcs4(c, kept[i + 1]))) {
            shown += c;
            shown += kept[++i];
        } else if (c == u' ' || (c.isPrint() && !c.isSurrogate())) {
            shown += c;
        } else {
            const bool small = c.unicode() < 0x100;
            shown += (small ? QStringLiteral("\\x") : QStringLiteral("\\u")) +
                     QString::number(c.unicode(), 16).toUpper().rightJustified(small ? 2 : 4, u'0');
        }
    }
    if (cut)
        shown += QStringLiteral("... (%1 characters)").arg(text.size());
    return shown;
}

QString shownAddress(QStringView address)
{
    // scheme://user:password@host: the password goes, whatever else is wrong.
    static const QRegularExpression password(QStringLiteral("^([^:/?#]*://[^/?#@:]*):[^/?#]*@"));
    QString masked = address.toString();
    masked.replace(password, QStringLiteral("\\1:***@"));
    return shownText(masked);
}

} // namespace dmm::logtool
