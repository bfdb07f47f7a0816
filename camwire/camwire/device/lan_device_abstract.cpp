/*
 * Sends network settings and the factory-test mode to a camera as single LAN requests. Both
 * operations copy what they need from the search record under the mutex, release it, and then call
 * a library with the local copies. A source of exactly SourceLdrp selects merc_ldrp, and any other
 * value selects tavolink. The results of both libraries are reduced to the same few return codes.
 */
#include "lan_device_abstract.h"

#include <algorithm>
#include <cstring>

#include <mutex>

#include "camwire_log.h"
#include "kmessage_parse.h"
#include "lan_log_mask.h"
#include "tavolink_lan.h"
#ifdef CAMWIRE_HAVE_MERC_LDRP
#include "merc_ldrp.h"
#endif

namespace
{

// Results of both libraries are compared with this value, so 0 counts as an error here.
constexpr int kLibraryOk = 100;

// The library's address record as the search reply left it, copied into a
// zeroed buffer of its own so the request does not depend on the record
// (which a search pass may replace meanwhile).
struct AddressCopy {
    // Aligned to 8 because the bytes are later read in place as a library's address struct.
    alignas(8) uint8_t bytes[LanDeviceAbstract::kAddressRecordSize] = {};
};

void copyAddress(const KDevSrchUserData &record, AddressCopy &copy)
{
    // Clamps the recorded length to the buffer: -1 becomes 0 and copies nothing, 300 becomes 128.
    const int length = std::max(0, std::min<int>(record.peerAddressLength, LanDeviceAbstract::kAddressRecordSize));
    std::memcpy(copy.bytes, record.peerAddress, static_cast<std::size_t>(length));
}

template <std::size_t N> QByteArray fieldBytes(const char (&field)[N])
{
    // The length is passed explicitly, so QByteArray does not search the field for a NUL.
    return QByteArray(field, static_cast<int>(camwire::fieldTextLength(field)));
}

int ldrpSetEth(const char *body, int length, const AddressCopy &address)
{
#ifdef CAMWIRE_HAVE_MERC_LDRP
    static_assert(sizeof(merc_ldrp_addr_s) <= LanDeviceAbstract::kAddressRecordSize, "LDRP address fits");
    return merc_ldrp_set_eth(body, length, reinterpret_cast<const merc_ldrp_addr_s *>(address.bytes));
#else
    (void)body;
    (void)length;
    (void)address;
    // Differs from kLibraryOk, so in a build without merc_ldrp an LDRP-found camera gets
    // RetDeviceError and nothing is sent.
    return -1;
#endif
}

int ldrpSetFactoryTestMode(int mode, const AddressCopy &address)
{
#ifdef CAMWIRE_HAVE_MERC_LDRP
    return merc_ldrp_set_factory_test_mode(mode, reinterpret_cast<const merc_ldrp_addr_s *>(address.bytes));
#else
    (void)mode;
    (void)address;
    return -1;
#endif
}

// The result is not const, so the library gets the local copy and the search record stays out of
// its reach.
tav_lan_addr_s *tavoAddress(AddressCopy &address)
{
    static_assert(sizeof(tav_lan_addr_s) <= LanDeviceAbstract::kAddressRecordSize, "TAVO address fits");
    return reinterpret_cast<tav_lan_addr_s *>(address.bytes);
}

} // namespace

LanDeviceAbstract::LanDeviceAbstract(int channelCount, int streamCount) : DeviceAbstract(channelCount, streamCount) {}

LanDeviceAbstract::~LanDeviceAbstract() = default;

KRetError LanDeviceAbstract::lanSetNetwork(const char *nvrMac, const KNetPara &para)
{
    char body[KMessageParse::kBodyBufferSize] = {};
    AddressCopy address;
    int source = 0;
    QByteArray mac;
    QByteArray serial;
    QByteArray user;
    QByteArray pass;
    {
        // Held only while copying: keeping it across the library call would block other users of
        // this state until the request returned. One locked step also keeps address, MAC and
        // serial from the same search record.
        std::unique_lock<std::mutex> locker(mutex);
        copyAddress(userData, address);
        source = userData.source;
        mac = fieldBytes(userData.MAC);
        serial = fieldBytes(userData.SerialNo);
        user = userName.toUtf8();
        pass = password.toUtf8();
    }

    // Tested for equality, not as a bit, so a source that combines several flags takes the
    // tavolink path below.
    if (source == SourceLdrp) {
        const int length = KMessageParse::buildNetwork2(nvrMac, mac.constData(), serial.constData(), user.constData(),
                                                        pass.constData(), para, body, sizeof body);
        // A length of 0 is a failure too, so an empty body is never sent.
        if (length <= 0) {
            CW_LOG_ERROR("(ldvastt) lan build network 2 err %d", length);
            return RetBuildFailed;
        }
        CW_LOG_DEBUG("(ldvastt) set eth msg:%s, len:%d", qUtf8Printable(camwire::maskSecretsForLog(body, length)),
                     length);
        const int result = ldrpSetEth(body, length, address);
        if (result != kLibraryOk) {
            CW_LOG_ERROR("(ldvastt) mc lan set eth err %d", result);
            return RetDeviceError;
        }
        return RetSuccess;
    }

    // The TAVO network body carries no credentials.
    const int length =
        KMessageParse::buildNetwork(nvrMac, mac.constData(), serial.constData(), "", "", para, body, sizeof body);
    if (length <= 0) {
        CW_LOG_ERROR("(ldvastt) lan build network err %d", length);
        return RetBuildFailed;
    }
    CW_LOG_DEBUG("(ldvastt) tv set eth msg:%s, len:%d", qUtf8Printable(camwire::maskSecretsForLog(body, length)),
                 length);
    const int result = TAVO_LanSetNet(body, length, tavoAddress(address));
    if (result != kLibraryOk) {
        CW_LOG_ERROR("(ldvastt) tv lan set eth err %d", result);
        return RetDeviceError;
    }
    return RetSuccess;
}

KRetError LanDeviceAbstract::lanSetFactoryTestMode(int mode)
{
    AddressCopy address;
    int source = 0;
    QByteArray ip;
    {
        std::unique_lock<std::mutex> locker(mutex);
        copyAddress(userData, address);
        source = userData.source;
        ip = fieldBytes(userData.Address);
    }

    // Either UDP flag is enough to require a usable IP text. A source with neither flag skips this
    // test and goes on with the copied address record, even when the text is 0.0.0.0.
    const bool foundByUdp = (source & (SourceTavoBroadcast | SourceTavoMulticast)) != 0;
    if (foundByUdp && (ip.isEmpty() || ip == "0.0.0.0")) {
        CW_LOG_WARNING("(ldvastt) lan set factory test mode invalid [%s]",
                       qUtf8Printable(camwire::escapeForLog(ip.constData(), static_cast<std::size_t>(ip.size()))));
        return RetFailed;
    }

    if (source == SourceLdrp) {
        const int result = ldrpSetFactoryTestMode(mode, address);
        if (result != kLibraryOk) {
            CW_LOG_ERROR("(ldvastt) mc lan set factory test mode err %d", result);
            return RetDeviceError;
        }
        return RetSuccess;
    }

    const int result = TAVO_LanSetFactoryTestMode(mode, tavoAddress(address));
    if (result != kLibraryOk) {
        CW_LOG_ERROR("(ldvastt) tv lan set factory test mode err %d", result);
        return RetDeviceError;
    }
    return RetSuccess;
}
