/*
 * Stands in for the main window as the ReceiveSink that the parser reports to. Each override
 * appends one text entry made of the method name and its arguments. Integers are written with
 * IntToStr, bools as 1 or 0, and dates as dd.mm.yyyy. Tests read calls in order, or count entries
 * with Count. onDelay lets a test feed more bytes while the parser is inside a Delay.
 */
#pragma once
// A receive sink that records every call as "Name(arg,arg)" so tests can compare what the
// parser asked of the main window.
#include "device/answerparser.h"
#include "core/runtime.h"
#include <QStringList>
#include <functional>

class FakeSink : public kvr::ReceiveSink {
public:
    // The entries are kept in call order and are never cleared by the sink itself.
    QStringList calls;
    // Runs inside Delay, so a test can deliver bytes nested in the pause.
    std::function<void()> onDelay;

    // The name is matched together with its opening parenthesis, so Count("StartTimer2") does not
    // also count a longer name that starts with the same text.
    int Count(const QString& name) const
    {
        int n = 0;
        for (const QString& c : calls)
            if (c.startsWith(name + '(')) ++n;
        return n;
    }

    void Log(const QString& line) override { rec("Log", {line}); }
    void ShowError(const QString& m) override { rec("ShowError", {m}); }
    // Always reports the send as successful.
    bool USB_Send(const QString& s) override
    {
        rec("USB_Send", {s});
        return true;
    }
    void WritePort(const QString& s) override { rec("WritePort", {s}); }
    void Delay(unsigned ms) override
    {
        rec("Delay", {kvr::IntToStr(ms)});
        if (onDelay) {
            // The hook is copied and cleared before it runs, so it fires once. A Delay reached
            // from inside the hook records the call without running it again, and the hook may set
            // a new onDelay for a later Delay.
            auto f = onDelay;
            onDelay = nullptr;
            f();
        }
    }
    void StopTransferWatchdog() override { rec("StopTransferWatchdog", {}); }
    void StartTimer2() override { rec("StartTimer2", {}); }
    void StopTimer2() override { rec("StopTimer2", {}); }
    void HandleRecordingHeader(const QString& l) override { rec("HandleRecordingHeader", {l}); }
    void HandleDataLine(const QString& l) override { rec("HandleDataLine", {l}); }
    void RefreshInspectors() override { rec("RefreshInspectors", {}); }
    void UpdateInspector() override { rec("UpdateInspector", {}); }
    void ShowAveraging(int i) override { rec("ShowAveraging", {kvr::IntToStr(i)}); }
    void ShowDeviceControls() override { rec("ShowDeviceControls", {}); }
    void ShowSensorControls(int s, bool v) override { rec("ShowSensorControls", {n(s), b(v)}); }
    void ShowChannelTabs(int s, bool v) override { rec("ShowChannelTabs", {n(s), b(v)}); }
    void ShowSetupChannels(int s, int c) override { rec("ShowSetupChannels", {n(s), n(c)}); }
    void ShowRecordingControls(bool v) override { rec("ShowRecordingControls", {b(v)}); }
    void EndRecordingWithoutSensor() override { rec("EndRecordingWithoutSensor", {}); }
    void SetUnitButton(int s, int u) override { rec("SetUnitButton", {n(s), n(u)}); }
    void SetUnitCaption(int s, int u, const QString& c) override { rec("SetUnitCaption", {n(s), n(u), c}); }
    void ShowSerialNumber(const QString& t) override { rec("ShowSerialNumber", {t}); }
    void ShowType(const QString& t) override { rec("ShowType", {t}); }
    // The date is recorded as dd.mm.yyyy text so that tests can compare it as a string.
    void ShowBuildDate(kvr::TDateTime d) override { rec("ShowBuildDate", {kvr::FormatDateTime("dd.mm.yyyy", d)}); }
    void ShowClient(const QString& t) override { rec("ShowClient", {t}); }
    void ShowNotes(const QString& t) override { rec("ShowNotes", {t}); }
    void SetSumAxisVisible(int s, bool v) override { rec("SetSumAxisVisible", {n(s), b(v)}); }
    void SetSumAxisCaption(int s, const QString& c) override { rec("SetSumAxisCaption", {n(s), c}); }
    void SetSumAxis2Pos(int p) override { rec("SetSumAxis2Pos", {n(p)}); }
    void ShowChannelChartAxis(int s, const QString& c) override { rec("ShowChannelChartAxis", {n(s), c}); }

private:
    static QString n(int v) { return kvr::IntToStr(v); }
    static QString b(bool v) { return v ? "1" : "0"; }
    void rec(const char* name, const QStringList& args)
    {
        calls << QString::fromLatin1(name) + '(' + args.join(',') + ')';
    }
};
