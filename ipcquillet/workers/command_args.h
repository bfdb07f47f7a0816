#pragma once
// One record per command: what the command carries, in the order its values
// travel as the three QVariants of IPCEvent::sig_sendCommand (daemon
// commands) and IPCEvent::sig_sendCommand2 (setup commands).
//
// Every sender builds the record of its command and sends it with
// emitCommand(); every handler receives the record decoded from the same
// definition (commandArgsFromWire). A record's constructor takes each of its
// values, so a sender cannot leave one out, and a handler can only read what
// the record holds: a sender and its handler that disagree do not compile. A
// command without a record can be neither sent nor handled.
//
// Threads: records are values; build them anywhere, decode them in the
// worker that handles the command.
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "dev_ptz_para.h"
#include "import_file_para.h"
#include "ipc_event.h"
#include "ksdk_records.h"
#include "param_template.h"

template <auto Command> struct CommandArgs;

// ---- daemon commands ----

// CMD_DELETE_IPC, CMD_CONNECT, CMD_RECONNECT, CMD_DISCONNECT: the device.
struct DeviceCommandArgs {
    explicit DeviceCommandArgs(const QString &sn) : sn(sn) {}
    QString sn;
    auto wire() const { return std::make_tuple(sn); }
};
template <> struct CommandArgs<CMD_DELETE_IPC> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_CONNECT> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_RECONNECT> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_DISCONNECT> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};

template <> struct CommandArgs<CMD_LAN_SET_FACTORY_TEST> {
    CommandArgs(const QString &sn, bool mode) : sn(sn), mode(mode) {}
    QString sn;
    bool mode;
    auto wire() const { return std::make_tuple(sn, mode); }
};

// CMD_OPEN_STREAM, CMD_CLOSE_STREAM, CMD_REOPEN_STREAM: one stream of a channel.
struct StreamCommandArgs {
    StreamCommandArgs(const QString &sn, int channel, int stream) : sn(sn), channel(channel), stream(stream) {}
    QString sn;
    int channel;
    int stream;
    auto wire() const { return std::make_tuple(sn, channel, stream); }
};
template <> struct CommandArgs<CMD_OPEN_STREAM> : StreamCommandArgs {
    using StreamCommandArgs::StreamCommandArgs;
};
template <> struct CommandArgs<CMD_CLOSE_STREAM> : StreamCommandArgs {
    using StreamCommandArgs::StreamCommandArgs;
};
template <> struct CommandArgs<CMD_REOPEN_STREAM> : StreamCommandArgs {
    using StreamCommandArgs::StreamCommandArgs;
};

// ---- setup commands ----

template <> struct CommandArgs<CMD_SET_NET> {
    CommandArgs(const QString &sn, const KNetPara &para) : sn(sn), para(para) {}
    QString sn;
    KNetPara para;
    auto wire() const { return std::make_tuple(sn, para); }
};

// The template of the moment the batch was sent (the GUI thread may edit the
// program-wide one meanwhile) and the batch's number, the same for every
// device of one press of Apply (IPCSetupWorker::newOthersBatch).
template <> struct CommandArgs<CMD_SET_OTHERS> {
    CommandArgs(const QString &sn, const ParamTemplate &params, quint64 batch) : sn(sn), params(params), batch(batch) {}
    QString sn;
    ParamTemplate params;
    quint64 batch;
    auto wire() const { return std::make_tuple(sn, params, batch); }
};

template <> struct CommandArgs<CMD_PTZ_CONTROL> {
    CommandArgs(const QString &sn, const DevPtzPara &para) : sn(sn), para(para) {}
    QString sn;
    DevPtzPara para;
    auto wire() const { return std::make_tuple(sn, para); }
};

template <> struct CommandArgs<CMD_SYNC_TIME> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_REBOOT> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_SIMPLE_RECOVERY> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_FULL_RECOVERY> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};
template <> struct CommandArgs<CMD_TEST_LOUDSPEAKER> : DeviceCommandArgs {
    using DeviceCommandArgs::DeviceCommandArgs;
};

template <> struct CommandArgs<CMD_CLEAR_CUSTOM> {
    // reset non-zero: a full recovery follows the clearing.
    CommandArgs(const QString &sn, int reset) : sn(sn), reset(reset) {}
    QString sn;
    int reset;
    auto wire() const { return std::make_tuple(sn, reset); }
};

template <> struct CommandArgs<CMD_IMPORT_FILE> {
    CommandArgs(const QStringList &sns, const ImportFilePara &para) : sns(sns), para(para) {}
    QStringList sns;
    ImportFilePara para;
    auto wire() const { return std::make_tuple(sns, para); }
};

