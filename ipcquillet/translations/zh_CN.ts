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
    <name>FrmAboutClass</name>
    <message>
        <source>Check for Updates</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>Open Source Software Licenses</source>
        <translation>开源许可证</translation>
    </message>
</context>
<context>
    <name>FrmAbout</name>
    <message>
        <source>Version:</source>
        <translation>版本：</translation>
    </message>
</context>
<context>
    <name>FrmMismatchClass</name>
    <message>
        <source>It is detected that your tool has compatibility issues with some devices, please check for updates.</source>
        <translation>检测到您的工具与部分设备存在兼容性问题，请检查更新。</translation>
    </message>
    <message>
        <source>Check for Updates</source>
        <translation>检查更新</translation>
    </message>
</context>
<context>
    <name>FrmUpgrade</name>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
    <message>
        <source>Alert</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Download failed!</source>
        <translation>下载失败！</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Are you sure you want to abort the upgrade ?</source>
        <translation>你确定要中止升级吗？</translation>
    </message>
</context>
</TS>
