#ifndef CAMWIRE_ONVIF_QUERY_H
#define CAMWIRE_ONVIF_QUERY_H
// Reads one SOAP answer of an ONVIF device (or one WS-Discovery ProbeMatch).
// `setData` parses it without namespace processing and learns which prefix
// the root element declares for each namespace of interest; the readers then
// find elements by qualified name (prefix:Name) and fill service records.
// Answers come from the network, from anyone: before the tree is built a
// streaming pass refuses what is too large, nested too deep for the
// recursive tree builder, or carries a document type declaration (which SOAP
// forbids and whose entities could nest further).
// Made for one answer, on the caller's stack; the thread that made it.

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QObject>
#include <QString>

#include "camwire_global.h"
#include "onvif_device_info.h"
#include "onvif_records.h"

class CAMWIRE_EXPORT OnvifQuery : public QObject
{
    Q_OBJECT

  public:
    // Far above any real answer (SOAP answers nest some fifteen levels), far
    // below what overflows a thread's stack.
    static constexpr int kMaxDepth = 100;
    static constexpr int kMaxBytes = 2 * 1024 * 1024;

    explicit OnvifQuery(QObject *parent = nullptr);
    ~OnvifQuery() override;

    // The answer is `xml`, or the file `fileName` when that is not empty.
    // Every "%20" becomes a blank before parsing. False when nothing could be
    // read, the bytes are no well-formed XML, or they exceed the bounds above.
    bool setData(const QByteArray &xml, const QString &fileName);

    void getProbeMatch(OnvifDeviceInfo &info, const QString &sender) const;

    OnvifServiceAddr getCapabilities() const;
    OnvifServiceAddr getServices() const;
    void getDeviceInfo(OnvifDeviceInfo &info) const;
    QList<OnvifProfileInfo> getProfiles() const;
    QString getStreamUri() const;
    QString getSnapshotUri() const;
    QList<OnvifVideoSource> getVideoSources() const;
    void getImageOption(OnvifImageSetting &setting) const;
    void getImageSetting(OnvifImageSetting &setting) const;
    QList<OnvifPresetInfo> getPresets() const;
    OnvifEventInfo getEventInfo() const;
    QString getAddress() const;
    // Local name of the first element inside the SOAP Body (a response such
    // as "SetNTPResponse", or "Fault"); empty when there is none.
    QString getBodyElementName() const;
    // True when the Body holds a SOAP Fault (1.2 or 1.1); `code` gets its
    // most specific code and `reason` its text.
    bool getFault(QString &code, QString &reason) const;

    // Text of the first element tagged prefix:name, or empty.
    QString getElementText(const QString &name, const QString &prefix) const;
    // Text of the first schema:name element under `element`, or empty.
    QString getChildText(const QDomElement &element, const QString &name) const;

    // Raw readers over the stored bytes; "-1" when nothing is found.
    QString getTagValue(const QString &tag) const;
    QString getValue(const QString &name) const;
    QString getValueBetween(const QString &name) const;

    // scheme://host/path becomes scheme://host/onvif/path; empty addresses,
    // addresses holding "/onvif/" and ones without a path part stay unchanged.
    static void fixAddr(QString &addr);

    const QByteArray &data() const { return data_; }
    const QDomDocument &document() const { return document_; }
    QString discoveryPrefix() const { return discoveryPrefix_; }
    QString schemaPrefix() const { return schemaPrefix_; }
    QString addressingPrefix() const { return addressingPrefix_; }
    QString notificationPrefix() const { return notificationPrefix_; }
    QString devicePrefix() const { return devicePrefix_; }
    QString mediaPrefix() const { return mediaPrefix_; }
    QString eventsPrefix() const { return eventsPrefix_; }
    QString ptzPrefix() const { return ptzPrefix_; }

  private:
    QDomNodeList elements(const QString &prefix, const QString &name) const;
    QDomNodeList childElements(const QDomElement &parent, const QString &prefix, const QString &name) const;

    QByteArray data_;
    QString discoveryPrefix_;
    QString schemaPrefix_;
    QString addressingPrefix_;
    QString notificationPrefix_;
    QString devicePrefix_;
    QString mediaPrefix_;
    QString eventsPrefix_;
    QString ptzPrefix_;
    QDomDocument document_;
};

#endif
