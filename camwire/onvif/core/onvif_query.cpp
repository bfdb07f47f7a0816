/*
 * Picks fields of ONVIF answers out of one loaded XML document. setData comes first: it checks and
 * parses the bytes, keeps the tree in document_ and the bytes in data_, and notes which prefix the
 * root element binds to each namespace. The getters are const and only read that state. Those for
 * known answers search for "prefix:name" through elements and childElements; getTagValue, getValue
 * and getValueBetween cut text straight from data_; getFault and getBodyElementName walk down from
 * the root by local name, so they need no prefix.
 */
#include "onvif_query.h"

#include <QDomNamedNodeMap>
#include <QFile>
#include <QMap>
#include <QXmlStreamReader>

#include "onvif_namespaces.h"
#include "onvif_text.h"

namespace
{
QString keyForNamespace(const QMap<QString, QString> &declared, const char *ns)
{
    const QString wanted = QString::fromLatin1(ns);
    // The map is sorted by prefix, so when two prefixes are bound to one namespace the
    // alphabetically first is returned. An undeclared namespace gives an empty prefix.
    for (auto it = declared.constBegin(); it != declared.constEnd(); ++it) {
        if (it.value() == wanted)
            return it.key();
    }
    return QString();
}

double numberOf(const QDomNode &node)
{
    // A missing node and text that is no number both give 0, so callers may pass at(0) of an empty
    // list.
    return node.isNull() ? 0.0 : node.toElement().text().trimmed().toDouble();
}

// One streaming pass that never recurses: true when the bytes are
// well-formed XML without a document type declaration, nested at most
// OnvifQuery::kMaxDepth levels. The tree builder recurses per level and
// overflows a thread's stack at some tens of thousands, which one datagram
// holds.
bool withinBounds(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    // Matches the tree parse in setData, which ignores namespaces too; an undeclared prefix is
    // therefore no error in either.
    reader.setNamespaceProcessing(false);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // Incremented before the test, so the root counts as level 1 and exactly kMaxDepth
            // levels still pass.
            if (++depth > OnvifQuery::kMaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        // Without a document type no entities can be declared, so none can expand into large text.
        case QXmlStreamReader::DTD:
            return false;
        default:
            break;
        }
    }
    // atEnd also turns true after an error, so leaving the loop does not yet mean the document was
    // well-formed.
    return !reader.hasError();
}

QString localName(const QDomElement &element)
{
    // The last piece after a colon: "s:Body" and "Body" both give "Body", and a null element gives
    // an empty name.
    return element.tagName().section(QLatin1Char(':'), -1);
}

// First child element of `parent` with that local name, whatever its prefix.
QDomElement childNamed(const QDomElement &parent, const QString &name)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (localName(child) == name)
            return child;
    }
    return QDomElement();
}

QString childText(const QDomElement &parent, const QString &name)
{
    // A null parent or a missing child ends in empty text, so lookups can be chained without
    // checks in between.
    return childNamed(parent, name).text().trimmed();
}
} // namespace

OnvifQuery::OnvifQuery(QObject *parent) : QObject(parent) {}

OnvifQuery::~OnvifQuery() = default;

