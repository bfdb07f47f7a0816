#ifndef MERC_LDRP_H
#define MERC_LDRP_H
/*
 * merc_ldrp: search and settings of MERC devices on the local network with
 * LDRP messages, carried by UDP broadcast and by raw Ethernet frames.
 *
 * Every function returns a mer_ret_code_e value (MER_RET_OK on success) or,
 * for a request the device refused, the device's own result code. Callbacks
 * run on the library's receive threads; their arguments are valid only for
 * the duration of the call (copy the address record to keep it).
 */
#include <stdint.h>

#include "merc_ldrp_export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum mer_ret_code_e {
    MER_RET_OK = 100,
    MER_RET_NOT_RUNNING = 103,
    MER_RET_RUNNING = 104,
    MER_RET_NULL_ADDR = 105,
    MER_RET_NULL_DATA = 108,
    MER_RET_BAD_LEN = 109,
    MER_RET_INVALID_MSG = 110,
    MER_RET_INVALID_PARAM = 111,
    MER_RET_NO_RESPONSE = 114,
    MER_RET_NO_SLOT = 121,
    MER_RET_START_FAILED = 122,
    MER_RET_SEND_FAILED = 123,
    MER_RET_BUSY = 136,
    MER_RET_NIC_INFO_FAILED = 252,
    MER_RET_UNSUPPORTED = 253,
    MER_RET_BUF_TOO_SMALL = 255
} mer_ret_code_e;

/* Transport types of an address record and of merc_ldrp_start/stop. */
enum {
    MER_LDRP_TYPE_BROADCAST = 1, /* UDP broadcast */
    MER_LDRP_TYPE_RESERVED = 2,  /* refused with MER_RET_UNSUPPORTED */
    MER_LDRP_TYPE_SNIFFER = 4    /* raw Ethernet, ethertype 0x9101 */
};

/* Log levels passed to MER_LOG_FUNC. */
enum { MER_LOG_ASSERT = 0, MER_LOG_ERROR, MER_LOG_WARN, MER_LOG_INFO, MER_LOG_DEBUG, MER_LOG_VERBOSE };

/*
 * Where a message came from, or where one goes: a 64-byte block that the
 * application keeps unchanged and hands back to the request functions.
 * Type 1: addr = peer IPv4, port = peer UDP port (both network byte order).
 * Type 4: addr[0..3] and port[0..1] hold the peer's six MAC bytes.
 * An empty iface means "every started interface of this type".
 */
typedef struct merc_ldrp_addr_s {
    char iface[40];
    uint32_t type;
    uint8_t addr[4];
    uint8_t port[2];
    uint8_t reserved[14];
} merc_ldrp_addr_s;

/* An interface's addresses, as the application reports them. */
typedef struct mer_nic_info_s {
    char ip[16];
    char mask[16];
    char gateway[16];
    uint8_t mac[6];
    uint8_t reserved[2];
} mer_nic_info_s;

typedef void (*MER_LOG_FUNC)(uint8_t level, const char *line);
/* body is the message body (not NUL-terminated: use len), NULL when empty. */
typedef void (*MERC_LDRP_SEARCH_FUNC)(const merc_ldrp_addr_s *from, const char *body, uint32_t len,
                                      const merc_ldrp_addr_s *from_copy);
typedef void (*MERC_ACTIVATOR_FUNC)(const merc_ldrp_addr_s *from, const char *body, uint32_t len,
                                    const merc_ldrp_addr_s *from_copy);
/* Fills *info (cleared by the library) for the named interface; returns 100 on success. */
typedef int32_t (*MER_GET_NIC_INFO_FUNC)(const char *iface, mer_nic_info_s *info);

typedef struct merc_ldrp_ops_s {
    MER_LOG_FUNC log_func;              /* may be NULL: lines go to the debug output */
    MERC_LDRP_SEARCH_FUNC search_func;  /* may be NULL: search replies are ignored */
    MER_GET_NIC_INFO_FUNC get_nic_info; /* required */
} merc_ldrp_ops_s;

/* Once per process; a second call returns MER_RET_RUNNING and changes nothing. */
MERC_LDRP_API int32_t merc_ldrp_init(const merc_ldrp_ops_s *ops);
MERC_LDRP_API int32_t merc_ldrp_start(int type, const char *iface);
/* iface NULL: every interface of that type. */
MERC_LDRP_API void merc_ldrp_stop(int type, const char *iface);
MERC_LDRP_API int32_t merc_ldrp_send_msg(const merc_ldrp_addr_s *addr, const void *msg, uint32_t len);
MERC_LDRP_API int32_t merc_ldrp_search(void);

/* Settings requests: body is JSON text of len bytes; each waits up to 3 s. */
MERC_LDRP_API int32_t merc_ldrp_set_eth(const char *body, int len, const merc_ldrp_addr_s *addr);
MERC_LDRP_API int32_t merc_ldrp_set_video_osd(const char *body, int len, const merc_ldrp_addr_s *addr);
MERC_LDRP_API int32_t merc_ldrp_set_model(const char *body, int len, const merc_ldrp_addr_s *addr);
MERC_LDRP_API int32_t merc_ldrp_set_language(const char *body, int len, const merc_ldrp_addr_s *addr);
MERC_LDRP_API int32_t merc_ldrp_set_baseinfo(const char *body, int len, const merc_ldrp_addr_s *addr);
MERC_LDRP_API int32_t merc_ldrp_set_factory_test_mode(int mode, const merc_ldrp_addr_s *addr);
MERC_LDRP_API int32_t merc_ldrp_set_bind_device(int value, const merc_ldrp_addr_s *addr);

/* Device activation: requests of devices reach fn; merc_activate_device sends
 * a device its first credentials in an encrypted body (at most 1279 bytes). */
MERC_LDRP_API int32_t merc_start_activator(MERC_ACTIVATOR_FUNC fn);
MERC_LDRP_API void merc_stop_activator(void);
MERC_LDRP_API int32_t merc_activate_device(const char *body, uint32_t len, const merc_ldrp_addr_s *addr);

/* The 16-byte AES-128 key of encrypted bodies, shared by every device. The
 * library starts with the protocol's default key; may be called at any time. */
MERC_LDRP_API int32_t merc_ldrp_set_aes_key(const uint8_t key[16]);

#ifdef __cplusplus
}
#endif

#endif
