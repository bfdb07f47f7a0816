#ifndef TAVOLINK_LAN_H
#define TAVOLINK_LAN_H

/* LAN service of tavolink: search for devices and send them a few settings
 * without a TCP session, by UDP broadcast, UDP multicast or raw Ethernet. */

#include <stdint.h>

#include "tavolink_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* LAN transports; also the ability bits of TAVO_StartLanService. */
typedef enum tav_lan_srv_e {
    TAV_LAN_SRV_BROADCAST = 1, /* UDP, requests to 255.255.255.255 */
    TAV_LAN_SRV_MULTICAST = 2, /* UDP, requests to the group 239.255.255.250 */
    TAV_LAN_SRV_LDRP = 4       /* raw Ethernet frames, ethertype 0x8030 */
} tav_lan_srv_e;

/* Where a LAN message came from (and where a reply should go). The library
 * fills it for every received message; callers keep it and hand it back. */
typedef struct tav_lan_addr_s {
    uint32_t kind;     /* a tav_lan_srv_e value */
    uint32_t reserved; /* 0 */
    uint64_t handle;   /* UDP: id of the receiving socket (never reused), all bits set = every adapter;
                          raw: capture handle of the adapter, 0 = every adapter */
    /* UDP: sender IPv4 address (network order, 4 bytes) then port (network
     * order, 2 bytes); raw: sender MAC (6 bytes). The rest is zero. */
    uint8_t addr[16];
} tav_lan_addr_s;

#ifdef __cplusplus
static_assert(sizeof(tav_lan_addr_s) == 32, "tav_lan_addr_s is 32 bytes");
#else
_Static_assert(sizeof(tav_lan_addr_s) == 32, "tav_lan_addr_s is 32 bytes");
#endif

/* Called on a library thread for every search reply (message class 0x21)
 * that arrives on a LAN transport. The body and the address record are
 * valid only during the call; record_size is sizeof(tav_lan_addr_s). */
typedef void (*TAVO_LAN_SEARCH_CALLBACK)(tav_lan_srv_e kind, char *body, int length, void *lan_addr, int record_size);

TAVO_API int TAVO_StartLanService(unsigned int ability, TAVO_LAN_SEARCH_CALLBACK callback);
TAVO_API void TAVO_StopLanService(void);
TAVO_API int TAVO_SendLanMsg(tav_lan_addr_s *lan_addr, const char *message, int length);
TAVO_API int TAVO_LanSearchOnce(void);
TAVO_API int TAVO_LanSetNet(const char *body, int length, tav_lan_addr_s *lan_addr);
TAVO_API int TAVO_LanSetVideoOSD(const char *body, int length, tav_lan_addr_s *lan_addr);
TAVO_API int TAVO_LanSetSystem(const char *body, int length, tav_lan_addr_s *lan_addr);
TAVO_API int TAVO_LanSetFactoryTestMode(int mode, tav_lan_addr_s *lan_addr);

#ifdef __cplusplus
}
#endif

#endif
