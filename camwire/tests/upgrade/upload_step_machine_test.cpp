// The upload step machine against a scripted adapter: every branch of an
// upgrade and of an import, the steps reported, the requests made and the
// abort treatment, on a device whose busy state and connection the script
// can change at any request.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "../device/test_device.h"
#include "../log_capture.h"
#include "upload_adapter.h"
#include "upload_step_machine.h"

namespace
{

using Device = TestDevice;

// Codes by request, taken in order (100 once a list is used up); a hook runs
// after each request with its name and its count so far.
struct Script {
    // The keys are the names that ScriptedAdapter passes to call(), such as "start", "chunk" or
    // "progress". A key that matches no name is simply never looked up, and the request then
    // succeeds with 100.
    std::map<std::string, std::vector<int>> codes;
    // The list must hold at least one value, because burnProgress() uses size() - 1 as its last
    // index and that would wrap on an empty list.
    std::vector<unsigned> progress{100}; // burn progress values, last one repeats
    std::function<void(const std::string &, int)> after;
};

// Stands in for the device's side of an upload: each request is logged by name, answered from the
// script and followed by the script's hook. The log gives the order of requests, while received
// and chunkSizes hold only what was accepted. An adapter counts its requests from construction, so
// each run needs a new one to start the script from its beginning.
class ScriptedAdapter : public UploadAdapter
{
  public:
    ScriptedAdapter(Script script, int busy) : script_(std::move(script)), busy_(busy) {}

    int start(const char *, int length) override
    {
        headerLength = length;
        return call("start");
    }
    int startTransfer() override { return call("startTransfer"); }
    int sendChunk(const char *data, int length) override
    {
        // Only an accepted chunk is stored. A chunk that is refused and sent again therefore
        // appears once in received, and comparing that with the payload reveals both lost and
        // doubled data.
        const int rc = call("chunk");
        if (rc == kLibraryOk) {
            received.append(data, static_cast<std::size_t>(length));
            chunkSizes.push_back(length);
        }
        return rc;
    }
    int finishTransfer() override { return call("finish"); }
    void endSession() override { call("end"); }
    int startBurn() override { return call("burn"); }
    int burnProgress(unsigned &progress) override
    {
        const int rc = call("progress");
        // The index moves on with each query, refused ones included, and stays at the last value
        // once the list is used up. The progress is filled in even when the returned code is a
        // refusal, so a test can tell whether the machine wrongly uses a value from a failed
        // query.
        const std::size_t i = std::min(progressCalls++, script_.progress.size() - 1);
        progress = script_.progress[i];
        return rc;
    }
    void reboot() override { call("reboot"); }
    int busyCode() const override { return busy_; }
    // This is a notification and not a request, so it is logged directly: it takes no code from
    // the script and does not run the hook.
    void uploadStageLeft(bool failed) override { calls.push_back(failed ? "left-failed" : "left-burning"); }

    int count(const std::string &name) const
    {
        int n = 0;
        for (const auto &c : calls)
            n += c == name;
        return n;
    }
    // The calls without the chunks, to compare orders.
    std::vector<std::string> withoutChunks() const
    {
        std::vector<std::string> out;
        for (const auto &c : calls)
            if (c != "chunk")
                out.push_back(c);
        return out;
    }

    std::vector<std::string> calls;
    std::string received;
    std::vector<int> chunkSizes;
    int headerLength = 0;

  private:
    // The n-th request of a name takes entry n - 1 of its list, so {100, 119} accepts the first
    // chunk, refuses the second and accepts the later ones. The hook runs before the code is
    // returned, so a status change it makes is already in force when the machine sees the answer.
    int call(const std::string &name)
    {
        calls.push_back(name);
        const int n = ++counts_[name];
        int rc = kLibraryOk;
        auto it = script_.codes.find(name);
        if (it != script_.codes.end() && static_cast<std::size_t>(n) <= it->second.size())
            rc = it->second[static_cast<std::size_t>(n) - 1];
        if (script_.after)
            script_.after(name, n);
        return rc;
    }