bool OnvifQuery::setData(const QByteArray &xml, const QString &fileName)
{
    QByteArray bytes = xml;
    // A file name takes precedence: xml is then ignored.
    if (!fileName.isEmpty()) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // One byte more than allowed is read, so a file that is too large shows up in the size
        // check below without being loaded whole.
        bytes = file.read(qint64(kMaxBytes) + 1);
        if (bytes.isEmpty())
            return false;
    }
    // Dropped before the checks, so that a refusal from here on leaves an empty tree and not the
    // one of the previous answer.
    document_ = QDomDocument();
    if (bytes.size() > kMaxBytes)
        return false;
    // Three bytes become one, so the size limit just checked still holds. Done ahead of the parse,
    // so the tree and data_ hold the same text.
    bytes.replace("%20", " ");
    data_ = bytes;
    // Has to run before setContent, whose recursion it bounds.
    if (!withinBounds(data_))
        return false;
    // With false the prefix stays part of the tag name, as in "d:XAddrs", which is what elements()
    // searches for.
    if (!document_.setContent(data_, false)) {
        document_ = QDomDocument();
        return false;
    }

    QMap<QString, QString> declared;
    const QDomNamedNodeMap attributes = document_.documentElement().attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        // "xmlns:tds" is stored under "tds", a default "xmlns" under its own name. Only the root
        // element's attributes are read, so a prefix declared further down is not known here.
        const QStringList parts = attribute.name().split(QLatin1Char(':'));
        const QString key = parts.size() == 2 ? parts.at(1) : attribute.name();
        declared.insert(key, attribute.value());
    }
    // Every prefix is assigned on each successful load, so none is carried over from an earlier
    // answer.
    discoveryPrefix_ = keyForNamespace(declared, onvif_ns::kDiscovery);
    schemaPrefix_ = keyForNamespace(declared, onvif_ns::kSchema);
    addressingPrefix_ = keyForNamespace(declared, onvif_ns::kAddressing);
    notificationPrefix_ = keyForNamespace(declared, onvif_ns::kNotification);
    devicePrefix_ = keyForNamespace(declared, onvif_ns::kDevice);
    mediaPrefix_ = keyForNamespace(declared, onvif_ns::kMedia);
    eventsPrefix_ = keyForNamespace(declared, onvif_ns::kEvents);
    ptzPrefix_ = keyForNamespace(declared, onvif_ns::kPtz);
    return true;
}

QDomNodeList OnvifQuery::elements(const QString &prefix, const QString &name) const
{
    // Matches the full tag as written, at any depth and in document order.
    return document_.elementsByTagName(prefix + QLatin1Char(':') + name);
}

QDomNodeList OnvifQuery::childElements(const QDomElement &parent, const QString &prefix, const QString &name) const
{
    // Finds descendants at any depth, not just direct children; getProfiles relies on this to
    // reach the nested Min and Max.
    return parent.elementsByTagName(prefix + QLatin1Char(':') + name);
}

void OnvifQuery::getProbeMatch(OnvifDeviceInfo &info, const QString &sender) const
{
    const QDomNodeList addrs = elements(discoveryPrefix_, QStringLiteral("XAddrs"));
    // With no XAddrs or several, the address fields stay as they were and only the scopes are
    // read.
    if (addrs.count() == 1) {
        const QString whole = addrs.at(0).toElement().text();
        const QStringList parts = whole.split(QLatin1Char(' '));
        QString chosen = whole;
        // A device may list one address per network interface. The one containing the sender's
        // address is preferred, as the answer came from there; without a sender the first is
        // taken.
        if (!sender.isEmpty()) {
            for (const QString &part : parts) {
                // A bracketed host is an IPv6 literal, while info.ip holds an IPv4 address.
                if (part.contains(QLatin1String("http://[")))
                    continue;
                if (part.contains(sender)) {
                    chosen = part;
                    break;
                }
            }
        } else {
            chosen = parts.first();
        }
        const QString address = findIPv4(chosen);
        // Leaves before anything is written, the scopes included, so info is unchanged when no
        // IPv4 address is found.
        if (!isIPv4(address))
            return;
        info.onvifAddr = chosen;
        info.ip = address;
    }
    const QDomNodeList scopes = elements(discoveryPrefix_, QStringLiteral("Scopes"));
    if (scopes.count() > 0) {
        const QStringList entries = scopes.at(0).toElement().text().split(QLatin1Char(' '));
        // The kind must be a whole path piece and the value is the last one:
        // ".../location/city/Hall" sets location to "Hall". A later scope of the same kind
        // overwrites an earlier one.
        for (const QString &entry : entries) {
            const QStringList pieces = entry.split(QLatin1Char('/'));
            if (pieces.contains(QStringLiteral("name")))
                info.name = pieces.last();
            else if (pieces.contains(QStringLiteral("location")))
                info.location = pieces.last();
            else if (pieces.contains(QStringLiteral("hardware")))
                info.hardware = pieces.last();
        }
    }
}

OnvifServiceAddr OnvifQuery::getCapabilities() const
{
    OnvifServiceAddr addr;
    const QDomNodeList list = elements(schemaPrefix_, QStringLiteral("XAddr"));
    for (int i = 0; i < list.count(); ++i) {
        QString text = list.at(i).toElement().text();
        const QString lower = text.toLower();
        fixAddr(text);
        // The kind of service is told by a word in the address itself. The first test that matches
        // decides, an address matching none is dropped, and a later address of the same kind
        // replaces the earlier.
        if (lower.contains(QLatin1String("device")))
            addr.device = text;
        else if (lower.contains(QLatin1String("media")))
            addr.media = text;
        else if (lower.contains(QLatin1String("ptz")))
            addr.ptz = text;
        else if (lower.contains(QLatin1String("image")))
            addr.imaging = text;
        else if (lower.contains(QLatin1String("event")))
            addr.events = text;
        else if (lower.contains(QLatin1String("analy")))
            addr.analytics = text;
    }
    return addr;
}

