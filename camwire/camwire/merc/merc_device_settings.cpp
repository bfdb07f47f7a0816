// Settings of a MERC device: each one JSON body sent on channel 0 of the
// command connection.

#include "merc_device_impl.h"

#include "kmessage_parse.h"
#include "merc.h"

// Turns parameter records into request bodies and sends them to the device. Each method gives
// sendSetting two log texts, a lambda around one KMessageParse builder and the libmerc function
// that takes the body. sendSetting checks the connection first, so the builder runs only when the
// body can be sent. The methods keep no copy of what was set, and the records are read during the
// call only. To add a setting, supply the same four parts.
KRetError MERCDeviceImpl::syncDeviceTime()
{
    return sendSetting(
        "build system time err ", "set datetime err ",
        [](char *buffer, int size) { return KMessageParse::buildTime(buffer, size); }, &merc_set_datetime);
}

// RetBuildFailed means the record could not be turned into a body and nothing was sent;
// RetDeviceError means the body was sent and refused. The other settings answer in the same way.
KRetError MERCDeviceImpl::setVideoEncoder(const KVideoPara &para)
{
    return sendSetting(
        "build video encoder err ", "set video err ",
        [&para](char *buffer, int size) { return KMessageParse::buildVideo(para, buffer, size); }, &merc_set_video);
}

// Uses the same libmerc call as setVideoEncoder with a body from a different builder, so a change
// to how merc_set_video is used affects both.
KRetError MERCDeviceImpl::setVideoQualityHigh(const KVideoQualityHigh &para)
{
    return sendSetting(
        "build video quality err ", "set video quality err ",
        [&para](char *buffer, int size) { return KMessageParse::buildVideoQualityHigh(para, buffer, size); },
        &merc_set_video);
}

KRetError MERCDeviceImpl::setAudioEncoder(const KAudioPara &para)
{
    return sendSetting(
        "build audio encoder err ", "set audio err ",
        [&para](char *buffer, int size) { return KMessageParse::buildAudio(para, buffer, size); }, &merc_set_audio);
}

KRetError MERCDeviceImpl::setVideoOSD(const KOSDPara &para)
{
    // Firmware before V01.09.45 reads the OSD text as GBK.
    const bool utf8 = isUtf8OsdSupported();
    // The encoding was settled before the body is built and is captured by value; the builder uses
    // it to choose how the text is written.
    return sendSetting(
        "build osd err ", "set video osd err ",
        [&para, utf8](char *buffer, int size) { return KMessageParse::buildOSD(para, utf8, buffer, size); },
        &merc_set_video_osd);
}

KRetError MERCDeviceImpl::setQWT(const KQwtPara &para)
{
    return sendSetting(
        "build qwt err ", "set qwt err ",
        [&para](char *buffer, int size) { return KMessageParse::buildQwt(para, buffer, size); }, &merc_set_qwt);
}

KRetError MERCDeviceImpl::setLamp(const KLampPara &para)
{
    return sendSetting(
        "build lamp err ", "set lamp err ",
        [&para](char *buffer, int size) { return KMessageParse::buildLamp(para, buffer, size); }, &merc_set_lamp);
}

KRetError MERCDeviceImpl::setVideoColor(const KImagePara &para)
{
    return sendSetting(
        "mc build image err ", "set video color err ",
        [&para](char *buffer, int size) { return KMessageParse::buildImage(para, buffer, size); },
        &merc_set_video_color);
}

// The account record is captured by reference and goes only to the builder. The log texts name the
// failed step and a number, not the account's content.
KRetError MERCDeviceImpl::setDefaultUser(const KAccountPara &para)
{
    return sendSetting(
        "build user err ", "set default user err ",
        [&para](char *buffer, int size) { return KMessageParse::buildUser(para, buffer, size); },
        &merc_set_default_user);
}

KRetError MERCDeviceImpl::setSystem(const KSystemPara &para)
{
    return sendSetting(
        "build system err ", "set system info err ",
        [&para](char *buffer, int size) { return KMessageParse::buildSystem(para, buffer, size); },
        &merc_set_system_info);
}

// The libmerc call speaks of auto maintain where the record speaks of system maintenance; both log
// texts follow the libmerc name or the builder's, so search for either.
KRetError MERCDeviceImpl::setSystemMaintenance(const KSystemMaintenance &para)
{
    return sendSetting(
        "build system maintain err ", "set auto maintain err ",
        [&para](char *buffer, int size) { return KMessageParse::buildSystemMaintenance(para, buffer, size); },
        &merc_set_auto_maintain);
}

KRetError MERCDeviceImpl::setGB28181(const KGB28181Para &para)
{
    return sendSetting(
        "build gb28181 err ", "set gb28181 err ",
        [&para](char *buffer, int size) { return KMessageParse::buildGB28181(para, buffer, size); }, &merc_set_gb28181);
}
