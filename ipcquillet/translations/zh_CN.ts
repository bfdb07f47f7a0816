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
</TS>
