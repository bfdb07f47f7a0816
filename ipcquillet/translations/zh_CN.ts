<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QObject</name>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>IPCQuillet already started!</source>
        <translation>IPCQuillet已启动！</translation>
    </message>
</context>
<context>
    <name>FrmFullNetcomClass</name>
    <message>
        <source>Full Netcom</source>
        <translation>全网通</translation>
    </message>
    <message>
        <source>IP Adaptive</source>
        <translation>IP自适应</translation>
    </message>
    <message>
        <source>Disable</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Always Enable</source>
        <translation>一直开启</translation>
    </message>
    <message>
        <source>Enable 1 hour</source>
        <translation>开启1小时</translation>
    </message>
    <message>
        <source>Enable 2 hour</source>
        <translation>开启2小时</translation>
    </message>
    <message>
        <source>Enable 6 hour</source>
        <translation>开启6小时</translation>
    </message>
    <message>
        <source>Enable 12 hour</source>
        <translation>开启12小时</translation>
    </message>
    <message>
        <source>Enable 24 hour</source>
        <translation>开启24小时</translation>
    </message>
    <message>
        <source>Enable 10 minutes after startup</source>
        <translation>开机前10分钟开启</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmFullNetcom</name>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>FrmAudioClass</name>
    <message>
        <source>Audio Input</source>
        <translation>音频输入</translation>
    </message>
    <message>
        <source>Audio Input Volume</source>
        <translation>音频输入音量</translation>
    </message>
    <message>
        <source>Audio Output Volume</source>
        <translation>音频输出音量</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmAudio</name>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>FrmImageClass</name>
    <message>
        <source>Flip</source>
        <translation>翻转</translation>
    </message>
    <message>
        <source>Mirror</source>
        <translation>镜像</translation>
    </message>
    <message>
        <source>Video Standard</source>
        <translation>视频制式</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmImage</name>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>FrmVideoClass</name>
    <message>
        <source>Main Stream Resolution</source>
        <translation>主码流分辨率</translation>
    </message>
    <message>
        <source>Sub Stream Resolution</source>
        <translation>子码流分辨率</translation>
    </message>
    <message>
        <source>Encoding Format</source>
        <translation>编码格式</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmVideo</name>
    <message>
        <source>AppDefault</source>
        <translation>程序默认</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>FrmOSDClass</name>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Show Week</source>
        <translation>显示星期</translation>
    </message>
    <message>
        <source>Date Format</source>
        <translation>日期格式</translation>
    </message>
    <message>
        <source>Time Format</source>
        <translation>时间格式</translation>
    </message>
    <message>
        <source>12-hour clock</source>
        <translation>12小时制</translation>
    </message>
    <message>
        <source>24-hour clock</source>
        <translation>24小时制</translation>
    </message>
    <message>
        <source>Position</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Left Top</source>
        <translation>左上</translation>
    </message>
    <message>
        <source>Left Bottom</source>
        <translation>左下</translation>
    </message>
    <message>
        <source>Right Top</source>
        <translation>右上</translation>
    </message>
    <message>
        <source>Right Bottom</source>
        <translation>右下</translation>
    </message>
    <message>
        <source>Channel Name</source>
        <translation>通道名称</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmOSD</name>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>FrmLampClass</name>
    <message>
        <source>Dual Light Type</source>
        <translation>双光类型</translation>
    </message>
    <message>
        <source>Work Mode</source>
        <translation>工作模式</translation>
    </message>
    <message>
        <source>Day Night Switch</source>
        <translation>日夜切换</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmLamp</name>
    <message>
        <source>InfraredLamp+WhiteLamp</source>
        <translation>红外灯+白光灯</translation>
    </message>
    <message>
        <source>DualWhiteLamp</source>
        <translation>双白光</translation>
    </message>
    <message>
        <source>InfraredMode</source>
        <translation>红外模式</translation>
    </message>
    <message>
        <source>ColorLightMode</source>
        <translation>彩光模式</translation>
    </message>
    <message>
        <source>SmartMode</source>
        <translation>智能模式</translation>
    </message>
    <message>
        <source>LightingMode</source>
        <translation>照明模式</translation>
    </message>
    <message>
        <source>AlarmMode</source>
        <translation>报警模式</translation>
    </message>
    <message>
        <source>Photoresistor</source>
        <translation>光敏检测</translation>
    </message>
    <message>
        <source>SceneBrightness</source>
        <translation>环境光检测</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
<context>
    <name>FrmSystemMaintenanceClass</name>
    <message>
        <source>Auto Reboot</source>
        <translation>自动重启</translation>
    </message>
    <message>
        <source>Auto Reboot Day</source>
        <translation>自动重启日期</translation>
    </message>
    <message>
        <source>Auto Reboot Time</source>
        <translation>自动重启时间</translation>
    </message>
    <message>
        <source>Lock As Default Parameter</source>
        <translation>锁定为默认参数</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确认</translation>
    </message>
</context>
<context>
    <name>FrmSystemMaintenance</name>
    <message>
        <source>Sunday</source>
        <translation>星期日</translation>
    </message>
    <message>
        <source>Monday</source>
        <translation>星期一</translation>
    </message>
    <message>
        <source>Tuesday</source>
        <translation>星期二</translation>
    </message>
    <message>
        <source>Wednesday</source>
        <translation>星期三</translation>
    </message>
    <message>
        <source>Thursday</source>
        <translation>星期四</translation>
    </message>
    <message>
        <source>Friday</source>
        <translation>星期五</translation>
    </message>
    <message>
        <source>Saturday</source>
        <translation>星期六</translation>
    </message>
    <message>
        <source>Every Day</source>
        <translation>每天</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Save Success</source>
        <translation>保存成功</translation>
    </message>
</context>
</TS>
