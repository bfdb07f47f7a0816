/*
 * Implements the device library interface by passing each call straight to the KNetSdk singleton
 * and handing back its result unchanged. Search results travel the other way, relayed from the
 * singleton's signal to the interface's own.
 */
#include "device_library.h"

#include "knetsdk.h"

namespace
{

class KNetSdkLibrary : public DeviceLibrary
{
  public:
    KNetSdkLibrary()
    {
        // Queued receivers get copies of signal arguments through Qt's meta-type system, so
        // registration comes before the relay is connected.
        camwire::registerSdkMetaTypes();
        // Re-emitted on the library's thread; receivers queue it.
        connect(KNetSdk::Instance(), &KNetSdk::sig_deviceSrched, this, &DeviceLibrary::sig_deviceSrched,
                Qt::DirectConnection);
    }

    bool checkNpcap() override { return KNetSdk::Instance()->checkNpcap(); }
    KRetError init(const char *name, int maxConnNum, int autoReconnect, int reconnectInterval, int searchDedupMs,
                   int syncTimeOnConnect, unsigned heartbeatA, unsigned heartbeatB, int searchMask) override
    {
        return KNetSdk::Instance()->init(name, maxConnNum, autoReconnect, reconnectInterval, searchDedupMs,
                                         syncTimeOnConnect, heartbeatA, heartbeatB, searchMask);
    }
    void release() override { KNetSdk::Instance()->release(); }
    KRetError lanSearchOnce() override { return KNetSdk::Instance()->lanSearchOnce(); }
    int getMERPVersion() override { return KNetSdk::Instance()->getMERPVersion(); }
};

} // namespace

// A local static is initialized once even if two threads make the first call together.
DeviceLibrary *DeviceLibrary::sdk()
{
    // Never deleted, like the KNetSdk singleton it forwards to.
    static DeviceLibrary *const library = new KNetSdkLibrary;
    return library;
}
