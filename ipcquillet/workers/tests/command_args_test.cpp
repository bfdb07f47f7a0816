// The command records: a record cannot be built without each of its values
// (so a sender that leaves one out does not compile), every record reaches
// its handler whole through the hub's signal of its kind, and values that
// are not the record are refused.
#include <gtest/gtest.h>

#include <type_traits>

#include "command_args.h"
#include "workers_test_support.h"

namespace
{

// The compiler checks these assertions, so a constructor that becomes too lenient breaks the build
// before a test runs. The pair on the high-quality command belongs together: the serial alone is
// refused, while the serial with its KVideoQualityHigh is accepted, which shows that the refusal
// comes from the missing value and not from a type that cannot be built at all.
static_assert(!std::is_constructible_v<CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH>, QString>,
              "the high-quality command cannot be sent without its record");
static_assert(std::is_constructible_v<CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH>, QString, KVideoQualityHigh>);
static_assert(!std::is_constructible_v<CommandArgs<CMD_SET_OTHERS>, QString, ParamTemplate>,
              "a batch of Apply Others names its batch");
static_assert(!std::is_constructible_v<CommandArgs<CMD_SET_OTHERS>, QString>);
static_assert(!std::is_constructible_v<CommandArgs<CMD_SET_NET>, QString>);
static_assert(!std::is_constructible_v<CommandArgs<CMD_PTZ_CONTROL>, QString>);
// A stream command needs both the channel and the stream, so a serial with a single int is not
// enough.
static_assert(!std::is_constructible_v<CommandArgs<CMD_OPEN_STREAM>, QString, int>);
static_assert(!std::is_constructible_v<CommandArgs<CMD_LAN_SET_FACTORY_TEST>, QString>);
static_assert(!std::is_default_constructible_v<CommandArgs<CMD_SYNC_TIME>>);
static_assert(!std::is_constructible_v<CommandArgs<CMD_SYNC_TIME>, QString, int>, "nothing more than the record");

// Carries records through a real IPCEvent, so encoding, choice of signal and decoding are tested
// together and not as separate halves.
class CommandArgsTest : public WorkersTest
{
  protected:
    // Sends the record as a sender does and decodes what the hub carried.
    template <auto Command> std::optional<CommandArgs<Command>> throughHub(const CommandArgs<Command> &args)
    {
        std::array<QVariant, 3> wire;
        int daemonSignals = 0;
        int setupSignals = 0;
        // The lambdas below hold references to locals of this call. As the context object of both
        // connections, receiver takes them down when it is destroyed on return; otherwise the next
        // throughHub call on the same hub would also run the old lambdas on dead variables.
        QObject receiver;
        QObject::connect(&hub, &IPCEvent::sig_sendCommand, &receiver,
                         [&](DaemonCommand cmd, const QVariant &a1, const QVariant &a2, const QVariant &a3) {
                             EXPECT_EQ(int(cmd), int(Command));
                             wire = {a1, a2, a3};
                             ++daemonSignals;
                         });
        QObject::connect(&hub, &IPCEvent::sig_sendCommand2, &receiver,
                         [&](SetupCommand cmd, const QVariant &a1, const QVariant &a2, const QVariant &a3) {
                             EXPECT_EQ(int(cmd), int(Command));
                             wire = {a1, a2, a3};
                             ++setupSignals;
                         });
        // Hub and receiver live in the same thread, so the slots run inside this call and wire and
        // both counters are settled when it returns.
        emitCommand(&hub, args);
        // The enum type of the template argument, not its number, selects the signal. Counting
        // both signals also catches a record sent through the wrong one or through both.
        const bool daemon = std::is_same_v<decltype(Command), DaemonCommand>;
        EXPECT_EQ(daemonSignals, daemon ? 1 : 0);
        EXPECT_EQ(setupSignals, daemon ? 0 : 1);
        return commandArgsFromWire<Command>(wire[0], wire[1], wire[2]);
    }

