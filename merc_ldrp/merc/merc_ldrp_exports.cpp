// The exported C interface: thin calls into one process-wide library state.
#include "exit/plat_exit.h"
#include "ldrp_library.h"
#include "merc_ldrp.h"

#include <mutex>
#include <unistd.h>

namespace
{

ldrp::Library &library()
{
    // Never destroyed, so calls made while the process ends still find it;
    // its threads are ended by shutdownAtExit instead.
    static ldrp::Library *instance = new ldrp::Library;
    return *instance;
}

pid_t g_initPid = 0;

// Runs before the destructors of the program's statics (the application's
// log and search targets among them, also those made after the library was
// initialised), and joins every capture and receive thread, so none of them
// calls into the application while its statics are being destroyed.
void shutdownAtExit()
{
    // A forked child that calls exit() has none of the parent's threads.
    if (getpid() == g_initPid)
        library().shutdown();
}

void registerExitShutdown()
{
    static std::once_flag once;
    std::call_once(once, [] {
        g_initPid = getpid();
        plat::runBeforeStaticDestruction(&shutdownAtExit);
    });
}

} // namespace

extern "C" {

MERC_LDRP_API int32_t merc_ldrp_init(const merc_ldrp_ops_s *ops)
{
    const int32_t result = library().init(ops);
    if (result == MER_RET_OK)
        registerExitShutdown();
    return result;
}

MERC_LDRP_API int32_t merc_ldrp_start(int type, const char *iface)
{
    return library().start(type, iface);
}

MERC_LDRP_API void merc_ldrp_stop(int type, const char *iface)
{
    library().stop(type, iface);
}

MERC_LDRP_API int32_t merc_ldrp_send_msg(const merc_ldrp_addr_s *addr, const void *msg, uint32_t len)
{
    return library().sendMsg(addr, msg, len);
}

MERC_LDRP_API int32_t merc_ldrp_search(void)
{
    return library().search();
}

MERC_LDRP_API int32_t merc_ldrp_set_eth(const char *body, int len, const merc_ldrp_addr_s *addr)
{
    return library().setRequest(ldrp::kReqSetEth, body, len, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_video_osd(const char *body, int len, const merc_ldrp_addr_s *addr)
{
    return library().setRequest(ldrp::kReqSetVideoOsd, body, len, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_model(const char *body, int len, const merc_ldrp_addr_s *addr)
{
    return library().setRequest(ldrp::kReqSetModel, body, len, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_language(const char *body, int len, const merc_ldrp_addr_s *addr)
{
    return library().setRequest(ldrp::kReqSetLanguage, body, len, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_baseinfo(const char *body, int len, const merc_ldrp_addr_s *addr)
{
    return library().setRequest(ldrp::kReqSetBaseInfo, body, len, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_factory_test_mode(int mode, const merc_ldrp_addr_s *addr)
{
    return library().paramRequest(ldrp::kReqFactoryTest, mode, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_bind_device(int value, const merc_ldrp_addr_s *addr)
{
    return library().paramRequest(ldrp::kReqBindDevice, value, addr);
}

MERC_LDRP_API int32_t merc_start_activator(MERC_ACTIVATOR_FUNC fn)
{
    return library().startActivator(fn);
}

MERC_LDRP_API void merc_stop_activator(void)
{
    library().stopActivator();
}

MERC_LDRP_API int32_t merc_activate_device(const char *body, uint32_t len, const merc_ldrp_addr_s *addr)
{
    return library().activateDevice(body, len, addr);
}

MERC_LDRP_API int32_t merc_ldrp_set_aes_key(const uint8_t key[16])
{
    return library().setAesKey(key);
}

} // extern "C"
