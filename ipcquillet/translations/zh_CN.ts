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
        <message>
            <source>Enable</source>
            <translation>开启</translation>
        </message>
        <message>
            <source>Disable</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Confirm</source>
            <translation>确认</translation>
        </message>
        <message>
            <source>Import Settings Success!</source>
            <translation>导入参数成功！</translation>
        </message>
        <message>
            <source>Export Settings Success!</source>
            <translation>导出参数成功！</translation>
        </message>
        <message>
            <source>Modifying language requires restarting the application. Do you want to continue?</source>
            <translation>修改语言需要重启应用程序，你要继续吗？</translation>
        </message>
        <message>
            <source>Search service exception. Whether to enable broadcast search?</source>
            <translation>搜索服务异常。是否开启广播搜索？</translation>
        </message>
    </context>
    <context>
        <name>IPCSetupWorker</name>
        <message>
            <source>SetIPSuccess</source>
            <translation>IP设置成功</translation>
        </message>
        <message>
            <source>SetIPFail</source>
            <translation>IP设置失败</translation>
        </message>
        <message>
            <source>SyncTimeSuccess</source>
            <translation>同步时间成功</translation>
        </message>
        <message>
            <source>SyncTimeFail</source>
            <translation>同步时间失败</translation>
        </message>
        <message>
            <source>RebootDeviceSuccess</source>
            <translation>重启设备成功</translation>
        </message>
        <message>
            <source>RebootDeviceFail</source>
            <translation>重启设备失败</translation>
        </message>
        <message>
            <source>ResetDeviceSuccess</source>
            <translation>复位设备成功</translation>
        </message>
        <message>
            <source>ResetDeviceFail</source>
            <translation>复位设备失败</translation>
        </message>
        <message>
            <source>ClearCustomSuccess</source>
            <translation>清除定制成功</translation>
        </message>
        <message>
            <source>ClearCustomFail</source>
            <translation>清除定制失败</translation>
        </message>
        <message>
            <source>SetSuccess</source>
            <translation>设置成功</translation>
        </message>
        <message>
            <source>SetQwtFail</source>
            <translation>全网通设置失败</translation>
        </message>
        <message>
            <source>SetAudioFail</source>
            <translation>音频设置失败</translation>
        </message>
        <message>
            <source>SetVideoFail</source>
            <translation>视频设置失败</translation>
        </message>
        <message>
            <source>SetOSDFail</source>
            <translation>OSD设置失败</translation>
        </message>
        <message>
            <source>SetImageFail</source>
            <translation>图像设置失败</translation>
        </message>
        <message>
            <source>SetLampFail</source>
            <translation>灯板设置失败</translation>
        </message>
        <message>
            <source>SetSystemFail</source>
            <translation>系统设置失败</translation>
        </message>
        <message>
            <source>SetSystemMaintenaceFail</source>
            <translation>系统维护设置失败</translation>
        </message>
        <message>
            <source>OpenExcelFail</source>
            <translation>打开Excel失败</translation>
        </message>
        <message>
            <source>ReadExcelFail</source>
            <translation>读取Excel失败</translation>
        </message>
        <message>
            <source>SetGB28181Fail</source>
            <translation>设置GB28181失败</translation>
        </message>
        <message>
            <source>SaveExcelFail</source>
            <translation>保存Excel文件失败</translation>
        </message>
        <message>
            <source>SetUserFail</source>
            <translation>用户设置失败</translation>
        </message>
    </context>
    <context>
        <name>UpgradeOrchestrator</name>
        <message>
            <source>FileInvalid</source>
            <translation>非法文件</translation>
        </message>
        <message>
            <source>FileVersionInvalid</source>
            <translation>文件版本不匹配</translation>
        </message>
        <message>
            <source>FileInvalid!</source>
            <translation>非法文件！</translation>
        </message>
        <message>
            <source>NoUpgradeVersion</source>
            <translation>无更新版本</translation>
        </message>
        <message>
            <source>Download %1%</source>
            <translation>下载%1%</translation>
        </message>
        <message>
            <source>Download firmware failed!</source>
            <translation>下载固件失败！</translation>
        </message>
        <message>
            <source>There is no new firmware to upgrade!</source>
            <translation>没有新的固件需要升级！</translation>
        </message>
        <message>
            <source>Failed to connect to the server!</source>
            <translation>连接服务器失败！</translation>
        </message>
    </context>
    <context>
        <name>IPCUpgradeWorker</name>
        <message>
            <source>FirmUpRequest</source>
            <translation>固件更新请求</translation>
        </message>
        <message>
            <source>FirmUpRequestFail</source>
            <translation>固件更新请求失败</translation>
        </message>
        <message>
            <source>RequestUploadData</source>
            <translation>请求上传数据</translation>
        </message>
        <message>
            <source>StartUploadDataFail</source>
            <translation>开始上传数据失败</translation>
        </message>
        <message>
            <source>StartUploadData</source>
            <translation>开始上传数据</translation>
        </message>
        <message>
            <source>Uploading %1%</source>
            <translation>上传 %1%</translation>
        </message>
        <message>
            <source>UploadSuccess</source>
            <translation>上传成功</translation>
        </message>
        <message>
            <source>UploadFail</source>
            <translation>上传失败</translation>
        </message>
        <message>
            <source>VerifyDataFail</source>
            <translation>数据校验失败</translation>
        </message>
        <message>
            <source>RequestBurnData</source>
            <translation>请求烧录</translation>
        </message>
        <message>
            <source>BurnRequestFail</source>
            <translation>请求烧录失败</translation>
        </message>
        <message>
            <source>StartBurnData</source>
            <translation>开始烧录</translation>
        </message>
        <message>
            <source>BurnStep %1%</source>
            <translation>烧录数据 %1%</translation>
        </message>
        <message>
            <source>BurnFinish</source>
            <translation>升级成功</translation>
        </message>
        <message>
            <source>Config</source>
            <translation>配置</translation>
        </message>
        <message>
            <source>Custom</source>
            <translation>定制</translation>
        </message>
        <message>
            <source>Import%1Request</source>
            <translation>请求导入%1文件</translation>
        </message>
        <message>
            <source>Import%1RequestFail</source>
            <translation>请求导入%1文件失败</translation>
        </message>
    </context>
    <context>
        <name>StandardTableModel</name>
        <message>
            <source>IP Address</source>
            <translation>IP地址</translation>
        </message>
        <message>
            <source>Status</source>
            <translation>状态</translation>
        </message>
        <message>
            <source>Model</source>
            <translation>设备型号</translation>
        </message>
        <message>
            <source>Software Version</source>
            <translation>软件版本</translation>
        </message>
        <message>
            <source>Lamp Board</source>
            <translation>灯板</translation>
        </message>
        <message>
            <source>Full Netcom</source>
            <translation>全网通</translation>
        </message>
        <message>
            <source>IP Adaptive</source>
            <translation>IP自适应</translation>
        </message>
        <message>
            <source>MAC</source>
            <translation>物理地址</translation>
        </message>
        <message>
            <source>SN</source>
            <translation>序列号</translation>
        </message>
        <message>
            <source>Cloud ID</source>
            <translation>云ID</translation>
        </message>
        <message>
            <source>Connecting</source>
            <translation>连接中</translation>
        </message>
        <message>
            <source>ConnectSucceed</source>
            <translation>连接成功</translation>
        </message>
        <message>
            <source>NoChannelService</source>
            <translation>无该通道服务</translation>
        </message>
        <message>
            <source>ExceedConnLimit</source>
            <translation>超过最大连接数</translation>
        </message>
        <message>
            <source>AuthFail</source>
            <translation>身份验证失败</translation>
        </message>
        <message>
            <source>ConnectTimeout</source>
            <translation>连接超时</translation>
        </message>
        <message>
            <source>DisconnectSucceed</source>
            <translation>断开成功</translation>
        </message>
        <message>
            <source>MasterDisconnect</source>
            <translation>主控主动断开</translation>
        </message>
        <message>
            <source>AbnormalDisconnect</source>
            <translation>连接异常断开</translation>
        </message>
        <message>
            <source>NoMemory</source>
            <translation>内存不足</translation>
        </message>
        <message>
            <source>DeviceUpgrading</source>
            <translation>设备升级中拒绝连接</translation>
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
            <source>InfraredMode</source>
            <translation>红外模式</translation>
        </message>
        <message>
            <source>ColorLightMode</source>
            <translation>彩光模式</translation>
        </message>
        <message>
            <source>SmartMode(IR+W)</source>
            <translation>智能模式(红外+白光)</translation>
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
            <source>SmartMode(W+W)</source>
            <translation>智能模式(双白光)</translation>
        </message>
        <message>
            <source>Photoresistor</source>
            <translation>光敏检测</translation>
        </message>
        <message>
            <source>SceneBrightness</source>
            <translation>环境光检测</translation>
        </message>
    </context>
    <context>
        <name>DeviceTableView</name>
        <message>
            <source>Open Device Browser</source>
            <translation>打开设备浏览器</translation>
        </message>
        <message>
            <source>VideoLost</source>
            <translation>视频丢失</translation>
        </message>
        <message>
            <source>ExceedViewerLimit</source>
            <translation>超过最大观看数</translation>
        </message>
    </context>
    <context>
        <name>FrmDevLoginClass</name>
        <message>
            <source>Username</source>
            <translation>用户名</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确认</translation>
        </message>
        <message>
            <source>CANCEL</source>
            <translation>取消</translation>
        </message>
    </context>
    <context>
        <name>FrmDevLogin</name>
        <message>
            <source>PasswordEmpty!</source>
            <translation>密码为空！</translation>
        </message>
    </context>
    <context>
        <name>FrmUserLoginClass</name>
        <message>
            <source>UserName</source>
            <translation>用户名</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确认</translation>
        </message>
        <message>
            <source>CANCEL</source>
            <translation>取消</translation>
        </message>
    </context>
    <context>
        <name>FrmSysSettingsClass</name>
        <message>
            <source>Hardware Acceleration</source>
            <translation>硬件加速</translation>
        </message>
        <message>
            <source>( Replay takes effect )</source>
            <translation>（重新播放生效）</translation>
        </message>
        <message>
            <source>Auto Search</source>
            <translation>自动搜索</translation>
        </message>
        <message>
            <source>( Restart to take effect )</source>
            <translation>（重启生效）</translation>
        </message>
        <message>
            <source>Enable Broadcast Search</source>
            <translation>启用广播搜索</translation>
        </message>
        <message>
            <source>Reconnect Interval</source>
            <translation>重连间隔</translation>
        </message>
        <message>
            <source>Second</source>
            <translation>秒</translation>
        </message>
        <message>
            <source>Living Stream</source>
            <translation>预览码流</translation>
        </message>
        <message>
            <source>Main Stream</source>
            <translation>主码流</translation>
        </message>
        <message>
            <source>Extra Stream</source>
            <translation>子码流</translation>
        </message>
        <message>
            <source>Sync System Time</source>
            <translation>同步系统时间</translation>
        </message>
        <message>
            <source>Automatic Check Upgrade</source>
            <translation>自动检查升级</translation>
        </message>
        <message>
            <source>( Effective immediately )</source>
            <translation>（立即生效）</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确认</translation>
        </message>
        <message>
            <source>CANCEL</source>
            <translation>取消</translation>
        </message>
    </context>
    <context>
        <name>FrmIPAdressClass</name>
        <message>
            <source>IP Address Min</source>
            <translation>起始IP地址</translation>
        </message>
        <message>
            <source>DHCP</source>
            <translation>自动获取IP地址</translation>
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
            <source>IP Address</source>
            <translation>IP地址</translation>
        </message>
        <message>
            <source>Subnet Mask</source>
            <translation>子网掩码</translation>
        </message>
        <message>
            <source>Default Gateway</source>
            <translation>默认网关</translation>
        </message>
        <message>
            <source>Domain Server</source>
            <translation>DNS服务器</translation>
        </message>
        <message>
            <source>Lock As Default Parameter</source>
            <translation>锁定为默认参数</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确认</translation>
        </message>
        <message>
            <source>CANCEL</source>
            <translation>取消</translation>
        </message>
    </context>
    <context>
        <name>FrmIPAddress</name>
        <message>
            <source>Alert</source>
            <translation>警告</translation>
        </message>
        <message>
            <source>Invalid IP Address</source>
            <translation>IP地址无效</translation>
        </message>
        <message>
            <source>Invalid Subnet Mask</source>
            <translation>子网掩码无效</translation>
        </message>
        <message>
            <source>Invalid Gateway</source>
            <translation>网关无效</translation>
        </message>
        <message>
            <source>Invalid Domain Server</source>
            <translation>DNS无效</translation>
        </message>
        <message>
            <source>IP Address and Gateway Conflict! </source>
            <translation>IP地址与网关冲突！</translation>
        </message>
    </context>
    <context>
        <name>FrmOtherSettings</name>
        <message>
            <source>Full Netcom</source>
            <translation>全网通</translation>
        </message>
        <message>
            <source>Audio</source>
            <translation>音频</translation>
        </message>
        <message>
            <source>Video</source>
            <translation>视频</translation>
        </message>
        <message>
            <source>OSD</source>
            <translation>OSD</translation>
        </message>
        <message>
            <source>Image</source>
            <translation>图像</translation>
        </message>
        <message>
            <source>Lamp</source>
            <translation>灯板</translation>
        </message>
        <message>
            <source>System Information</source>
            <translation>系统信息</translation>
        </message>
        <message>
            <source>System Maintenance</source>
            <translation>系统维护</translation>
        </message>
        <message>
            <source>GB28181</source>
            <translation>GB28181</translation>
        </message>
        <message>
            <source>User</source>
            <translation>用户</translation>
        </message>
    </context>
    <context>
        <name>ParamPage</name>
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
        <name>FrmAccountClass</name>
        <message>
            <source>Username</source>
            <translation>用户名</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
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
        <name>FrmAccount</name>
        <message>
            <source>PasswordEmpty!</source>
            <translation>密码为空！</translation>
        </message>
    </context>
    <context>
        <name>FrmSystemClass</name>
        <message>
            <source>Language</source>
            <translation>语言</translation>
        </message>
        <message>
            <source>Timezone</source>
            <translation>时区</translation>
        </message>
        <message>
            <source>Device Model</source>
            <translation>设备型号</translation>
        </message>
        <message>
            <source>Note: leave blank to use the app default value</source>
            <translation>注：留空表示使用APP默认值</translation>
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
        <name>FrmGB28181Class</name>
        <message>
            <source>Enable</source>
            <translation>开启</translation>
        </message>
        <message>
            <source>Local SIP Port</source>
            <translation>本地SIP端口</translation>
        </message>
        <message>
            <source>(1024-65535)</source>
            <translation>(1024-65535)</translation>
        </message>
        <message>
            <source>SIP Server ID</source>
            <translation>SIP服务器ID</translation>
        </message>
        <message>
            <source>SIP Server Domain</source>
            <translation>SIP服务器域</translation>
        </message>
        <message>
            <source>SIP Server Address</source>
            <translation>SIP服务器地址</translation>
        </message>
        <message>
            <source>SIP Server Port</source>
            <translation>SIP服务器端口</translation>
        </message>
        <message>
            <source>Transfer Stream</source>
            <translation>传输码流</translation>
        </message>
        <message>
            <source>Main Stream</source>
            <translation>主码流</translation>
        </message>
        <message>
            <source>Sub Stream</source>
            <translation>子码流</translation>
        </message>
        <message>
            <source>Transfer Protocol</source>
            <translation>传输协议</translation>
        </message>
        <message>
            <source>Register Expire</source>
            <translation>注册有效期</translation>
        </message>
        <message>
            <source>(3600~604800) Seconds </source>
            <translation>(3600~604800) 秒 </translation>
        </message>
        <message>
            <source>Register Interval</source>
            <translation>注册间隔</translation>
        </message>
        <message>
            <source>(30~600) Seconds</source>
            <translation>(30~600) 秒</translation>
        </message>
        <message>
            <source>Keepalive Interval</source>
            <translation>心跳间隔</translation>
        </message>
        <message>
            <source>(5~300) Seconds</source>
            <translation>(5~300) 秒</translation>
        </message>
        <message>
            <source>Max Keepalive Timeout</source>
            <translation>最大心跳超时次数</translation>
        </message>
        <message>
            <source>(3~10)</source>
            <translation>(3~10)</translation>
        </message>
        <message>
            <source>SIP Username</source>
            <translation>SIP用户名</translation>
        </message>
        <message>
            <source>SIP User ID</source>
            <translation>SIP用户认证ID</translation>
        </message>
        <message>
            <source>Password</source>
            <translation>密码</translation>
        </message>
        <message>
            <source>Video Channel Encode ID</source>
            <translation>视频通道编码ID</translation>
        </message>
        <message>
            <source>Batch Config</source>
            <translation>批量配置</translation>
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
        <name>FrmGB28181</name>
        <message>
            <source>open file</source>
            <translation>打开文件</translation>
        </message>
        <message>
            <source>Alert</source>
            <translation>警告</translation>
        </message>
        <message>
            <source>%1 is opened by another program, please close it!</source>
            <translation>%1 被其它程序打开，请关闭！</translation>
        </message>
        <message>
            <source>Invalid parameter!</source>
            <translation>无效参数！</translation>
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
    <context>
        <name>FrmIpcQuilletClass</name>
        <message>
            <source>Printer Settings</source>
            <translation>打印设置</translation>
        </message>
        <message>
            <source>System Settings</source>
            <translation>系统设置</translation>
        </message>
        <message>
            <source>Login</source>
            <translation>登录</translation>
        </message>
        <message>
            <source>More</source>
            <translation>更多</translation>
        </message>
        <message>
            <source>Minimize</source>
            <translation>最小化</translation>
        </message>
        <message>
            <source>Maximize</source>
            <translation>最大化</translation>
        </message>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
        <message>
            <source>Filter</source>
            <translation>过滤</translation>
        </message>
        <message>
            <source>Fireware Upgrade</source>
            <translation>固件升级</translation>
        </message>
        <message>
            <source>Upgrade Mode</source>
            <translation>升级方式</translation>
        </message>
        <message>
            <source>Local Upgrade</source>
            <translation>本地升级</translation>
        </message>
        <message>
            <source>Online Upgrade</source>
            <translation>在线升级</translation>
        </message>
        <message>
            <source>Upgrade File</source>
            <translation>升级文件</translation>
        </message>
        <message>
            <source>Scan</source>
            <translation>浏览</translation>
        </message>
        <message>
            <source>Automatically reset device after successful upgrade</source>
            <translation>升级成功后自动恢复出厂设置</translation>
        </message>
        <message>
            <source>Upgrade</source>
            <translation>升级</translation>
        </message>
        <message>
            <source>File Import</source>
            <translation>文件导入</translation>
        </message>
        <message>
            <source>Config File</source>
            <translation>配置文件</translation>
        </message>
        <message>
            <source>Custom File</source>
            <translation>定制文件</translation>
        </message>
        <message>
            <source>Automatically reset device after successful operation</source>
            <translation>操作成功后自动恢复出厂设置</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>清除</translation>
        </message>
        <message>
            <source>Import</source>
            <translation>导入</translation>
        </message>
        <message>
            <source>Search Devices</source>
            <translation>搜索设备</translation>
        </message>
        <message>
            <source>Device Login</source>
            <translation>设备登录</translation>
        </message>
        <message>
            <source>IP Address</source>
            <translation>IP地址</translation>
        </message>
        <message>
            <source>Apply</source>
            <translation>应用</translation>
        </message>
        <message>
            <source>Other Parameters</source>
            <translation>其他参数</translation>
        </message>
        <message>
            <source>Sync Time</source>
            <translation>同步时间</translation>
        </message>
        <message>
            <source>Reboot</source>
            <translation>重启</translation>
        </message>
        <message>
            <source>Simple Recovery</source>
            <translation>简单恢复</translation>
        </message>
        <message>
            <source>Full Recovery</source>
            <translation>完全恢复</translation>
        </message>
        <message>
            <source>Image Test</source>
            <translation>图像测试</translation>
        </message>
        <message>
            <source>Label Print</source>
            <translation>标签打印</translation>
        </message>
        <message>
            <source>Import Settings</source>
            <translation>导入参数</translation>
        </message>
        <message>
            <source>Export Settings</source>
            <translation>导出参数</translation>
        </message>
    </context>
    <context>
        <name>FrmIpcQuillet</name>
        <message>
            <source>IPCQuillet %1</source>
            <translation>IPCQuillet %1</translation>
        </message>
        <message>
            <source>IPCQuillet is closing: %1 device(s) still upgrading or importing; close again to quit now</source>
            <translation>IPCQuillet正在关闭：还有%1台设备正在升级或导入，再次关闭可立即退出</translation>
        </message>
        <message>
            <source>IPCQuillet is closing...</source>
            <translation>IPCQuillet正在关闭...</translation>
        </message>
        <message>
            <source>Clear</source>
            <translation>清空</translation>
        </message>
        <message>
            <source>Language</source>
            <translation>语言</translation>
        </message>
        <message>
            <source>Help</source>
            <translation>帮助</translation>
        </message>
        <message>
            <source>About</source>
            <translation>关于</translation>
        </message>
        <message>
            <source>Selected:%1</source>
            <translation>已选：%1</translation>
        </message>
        <message>
            <source>Total:%1</source>
            <translation>总数：%1</translation>
        </message>
        <message>
            <source>Maximize</source>
            <translation>最大化</translation>
        </message>
        <message>
            <source>Normal</source>
            <translation>还原</translation>
        </message>
        <message>
            <source>Alert</source>
            <translation>警告</translation>
        </message>
        <message>
            <source>Please select device!</source>
            <translation>请选择设备！</translation>
        </message>
        <message>
            <source>Device Offline!</source>
            <translation>有设备未连接！</translation>
        </message>
        <message>
            <source>Device Upgrading!</source>
            <translation>有设备正在升级中！</translation>
        </message>
        <message>
            <source>Not enough addresses: the plan from %1 has room for %2 device(s), %3 device(s) checked!</source>
            <translation>IP地址不足：从%1开始的地址方案只能容纳%2台设备，已选择%3台！</translation>
        </message>
        <message>
            <source>Invalid GB28181 Parameter!</source>
            <translation>无效GB28181参数！</translation>
        </message>
        <message>
            <source>%1 does not exist!</source>
            <translation>%1 不存在！</translation>
        </message>
        <message>
            <source>%1 is opened by another program, please close it!</source>
            <translation>%1 被其它程序打开，请关闭！</translation>
        </message>
        <message>
            <source>FileInvalid</source>
            <translation>非法文件</translation>
        </message>
        <message>
            <source>ConfigAndCustomNotMatch</source>
            <translation>配置文件与定制文件不匹配！</translation>
        </message>
        <message>
            <source>open file</source>
            <translation>打开文件</translation>
        </message>
        <message>
            <source>File</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>Device Login</source>
            <translation>设备登录</translation>
        </message>
        <message>
            <source>Export Settings Fail!</source>
            <translation>导出参数失败！</translation>
        </message>
        <message>
            <source>Import Settings Fail!</source>
            <translation>导入参数失败！</translation>
        </message>
        <message>
            <source>Check for Updates</source>
            <translation>检查更新</translation>
        </message>
        <message>
            <source>Check for updates fail!</source>
            <translation>检查更新失败！</translation>
        </message>
        <message>
            <source>This is the lastest version.</source>
            <translation>当前已是最新版本。</translation>
        </message>
        <message>
            <source>A new version has been detected. Do you want to upgrade ?</source>
            <translation>检测到新版本。 您想要升级吗？</translation>
        </message>
        <message>
            <source>Label Print...</source>
            <translation>标签打印...</translation>
        </message>
        <message>
            <source>Settings</source>
            <translation>设置</translation>
        </message>
        <message>
            <source>IP Address</source>
            <translation>IP地址</translation>
        </message>
        <message>
            <source>Other Parameters</source>
            <translation>其他参数</translation>
        </message>
    </context>
    <context>
        <name>FrmIpcPtz</name>
        <message>
            <source>PTZ Control</source>
            <translation>云台控制</translation>
        </message>
    </context>
    <context>
        <name>FrmIpcPtzClass</name>
        <message>
            <source>PTZ Control</source>
            <translation>云台控制</translation>
        </message>
        <message>
            <source>Zoom In</source>
            <translation>焦距变大（+）</translation>
        </message>
        <message>
            <source>Zoom Out</source>
            <translation>焦距变小（-）</translation>
        </message>
        <message>
            <source>Focus Forward</source>
            <translation>焦点前调（+）</translation>
        </message>
        <message>
            <source>Focus Backward</source>
            <translation>焦点后调（-）</translation>
        </message>
        <message>
            <source>Focus Lock</source>
            <translation>辅助聚焦</translation>
        </message>
        <message>
            <source>Preset Position</source>
            <translation>预置点</translation>
        </message>
        <message>
            <source>Add</source>
            <translation>添加</translation>
        </message>
        <message>
            <source>Delete</source>
            <translation>删除</translation>
        </message>
        <message>
            <source>Execute</source>
            <translation>调用</translation>
        </message>
    </context>
    <context>
        <name>FrmPreview</name>
        <message>
            <source>VIDEO</source>
            <translation>视频</translation>
        </message>
        <message>
            <source>PTZ Control</source>
            <translation>云台控制</translation>
        </message>
    </context>
    <context>
        <name>FrmPreviewClass</name>
        <message>
            <source>Close</source>
            <translation>关闭</translation>
        </message>
    </context>
    <context>
        <name>PrinterDialog</name>
        <message>
            <source>PrinterSettings</source>
            <translation>标签打印设置</translation>
        </message>
        <message>
            <source>Alert</source>
            <translation>警告</translation>
        </message>
        <message>
            <source>No Printer Detected</source>
            <translation>未检测到打印设备</translation>
        </message>
        <message>
            <source>File</source>
            <translation>文件</translation>
        </message>
        <message>
            <source>Label Position Edit</source>
            <translation>标签位置编辑</translation>
        </message>
    </context>
    <context>
        <name>LabelEditDialogClass</name>
        <message>
            <source>Text:</source>
            <translation>内容：</translation>
        </message>
        <message>
            <source>Pos X:</source>
            <translation>坐标X:</translation>
        </message>
        <message>
            <source>Pos Y:</source>
            <translation>坐标Y:</translation>
        </message>
        <message>
            <source>OK</source>
            <translation>确认</translation>
        </message>
        <message>
            <source>CANCEL</source>
            <translation>取消</translation>
        </message>
    </context>
</TS>