    IPCEvent hub;
};

TEST_F(CommandArgsTest, EveryRecordReachesItsHandlerWhole)
{
    const auto stream = throughHub(CommandArgs<CMD_REOPEN_STREAM>("S1", 3, 1));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->sn, "S1");
    EXPECT_EQ(stream->channel, 3);
    EXPECT_EQ(stream->stream, 1);
    const auto factory = throughHub(CommandArgs<CMD_LAN_SET_FACTORY_TEST>("F1", true));
    ASSERT_TRUE(factory);
    EXPECT_TRUE(factory->mode);
    EXPECT_EQ(throughHub(CommandArgs<CMD_DELETE_IPC>("D1"))->sn, "D1");

    KNetPara net;
    // The value has its top bit set and lies above the range of a signed int, so the comparison is
    // made with an unsigned literal.
    net.ip = 0xC6120007u;
    const auto setNet = throughHub(CommandArgs<CMD_SET_NET>("N1", net));
    ASSERT_TRUE(setNet);
    EXPECT_EQ(setNet->para.ip, 0xC6120007u);

    ParamTemplate params;
    params.checkedItems.insert(OTHER_CMD_SET_OSD, true);
    params.gb28181Excel = QStringLiteral("/ids.xlsx");
    // The batch is the third value, so this record fills all three places of the signal: serial,
    // parameters and batch 42.
    const auto others = throughHub(CommandArgs<CMD_SET_OTHERS>("O1", params, 42));
    ASSERT_TRUE(others);
    EXPECT_TRUE(others->params.isChecked(OTHER_CMD_SET_OSD));
    EXPECT_EQ(others->params.gb28181Excel, QStringLiteral("/ids.xlsx"));
    EXPECT_EQ(others->batch, 42u);

    KVideoQualityHigh quality;
    quality.frameRate = 15;
    quality.bitRate = 1024;
    const auto high = throughHub(CommandArgs<CMD_SET_VIDEO_QUALITY_HIGH>("V1", quality));
    ASSERT_TRUE(high);
    EXPECT_EQ(high->quality.frameRate, 15);
    EXPECT_EQ(high->quality.bitRate, 1024);

    // Here the first value is a list of serials instead of a single one, so the list has to
    // survive the trip through a QVariant.
    const auto upgrade = throughHub(CommandArgs<CMD_LOCAL_UPGRADE_FILE>({"U1", "U2"}, 1, "/fw.rom"));
    ASSERT_TRUE(upgrade);
    EXPECT_EQ(upgrade->sns, (QStringList{"U1", "U2"}));
    EXPECT_EQ(upgrade->reset, 1);
    EXPECT_EQ(upgrade->path, "/fw.rom");

    const auto login = throughHub(CommandArgs<CMD_RESET_CONN_PARAM>("L1", "user", "secret"));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->password, "secret");
    // A record without values must still decode to a filled optional; three values with nothing in
    // them are not a refusal for this command.
    EXPECT_TRUE(throughHub(CommandArgs<CMD_CLEAR_FIRMWARE_CACHE>()));
}

TEST_F(CommandArgsTest, ValuesThatAreNotTheRecordAreRefused)
{
    // Each of these went around the records.
    EXPECT_FALSE(commandArgsFromWire<CMD_SET_VIDEO_QUALITY_HIGH>("V1", {}, {}));
    // The second value is present but holds another registered type, so presence alone is not
    // accepted.
    EXPECT_FALSE(commandArgsFromWire<CMD_SET_VIDEO_QUALITY_HIGH>("V1", QVariant::fromValue(KNetPara()), {}));
    // The parameters are right and only the batch is missing, the runtime counterpart of the
    // compile-time check on CMD_SET_OTHERS.
    EXPECT_FALSE(commandArgsFromWire<CMD_SET_OTHERS>("O1", QVariant::fromValue(ParamTemplate()), {}));
    EXPECT_FALSE(commandArgsFromWire<CMD_SET_NET>("N1", QVariant::fromValue(KVideoQualityHigh()), {}));
    // Even a command that carries nothing but a serial is refused when the serial is absent.
    EXPECT_FALSE(commandArgsFromWire<CMD_CONNECT>({}, {}, {}));
    // Values that convert are taken: a bool counts as 1.
    const auto clear = commandArgsFromWire<CMD_CLEAR_CUSTOM>("C1", true, {});
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->reset, 1);
}

} // namespace