    Script script_;
    int busy_;
    std::map<std::string, int> counts_;
    std::size_t progressCalls = 0;
};

struct Step {
    int step;
    unsigned value;
    bool operator==(const Step &o) const { return step == o.step && value == o.value; }
};
// Lets GoogleTest print readable pairs when two step lists differ.
std::ostream &operator<<(std::ostream &os, const Step &s)
{
    return os << "{" << s.step << "," << s.value << "}";
}

// Builds the input, plan and timing for a machine, runs it on a TestDevice and keeps what it
// reported. Pauses are recorded in sleeps instead of being waited for, so tests can compare exact
// durations. Steps, pauses and the clock carry on from run to run within a test, so a test with
// several cases clears the ones it compares.
class UploadMachine : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        setVersion("V1.06.57");
        device.setParam(QStringLiteral("127.0.0.9"), 8600);
        device.setConnectStatus(ChannelConnected);
        // 100000 bytes make three chunks of 32768 and a last one of 1696, so with the version set
        // above the fourth chunk is the last. Several tests below rely on that count.
        payload.resize(100000);
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(i * 7 + 3);
        header.assign(544, 'H');
    }

    // Starts from a new record, not from the device's current one, so fields such as the serial
    // number are not carried over. A test that needs one has to add it afterwards.
    void setVersion(const char *version)
    {
        KDevSrchUserData record;
        std::strncpy(record.SoftwareVersion, version, sizeof record.SoftwareVersion - 1);
        std::strncpy(record.Address, "127.0.0.9", sizeof record.Address - 1);
        device.setUserData(record);
    }

    UploadPlan upgradePlan() const
    {
        UploadPlan plan;
        plan.busyState = DevUpgrading;
        plan.reportIntervalMs = 1000;
        plan.burn = true;
        plan.texts.tag = "(test)";
        return plan;
    }
    UploadPlan importPlan() const
    {
        // An import differs from an upgrade in three points: its busy state, a shorter report
        // interval and no burn after the upload.
        UploadPlan plan = upgradePlan();
        plan.busyState = DevImporting;
        plan.reportIntervalMs = 100;
        plan.burn = false;
        return plan;
    }

    // Runs with no real pauses and a tick that stands still at 5000 ms, so
    // the first taken chunk is reported and later ones are not.
    KRetError run(ScriptedAdapter &adapter, const UploadPlan &plan, bool withCallback = true)
    {
        UploadTiming timing;
        timing.tick = [] { return 5000u; };
        timing.sleep = [this](int ms) { sleeps.push_back(ms); };
        return run(adapter, plan, timing, withCallback);
    }

    // Runs on a clock that the run's own pauses move on, starting just
    // below the 32-bit tick's wrap.
    KRetError runOnClock(ScriptedAdapter &adapter, uint32_t burnStallMs)
    {
        // The tick moves only by the pauses the machine asks for, so the time at which a stall is
        // noticed follows exactly from the number of polls and does not depend on the speed of the
        // test.
        UploadTiming timing;
        timing.burnStallMs = burnStallMs;
        timing.tick = [this] { return clock; };
        timing.sleep = [this](int ms) {
            sleeps.push_back(ms);
            clock += static_cast<uint32_t>(ms);
        };
        return run(adapter, upgradePlan(), timing, true);
    }

    KRetError run(ScriptedAdapter &adapter, const UploadPlan &plan, const UploadTiming &timing, bool withCallback)
    {
        UploadStepMachine::Report report;
        // Without a callback the report stays an empty function, which the machine has to accept.
        if (withCallback)
            report = [this](KUpgradeFirmwareStep s, unsigned v) { steps.push_back({static_cast<int>(s), v}); };
        UploadInput input;
        // The input only points into the fixture's strings, so they must not be changed before
        // run() returns.
        input.header = header.data();
        input.headerLength = static_cast<int>(header.size());
        input.payload = payload.data();
        input.payloadLength = static_cast<uint32_t>(payload.size());
        UploadStepMachine machine(device, adapter, plan, report, timing);
        const KRetError result = machine.run(input);
        // The state is noted straight after the run, since the machine leaves the plan's busy
        // state set on success and giving it back is the caller's task.
        busyAfterRun = device.getDevStatus();
        return result;
    }

    static std::vector<int> stepCodes(const std::vector<Step> &steps)
    {
        std::vector<int> out;
        for (const auto &s : steps)
            out.push_back(s.step);
        return out;
    }

    Device device{1, 2};
    std::string payload;
    std::string header;
    std::vector<Step> steps;
    std::vector<int> sleeps;
    // The start lies 4096 ms before the wrap. The first pause of 500 ms and three polls bring it
    // to 3500 ms, and the fourth poll carries the tick past zero to 404. A stall check that
    // compared absolute times instead of an unsigned difference would go wrong there. The value is
    // not reset between cases, so the first case is the one that crosses the wrap.
    uint32_t clock = 0xFFFFF000u;
    KDevStatus busyAfterRun = DevIdle;
};