OnvifServiceAddr OnvifQuery::getServices() const
{
    OnvifServiceAddr addr;
    const QDomNodeList namespaces = elements(devicePrefix_, QStringLiteral("Namespace"));
    const QDomNodeList addrs = elements(devicePrefix_, QStringLiteral("XAddr"));
    // The two lists are paired by position: the third Namespace belongs to the third XAddr. With
    // unequal counts the pairs would shift, so the result is left empty.
    if (namespaces.count() != addrs.count())
        return addr;
    for (int i = 0; i < namespaces.count(); ++i) {
        const QString ns = namespaces.at(i).toElement().text().trimmed();
        QString text = addrs.at(i).toElement().text().trimmed();
        fixAddr(text);
        // Unlike getCapabilities, this goes by the exact namespace and not by words in the
        // address, which keeps media and media2 apart.
        if (ns == QLatin1String(onvif_ns::kDevice))
            addr.device = text;
        else if (ns == QLatin1String(onvif_ns::kMedia))
            addr.media = text;
        else if (ns == QLatin1String(onvif_ns::kMedia2))
            addr.media2 = text;
        else if (ns == QLatin1String(onvif_ns::kPtz))
            addr.ptz = text;
        else if (ns == QLatin1String(onvif_ns::kImaging))
            addr.imaging = text;
        else if (ns == QLatin1String(onvif_ns::kEvents))
            addr.events = text;
        else if (ns == QLatin1String(onvif_ns::kAnalytics))
            addr.analytics = text;
    }
    return addr;
}

void OnvifQuery::getDeviceInfo(OnvifDeviceInfo &info) const
{
    // Pairs each tag with the member it fills; a further field needs just one more row.
    const struct {
        const char *tag;
        QString OnvifDeviceInfo::*field;
    } fields[] = {
        {"Manufacturer", &OnvifDeviceInfo::manufacturer},       {"Model", &OnvifDeviceInfo::model},
        {"FirmwareVersion", &OnvifDeviceInfo::firmwareVersion}, {"SerialNumber", &OnvifDeviceInfo::serialNumber},
        {"HardwareId", &OnvifDeviceInfo::hardwareId},
    };
    for (const auto &field : fields) {
        const QDomNodeList list = elements(devicePrefix_, QLatin1String(field.tag));
        // Written only when the tag occurs exactly once, otherwise the field keeps what the caller
        // had in it. The member access binds tighter than ".*", so this reads as
        // info.*(field.field).
        if (list.count() == 1)
            info.*field.field = list.at(0).toElement().text();
    }
}

QList<OnvifProfileInfo> OnvifQuery::getProfiles() const
{
    QList<OnvifProfileInfo> profiles;
    const QDomNodeList list = elements(mediaPrefix_, QStringLiteral("Profiles"));
    for (int i = 0; i < list.count(); ++i) {
        const QDomElement element = list.at(i).toElement();
        OnvifProfileInfo profile;
        profile.token = element.attribute(QStringLiteral("token"));
        profile.fixed = element.attribute(QStringLiteral("fixed"));
        profile.name = getChildText(element, QStringLiteral("Name"));
        const QDomNodeList mins = childElements(element, schemaPrefix_, QStringLiteral("Min"));
        const QDomNodeList maxs = childElements(element, schemaPrefix_, QStringLiteral("Max"));
        // The limits carry no names here and are told by document order: pan, tilt, zoom. Any
        // count other than three makes that order unreliable, so the limits then keep their
        // initial values.
        if (mins.count() == 3 && maxs.count() == 3) {
            profile.xMin = numberOf(mins.at(0));
            profile.yMin = numberOf(mins.at(1));
            profile.zMin = numberOf(mins.at(2));
            profile.xMax = numberOf(maxs.at(0));
            profile.yMax = numberOf(maxs.at(1));
            profile.zMax = numberOf(maxs.at(2));
        }
        profiles.append(profile);
    }
    return profiles;
}