template <> struct CommandArgs<CMD_LOCAL_UPGRADE_FILE> {
    CommandArgs(const QStringList &sns, int reset, const QString &path) : sns(sns), reset(reset), path(path) {}
    QStringList sns;
    int reset;
    QString path;
    auto wire() const { return std::make_tuple(sns, reset, path); }
};

template <> struct CommandArgs<CMD_ONLINE_UPGRADE_FILE> {
    CommandArgs(const QStringList &sns, int reset) : sns(sns), reset(reset) {}
    QStringList sns;
    int reset;
    auto wire() const { return std::make_tuple(sns, reset); }
};

template <> struct CommandArgs<CMD_CLEAR_FIRMWARE_CACHE> {
    CommandArgs() = default;
    auto wire() const { return std::make_tuple(); }
};

template <> struct CommandArgs<CMD_CHECK_IMPORT_FILE> {
    explicit CommandArgs(const ImportFilePara &para) : para(para) {}
    ImportFilePara para;
    auto wire() const { return std::make_tuple(para); }
};

template <> struct CommandArgs<CMD_CHECK_UPGRADE_FILE> {
    explicit CommandArgs(const QString &path) : path(path) {}
    QString path;
    auto wire() const { return std::make_tuple(path); }
};

template <> struct CommandArgs<CMD_RESET_CONN_PARAM> {
    CommandArgs(const QString &sn, const QString &user, const QString &password)
        : sn(sn), user(user), password(password)
    {
    }
    QString sn;
    QString user;
    QString password;
    auto wire() const { return std::make_tuple(sn, user, password); }
};

// The high-quality video record of the moment the command was sent.
template <> struct CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH> {
    CommandArgs(const QString &sn, const KVideoQualityHigh &quality) : sn(sn), quality(quality) {}
    QString sn;
    KVideoQualityHigh quality;
    auto wire() const { return std::make_tuple(sn, quality); }
};

// ---- the wire ----

namespace command_wire
{
template <auto Command> using Values = decltype(std::declval<const CommandArgs<Command> &>().wire());

template <typename T> QVariant encode(const T &value)
{
    return QVariant::fromValue(value);
}

template <typename T> std::optional<T> decode(const QVariant &value)
{
    if (!value.canConvert<T>())
        return std::nullopt;
    return value.value<T>();
}

template <typename Tuple, std::size_t... I>
std::optional<Tuple> decodeAll(const std::array<QVariant, 3> &wire, std::index_sequence<I...>)
{
    (void)wire;
    [[maybe_unused]] const auto parts = std::make_tuple(decode<std::tuple_element_t<I, Tuple>>(wire[I])...);
    if (!(std::get<I>(parts).has_value() && ... && true))
        return std::nullopt;
    return Tuple(*std::get<I>(parts)...);
}
} // namespace command_wire

// The three values a record travels as; positions it does not use are
// invalid QVariants.
template <auto Command> std::array<QVariant, 3> commandWire(const CommandArgs<Command> &args)
{
    std::array<QVariant, 3> wire;
    [[maybe_unused]] std::size_t i = 0;
    std::apply([&](const auto &...value) { ((wire[i++] = command_wire::encode(value)), ...); }, args.wire());
    return wire;
}

// The record a handler receives; empty when a value is missing or of another
// type (only a sender that went around emitCommand can do that).
template <auto Command>
std::optional<CommandArgs<Command>> commandArgsFromWire(const QVariant &arg1, const QVariant &arg2,
                                                        const QVariant &arg3)
{
    using Values = command_wire::Values<Command>;
    constexpr std::size_t count = std::tuple_size<Values>::value;
    static_assert(count <= 3, "a command carries at most three values");
    const auto values = command_wire::decodeAll<Values>({arg1, arg2, arg3}, std::make_index_sequence<count>());
    if (!values)
        return std::nullopt;
    return std::make_from_tuple<CommandArgs<Command>>(*values);
}

// Emits the command on the hub: sig_sendCommand for a daemon command,
// sig_sendCommand2 for a setup command.
template <auto Command> void emitCommand(IPCEvent *hub, const CommandArgs<Command> &args)
{
    const std::array<QVariant, 3> wire = commandWire(args);
    if constexpr (std::is_same_v<decltype(Command), DaemonCommand>)
        emit hub->sig_sendCommand(Command, wire[0], wire[1], wire[2]);
    else
        emit hub->sig_sendCommand2(Command, wire[0], wire[1], wire[2]);
}
