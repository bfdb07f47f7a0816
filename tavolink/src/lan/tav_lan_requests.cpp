// LAN request exports: settings sent to a device at the LAN address its
// search reply came from. They need the LAN service, not TAVO_Init.
#include "tav_lan_dispatch.h"
#include "tav_log.h"
#include "tav_msg.h"

// Each export passes its message id and arguments to lanRequest, which checks them, sends the
// request and blocks until the device answers or the wait ends. The value returned is either a
// local or transport error or, once a reply came, the result the device put in it.
#define TAV_LOG_TAG "TAVO"

namespace
{

int lanRequest(tav_lan_addr_s *lan_addr, uint16_t id, uint32_t param, const char *body, int length,
               const char *missingBodyText)
{
    if (!tav_lan_service_running()) {
        TAV_LOGE("lan service is not running");
        return TAV_RET_LAN_NOT_RUNNING;
    }
    if (lan_addr == nullptr) {
        TAV_LOGE("handle can not be null");
        return TAV_RET_INVALID_PARAM;
    }
    // missingBodyText is also the switch for the body: non-null makes a body of at least one byte
    // mandatory, null sends length 0 whatever was passed.
    if (missingBodyText != nullptr && (body == nullptr || length < 1)) {
        TAV_LOGE("%s", missingBodyText);
        return TAV_RET_INVALID_PARAM;
    }
    tav_request_ptr reply;
    const int rc = _lan_send_req_recv_rsp(lan_addr, tav_msg_class(id), tav_msg_sub_id(id), param, body,
                                          missingBodyText != nullptr ? length : 0, &reply);
    // Without a reply there is no device result to read, so the send or wait code is returned
    // instead.
    if (rc != TAV_RET_OK || !reply)
        return rc;
    return reply->header.result;
}

} // namespace

TAVO_API int TAVO_LanSetNet(const char *body, int length, tav_lan_addr_s *lan_addr)
{
    return lanRequest(lan_addr, TAV_MSG_LAN_SET_NET, 0, body, length, "param can not be null");
}

TAVO_API int TAVO_LanSetVideoOSD(const char *body, int length, tav_lan_addr_s *lan_addr)
{
    return lanRequest(lan_addr, TAV_MSG_SET_VIDEO_OSD, 0, body, length, "param can not be null");
}

TAVO_API int TAVO_LanSetSystem(const char *body, int length, tav_lan_addr_s *lan_addr)
{
    return lanRequest(lan_addr, TAV_MSG_SET_SYSTEM, 0, body, length, "data can not be null");
}

TAVO_API int TAVO_LanSetFactoryTestMode(int mode, tav_lan_addr_s *lan_addr)
{
    // The mode travels in the header's param field, so this request has no body.
    return lanRequest(lan_addr, TAV_MSG_LAN_SET_FACTORY_TEST_MODE, static_cast<uint32_t>(mode), nullptr, 0, nullptr);
}
