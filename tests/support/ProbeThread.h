#pragma once
// A worker for tests: runs the steps a test gives it inside the worker frame, with every module operation
// and common step of UsualThread open to the test. Created on the main thread; the steps run on its own.

#include "hardware/UsualThread.h"
#include "records/Report.h"

#include <functional>

class ProbeThread : public UsualThread
{
    Q_OBJECT

public:
    using Steps = std::function<bool(ProbeThread&)>;

    explicit ProbeThread(Steps steps = {});

    void setSteps(Steps steps) { m_steps = std::move(steps); }
    // What the steps returned and how long they took, in ms.
    bool result() const { return m_result; }
    double elapsed() const { return m_elapsed; }
    // For the steps: a text that a soft wait must leave as it is.
    void setError(const QString& error) { m_error = error; }

    using Thread::sendCommand;
    using Thread::waitMessage;
    using UsualThread::ChannelsElectrodes;
    using UsualThread::className;
    using UsualThread::delay;
    using UsualThread::newCommandIdentifier;

    using UsualThread::hardResponse;
    using UsualThread::info;
    using UsualThread::smCharge;
    using UsualThread::smRead;
    using UsualThread::smReset;
    using UsualThread::smSupplyVoltage;
    using UsualThread::smWrite;
    using UsualThread::softResponse;
    using UsualThread::swAMOff;
    using UsualThread::swApply;
    using UsualThread::swBNOff;
    using UsualThread::swConfigure;
    using UsualThread::swOff;
    using UsualThread::swReset;
    using UsualThread::tcNegative;
    using UsualThread::tcPositive;
    using UsualThread::tcSet;
    using UsualThread::tcStop;
    using UsualThread::txDischarge;
    using UsualThread::txNegative;
    using UsualThread::txPositive;
    using UsualThread::txRead;
    using UsualThread::txSet;
    using UsualThread::txStop;
    using UsualThread::txWrite;
    using UsualThread::rxConvert;
    using UsualThread::rxGet;
    using UsualThread::rxOff;
    using UsualThread::rxRate;
    using UsualThread::rxRate500;
    using UsualThread::rxRead;
    using UsualThread::rxSet;
    using UsualThread::rxStart;
    using UsualThread::rxStop;
    using UsualThread::rxSwap;
    using UsualThread::rxWrite;

    using UsualThread::apply;
    using UsualThread::checkHead;
    using UsualThread::checkHub;
    using UsualThread::checkHubs;
    using UsualThread::makeCheck;
    using UsualThread::makeInitAll;
    using UsualThread::repeatedReading;
    using UsualThread::reset;
    using UsualThread::response;
    using UsualThread::switchChannels;
    using UsualThread::tctx;

protected:
    bool validateTask() override { return true; }
    bool procedure() override;
    Report& report() override { return m_report; }

private:
    // The frame asks for a report; a probe has nothing to tell in it.
    class ProbeReport : public Report
    {
    public:
        void reset() override { m_records.clear(); }
        quint8 code() const override { return 0; }
        QByteArray toByteArray() const override { return {}; }
        void fromByteArray(const QByteArray&) override {}
    };

    Steps m_steps;
    bool m_result = false;
    double m_elapsed = 0;
    ProbeReport m_report;
};