QString OnvifQuery::getStreamUri() const
{
    return getElementText(QStringLiteral("Uri"), schemaPrefix_);
}

QString OnvifQuery::getSnapshotUri() const
{
    // Same lookup as getStreamUri: both answers carry the address in a Uri element, so the caller
    // must know which request the loaded answer belongs to.
    return getElementText(QStringLiteral("Uri"), schemaPrefix_);
}

QList<OnvifVideoSource> OnvifQuery::getVideoSources() const
{
    QList<OnvifVideoSource> sources;
    const QDomNodeList list = elements(mediaPrefix_, QStringLiteral("VideoSources"));
    for (int i = 0; i < list.count(); ++i) {
        const QDomElement element = list.at(i).toElement();
        OnvifVideoSource source;
        source.token = element.attribute(QStringLiteral("token"));
        source.framerate = getChildText(element, QStringLiteral("Framerate")).trimmed().toDouble();
        const QDomNodeList resolutions = childElements(element, schemaPrefix_, QStringLiteral("Resolution"));
        if (resolutions.count() > 0) {
            const QDomNodeList children = resolutions.at(0).childNodes();
            // Read by position, width first and height second, so any other number of children
            // leaves both at their initial values.
            if (children.count() == 2) {
                source.width = children.at(0).toElement().text().trimmed().toInt();
                source.height = children.at(1).toElement().text().trimmed().toInt();
            }
        }
        // Without an Imaging element the four picture values keep their initial values instead of
        // being set to 0.
        if (childElements(element, schemaPrefix_, QStringLiteral("Imaging")).count() > 0) {
            source.brightness = getChildText(element, QStringLiteral("Brightness")).trimmed().toDouble();
            source.colorSaturation = getChildText(element, QStringLiteral("ColorSaturation")).trimmed().toDouble();
            source.contrast = getChildText(element, QStringLiteral("Contrast")).trimmed().toDouble();
            source.sharpness = getChildText(element, QStringLiteral("Sharpness")).trimmed().toDouble();
        }
        sources.append(source);
    }
    return sources;
}

void OnvifQuery::getImageOption(OnvifImageSetting &setting) const
{
    const struct {
        const char *name;
        double OnvifImageSetting::*min;
        double OnvifImageSetting::*max;
    } ranges[] = {
        {"Brightness", &OnvifImageSetting::brightnessMin, &OnvifImageSetting::brightnessMax},
        {"ColorSaturation", &OnvifImageSetting::colorSaturationMin, &OnvifImageSetting::colorSaturationMax},
        {"Contrast", &OnvifImageSetting::contrastMin, &OnvifImageSetting::contrastMax},
        {"Sharpness", &OnvifImageSetting::sharpnessMin, &OnvifImageSetting::sharpnessMax},
    };
    for (const auto &range : ranges) {
        // The range 0 to 255 stands when the answer does not mention the setting at all. If the
        // setting is there but its Min or Max is missing, numberOf turns the null node into 0.
        double min = 0;
        double max = 255;
        const QDomNodeList list = elements(schemaPrefix_, QLatin1String(range.name));
        if (list.count() > 0) {
            const QDomElement element = list.at(0).toElement();
            min = numberOf(childElements(element, schemaPrefix_, QStringLiteral("Min")).at(0));
            max = numberOf(childElements(element, schemaPrefix_, QStringLiteral("Max")).at(0));
        }
        setting.*range.min = min;
        setting.*range.max = max;
    }
}

void OnvifQuery::getImageSetting(OnvifImageSetting &setting) const
{
    // A missing element gives empty text and so 0. Only the four current values are written;
    // limits stored by getImageOption in the same record stay.
    setting.brightness = getElementText(QStringLiteral("Brightness"), schemaPrefix_).trimmed().toDouble();
    setting.colorSaturation = getElementText(QStringLiteral("ColorSaturation"), schemaPrefix_).trimmed().toDouble();
    setting.contrast = getElementText(QStringLiteral("Contrast"), schemaPrefix_).trimmed().toDouble();
    setting.sharpness = getElementText(QStringLiteral("Sharpness"), schemaPrefix_).trimmed().toDouble();
}