TEST_F(UploadMachine, SuccessfulUpgradeReportsEveryStepInOrder)
{
    Script script;
    // Four queries give three reports: 30, then a refusal that is neither reported nor fatal, 30
    // again although nothing changed, and 100, which ends the burn.
    script.progress = {30, 30, 30, 100};
    script.codes["progress"] = {100, 119, 100, 100}; // the second query fails
    ScriptedAdapter adapter(script, 109);
    EXPECT_EQ(run(adapter, upgradePlan()), RetSuccess);

    // Integer division gives 3276800 / 100000 = 32. With the tick standing still, the second and
    // third chunks are not reported, but the final 100 comes regardless of the interval.
    const unsigned firstPercent = 32768u * 100u / 100000u;
    const std::vector<Step> expected = {
        {FirmUpRequest, 0}, {RequestUploadData, 0}, {StartUploadData, 0}, {Uploading, firstPercent},
        {Uploading, 100},   {UploadSuccess, 0},     {RequestBurnData, 0}, {StartBurnData, 0},
        {BurnStep, 30},     {BurnStep, 30},         {BurnStep, 100},      {BurnFinish, 0},
    };
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(adapter.received, payload);
    EXPECT_EQ(adapter.headerLength, 544);
    // The adapter is told that the upload stage is over as soon as the burn is accepted, before
    // the first progress query, and the session is ended only after the burn has finished.
    const std::vector<std::string> order = {"start",    "startTransfer", "finish",   "burn",     "left-burning",
                                            "progress", "progress",      "progress", "progress", "end"};
    EXPECT_EQ(adapter.withoutChunks(), order);
    // 500 ms after the start-upload request, then one poll a second.
    EXPECT_EQ(sleeps, (std::vector<int>{500, 1000, 1000, 1000, 1000}));
    EXPECT_EQ(busyAfterRun, DevUpgrading); // the caller sets it back
}

TEST_F(UploadMachine, ChunkSizeFollowsTheVersionText)
{
    // The third part of the version is compared as text, so "100" sorts before "57" because '1'
    // comes before '5'. The lower-case "v" makes a version unreadable, and it then counts as the
    // oldest, which selects the small chunk.
    struct Case {
        const char *version;
        int chunk;
    } cases[] = {
        {"V1.06.56", 4096},  {"V1.06.57", 32768}, {"V1.12.55", 32768}, {"v1.12.55", 4096}, // unreadable: 00.00.00
        {"V1.06.100", 4096},                                                               // compared as text
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        setVersion(c.version);
        // A successful run leaves DevUpgrading behind, so the state is set back here as the caller
        // would do it.
        device.setDevStatus(DevIdle);
        ScriptedAdapter adapter(Script{}, 109);
        EXPECT_EQ(run(adapter, upgradePlan()), RetSuccess);
        ASSERT_FALSE(adapter.chunkSizes.empty());
        // The first chunk is compared because the last one is shorter: 100000 bytes leave a rest
        // of 1696 with either size.
        EXPECT_EQ(adapter.chunkSizes.front(), c.chunk);
        EXPECT_EQ(adapter.received, payload);
    }
}

