#ifndef CAMWIRE_ONVIF_TEXT_H
#define CAMWIRE_ONVIF_TEXT_H
// Small text functions shared by the whole ONVIF client: request templates,
// UUIDs, IPv4 address patterns, mask/prefix conversion and XML escaping.
// Plain functions without state; any thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "camwire_global.h"

// Resource folder of the request templates.
inline constexpr const char *kOnvifTemplateDir = ":/onvifsend/";

// The whole file or resource followed by CR LF; empty when it cannot be opened.
CAMWIRE_EXPORT QByteArray readTemplate(const QString &path);
// A new random UUID as text without braces.
CAMWIRE_EXPORT QString createUuid();
// The first IPv4 address inside `text`; the whole of `text` when there is none.
CAMWIRE_EXPORT QString findIPv4(const QString &text);
// True when `text` as a whole is a dotted IPv4 address.
CAMWIRE_EXPORT bool isIPv4(const QString &text);
// Dotted mask (four parts) to prefix length: the count of leading one bits.
CAMWIRE_EXPORT int maskToPrefix(const QString &mask);
// Prefix length to dotted mask; 32 or more gives 255.255.255.255, 0 or less 0.0.0.0.
CAMWIRE_EXPORT QString prefixToMask(int prefix);

// `text` with & < > " ' written as XML entities, for values put into requests.
CAMWIRE_EXPORT QString xmlEscape(const QString &text);

// Fills a request template in one pass: "%1" takes `header` verbatim (the
// prepared SOAP header or token content, or empty), "%N" (N >= 2) takes
// values[N - 2] XML-escaped. Placeholders without a value stay as they are;
// text inside a value is never taken for a placeholder.
CAMWIRE_EXPORT QString fillTemplate(const QString &templateText, const QString &header,
                                    const QStringList &values = QStringList());

// readTemplate(kOnvifTemplateDir + name) as UTF-8, then fillTemplate. Empty
// when the template is missing.
CAMWIRE_EXPORT QString loadRequest(const QString &templateName, const QString &header,
                                   const QStringList &values = QStringList());

#endif