QList<OnvifPresetInfo> OnvifQuery::getPresets() const
{
    QList<OnvifPresetInfo> presets;
    const QDomNodeList list = elements(ptzPrefix_, QStringLiteral("Preset"));
    for (int i = 0; i < list.count(); ++i) {
        const QDomElement element = list.at(i).toElement();
        OnvifPresetInfo preset;
        preset.token = element.attribute(QStringLiteral("token"));
        const QDomNodeList names = childElements(element, schemaPrefix_, QStringLiteral("Name"));
        // The fallback name applies when the Name element is missing; one that is present but
        // empty gives an empty name.
        preset.name = names.count() > 0 ? names.at(0).toElement().text() : QStringLiteral("ptz1");
        const QDomNodeList positions = childElements(element, schemaPrefix_, QStringLiteral("PTZPosition"));
        if (positions.count() > 0) {
            const QDomNodeList children = positions.at(0).childNodes();
            // Read by position: pan and tilt first, zoom second. The zoom value sits in an
            // attribute also called x, so children with x=0.5 y=0.2 and x=0.1 give a preset of
            // 0.5, 0.2, 0.1. Without exactly two children the position keeps its initial values.
            if (children.count() == 2) {
                const QDomElement panTilt = children.at(0).toElement();
                const QDomElement zoom = children.at(1).toElement();
                preset.x = panTilt.attribute(QStringLiteral("x")).toDouble();
                preset.y = panTilt.attribute(QStringLiteral("y")).toDouble();
                preset.z = zoom.attribute(QStringLiteral("x")).toDouble();
            }
        }
        presets.append(preset);
    }
    return presets;
}

OnvifEventInfo OnvifQuery::getEventInfo() const
{
    OnvifEventInfo event;
    const QDomNodeList terminations = elements(eventsPrefix_, QStringLiteral("TerminationTime"));
    const QDomNodeList sources = elements(schemaPrefix_, QStringLiteral("Source"));
    const QDomNodeList datas = elements(schemaPrefix_, QStringLiteral("Data"));
    // Results come in stages: nothing without a single TerminationTime, only the time when there
    // is not exactly one Source and one Data, and otherwise the names and values too.
    if (terminations.count() != 1)
        return event;
    event.terminationTime = terminations.at(0).toElement().text();
    if (sources.count() != 1 || datas.count() != 1)
        return event;
    // Only the first SimpleItem of each part is used; if there is none, the null element yields
    // empty attributes.
    const QDomElement sourceItem =
        childElements(sources.at(0).toElement(), schemaPrefix_, QStringLiteral("SimpleItem")).at(0).toElement();
    const QDomElement dataItem =
        childElements(datas.at(0).toElement(), schemaPrefix_, QStringLiteral("SimpleItem")).at(0).toElement();
    event.sourceName = sourceItem.attribute(QStringLiteral("Name"));
    event.sourceValue = sourceItem.attribute(QStringLiteral("Value"));
    event.dataName = dataItem.attribute(QStringLiteral("Name"));
    event.dataValue = dataItem.attribute(QStringLiteral("Value"));
    return event;
}

QString OnvifQuery::getAddress() const
{
    // The first Address in document order, wherever it stands.
    return getElementText(QStringLiteral("Address"), addressingPrefix_);
}

QString OnvifQuery::getElementText(const QString &name, const QString &prefix) const
{
    // The parameters are name, then prefix, the reverse of elements(); both are strings, so the
    // compiler would not notice a swap. A missing element and an empty one both give empty text.
    const QDomNodeList list = elements(prefix, name);
    return list.count() > 0 ? list.at(0).toElement().text() : QString();
}

QString OnvifQuery::getChildText(const QDomElement &element, const QString &name) const
{
    // Always searches with the schema prefix, so it cannot find children from another namespace.
    const QDomNodeList list = childElements(element, schemaPrefix_, name);
    return list.count() > 0 ? list.at(0).toElement().text() : QString();
}

QString OnvifQuery::getTagValue(const QString &tag) const
{
    // The bytes must match exactly: tag has to include any prefix, and an opening tag with
    // attributes is not found.
    const QByteArray open = "<" + tag.toUtf8() + ">";
    const QByteArray close = "</" + tag.toUtf8() + ">";
    const int start = data_.indexOf(open);
    if (start < 0)
        return QStringLiteral("-1");
    const int end = data_.indexOf(close);
    // With tag "Name" found at 10, the opening takes 6 bytes and the value starts at 16; a closing
    // tag at 19 gives 3 bytes. Escaped characters stay as they are written in the document.
    const int valueStart = start + open.size();
    if (end < valueStart)
        return QStringLiteral("-1");
    return QString::fromUtf8(data_.mid(valueStart, end - valueStart));
}

