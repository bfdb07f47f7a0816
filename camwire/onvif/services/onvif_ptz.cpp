/*
 * Turns PTZ commands into SOAP requests and waits for each answer. A command type picks a request
 * template, the values are filled in by position after the profile token, and the body is posted
 * to the device's PTZ address. For moves, chooseMove makes the choice and ptzControl derives the
 * value list from the template name it gets back, so names and value lists have to change
 * together. Preset and home commands choose both in a single switch.
 */
#include "onvif_ptz.h"

#include <QStringList>

#include "onvif_devicemgmt_bodies.h"
#include "onvif_devicemgmt_call.h"
#include "onvif_text.h"
#include "onvif_devicemgmt_device.h"

namespace
{

// The comparison is exact, so even 0.001 counts as a move, while -0.0 equals 0.0 and does not.
bool moves(double value)
{
    return value != 0.0; // also true for NaN
}

} // namespace

OnvifPtz::OnvifPtz(OnvifDevice *device) : QObject(device), device(device) {}

// Depends on its arguments alone and sends nothing. Type 2 with x and y 0 gives
// PtzRelativeMoveZoom; with x 0.1 it gives PtzRelativeMove.
OnvifPtzMove OnvifPtz::chooseMove(uchar type, double x, double y)
{
    const bool panTilt = moves(x) || moves(y);
    switch (type) {
    case 1:
        // Pan and tilt of 0 are a valid target position here, not a sign of a zoom-only move, so
        // panTilt is not consulted.
        return {QStringLiteral("PtzAbsoluteMove"), QStringLiteral("云台绝对移动")};
    case 2:
        return panTilt ? OnvifPtzMove{QStringLiteral("PtzRelativeMove"), QStringLiteral("云台相对移动")}
                       : OnvifPtzMove{QStringLiteral("PtzRelativeMoveZoom"), QStringLiteral("云台相对焦距")};
    case 3:
        return panTilt ? OnvifPtzMove{QStringLiteral("PtzContinuousMove"), QStringLiteral("云台连续移动")}
                       : OnvifPtzMove{QStringLiteral("PtzContinuousMoveZoom"), QStringLiteral("云台连续焦距")};
    default:
        // Stop is the fallback, so an unknown type does not set the camera moving.
        return {QStringLiteral("PtzStop"), QStringLiteral("云台停止移动")};
    }
}

QList<OnvifPresetInfo> OnvifPtz::getPresets(const QString &profileToken)
{
    if (device->ptzAddr.isEmpty())
        return {};
    const QString body = loadRequest(QStringLiteral("PtzGetPresets.xml"), device->getSecurityHeader(), {profileToken});
    OnvifQuery answer;
    if (!OnvifServiceCall::post(device, device->ptzAddr, body, 3500, QStringLiteral("获取预置位"), answer))
        return {};
    return answer.getPresets();
}

// A relative or continuous request carries either pan and tilt or zoom: type 3 with x 0.5, y 0 and
// z 0.2 sends 0.5 and 0, and z is left out.
bool OnvifPtz::ptzControl(uchar type, const QString &profileToken, double x, double y, double z)
{
    const OnvifPtzMove move = chooseMove(type, x, y);
    QStringList values{profileToken};
    // The template name decides the values, and PtzStop gets the profile token only. A new
    // template whose name ends in Zoom would receive z alone.
    if (move.templateName == QLatin1String("PtzAbsoluteMove"))
        values << OnvifBodies::formatNumber(x) << OnvifBodies::formatNumber(y) << OnvifBodies::formatNumber(z);
    else if (move.templateName.endsWith(QLatin1String("Zoom")))
        values << OnvifBodies::formatNumber(z);
    else if (move.templateName != QLatin1String("PtzStop"))
        values << OnvifBodies::formatNumber(x) << OnvifBodies::formatNumber(y);
    const QString body = loadRequest(move.templateName + QLatin1String(".xml"), device->getSecurityHeader(), values);
    OnvifQuery answer;
    return OnvifServiceCall::post(device, device->ptzAddr, body, 1500, move.flag, answer);
}

bool OnvifPtz::ptzPreset(uchar type, const QString &profileToken, const QString &presetToken, const QString &presetName)
{
    QString templateName;
    QString flag;
    QStringList values{profileToken};
    switch (type) {
    case 0:
        templateName = QStringLiteral("PtzGotoPreset");
        flag = QStringLiteral("调用预置位");
        values << presetToken;
        break;
    case 1:
        flag = QStringLiteral("添加预置位");
        // In ONVIF, setting a preset without a token creates a new one, while a token overwrites
        // the preset it names. The second template therefore takes one more value, with the token
        // before the name.
        if (presetToken.isEmpty()) {
            templateName = QStringLiteral("PtzSetPreset");
            values << presetName;
        } else {
            templateName = QStringLiteral("PtzSetPreset2");
            values << presetToken << presetName;
        }
        break;
    case 2:
        templateName = QStringLiteral("PtzRemovePreset");
        flag = QStringLiteral("删除预置位");
        values << presetToken;
        break;
    case 3:
        // The home commands need the profile token only; presetToken and presetName are ignored.
        templateName = QStringLiteral("PtzGotoHomePosition");
        flag = QStringLiteral("调用起始位");
        break;
    case 4:
        templateName = QStringLiteral("PtzSetHomePosition");
        flag = QStringLiteral("设置起始位");
        break;
    default:
        // An unknown preset command is not guessed at: nothing is sent.
        return false;
    }
    // Reached only with a template chosen, since the default case has already returned.
    const QString body = loadRequest(templateName + QLatin1String(".xml"), device->getSecurityHeader(), values);
    OnvifQuery answer;
    return OnvifServiceCall::post(device, device->ptzAddr, body, 1500, flag, answer);
}