// Each refusal: the steps reported, whether the session is ended, and the
// reboot of a device below 01.06.28 that is still connected.
TEST_F(UploadMachine, RefusalAtEachStageOfAnUpgrade)
{
    struct Case {
        const char *name;
        const char *call;
        std::vector<int> lastSteps; // the steps after StartUploadData (or all, for the start)
        bool ended;
    } cases[] = {
        {"start", "start", {FirmUpRequest, FirmUpRequestFail}, false},
        {"start upload", "startTransfer", {FirmUpRequest, RequestUploadData, StartUploadDataFail}, true},
        {"chunk", "chunk", {Uploading, UploadFail}, true},
        {"end of upload", "finish", {Uploading, Uploading, VerifyDataFail}, true},
        {"burn", "burn", {UploadSuccess, RequestBurnData, BurnRequestFail}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // V1.06.27 lies below the reboot limit, so each case that ends a session must also show
        // one reboot. A refused start opened no session and must show neither.
        setVersion("V1.06.27");
        steps.clear();
        Script script;
        // The second chunk is refused, so one is reported first.
        script.codes[c.call] = std::string(c.call) == "chunk" ? std::vector<int>{100, 119} : std::vector<int>{119};
        ScriptedAdapter adapter(script, 109);
        EXPECT_EQ(run(adapter, upgradePlan()), RetFailed);
        const std::vector<int> codes = stepCodes(steps);
        // Guards the subtraction below, which would step before the beginning of a list that is
        // too short.
        ASSERT_GE(codes.size(), c.lastSteps.size());
        EXPECT_EQ(std::vector<int>(codes.end() - static_cast<long>(c.lastSteps.size()), codes.end()), c.lastSteps);
        EXPECT_EQ(adapter.count("end"), c.ended ? 1 : 0);
        EXPECT_EQ(adapter.count("reboot"), c.ended ? 1 : 0);
        EXPECT_EQ(adapter.count("left-failed"), 1); // heartbeat restore point, also for a refused start
        // A refused burn request still counts as a request, but the burn did not start, so the
        // stage is left as failed in that case too.
        EXPECT_EQ(adapter.count("burn"), std::string(c.call) == "burn" ? 1 : 0);
    }
}

TEST_F(UploadMachine, RebootAfterAbortOnlyBelow010628AndWhileConnected)
{
    // "v1.6.28" is unreadable and therefore counts as below the limit, just as an unreadable
    // version gets the small chunk.
    struct Case {
        const char *version;
        bool connected;
        int reboots;
    } cases[] = {{"V1.06.27", true, 1}, {"V1.06.28", true, 0}, {"v1.6.28", true, 1}, {"V1.06.27", false, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.connected ? " connected" : " lost"));
        setVersion(c.version);
        device.setConnectStatus(ChannelConnected);
        Script script;
        script.codes["startTransfer"] = {119};
        const bool connected = c.connected;
        // The connection is dropped inside the refused request, before its code is returned, so
        // the machine finds the device gone when it decides on the reboot. The session is still
        // ended in that case.
        script.after = [&](const std::string &name, int) {
            if (name == "startTransfer" && !connected)
                device.setConnectStatus(ChannelDisconnected);
        };
        ScriptedAdapter adapter(script, 109);
        EXPECT_EQ(run(adapter, upgradePlan()), RetFailed);
        EXPECT_EQ(adapter.count("end"), 1);
        EXPECT_EQ(adapter.count("reboot"), c.reboots);
    }
}