QString OnvifQuery::getValue(const QString &name) const
{
    const QByteArray needle = name.toUtf8();
    const int first = data_.indexOf(needle);
    if (first < 0)
        return QStringLiteral("-1");
    // The extra 1 steps over the bracket that closes the opening tag: "Uri" at 10 gives a start of
    // 14.
    const int start = first + needle.size() + 1;
    const int end = data_.lastIndexOf(needle);
    // A name that occurs only once is both first and last, so start lies beyond end and "-1" is
    // returned.
    if (start >= end)
        return QStringLiteral("-1");
    QByteArray cut = data_.mid(start, end - start);
    // The cut runs up to the last occurrence of the name, so it still holds the start of the
    // closing tag and its prefix, and all siblings in between when the element repeats. Truncating
    // here leaves the first value.
    const int closing = cut.indexOf("</");
    if (closing >= 0)
        cut.truncate(closing);
    return QString::fromUtf8(cut);
}

QString OnvifQuery::getValueBetween(const QString &name) const
{
    const QByteArray needle = name.toUtf8();
    const int first = data_.indexOf(needle);
    if (first < 0)
        return QStringLiteral("-1");
    const int start = first + needle.size() + 1;
    // The slash must stand directly before the name, so this finds closing tags without a prefix.
    const int slash = data_.indexOf("/" + needle);
    if (slash < 0)
        return QStringLiteral("-1");
    // Steps back onto the bracket before the slash, which mid then leaves out: "Uri" at 5 and the
    // slash at 13 give start 9, end 12 and 3 bytes. An empty value makes start equal end and
    // returns "-1", where getTagValue would return empty text.
    const int end = slash - 1;
    if (start >= end)
        return QStringLiteral("-1");
    return QString::fromUtf8(data_.mid(start, end - start));
}

QString OnvifQuery::getBodyElementName() const
{
    const QDomElement body = childNamed(document_.documentElement(), QStringLiteral("Body"));
    // The local name of the first element in the body, which tells the kind of answer, such as
    // "GetServicesResponse"; empty when there is no body or nothing in it.
    return localName(body.firstChildElement());
}

bool OnvifQuery::getFault(QString &code, QString &reason) const
{
    const QDomElement body = childNamed(document_.documentElement(), QStringLiteral("Body"));
    const QDomElement fault = childNamed(body, QStringLiteral("Fault"));
    // code and reason are left untouched when the answer is no fault.
    if (fault.isNull())
        return false;
    // SOAP 1.2: Code/Value with nested Subcode/Value, Reason/Text; SOAP 1.1:
    // faultcode and faultstring.
    code = childText(fault, QStringLiteral("faultcode"));
    // Each round goes one Subcode deeper and the innermost non-empty Value wins, as it is the most
    // specific: "s:Sender" with a subcode of "ter:NotAuthorized" gives the latter.
    for (QDomElement level = childNamed(fault, QStringLiteral("Code")); !level.isNull();
         level = childNamed(level, QStringLiteral("Subcode"))) {
        const QString value = childText(level, QStringLiteral("Value"));
        if (!value.isEmpty())
            code = value;
    }
    reason = childText(fault, QStringLiteral("faultstring"));
    const QString text = childText(childNamed(fault, QStringLiteral("Reason")), QStringLiteral("Text"));
    // The SOAP 1.2 text replaces the 1.1 string only when there is one, so either version ends up
    // in reason.
    if (!text.isEmpty())
        reason = text;
    return true;
}

void OnvifQuery::fixAddr(QString &addr)
{
    // An address that already has the path piece is left alone, so a path completed below is not
    // extended again on a second call.
    if (addr.isEmpty() || addr.contains(QLatin1String("/onvif/")))
        return;
    QStringList parts = addr.split(QLatin1Char('/'));
    if (parts.size() < 3)
        return;
    parts.insert(3, QStringLiteral("onvif"));
    addr = parts.join(QLatin1Char('/'));
}
