/*
 * Takes the address out of a payment link. Links with an authority use their host, or else their
 * path; links with the short scheme use the text up to the query; any other text is returned
 * unchanged.
 */
#include "app/payment_link.h"

#include <QUrl>

namespace plr {
namespace {

const QString kScheme = QStringLiteral("pelorin:");
const QString kSchemeWithAuthority = QStringLiteral("pelorin://");

QString decoded(const QString& text) {
    // Turns percent-escapes into UTF-8 text.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The host of an authority, with user info and port removed. QUrl would lower-case it, and an
// address is case-sensitive, so the text is cut by hand.
QString hostOf(QString authority) {
    // After the last '@'. For example, "u@abc:8080" gives "abc". A colon followed by no digits, as
    // in "abc:", is cut too, giving "abc".
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        return close < 0 ? authority.mid(1) : authority.mid(1, close - 1);
    }
    if (const qsizetype colon = authority.lastIndexOf(u':'); colon >= 0) {
        bool digits = true;
        for (qsizetype i = colon + 1; i < authority.size(); ++i)
            digits = digits && authority.at(i).isDigit();
        if (digits)
            authority.truncate(colon);
    }
    return authority;
}

// For example, "//abc/" gives "abc", and "///" gives an empty string.
QString trimmedSlashes(QString path) {
    qsizetype begin = 0;
    qsizetype end = path.size();
    while (begin < end && path.at(begin) == u'/')
        ++begin;
    while (end > begin && path.at(end - 1) == u'/')
        --end;
    return path.mid(begin, end - begin);
}

} // namespace

QString paymentLinkAddress(const QString& link) {
    // Checked before the short scheme, which is its prefix; otherwise "//host" would come back as
    // the address.
    if (link.startsWith(kSchemeWithAuthority, Qt::CaseInsensitive)) {
        const QString rest = link.mid(kSchemeWithAuthority.size());
        qsizetype end = rest.size();
        for (QChar stop : {u'?', u'#'})
            if (const qsizetype at = rest.indexOf(stop); at >= 0)
                end = std::min(end, at);
        const QString beforeQuery = rest.left(end);
        const qsizetype slash = beforeQuery.indexOf(u'/');
        const QString authority = slash < 0 ? beforeQuery : beforeQuery.left(slash);
        const QString host = decoded(hostOf(authority));
        if (!host.isEmpty())
            return host;
        // With an empty host the path is used. For example, a link with authority, an empty host
        // and the path "/abc?x" gives "abc". With no path the result is empty.
        return slash < 0 ? QString() : trimmedSlashes(decoded(beforeQuery.mid(slash)));
    }
    if (link.startsWith(kScheme, Qt::CaseInsensitive))
        return link.mid(kScheme.size()).section(u'?', 0, 0);
    return link;
}

} // namespace plr