// Another thread sets the busy state back, or the connection goes, at some
// request: the run fails without a failure step, never asks for a burn of
// data whose upload the device has not confirmed, and ends the session.
TEST_F(UploadMachine, StopsWhenTheBusyStateChangesOrTheConnectionIsLost)
{
    // With four chunks, atCount 4 means all data was accepted but the closing request has not been
    // made yet. The expected zero finishes show that the machine checks the state between these
    // two steps, and the "finish" case shows the same check before the burn request.
    struct Case {
        const char *name;
        const char *at;
        int atCount;
        bool disconnect;
        int finishes;
        int burns;
    } cases[] = {
        {"busy change with bytes left", "chunk", 1, false, 0, 0},
        {"busy change after the last chunk", "chunk", 4, false, 0, 0},
        {"busy change after the upload was confirmed", "finish", 1, false, 1, 0},
        {"busy change during the burn", "progress", 1, false, 1, 1},
        {"connection lost with bytes left", "chunk", 2, true, 0, 0},
        {"connection lost after the last chunk", "chunk", 4, true, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setVersion("V1.06.57");
        // An earlier case may have disconnected the device, which would otherwise stop this run at
        // once.
        device.setConnectStatus(ChannelConnected);
        steps.clear();
        Script script;
        // A progress that stays at 50 never completes the burn, and the fixed tick never lets the
        // stall limit pass, so only the busy change can end that case.
        script.progress = {50};
        script.after = [&](const std::string &name, int n) {
            if (name != c.at || n != c.atCount)
                return;
            if (c.disconnect)
                device.setConnectStatus(ChannelDisconnected);
            else
                device.setDevStatus(DevIdle);
        };
        ScriptedAdapter adapter(script, 109);
        EXPECT_EQ(run(adapter, upgradePlan()), RetFailed);
        for (int s : stepCodes(steps)) {
            EXPECT_NE(s, UploadFail);
            EXPECT_NE(s, VerifyDataFail);
            EXPECT_NE(s, BurnRequestFail);
            EXPECT_NE(s, BurnFinish);
        }
        EXPECT_EQ(adapter.count("finish"), c.finishes);
        EXPECT_EQ(adapter.count("burn"), c.burns);
        EXPECT_EQ(adapter.count("end"), 1);
        // A burn that had started keeps its heartbeat restore from then.
        EXPECT_EQ(adapter.count("left-failed"), c.burns ? 0 : 1);
    }
}

// A burn whose progress stands still ends the run once the stall limit has
// passed since the last change, with a line naming the device and the last
// progress; a slow burn that keeps moving is not cut short.
TEST_F(UploadMachine, BurnWithoutProgressFailsAfterTheStallLimit)
{
    struct Case {
        const char *name;
        std::vector<unsigned> progress;
        std::vector<int> codes; // of the progress queries, 100 after the list
        KRetError result;
        // Polls come one second apart, so the limit of 10000 ms equals ten polls without a change.
        // Progress 101 arrives with query 1 and fails at query 11; {20, 40} last changes at query
        // 2 and fails at 12. With every query refused the time counts from the start of the burn,
        // giving 10, and the 50 delivered with the refusals is ignored. In the moving case 50
        // first comes at query 10 and 100 at query 19.
        int queries;
        const char *line;
    } cases[] = {
        {"stuck beyond 100",
         {101},
         {},
         RetFailed,
         11,
         "(test) burn on device 127.0.0.9 (SN-1) made no progress for 10000 ms, last progress 101: upgrade failed"},
        {"stuck below 100",
         {20, 40},
         {},
         RetFailed,
         12,
         "(test) burn on device 127.0.0.9 (SN-1) made no progress for 10000 ms, last progress 40: upgrade failed"},
        {"every query refused",
         {50},
         std::vector<int>(20, 119),
         RetFailed,
         10,
         "(test) burn on device 127.0.0.9 (SN-1) made no progress for 10000 ms, last progress 0, "
         "the last 10 progress queries refused: upgrade failed"},
        {"refused after some progress",
         {30},
         {100, 119, 119, 119, 119, 119, 119, 119, 119, 119, 119, 119},
         RetFailed,
         11,
         "(test) burn on device 127.0.0.9 (SN-1) made no progress for 10000 ms, last progress 30, "
         "the last 10 progress queries refused: upgrade failed"},
        // A step every 9 s: 19 s in all, over the limit, never stalled for it.
        {"slow but moving",
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 50, 50, 50, 50, 50, 50, 50, 50, 100},
         {},
         RetSuccess,
         19,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        steps.clear();
        sleeps.clear();
        // The record is read back first so that the version and address from SetUp() stay in
        // place. The serial number is needed because the expected log lines name the device by
        // both address and serial.
        KDevSrchUserData record = device.getUserData();
        std::strncpy(record.SerialNo, "SN-1", sizeof record.SerialNo - 1);
        device.setUserData(record);
        // A new capture for each case makes the count of one refer to this run alone.
        LogCapture capture;
        Script script;
        script.progress = c.progress;
        script.codes["progress"] = c.codes;
        ScriptedAdapter adapter(script, 109);
        EXPECT_EQ(runOnClock(adapter, 10000), c.result);
        EXPECT_EQ(adapter.count("progress"), c.queries);
        EXPECT_EQ(adapter.count("end"), 1);
        if (c.line) {
            EXPECT_EQ(capture.count(QString::fromLatin1(c.line)), 1) << qPrintable(capture.joined());
            EXPECT_NE(stepCodes(steps).back(), BurnFinish);
        } else {
            EXPECT_FALSE(capture.contains(QStringLiteral("made no progress"))) << qPrintable(capture.joined());
            EXPECT_EQ(stepCodes(steps).back(), BurnFinish);
        }
    }
}

TEST(UploadBurnStallLimit, DefaultIsMinutesAndTheSettingReachesNewRuns)
{
    EXPECT_EQ(uploadBurnStallLimitMs(), 5u * 60u * 1000u);
    // The default is read whenever an UploadTiming is constructed, so a changed setting reaches
    // later runs, while a timing built before keeps its own value.
    EXPECT_EQ(UploadTiming().burnStallMs, 5u * 60u * 1000u);
    setUploadBurnStallLimitMs(1500);
    EXPECT_EQ(UploadTiming().burnStallMs, 1500u);
    // Zero is raised to 1 ms, the smallest limit the setting holds.
    setUploadBurnStallLimitMs(0);
    EXPECT_EQ(uploadBurnStallLimitMs(), 1u);
    // The setting is shared by the whole process, so leaving it at 1 ms would make burns in later
    // tests fail.
    setUploadBurnStallLimitMs(5u * 60u * 1000u);
}

TEST_F(UploadMachine, BusyCodeResendsTheSameChunkAfterAGrowingPause)
{
    Script script;
    // Call 1 is accepted, calls 2 to 9 return the adapter's busy code and call 10 delivers the
    // second chunk. Calls 11 and 12 are past the end of the list and get 100, which makes twelve
    // calls for four chunks.
    script.codes["chunk"] = {100, 109, 109, 109, 109, 109, 109, 109, 109, 100};
    ScriptedAdapter adapter(script, 109);
    EXPECT_EQ(run(adapter, upgradePlan()), RetSuccess);
    EXPECT_EQ(adapter.received, payload); // nothing lost, nothing twice
    EXPECT_EQ(adapter.count("chunk"), 4 + 8);
    // 500 after the start upload, the back-off capped at 64, one burn poll.
    EXPECT_EQ(sleeps, (std::vector<int>{500, 1, 2, 4, 8, 16, 32, 64, 64, 1000}));
    for (int s : stepCodes(steps))
        EXPECT_NE(s, UploadFail);
}

TEST_F(UploadMachine, BusyCodeSeriesEndsWhenTheRunIsStopped)
{
    Script script;
    // The script would stay busy for 50 calls, so it is the status change in the 20th that ends
    // the series. Exactly 20 calls show that the state is checked before each resend.
    script.codes["chunk"] = std::vector<int>(50, 109);
    script.after = [&](const std::string &name, int n) {
        if (name == "chunk" && n == 20)
            device.setDevStatus(DevIdle);
    };
    ScriptedAdapter adapter(script, 109);
    EXPECT_EQ(run(adapter, upgradePlan()), RetFailed);
    EXPECT_EQ(adapter.count("chunk"), 20);
    EXPECT_EQ(adapter.count("end"), 1);
}

TEST_F(UploadMachine, EmptyCallbackChangesNothingElse)
{
    Script script;
    script.progress = {40, 100};
    ScriptedAdapter withCallback(script, 109);
    EXPECT_EQ(run(withCallback, upgradePlan()), RetSuccess);
    // The first run leaves the device busy, so it is freed before the second. Both adapters copy
    // the same script and start it from the beginning, which makes their complete call lists
    // comparable, chunks included.
    device.setDevStatus(DevIdle);
    ScriptedAdapter without(script, 109);
    EXPECT_EQ(run(without, upgradePlan(), false), RetSuccess);
    EXPECT_EQ(without.calls, withCallback.calls);
}

TEST_F(UploadMachine, SmallPayloadGoesInOneChunkAndReports100Once)
{
    // The only chunk is both the first one, which is reported at once, and the last one, which
    // brings the final 100. The two reasons must not lead to two reports.
    payload.assign(1000, 'p');
    ScriptedAdapter adapter(Script{}, 109);
    EXPECT_EQ(run(adapter, upgradePlan()), RetSuccess);
    EXPECT_EQ(adapter.chunkSizes, std::vector<int>{1000});
    int hundreds = 0;
    for (const auto &s : steps)
        hundreds += s == Step{Uploading, 100};
    EXPECT_EQ(hundreds, 1);
}

TEST_F(UploadMachine, ImportSucceedsAndEndsItsSession)
{
    ScriptedAdapter adapter(Script{}, UploadAdapter::kNoBusyCode);
    EXPECT_EQ(run(adapter, importPlan()), RetSuccess);
    EXPECT_EQ(stepCodes(steps), (std::vector<int>{FirmUpRequest, RequestUploadData, StartUploadData, Uploading,
                                                  Uploading, UploadSuccess}));
    // A successful import makes no burn request and does not call uploadStageLeft() either, so
    // nothing stands between the closing request and the end of the session.
    EXPECT_EQ(adapter.withoutChunks(), (std::vector<std::string>{"start", "startTransfer", "finish", "end"}));
    EXPECT_EQ(adapter.received, payload);
    EXPECT_EQ(busyAfterRun, DevImporting);
}

TEST_F(UploadMachine, ImportFailures)
{
    struct Case {
        const char *name;
        // Each case fills in its own codes or hook. The hooks capture the fixture, because they
        // change the status of its device while the run is going on.
        std::function<void(Script &)> setup;
        int lastStep; // -1: no failure step
        int ends;
    } cases[] = {
        {"start refused", [](Script &s) { s.codes["start"] = {119}; }, FirmUpRequestFail, 0},
        {"start upload refused", [](Script &s) { s.codes["startTransfer"] = {119}; }, StartUploadDataFail, 1},
        // Refused with any code, even one that would be a busy code elsewhere: never resent.
        {"chunk refused", [](Script &s) { s.codes["chunk"] = {125}; }, UploadFail, 1},
        // A device that refuses the end of the upload did not take the file.
        {"end of upload refused", [](Script &s) { s.codes["finish"] = {119}; }, VerifyDataFail, 1},
        {"busy change after the last chunk",
         [this](Script &s) {
             s.after = [this](const std::string &n, int c) {
                 if (n == "chunk" && c == 4)
                     device.setDevStatus(DevIdle);
             };
         },
         -1, 1},
        {"connection lost after the last chunk",
         [this](Script &s) {
             s.after = [this](const std::string &n, int c) {
                 if (n == "chunk" && c == 4)
                     device.setConnectStatus(ChannelDisconnected);
             };
         },
         -1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        device.setConnectStatus(ChannelConnected);
        steps.clear();
        Script script;
        // The adapter takes its own copy of the script, so the setup has to be done before the
        // adapter is constructed.
        c.setup(script);
        ScriptedAdapter adapter(script, UploadAdapter::kNoBusyCode);
        EXPECT_EQ(run(adapter, importPlan()), RetFailed);
        const std::vector<int> codes = stepCodes(steps);
        // A run stopped by a status change reports no failure step, so in those cases only the
        // absence of UploadSuccess is checked.
        if (c.lastStep >= 0) {
            EXPECT_EQ(codes.back(), c.lastStep);
        }
        for (int s : codes)
            EXPECT_NE(s, UploadSuccess);
        EXPECT_EQ(adapter.count("end"), c.ends);
        EXPECT_EQ(adapter.count("reboot"), 0);
        // The payload fits in four chunks, so a fifth call would mean that a refused chunk was
        // sent again.
        EXPECT_EQ(adapter.count("chunk") <= 4, true);
    }
}

TEST(UploadTexts, PlaceholdersAreFilled)
{
    // Only the address of this variable is used, as a handle to print. The expected text formats
    // it with the same "%p", because the form of a printed pointer depends on the platform.
    int dummy = 0;
    const QString line = UploadStepMachine::fillText("failed with {code} on device {ip} ({handle}) rec {recordip}", 119,
                                                     QStringLiteral("1.2.3.4"), QStringLiteral("5.6.7.8"), &dummy);
    EXPECT_EQ(line, QStringLiteral("failed with 119 on device 1.2.3.4 (%1) rec 5.6.7.8")
                        .arg(QString::asprintf("%p", static_cast<void *>(&dummy))));
}

} // namespace
